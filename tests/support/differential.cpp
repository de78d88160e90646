#include "support/differential.h"

#include <cerrno>
#include <vector>

#include "cutlead/cutlead.h"
#include "support/memory_streams.h"
#include "support/models.h"
#include "trimtail/trimtail.h"
#include "uncomment/uncomment.h"

namespace test {

const Subject TRIMTAIL_SUBJECT{"trimtail", trimtail::main_routine, model::trimtail};
const Subject CUTLEAD_SUBJECT{"cutlead", cutlead::main_routine, model::cutlead};
const Subject UNCOMMENT_SUBJECT{"uncomment", uncomment::main_routine, model::uncomment};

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
        if (pick == 0) step = fail_with(EINTR);
        else if (pick < 12) step.bytes = 1 + next(state) % 8;
        else step.bytes = 1 + next(state) % 4096;
    }
    steps.back() = {1 + next(state) % 8};  // an EINTR can't strike forever
    return steps;
}

}  // namespace

Outcome run_against_model(const Subject& subject, std::string_view input, std::uint64_t seed) {
    std::uint64_t state = seed;
    std::vector<IoStep> reads = script(state);
    std::vector<IoStep> writes = script(state);
    MemoryStreams streams(std::string(input), std::move(reads), std::move(writes));
    const int status = streams.finish(subject.main_routine());
    return {subject.model(input), streams.output(), status};
}

}  // namespace test
