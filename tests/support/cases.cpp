/*
 * Reads a text table of test cases into memory, one case a line. A line is first split into
 * trimmed fields at its bars, then the byte fields go through a small recursive-descent parser
 * that turns quoted strings, escapes and repeats into raw bytes. Errors are thrown as exceptions
 * from wherever they are found, and the reading loop adds the path and line number before passing
 * them on.
 */
#include "support/cases.h"

#include <cctype>
#include <fstream>
#include <stdexcept>

namespace test {

namespace {

// Holds a view of the expression and one position that only moves forward. The text must outlive
// the parser, since nothing is copied.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Joins the parts in order, with or without spaces between them: "a" repeat(3, "b") gives
    // abbb. No bytes at all has to be written as a pair of quotes, because a blank expression is
    // refused.
    std::string bytes() {
        std::string out;
        skip_spaces();
        if (at_end()) fail("a byte expression is empty");
        while (!at_end()) {
            if (peek() == '"') {
                out += quoted();
            } else if (text_.substr(pos_).starts_with("repeat(")) {
                pos_ += 7;
                const std::size_t count = number();
                expect(',');
                const std::string unit = quoted();
                expect(')');
                for (std::size_t i = 0; i < count; ++i) out += unit;
            } else {
                fail("unknown part");
            }
            skip_spaces();
        }
        return out;
    }

private:
    [[nodiscard]] bool at_end() const { return pos_ >= text_.size(); }
    [[nodiscard]] char peek() const { return text_[pos_]; }
    void skip_spaces() {
        while (!at_end() && peek() == ' ') ++pos_;
    }
    // The column counts from 1 within the expression, not within the whole table line, as the
    // parser sees just the one field.
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error(what + " at column " + std::to_string(pos_ + 1) + " of: " + std::string(text_));
    }
    void expect(char c) {
        skip_spaces();
        if (at_end() || peek() != c) fail(std::string("expected '") + c + "'");
        ++pos_;
        skip_spaces();
    }
    std::size_t number() {
        skip_spaces();
        std::size_t value = 0;
        if (at_end() || std::isdigit(static_cast<unsigned char>(peek())) == 0) fail("expected a number");
        while (!at_end() && std::isdigit(static_cast<unsigned char>(peek())) != 0)
            value = value * 10 + static_cast<std::size_t>(text_[pos_++] - '0');
        return value;
    }
    static int hex_digit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    std::string quoted() {
        skip_spaces();
        if (at_end() || peek() != '"') fail("expected a string");
        ++pos_;
        std::string out;
        for (;;) {
            if (at_end()) fail("unterminated string");
            const char c = text_[pos_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_end()) fail("unterminated escape");
            const char e = text_[pos_++];
            switch (e) {
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'f': out += '\f'; break;
                case 'v': out += '\v'; break;
                case '0': out += '\0'; break;
                case '\\': out += '\\'; break;
                case '"': out += '"'; break;
                case 'x': {
                    // Both positions are checked against the end before they are read, so a
                    // cut-off escape fails with a message. With \x1a the digits are 1 and 10,
                    // giving 1 * 16 + 10 = 26.
                    const int high = pos_ < text_.size() ? hex_digit(text_[pos_]) : -1;
                    const int low = pos_ + 1 < text_.size() ? hex_digit(text_[pos_ + 1]) : -1;
                    if (high < 0 || low < 0) fail("\\x takes two hex digits");
                    out += static_cast<char>(high * 16 + low);
                    pos_ += 2;
                    break;
                }
                default: fail(std::string("unknown escape \\") + e);
            }
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// The line's fields, split at the bars outside strings.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Skips the escaped character, so that \" doesn't end the string and a bar after it still
        // counts as quoted. In "a\"|b" | 0 only the second bar splits.
        if (quoted && line[i] == '\\') {
            ++i;
        } else if (line[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && line[i] == '|') {
            out.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last field has no bar after it, so four bars make five fields, and a bar at the very end
    // makes an empty one.
    out.push_back(line.substr(start));
    for (std::string_view& field : out) {
        while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
        while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
    }
    return out;
}

}  // namespace

std::string parse_bytes(std::string_view expression) { return Parser(expression).bytes(); }

std::vector<Case> read_cases(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<Case> cases;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Only a # in the first column makes a comment. A line of spaces isn't empty: it yields
        // one field and is refused below.
        if (line.empty() || line[0] == '#') continue;
        try {
            // These views point into the line, which the next getline overwrites, so the case
            // below takes copies.
            const std::vector<std::string_view> parts = fields(line);
            if (parts.size() != 5 && parts.size() != 6) throw std::runtime_error("a case has 5 or 6 fields");
            Case row{std::string(parts[0]), std::string(parts[1]), parse_bytes(parts[2]), parse_bytes(parts[3]),
                     std::stoi(std::string(parts[4])), std::nullopt};
            // Left unset with five fields, which keeps "no separate output given" apart from an
            // output given as empty.
            if (parts.size() == 6) row.untranslated = parse_bytes(parts[5]);
            cases.push_back(std::move(row));
        } catch (const std::exception& error) {
            throw std::runtime_error(path + ":" + std::to_string(number) + ": " + error.what());
        }
    }
    return cases;
}

}  // namespace test
