// The scanning module against one-byte-at-a-time references, on random
// buffers whose special bytes fall at every position of the blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/scan/scan.h"
#include "support/bytes.h"
#include "support/kernels.h"
#include "support/models.h"

namespace {

std::uint64_t next(std::uint64_t& state) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
}

// Mostly plain bytes with the special ones sprinkled in, sometimes in runs.
std::string random_bytes(std::uint64_t& state, std::size_t size, std::string_view specials, unsigned per_mille) {
    std::string bytes(size, 'a');
    for (std::size_t i = 0; i < size; ++i) {
        if (next(state) % 1000 < per_mille) bytes[i] = specials[next(state) % specials.size()];
        else bytes[i] = static_cast<char>('a' + next(state) % 26);
    }
    return bytes;
}

// Room to read and write past the end, as the stream buffers give, filled
// with `filler`.
std::vector<char> padded(const std::string& bytes, char filler = '#') {
    std::vector<char> buffer(bytes.begin(), bytes.end());
    buffer.resize(bytes.size() + platform::SCAN_SLACK, filler);
    return buffer;
}

using ScanKernel = test::EveryKernel;

void expect_translated(const std::string& input) {
    std::vector<char> buffer = padded(input);
    const platform::DosInput got = platform::translate_dos_input(buffer.data(), input.size());
    EXPECT_EQ(input.find('\x1a') != std::string::npos, got.ctrl_z) << test::hex_dump(input);
    EXPECT_EQ(got.ctrl_z ? input.find('\x1a') + 1 : input.size(), got.used) << test::hex_dump(input);
    ASSERT_TRUE(test::same_bytes(model::dos_input_rule(input), std::string_view(buffer.data(), got.length)))
        << test::hex_dump(input);
    // What follows a Ctrl-Z is still there, for the look at what was left out.
    ASSERT_TRUE(test::same_bytes(std::string_view(input).substr(got.used),
                                 std::string_view(buffer.data() + got.used, input.size() - got.used)))
        << test::hex_dump(input);
}

TEST_P(ScanKernel, TranslateDosInputMatchesTheRule) {
    std::uint64_t state = 7;
    for (int round = 0; round < 3000; ++round) {
        const std::size_t size = next(state) % 700;
        const unsigned density = round % 3 == 0 ? 300 : round % 3 == 1 ? 20 : 2;
        expect_translated(random_bytes(state, size, round % 50 == 0 ? "\r\x1a" : "\r\r\r\r\r\r\r\x1a\n", density));
    }
}

// The seams of the block loops: a CR LF, a run of CRs or a Ctrl-Z at each
// offset around the 16-, 32- and 64-byte steps and the span's end.
TEST_P(ScanKernel, TranslateDosInputAtEverySeam) {
    using namespace std::string_view_literals;
    for (const std::string_view special : {"\r\n"sv, "\r"sv, "\r\r\r"sv, "\x1a"sv, "\r\x1a"sv, "\r\0"sv}) {
        for (const std::size_t size : {63u, 64u, 65u, 127u, 128u, 129u, 200u}) {
            for (std::size_t at = 0; at + special.size() <= size; ++at) {
                std::string input(size, 'x');
                input.replace(at, special.size(), special);
                // A CR LF in every line as well, as DOS text has.
                std::string crlf = input;
                for (std::size_t k = 30; k + 1 < size; k += 41) crlf.replace(k, 2, "\r\n");
                expect_translated(input);
                expect_translated(crlf);
            }
        }
    }
}

// DOS text long enough that the stores fall a block and more behind the
// reads, where a block of few CRs moves a piece per CR: lines of every
// length to a CR LF each, among them empty ones, blocks of one CR to many,
// a lone CR or a run of them now and then, and a Ctrl-Z in some.
TEST_P(ScanKernel, TranslateDosInputOfLongCrLfText) {
    std::uint64_t state = 5;
    for (int round = 0; round < 300; ++round) {
        std::string input;
        const std::size_t size = 600 + next(state) % 5000;
        const std::size_t longest = round % 3 == 0 ? 4 : round % 3 == 1 ? 40 : 120;
        while (input.size() < size) {
            input += random_bytes(state, next(state) % longest, "\r\r\r\x1a", round % 10 == 0 ? 3 : 0);
            input += "\r\n";
        }
        input.resize(size);
        expect_translated(input);
    }
}

