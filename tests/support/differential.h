// Runs a program's real routines over the real streams, fed in reads and
// writes of pseudo-random sizes with EINTR in between, and compares the
// output with the program's model.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/programs.h"

namespace test {

struct Outcome {
    std::string expected;
    std::string actual;
    int status;
    int expected_status;
    std::string diagnostics;
};


// `seed` chooses the read and write sizes and where EINTR strikes.
[[nodiscard]] Outcome run_against_model(const Program& program, std::string_view input, std::uint64_t seed);

}  // namespace test
