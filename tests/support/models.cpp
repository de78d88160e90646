#include "support/models.h"

#include <algorithm>
#include <cctype>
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
        line = line.substr(0, KEPT);  // the rest of a longer line is lost
        const std::size_t last = line.find_last_not_of(" \t");
        if (last == std::string_view::npos) continue;  // empty or blank
        out.append(line.substr(0, last + 1)).append("\n");
    }
    return out;
}

std::string cutlead_rule(std::string_view text) {
    std::string out;
    for (const std::string_view line : lines_of(text)) {
        if (line.size() > LEAD) out.append(line.substr(LEAD));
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

namespace {

// UTF-16 without a mark, as the first 64 bytes show it (or a smaller
// buffer's worth), 8 at least: a NUL at every second place and only there,
// the same places throughout, and three in four of the other bytes
// printable ASCII or the controls of text (tab to CR).
bool unmarked_utf16(std::string_view input) {
    const std::string_view head = input.substr(0, std::min<std::size_t>(64, platform::BUFFER_SIZE));
    if (head.size() < 8) return false;
    const std::size_t nul = head[0] == '\0' ? 0 : 1;
    std::size_t codes = 0;
    std::size_t printable = 0;
    for (std::size_t i = 0; i < head.size(); ++i) {
        const auto code = static_cast<unsigned char>(head[i]);
        if ((i % 2 == nul) != (code == 0)) return false;
        if (code == 0) continue;
        ++codes;
        const bool text_control = std::string_view("\t\n\v\f\r").find(static_cast<char>(code)) != std::string_view::npos;
        if (std::isprint(code) != 0 || text_control) ++printable;
    }
    return printable * 4 >= codes * 3;
}

}  // namespace

bool refused(std::string_view input) {
    const auto starts = [input](std::string_view mark) { return input.substr(0, mark.size()) == mark; };
    using namespace std::string_view_literals;
    return starts("\xff\xfe"sv) || starts("\xfe\xff"sv) || starts("\0\0\xfe\xff"sv) || unmarked_utf16(input);
}

bool text_after_ctrl_z(std::string_view rest) {
    std::string kept;
    for (const char c : rest)
        if (c != '\x1a') kept += c;
    return !(kept.empty() || kept == "\r\n" || kept == "\n" || kept == "\r");
}

Notes notes(std::string_view program, std::string_view input) {
    Notes result;
    if (refused(input)) return result;
    const std::string text = text_mode_input(input);
    if (program == "trimtail") {
        std::size_t cut = 0;
        std::size_t first = 0;
        const std::vector<std::string_view> lines = lines_of(text);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].size() <= KEPT) continue;
            if (cut++ == 0) first = i + 1;
        }
        const std::string longer = " longer than " + std::to_string(KEPT) + " characters and ";
        if (cut == 1) result.program = "1 line was" + longer + "was cut: line " + std::to_string(first);
        if (cut > 1) {
            result.program = std::to_string(cut) + " lines were" + longer + "were cut; the first is line " +
                             std::to_string(first);
        }
    }
    if (program == "uncomment") {
        for (std::size_t i = 0; i + 1 < text.size();) {
            if (text.compare(i, 2, "/*") != 0) {
                ++i;
                continue;
            }
            const std::size_t close = text.find("*/", i + 2);
            if (close == std::string::npos) {
                const auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(i), '\n') + 1;
                result.program = "input ended inside the comment that begins on line " + std::to_string(line);
                break;
            }
            i = close + 2;
        }
    }
    const std::size_t ctrl_z = input.find('\x1a');
    if (platform::DOS_TEXT_MODE && ctrl_z != std::string_view::npos && text_after_ctrl_z(input.substr(ctrl_z + 1))) {
        result.ctrl_z = "input ended at the Ctrl-Z at offset " + std::to_string(ctrl_z) + "; the text after it was left out";
    }
    return result;
}

bool notes_agree(std::string_view program, std::string_view input, std::string_view diagnostics,
                 std::string_view line_end, bool whole_read, std::string_view shown_as) {
    const Notes expected = notes(program, input);
    const std::string name(shown_as.empty() ? program : shown_as);
    const auto line = [&](const std::string& note) {
        return note.empty() ? std::string() : name + ": " + note + std::string(line_end);
    };
    const std::string all = line(expected.program) + line(expected.ctrl_z);
    return diagnostics == all || (!whole_read && diagnostics == line(expected.program));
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
