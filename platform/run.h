// Process start and exit for the filters.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

using MainRoutine = std::int16_t (*)();

// Binds the standard streams to descriptors 0 and 1, calls the filter's
// main routine and ends as finish() says. The command line is never looked
// at, so a file named on it is neither read nor opened.
[[nodiscard]] int run(std::string_view program, MainRoutine main_routine);

// Flushes standard output and gives the exit status: the low 8 bits of the
// main routine's result, or 1 when a read or a write failed. Each failure
// is reported on standard error as "program: read error: reason".
[[nodiscard]] int finish(std::string_view program, int result);

}  // namespace platform
