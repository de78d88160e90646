// trimtail: copies standard input to standard output without the spaces and
// tabs at the end of each line, leaving out lines that are empty or blank.
#pragma once

#include <cstdint>

namespace trimtail {

// The note of lines cut to what a line keeps, between their count and the
// number of the first.
inline constexpr const char* ONE_LINE_CUT = " line was longer than 998 characters and was cut: line ";
inline constexpr const char* LINES_CUT = " lines were longer than 998 characters and were cut; the first is line ";

// The program's main routine; returns its exit status.
[[nodiscard]] std::int16_t main_routine();

}  // namespace trimtail
