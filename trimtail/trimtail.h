// trimtail: copies standard input to standard output without the spaces and
// tabs at the end of each line, leaving out lines that are empty or blank.
#pragma once

#include <cstdint>

namespace trimtail {

// The program's main routine; returns its exit status.
[[nodiscard]] std::int16_t main_routine();

}  // namespace trimtail
