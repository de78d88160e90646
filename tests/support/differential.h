// Runs a program's real routines over the real streams, fed in reads and
// writes of pseudo-random sizes with EINTR in between, and compares the
// output with the program's model.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/run.h"

namespace test {

struct Subject {
    const char* name;
    platform::MainRoutine main_routine;
    std::string (*model)(std::string_view input);
};

extern const Subject TRIMTAIL_SUBJECT;
extern const Subject CUTLEAD_SUBJECT;
extern const Subject UNCOMMENT_SUBJECT;

struct Outcome {
    std::string expected;
    std::string actual;
    int status;
};

// `seed` chooses the read and write sizes and where EINTR strikes.
[[nodiscard]] Outcome run_against_model(const Subject& subject, std::string_view input, std::uint64_t seed);

}  // namespace test