// Whether the form judges text at all: a form may say no to any, where
// keeping it would not pay.
bool judges_crlf() {
    const std::vector<char> buffer = padded("a\r\n");
    return platform::only_crlf_line_ends(buffer.data(), 3, nullptr);
}

// CR LF text is the bytes that DOS text mode writes for what it reads of
// them: put back through the output's rule, the input's text is the input.
// Asked to mark the CRs on the way, the check says the same, and where it
// says yes, the marks are a bit for each CR, and none past the end.
void expect_crlf_judged(const std::string& input) {
    std::string written;
    for (const char c : model::dos_input_rule(input)) {
        if (c == '\n') written += '\r';
        written += c;
    }
    // The slack holds line feeds: a CR at the end has none of its own.
    const std::vector<char> buffer = padded(input, '\n');
    const bool crlf = judges_crlf() && written == input;
    ASSERT_EQ(crlf, platform::only_crlf_line_ends(buffer.data(), input.size(), nullptr)) << test::hex_dump(input);
    const std::size_t words = (input.size() + 63) / 64;
    std::vector<std::uint64_t> marks(words, 0x5a5a5a5a5a5a5a5a);
    ASSERT_EQ(crlf, platform::only_crlf_line_ends(buffer.data(), input.size(), marks.data())) << test::hex_dump(input);
    if (crlf) {
        std::vector<std::uint64_t> expected(words);
        for (std::size_t i = 0; i < input.size(); ++i)
            if (input[i] == '\r') expected[i / 64] |= std::uint64_t{1} << (i % 64);
        ASSERT_EQ(expected, marks) << test::hex_dump(input);
    }
}

// CR LF text of every length of line, whole or with one fault at every
// offset around the 64-byte rounds and the span's ends: a lone CR, a lone
// line feed, a Ctrl-Z, a CR and a line feed the wrong way round.
TEST_P(ScanKernel, OnlyCrLfLineEndsAtEverySeam) {
    using namespace std::string_view_literals;
    for (const std::size_t size : {0u, 1u, 2u, 63u, 64u, 65u, 127u, 128u, 129u, 200u}) {
        std::string text(size, 'x');
        for (std::size_t k = 0; k + 1 < size; k += 9) {
            text[k] = '\r';
            text[k + 1] = '\n';
        }
        expect_crlf_judged(text);
        for (const std::string_view fault : {"\r"sv, "\n"sv, "\x1a"sv, "\n\r"sv, "\r\r\n"sv, "\r\n"sv}) {
            for (std::size_t at = 0; at + fault.size() <= size; ++at) {
                std::string input = text;
                input.replace(at, fault.size(), fault);
                expect_crlf_judged(input);
            }
        }
    }
}

TEST_P(ScanKernel, OnlyCrLfLineEndsMatchesTheRule) {
    std::uint64_t state = 17;
    for (int round = 0; round < 2000; ++round) {
        std::string input;
        const std::size_t size = next(state) % 1500;
        while (input.size() < size) {
            input += random_bytes(state, next(state) % 80, "\r\n\x1a", round % 4 == 0 ? 2 : 0);
            input += "\r\n";
        }
        // Cut anywhere: between a CR and its line feed, too.
        input.resize(size);
        expect_crlf_judged(input);
    }
}

TEST_P(ScanKernel, MarkByteMatchesTheRule) {
    std::uint64_t state = 11;
    for (int round = 0; round < 3000; ++round) {
        const std::string input = random_bytes(state, next(state) % 300, "\n", round % 2 == 0 ? 10 : 200);
        // The slack holds the byte looked for: bits past the end must stay clear.
        const std::vector<char> source = padded(input, '\n');
        std::vector<std::uint64_t> marks((input.size() + 63) / 64, ~std::uint64_t{0});
        platform::mark_byte(source.data(), input.size(), '\n', marks.data());
        for (std::size_t i = 0; i < marks.size() * 64; ++i) {
            const bool marked = (marks[i / 64] >> (i % 64) & 1) != 0;
            ASSERT_EQ(i < input.size() && input[i] == '\n', marked) << "at " << i << " of " << input.size();
        }
    }
}

