#include "support/models.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

#include "platform/config.h"
#include "platform/engine/run.h"
#include "trimtail/trimtail.h"
#include "uncomment/uncomment.h"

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

std::string dos_input_rule(std::string_view bytes) {
    std::string text;
    for (const char c : bytes.substr(0, bytes.find('\x1a'))) {
        if (c != '\r') text += c;
    }
    return text;
}

std::string text_mode_input(std::string_view bytes) {
    return platform::DOS_TEXT_MODE ? dos_input_rule(bytes) : std::string(bytes);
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

// The script of a code beyond Latin-1, by its bits from the eighth up:
// an alphabet (Latin Extended-A and -B one), symbols (with surrogates and
// plane 1), CJK (kana, the common ideographs and the planes from 2 up,
// fullwidth), Hangul, or one of the seldom seen, each its own but
// for the last four bits.
std::string script_of(std::uint32_t high) {
    if (high >= 0x100) return high < 0x200 ? "symbols" : "cjk";
    if (high <= 2) return "latin";
    if (high < 0x20) return "alphabet " + std::to_string(high);
    if (high < 0x30 || (high >= 0xd8 && high <= 0xdf)) return "symbols";
    if (high == 0x30 || (high >= 0x4e && high < 0xa0) || high == 0xff) return "cjk";
    if (high >= 0xac && high <= 0xd7) return "hangul";
    return "seldom " + std::to_string(high % 16);
}

// Whether the codes beyond Latin-1 (given by their high bits) come from
// more than two scripts.
bool many_scripts(const std::vector<std::uint32_t>& highs) {
    std::vector<std::string> seen;
    for (const std::uint32_t high : highs) {
        const std::string name = script_of(high);
        if (std::find(seen.begin(), seen.end(), name) == seen.end()) seen.push_back(name);
    }
    return seen.size() > 2;
}

// UTF-16 without a mark, its high byte at `high_at` in each pair, as the
// first bytes show it. Its evidence is NULs: on the high side, one for
// each character below U+0100, of which there must be one at least, none
// U+0000 and three in four ASCII text; on the low side next to none (a
// third as many at most), CJK and Hangul aside. No U+FFFE or U+FFFF. Not
// taken for it: 8-bit text whose NULs fall on one side, the bytes between
// them paired as ASCII text, a NUL after one or not (more than three in
// four of the other units, and no fewer of them than NULs); nor, where
// the characters beyond Latin-1 are the most, ones from more than two
// scripts. The compact build knows UTF-16 of ASCII text alone.
bool unmarked_utf16(std::string_view head, std::size_t high_at) {
    std::vector<std::uint32_t> beyond;  // the units beyond Latin-1
    std::size_t latin1 = 0, latin1_text = 0, low_nuls = 0, ascii_pairs = 0;
    for (std::size_t i = 0; i + 1 < head.size(); i += 2) {
        const auto high = static_cast<unsigned char>(head[i + high_at]);
        const auto low = static_cast<unsigned char>(head[i + 1 - high_at]);
        const std::uint32_t unit = static_cast<std::uint32_t>(high) << 8 | low;
        if (unit == 0 || unit == 0xfffe || unit == 0xffff) return false;
        if (high == 0) {
            ++latin1;
            if (text_byte(low)) ++latin1_text;
            continue;
        }
        if (platform::COMPACT) return false;
        beyond.push_back(high);
        if (low == 0 && script_of(high) != "cjk" && script_of(high) != "hangul") ++low_nuls;
        if (text_byte(high) && (text_byte(low) || low == 0)) ++ascii_pairs;
    }
    if (latin1 == 0 || latin1_text * 4 < latin1 * 3 || low_nuls * 3 > latin1) return false;
    if (ascii_pairs * 4 > beyond.size() * 3 && latin1 <= beyond.size()) return false;
    return !(latin1 < beyond.size() && many_scripts(beyond));
}

// UTF-32 without a mark, the lowest byte of each code at `low_at` (0 for
// little-endian, 3 for big): each code up to U+10FFFF, none U+0000,
// U+FFFE, U+FFFF or a surrogate; three in four of those below U+0100
// ASCII text; where those from U+0100 up are the most, from two scripts at
// most. Not in the compact build.
bool unmarked_utf32(std::string_view head, std::size_t low_at) {
    if (platform::COMPACT) return false;
    std::size_t latin1 = 0, latin1_text = 0;
    std::vector<std::uint32_t> beyond;
    for (std::size_t i = 0; i + 4 <= head.size(); i += 4) {
        std::uint32_t code = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t place = low_at == 0 ? k : 3 - k;
            code |= static_cast<std::uint32_t>(static_cast<unsigned char>(head[i + k])) << (8 * place);
        }
        if (code == 0 || code > 0x10ffff || (code & 0xfffe) == 0xfffe || (code >= 0xd800 && code < 0xe000)) return false;
        if (code < 0x100) {
            ++latin1;
            if (text_byte(static_cast<unsigned char>(code))) ++latin1_text;
        } else {
            beyond.push_back(code >> 8);
        }
    }
    return latin1_text * 4 >= latin1 * 3 && !(latin1 < beyond.size() && many_scripts(beyond));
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
        if (cut > 0) {
            result.program = std::to_string(cut) + (cut == 1 ? trimtail::ONE_LINE_CUT : trimtail::LINES_CUT) +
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
                result.program = uncomment::UNCLOSED_COMMENT + std::to_string(line);
                break;
            }
            i = close + 2;
        }
    }
    const std::size_t ctrl_z = input.find('\x1a');
    if (platform::DOS_TEXT_MODE && ctrl_z != std::string_view::npos && text_after_ctrl_z(input.substr(ctrl_z + 1))) {
        result.ctrl_z = platform::CTRL_Z_NOTE + std::to_string(ctrl_z) + platform::CTRL_Z_NOTE_END;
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
