/*
 * Turns byte strings that may hold unprintable data into text a person can read when a test fails.
 * Equal strings pass without building any text; a mismatch finds the first differing offset and
 * dumps both sides.
 */
#include "support/bytes.h"

#include <cstdio>

#include "support/models.h"

namespace test {

std::string hex_dump(std::string_view bytes) {
    std::string out;
    constexpr std::size_t ROW = 16;
    constexpr std::size_t MAX_ROWS = 64;  // a failure should stay readable
    for (std::size_t row = 0; row * ROW < bytes.size(); ++row) {
        // Reached only when there is a byte beyond the 64 full rows: 1024 bytes print whole, 1025
        // print 64 rows and then this line with the total.
        if (row == MAX_ROWS) {
            out += "  ... (" + std::to_string(bytes.size()) + " bytes in all)\n";
            break;
        }
        char text[32];
        std::snprintf(text, sizeof text, "  %06zx ", row * ROW);
        out += text;
        const std::string_view chunk = bytes.substr(row * ROW, ROW);
        for (std::size_t i = 0; i < ROW; ++i) {
            if (i < chunk.size()) {
                std::snprintf(text, sizeof text, " %02x", static_cast<unsigned char>(chunk[i]));
                out += text;
            } else {
                // Pads a short last row by the width of one printed byte, so that its bars line up
                // with the rows above.
                out += "   ";
            }
        }
        out += "  |";
        for (const char c : chunk) out += (c >= 32 && c < 127) ? c : '.';
        out += "|\n";
    }
    if (bytes.empty()) out = "  (empty)\n";
    return out;
}

testing::AssertionResult same_bytes(std::string_view expected, std::string_view actual) {
    if (expected == actual) return testing::AssertionSuccess();
    std::size_t first = 0;
    while (first < expected.size() && first < actual.size() && expected[first] == actual[first]) ++first;
    return testing::AssertionFailure()
           << "bytes differ from offset " << first << " (expected " << expected.size() << " bytes, got "
           << actual.size() << ")\nexpected:\n"
           << hex_dump(expected) << "actual:\n"
           << hex_dump(actual);
}

std::string text_mode_output(std::string_view text) { return model::text_mode_output(text); }

}  // namespace test