// Counted by the form's search, one find after another, with the byte in
// the slack as well: nothing past the end may count.
TEST_P(ScanKernel, CountByteMatchesTheRule) {
    std::uint64_t state = 13;
    for (const std::size_t size : {0u, 1u, 63u, 64u, 65u, 4095u, 4096u, 4097u, 8191u, 8193u, 20000u}) {
        const std::string input = random_bytes(state, size, "\n", 80);
        const std::vector<char> source = padded(input, '\n');
        const auto want = static_cast<platform::Size>(std::count(input.begin(), input.end(), '\n'));
        EXPECT_EQ(want, platform::count_byte(source.data(), input.size(), '\n')) << "size " << size;
    }
}

// The search and the count in one pass: the first star, and the line
// feeds before it, at every distance from the 64-byte steps and the end.
TEST_P(ScanKernel, FindByteCountingMatchesTheRule) {
    std::uint64_t state = 17;
    for (int round = 0; round < 3000; ++round) {
        const std::string input = random_bytes(state, next(state) % 300, "\n*\n", round % 2 == 0 ? 10 : 100);
        // The slack holds both bytes: nothing past the end may be taken.
        std::vector<char> source = padded(input, '*');
        for (std::size_t k = input.size(); k < source.size(); k += 2) source[k] = '\n';
        const std::size_t star = std::min(input.find('*'), input.size());
        const auto feeds = static_cast<platform::Size>(
            std::count(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(star), '\n'));
        const platform::Found found = platform::find_byte_counting(source.data(), input.size(), '*', '\n');
        ASSERT_EQ(star, found.at) << test::hex_dump(input);
        ASSERT_EQ(feeds, found.counted) << test::hex_dump(input);
    }
}

// The step back over trailing blanks: runs of spaces and tabs of every
// length, ending at every place of a 16-byte block, after text whose
// bytes look like blanks but are not (NUL, VT, FF, CR, 0xA0, 0xFF). Only
// bytes[0, max(end, 16)) are there to read: past the end they are text,
// which a form that looked past `end` would take.
TEST_P(ScanKernel, NonBlankLengthMatchesTheRule) {
    std::uint64_t state = 23;
    const std::string look_alikes = std::string("x\0\v\f\r", 5) + "\xa0\xff";
    for (int round = 0; round < 4000; ++round) {
        const std::size_t text = round < 100 ? static_cast<std::size_t>(round % 40) : next(state) % 300;
        const std::size_t blanks = round % 7 == 0 ? next(state) % 80 : next(state) % 20;
        std::string line;
        for (std::size_t i = 0; i < text; ++i) {
            const std::uint64_t pick = next(state) % 10;
            line += pick < 3 ? (pick == 0 ? '\t' : ' ') : look_alikes[next(state) % look_alikes.size()];
        }
        for (std::size_t i = 0; i < blanks; ++i) line += next(state) % 3 == 0 ? '\t' : ' ';
        const std::size_t end = line.size();
        std::string readable = line;
        readable.resize(std::max<std::size_t>(end, 16), 'x');
        const std::vector<char> bytes(readable.begin(), readable.end());
        const std::size_t last = line.find_last_not_of(" \t");
        const std::size_t want = last == std::string::npos ? 0 : last + 1;
        ASSERT_EQ(want, GetParam()->step_back_over_blanks(bytes.data(), end)) << test::hex_dump(line);
        ASSERT_EQ(want, platform::non_blank_length(bytes.data(), end)) << test::hex_dump(line);
    }
}

TEST_P(ScanKernel, FindByteMatchesTheRule) {
    std::uint64_t state = 17;
    for (int round = 0; round < 3000; ++round) {
        const std::string input = random_bytes(state, next(state) % 700, "/", round % 2 == 0 ? 2 : 40);
        // Exactly as large as the input: a read past it is an error under
        // AddressSanitizer.
        const std::vector<char> exact(input.begin(), input.end());
        const std::size_t want = std::min(input.find('/'), input.size());
        ASSERT_EQ(want, platform::find_byte(exact.data(), exact.size(), '/')) << test::hex_dump(input);
    }
}

