// The programs under test, from the one list of them (programs.list).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace test {

struct Program {
    const char* name;
    platform::MainRoutine main_routine;
    // Its reference model (support/models.h).
    std::string (*model)(std::string_view input);
    // The built program, of the hosted build.
    const char* path;
};

// Every program, in the list's order.
extern const std::span<const Program> PROGRAMS;

// The program of that name; a name not in the list ends the test binary.
[[nodiscard]] const Program& program_named(std::string_view name);

}  // namespace test
