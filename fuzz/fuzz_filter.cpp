// libFuzzer harness: the first 8 bytes choose the read and write sizes,
// the rest is the program's input. Any difference from the model, or an
// exit status other than the model's, aborts with both sides on standard
// error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "support/differential.h"

namespace {

const test::Program& PROGRAM = test::program_named(FUZZ_PROGRAM);

void dump(const char* label, std::string_view bytes) {
    std::fprintf(stderr, "%s (%zu bytes):", label, bytes.size());
    for (std::size_t i = 0; i < bytes.size() && i < 512; ++i)
        std::fprintf(stderr, "%s%02x", i % 32 == 0 ? "\n  " : " ", static_cast<unsigned char>(bytes[i]));
    std::fprintf(stderr, "\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint64_t seed = 0;
    const std::size_t seed_bytes = size < sizeof seed ? size : sizeof seed;
    std::memcpy(&seed, data, seed_bytes);
    const std::string_view input(reinterpret_cast<const char*>(data) + seed_bytes, size - seed_bytes);

    const test::Outcome outcome = test::run_against_model(PROGRAM, input, seed);
    if (outcome.status != outcome.expected_status || outcome.expected != outcome.actual) {
        std::fprintf(stderr, "%s diverges from its model, exit status %d\n", PROGRAM.name, outcome.status);
        dump("input", input);
        dump("expected", outcome.expected);
        dump("actual", outcome.actual);
        std::abort();
    }
    return 0;
}