void expect_copied(const std::string& input, std::size_t room) {
    const std::vector<char> source = padded(input);
    // The slack after the room may take a block store; the guard past it
    // must stay as it is.
    std::vector<char> out(room + platform::SCAN_SLACK + 16, '.');
    const platform::Copied got = platform::copy_text_until(source.data(), input.size(), '/', out.data(), room);
    ASSERT_LE(got.filled, room);
    EXPECT_EQ(std::string(16, '.'), std::string(out.end() - 16, out.end()));
    const std::string taken = input.substr(0, got.taken);
    EXPECT_EQ(std::string::npos, taken.find('/'));
    // It stops at the slash, at the end, or when the room runs short; and
    // it always moves while it has a unit's room.
    const bool short_of_room = room - got.filled < platform::COPY_RESERVE ||
                               (input[got.taken] == '\n' && platform::DOS_TEXT_MODE && room - got.filled < 2);
    EXPECT_TRUE(got.taken == input.size() || input[got.taken] == '/' || short_of_room) << test::hex_dump(input);
    ASSERT_TRUE(test::same_bytes(model::text_mode_output(taken), std::string_view(out.data(), got.filled))) << test::hex_dump(input);
}

TEST_P(ScanKernel, CopyTextUntilMatchesTheRule) {
    std::uint64_t state = 13;
    for (int round = 0; round < 3000; ++round) {
        const std::string input = random_bytes(state, next(state) % 400, "/\n\n\n", round % 2 == 0 ? 30 : 3);
        expect_copied(input, platform::COPY_RESERVE + next(state) % 400);
    }
}

// A line feed at each offset around the 64-byte round and the vector
// steps after it, with room for it or one byte short.
TEST_P(ScanKernel, CopyTextUntilAtEverySeam) {
    for (const std::size_t size : {63u, 64u, 65u, 128u, 129u, 200u}) {
        for (std::size_t at = 0; at < size; ++at) {
            std::string input(size, 'x');
            input[at] = '\n';
            for (std::size_t room : {at + 1, at + 2, at + 3, std::size_t{2}, std::size_t{200}, std::size_t{400}})
                expect_copied(input, std::max<std::size_t>(room, platform::COPY_RESERVE));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Every, ScanKernel, testing::ValuesIn(test::every_kernel()), test::kernel_name);

TEST(Scan, TheBestUsableKernelIsChosen) {
    const platform::scan_kernels::Kernel* best = nullptr;
    for (const platform::scan_kernels::Kernel* kernel : platform::scan_kernels::all())
        if (kernel->usable()) best = kernel;
    EXPECT_STREQ(best->name, platform::scan_kernels::active().name);
}

TEST(Scan, CopyBytesCopiesExactlyItsSpan) {
    std::uint64_t state = 19;
    for (std::size_t size = 0; size <= 300; ++size) {
        // Both spans exactly as large as the copy, so that AddressSanitizer
        // sees any byte read or written outside them; the destination sits
        // between guards besides.
        const std::string input = random_bytes(state, size, "\n", 50);
        const std::vector<char> from(input.begin(), input.end());
        std::string out(size + 128, '.');
        platform::copy_bytes(out.data() + 64, from.data(), size);
        EXPECT_EQ(std::string(64, '.') + input + std::string(64, '.'), out) << "size " << size;
    }
}

TEST(Scan, BlocksFitSaysWhatBlockSpanSays) {
    for (platform::Size room = 0; room <= 300; ++room) {
        for (platform::Size size = 0; size <= 300; ++size) {
            ASSERT_EQ(platform::block_span(size) <= room, platform::blocks_fit(size, room))
                << "size " << size << ", room " << room;
        }
    }
}

TEST(Scan, CopyBlocksKeepsWithinItsBlocks) {
    std::uint64_t state = 23;
    for (std::size_t size = 0; size <= 300; ++size) {
        // The source exactly as large as the blocks that block_span says
        // the copy may touch, so that AddressSanitizer sees any byte read
        // beyond them; the destination with a guard after them, which stays
        // as it was (as large as the source, GCC would see a write past it
        // that the loop's bound rules out). The bytes of the span arrive
        // whole.
        const auto span = static_cast<std::size_t>(platform::block_span(static_cast<platform::Size>(size)));
        ASSERT_GE(span, size);
        ASSERT_LT(span, size + 64);
        const std::string input = random_bytes(state, span, "\n", 50);
        const std::vector<char> from(input.begin(), input.end());
        std::vector<char> out(span + 64, '.');
        platform::copy_blocks(out.data(), from.data(), static_cast<platform::Size>(size));
        EXPECT_EQ(input.substr(0, size), std::string(out.data(), size)) << "size " << size;
        EXPECT_EQ(std::string(64, '.'), std::string(out.data() + span, 64)) << "size " << size;
    }
}

}  // namespace
