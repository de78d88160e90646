#include "support/models.h"

#include <vector>

#include "platform/stream.h"

namespace model {

namespace {

// The lines of a text: each without its line feed; a last line without one
// counts when it is not empty.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace

std::string text_mode_input(std::string_view bytes) {
    if (!platform::DOS_TEXT_MODE) return std::string(bytes);
    std::string text;
    for (const char c : bytes.substr(0, bytes.find('\x1a'))) {
        if (c != '\r') text += c;
    }
    return text;
}

std::string text_mode_output(std::string_view text) {
    if (!platform::DOS_TEXT_MODE) return std::string(text);
    std::string bytes;
    for (const char c : text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes;
}

std::string trimtail_rule(std::string_view text) {
    std::string out;
    for (std::string_view line : lines_of(text)) {
        line = line.substr(0, 998);  // the rest of a longer line is lost
        const std::size_t last = line.find_last_not_of(" \t");
        if (last == std::string_view::npos) continue;  // empty or blank
        out.append(line.substr(0, last + 1)).append("\n");
    }
    return out;
}

std::string cutlead_rule(std::string_view text) {
    std::string out;
    for (const std::string_view line : lines_of(text)) {
        if (line.size() > 17) out.append(line.substr(17));
        out += '\n';
    }
    return out;
}

std::string uncomment_rule(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.substr(i, 2) == "/*") {
            const std::size_t close = text.find("*/", i + 2);
            if (close == std::string_view::npos) break;  // open to the end: dropped
            i = close + 2;
        } else {
            out += text[i++];
        }
    }
    return out;
}

bool refused(std::string_view input) {
    return input.size() >= 2 && ((input[0] == '\xff' && input[1] == '\xfe') || (input[0] == '\xfe' && input[1] == '\xff'));
}

std::string trimtail(std::string_view input) {
    return refused(input) ? "" : text_mode_output(trimtail_rule(text_mode_input(input)));
}
std::string cutlead(std::string_view input) {
    return refused(input) ? "" : text_mode_output(cutlead_rule(text_mode_input(input)));
}
std::string uncomment(std::string_view input) {
    return refused(input) ? "" : text_mode_output(uncomment_rule(text_mode_input(input)));
}

}  // namespace model
