// Byte-string helpers for tests: readable failure output for binary data.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace test {

// Hex and printable dump, 16 bytes a row.
[[nodiscard]] std::string hex_dump(std::string_view bytes);

// gtest predicate: equal byte strings, or a dump of both sides.
[[nodiscard]] testing::AssertionResult same_bytes(std::string_view expected, std::string_view actual);

// Every line feed as CR LF, as DOS text mode writes it; unchanged when the
// streams are built without translation.
[[nodiscard]] std::string text_mode_output(std::string_view text);

// `count` copies of `c`.
[[nodiscard]] inline std::string repeat(std::size_t count, char c) { return std::string(count, c); }

}  // namespace test

#define EXPECT_BYTES_EQ(expected, actual) EXPECT_TRUE(::test::same_bytes((expected), (actual)))
