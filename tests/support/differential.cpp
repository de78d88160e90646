#include "support/differential.h"

#include <cerrno>
#include <vector>

#include "support/fake_system.h"
#include "support/models.h"

namespace test {

namespace {

std::uint64_t next(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Mostly small sizes, so that boundaries fall between any two bytes, now
// and then a large one, and an EINTR here and there.
std::vector<IoStep> script(std::uint64_t& state) {
    std::vector<IoStep> steps(1 + next(state) % 16);
    for (IoStep& step : steps) {
        const std::uint64_t pick = next(state) % 16;
        if (pick == 0) step = INTERRUPTED;
        else if (pick < 12) step.bytes = 1 + next(state) % 8;
        else step.bytes = 1 + next(state) % 4096;
    }
    steps.back() = {1 + next(state) % 8};  // an EINTR can't strike forever
    return steps;
}

}  // namespace

Outcome run_against_model(const Program& program, std::string_view input, std::uint64_t seed) {
    std::uint64_t state = seed;
    std::vector<IoStep> reads = script(state);
    std::vector<IoStep> writes = script(state);
    MemoryStreams streams(std::string(input), std::move(reads), std::move(writes));
    // Read on at once, as a file is: the input's encoding is judged on its
    // first 64 bytes, as the model judges it, however small the reads.
    fake.input_ready = true;
    const int status = streams.finish(program.main_routine());
    return {program.model(input), streams.output(), status, model::refused(input) ? 1 : 0, fake.diagnostics};
}

}  // namespace test
