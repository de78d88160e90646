#include "support/programs.h"

#include <cstdlib>
#include <iostream>

// The list as CMake writes it: each program's header, and
// FILTER_PROGRAMS(X), which gives X(name, path) for each.
#include "filter_programs.h"
#include "support/models.h"

namespace test {

namespace {

#define FILTER_PROGRAM_ENTRY(name, path) Program{#name, name::main_routine, model::name, path},
const Program LIST[] = {FILTER_PROGRAMS(FILTER_PROGRAM_ENTRY)};
#undef FILTER_PROGRAM_ENTRY

}  // namespace

const std::span<const Program> PROGRAMS = LIST;

const Program& program_named(std::string_view name) {
    for (const Program& program : PROGRAMS)
        if (name == program.name) return program;
    std::cerr << "no program named " << name << " in programs.list\n";
    std::abort();
}

}  // namespace test
