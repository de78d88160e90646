// Every program against its model on pseudo-random inputs built from the
// bytes that matter to the rules, read and written in random pieces.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/bytes.h"
#include "support/differential.h"
#include "support/models.h"
#include "support/kernels.h"

namespace {

std::uint64_t next(std::uint64_t& state) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
}

// Text with lines around the 17 and 998 limits and twice that (a line in
// three pieces for cutlead), around the 63, 126 and 128 bytes where the
// stream's line search and block copies change their way, blanks, slashes
// and stars, CR, NUL, bytes 254 and 255 (a UTF-16 mark now and then), and
// a rare Ctrl-Z. DOS text has CR LF line ends, and no other CR but a rare
// one: the buffers that the streams may keep as they came, and the reads
// that split a CR from its line feed.
std::string random_input(std::uint64_t& state, bool dos_text) {
    static constexpr char ALPHABET[] = {'a', 'b', ' ', '\t', '/', '*', '\r', '\0', '\xff', '\f', 'x', '/', '*', ' ', '\xfe'};
    const std::string_view line_end = dos_text ? "\r\n" : "\n";
    std::string input;
    const std::uint64_t lines = next(state) % 12;
    for (std::uint64_t line = 0; line < lines; ++line) {
        const std::uint64_t shape = next(state) % 8;
        const std::uint64_t length = shape == 0   ? (next(state) % 4 == 0 ? 1990 : 990) + next(state) % 20
                                     : shape == 1 ? 15 + next(state) % 5
                                     : shape == 2 ? 55 + next(state) % 90
                                                  : next(state) % 60;
        for (std::uint64_t i = 0; i < length; ++i) {
            const char c = ALPHABET[next(state) % sizeof ALPHABET];
            input += dos_text && c == '\r' && next(state) % 20 != 0 ? 'x' : c;
        }
        if (next(state) % 200 == 0) input += '\x1a';
        if (next(state) % 8 != 0) input += next(state) % 30 == 0 ? "\n" : line_end;
    }
    return input;
}

using Differential = test::EveryKernel;

TEST_P(Differential, EveryProgramMatchesItsModel) {
    std::uint64_t state = 2026;
    for (const test::Program& program : test::PROGRAMS) {
        for (int round = 0; round < 400; ++round) {
            const std::string input = random_input(state, round % 2 == 1);
            const test::Outcome outcome = test::run_against_model(program, input, next(state));
            ASSERT_EQ(outcome.expected_status, outcome.status) << program.name;
            if (outcome.status == 0) {
                ASSERT_TRUE(model::notes_agree(program.name, input, outcome.diagnostics, "\n", false, "test"))
                    << program.name << ": " << outcome.diagnostics << " on input\n" << test::hex_dump(input);
            }
            ASSERT_TRUE(test::same_bytes(outcome.expected, outcome.actual))
                << program.name << " on input\n" << test::hex_dump(input);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Every, Differential, testing::ValuesIn(test::every_kernel()), test::kernel_name);

}  // namespace
