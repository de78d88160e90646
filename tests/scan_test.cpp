// The scanning module against one-byte-at-a-time references, on random
// buffers whose special bytes fall at every position of the blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/scan.h"
#include "support/bytes.h"
#include "support/kernels.h"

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

// Room to read and write past the end, as the stream buffers give.
std::vector<char> padded(const std::string& bytes) {
    std::vector<char> buffer(bytes.begin(), bytes.end());
    buffer.resize(bytes.size() + platform::SCAN_SLACK, '#');
    return buffer;
}

using ScanKernel = test::EveryKernel;

TEST_P(ScanKernel, TranslateDosInputMatchesTheRule) {
    std::uint64_t state = 7;
    for (int round = 0; round < 3000; ++round) {
        const std::size_t size = next(state) % 700;
        const unsigned density = round % 3 == 0 ? 300 : round % 3 == 1 ? 20 : 2;
        const std::string input = random_bytes(state, size, round % 50 == 0 ? "\r\x1a" : "\r\r\r\r\r\r\r\x1a\n", density);
        std::string want;
        for (const char c : input.substr(0, input.find('\x1a')))
            if (c != '\r') want += c;
        std::vector<char> buffer = padded(input);
        const platform::DosInput got = platform::translate_dos_input(std::span<char>(buffer.data(), size));
        EXPECT_EQ(input.find('\x1a') != std::string::npos, got.ctrl_z);
        ASSERT_TRUE(test::same_bytes(want, std::string_view(buffer.data(), got.length))) << test::hex_dump(input);
    }
}

TEST_P(ScanKernel, MarkByteMatchesTheRule) {
    std::uint64_t state = 11;
    for (int round = 0; round < 3000; ++round) {
        const std::string input = random_bytes(state, next(state) % 300, "\n", round % 2 == 0 ? 10 : 200);
        // The slack holds the byte looked for: bits past the end must stay clear.
        std::vector<char> source(input.begin(), input.end());
        source.resize(input.size() + platform::SCAN_SLACK, '\n');
        std::vector<std::uint64_t> marks((input.size() + 63) / 64, ~std::uint64_t{0});
        platform::mark_byte({source.data(), input.size()}, '\n', marks);
        for (std::size_t i = 0; i < marks.size() * 64; ++i) {
            const bool marked = (marks[i / 64] >> (i % 64) & 1) != 0;
            ASSERT_EQ(i < input.size() && input[i] == '\n', marked) << "at " << i << " of " << input.size();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Every, ScanKernel, testing::ValuesIn(test::every_kernel()), test::kernel_name);

TEST(Scan, TheBestUsableKernelIsChosen) {
    const platform::scan_kernels::Kernel* best = nullptr;
    for (const platform::scan_kernels::Kernel& kernel : platform::scan_kernels::all())
        if (kernel.usable()) best = &kernel;
    EXPECT_EQ(best->name, platform::scan_kernels::active().name);
}

TEST(Scan, CopyLineTextCopiesTheTextAndStaysInItsRoom) {
    const std::vector<char> source = padded(std::string(300, 'x'));
    for (const std::size_t size : {0UL, 1UL, 15UL, 16UL, 17UL, 127UL, 128UL, 129UL, 300UL}) {
        for (const std::size_t room : {0UL, 1UL, 16UL, 127UL, 128UL, 200UL, 300UL}) {
            // A guard zone after `room` shows any write past it.
            std::string out(room + 64, '.');
            platform::copy_line_text(out.data(), source.data(), size, room);
            const std::size_t copied = std::min(size, room);
            EXPECT_EQ(std::string(copied, 'x'), out.substr(0, copied)) << size << " into " << room;
            EXPECT_EQ(std::string(64, '.'), out.substr(room)) << size << " into " << room;
        }
    }
}

TEST(Scan, CopyTextUntilMatchesTheRule) {
    std::uint64_t state = 13;
    for (int round = 0; round < 3000; ++round) {
        const std::string input = random_bytes(state, next(state) % 400, "/\n\n\n", round % 2 == 0 ? 30 : 3);
        const std::size_t room = 3 + next(state) % 400;
        const std::vector<char> source = padded(input);
        std::vector<char> out(room + 16, '.');
        const platform::Copied got =
            platform::copy_text_until<true>({source.data(), input.size()}, '/', out.data(), room);
        ASSERT_LE(got.filled, room);
        const std::string taken = input.substr(0, got.taken);
        EXPECT_EQ(std::string::npos, taken.find('/'));
        // It stops at the slash, at the end, or when the room runs short.
        EXPECT_TRUE(got.taken == input.size() || input[got.taken] == '/' || room - got.filled < platform::COPY_RESERVE);
        std::string want;
        for (const char c : taken) want += c == '\n' ? std::string("\r\n") : std::string(1, c);
        EXPECT_TRUE(test::same_bytes(want, std::string_view(out.data(), got.filled)));
    }
}

}  // namespace
