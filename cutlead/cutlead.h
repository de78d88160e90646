// cutlead: writes every line of standard input without its first 17
// characters (bytes) to standard output.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cutlead {

// Characters cut from the front of every line.
inline constexpr std::size_t LEAD_COLUMNS = 17;

// The program's main routine; returns its exit status.
[[nodiscard]] std::int16_t main_routine();

}  // namespace cutlead
