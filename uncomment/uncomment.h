// uncomment: copies standard input to standard output without its
// /* ... */ block comments.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace uncomment {

// The note of a comment still open at the end of the input, before the
// number of the line it began on.
inline constexpr const char* UNCLOSED_COMMENT = "input ended inside the comment that begins on line ";

// Writes c, or passes over the comment that c opens. c is not END_OF_INPUT.
void filter_char(platform::Char c);

// Passes over the rest of a comment whose "/*" has just been read, up to
// and including its "*/", or up to the end of input.
void skip_comment();

// The program's main routine; returns its exit status.
[[nodiscard]] std::int16_t main_routine();

}  // namespace uncomment
