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

// The first bytes that the encoding is judged on.
constexpr std::size_t LOOK = std::min<std::size_t>(64, platform::BUFFER_SIZE);

bool text_byte(unsigned char c) {
    return std::isprint(c) != 0 || std::string_view("\t\n\v\f\r").find(static_cast<char>(c)) != std::string_view::npos;
}

// UTF-16 without a mark, its high byte at `high_at` in each pair, as the
// first bytes show it: units of ASCII (a high byte of 0, never a NUL
// code), three in four of them text; beside them only units of one
// script (one high byte from 1 to 6), or only CJK units (high bytes 30,
// 4E to 9F, AC to D7, FF), where ASCII units are twice as many or a
// quarter of their low bytes are controls or from 80 on. The compact build knows
// ASCII units alone.
bool unmarked_utf16(std::string_view head, std::size_t high_at) {
    std::vector<unsigned char> highs;
    std::size_t ascii = 0, ascii_text = 0, others = 0, others_spread = 0;
    for (std::size_t i = 0; i + 1 < head.size(); i += 2) {
        const auto high = static_cast<unsigned char>(head[i + high_at]);
        const auto low = static_cast<unsigned char>(head[i + 1 - high_at]);
        if (high == 0) {
            if (low == 0) return false;
            ++ascii;
            if (text_byte(low)) ++ascii_text;
            continue;
        }
        if (platform::COMPACT) return false;
        highs.push_back(high);
        ++others;
        if (low != 0 && !text_byte(low)) ++others_spread;
    }
    if (ascii_text * 4 < ascii * 3) return false;
    if (highs.empty()) return true;
    const auto script = [](unsigned char h) { return h >= 1 && h <= 6; };
    const auto cjk = [](unsigned char h) {
        return h == 0x30 || (h >= 0x4e && h <= 0x9f) || (h >= 0xac && h <= 0xd7) || h == 0xff;
    };
    const auto same = [&](unsigned char h) { return h == highs[0]; };
    if (script(highs[0]) && std::all_of(highs.begin(), highs.end(), same)) return true;
    return std::all_of(highs.begin(), highs.end(), cjk) && (ascii >= 2 * others || others_spread * 4 >= others);
}

// UTF-32 without a mark, its code at `code_at` in each four bytes: NULs at
// the other three places, never a NUL code, three in four of the codes
// text. Not in the compact build.
bool unmarked_utf32(std::string_view head, std::size_t code_at) {
    if (platform::COMPACT) return false;
    std::size_t codes = 0, text = 0;
    for (std::size_t i = 0; i + 4 <= head.size(); i += 4) {
        for (std::size_t k = 0; k < 4; ++k)
            if ((k == code_at) == (head[i + k] == '\0')) return false;
        ++codes;
        if (text_byte(static_cast<unsigned char>(head[i + code_at]))) ++text;
    }
    return text * 4 >= codes * 3;
}

// Either, from 8 bytes on; input all in its first bytes must be whole
// units: an even length for UTF-16, a multiple of 4 for UTF-32.
bool unmarked_unicode(std::string_view input) {
    const std::string_view head = input.substr(0, LOOK);
    if (head.size() < 8) return false;
    const bool whole = input.size() >= LOOK;
    if (!whole && input.size() % 2 != 0) return false;
    if (unmarked_utf16(head, 0) || unmarked_utf16(head, 1)) return true;
    if (!whole && input.size() % 4 != 0) return false;
    return unmarked_utf32(head, 0) || unmarked_utf32(head, 3);
}

}  // namespace

bool refused(std::string_view input) {
    const auto starts = [input](std::string_view mark) { return input.substr(0, mark.size()) == mark; };
    using namespace std::string_view_literals;
    return starts("\xff\xfe"sv) || starts("\xfe\xff"sv) || starts("\0\0\xfe\xff"sv) || unmarked_unicode(input);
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
