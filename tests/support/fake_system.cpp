/*
 * Stands in for the system layer under the engine, answering its calls from the one global `fake`.
 * Constructing a MemoryStreams resets that state, loads input and scripts, then opens the standard
 * streams over it. Each read or write takes its scripted step first, then meets the byte limits,
 * and only then moves bytes and updates the totals that tests inspect.
 */
#include "support/fake_system.h"

#include <algorithm>
#include <cstring>

#include "platform/engine/run.h"
#include "platform/engine/stream.h"

namespace test {

FakeSystem fake;

namespace {

// Wraps by call number: with three steps, call 4 gets step 1.
IoStep next_step(const std::vector<IoStep>& script, std::size_t call) {
    if (script.empty()) return {};
    return script[call % script.size()];
}

}  // namespace

std::string fake_error_text(ErrorCode error) { return "fake error " + std::to_string(error); }

// The whole state is replaced, so limits and flags must be set after construction, and a second
// object wipes the first one's results.
MemoryStreams::MemoryStreams(std::string input, std::vector<IoStep> reads, std::vector<IoStep> writes) {
    fake = {};
    fake.input = std::move(input);
    fake.reads = std::move(reads);
    fake.writes = std::move(writes);
    platform::open_standard_streams();
}

int MemoryStreams::finish(int result) { return platform::finish("test", result); }

}  // namespace test

namespace platform::system {

using test::fake;

bool start(int argc, char**) { return argc > 1; }

bool input_is_output() { return fake.input_is_output; }

bool input_ready() { return fake.input_ready; }

bool input_rereadable() { return fake.input_rereadable; }

// `count` must not exceed `input_pos`, which is unsigned. `bytes_read` stays as it was, so bytes
// read again count twice towards `fail_reads_at`.
void unread(Size count) {
    fake.unread += count;
    fake.input_pos -= count;
}

Transfer read(char* buffer, Size size) {
    if (fake.before_read) fake.before_read();
    const test::IoStep step = test::next_step(fake.reads, fake.read_calls++);
    if (step.interrupted) return {0, NO_ERROR_CODE, true};
    if (step.error != 0) return {0, step.error, false};
    if (fake.bytes_read >= fake.fail_reads_at) return {0, fake.read_error, false};
    // The cap is tested only at a wrap, so the last pass still runs to its end.
    if (fake.endless && fake.input_pos == fake.input.size() && fake.bytes_read < test::ENDLESS_INPUT_CAP)
        fake.input_pos = 0;
    // The last term makes the failure land exactly: with `fail_reads_at` 10 and steps of 8, reads
    // give 8, then 2, then the error.
    const std::size_t n = std::min({std::size_t{size}, step.bytes, fake.input.size() - fake.input_pos,
                                    fake.fail_reads_at - fake.bytes_read});
    std::memcpy(buffer, fake.input.data() + fake.input_pos, n);
    fake.input_pos += n;
    fake.bytes_read += n;
    return {static_cast<Size>(n), NO_ERROR_CODE, false};
}

Transfer write(Stream stream, const char* buffer, Size size) {
    if (stream == Stream::diagnostics) {
        const test::IoStep step = test::next_step(fake.diagnostic_writes, fake.diagnostic_calls++);
        if (step.interrupted) return {0, NO_ERROR_CODE, true};
        if (step.error != 0) return {0, step.error, false};
        const std::size_t n = std::min(std::size_t{size}, step.bytes);
        fake.diagnostics.append(buffer, n);
        if (n == 0 && size > 0) return {0, fake.full_error, false};
        return {static_cast<Size>(n), NO_ERROR_CODE, false};
    }
    const test::IoStep step = test::next_step(fake.writes, fake.write_calls++);
    // Counted before this call can record a failure, so the first failing write is left out; later
    // interrupted ones are included.
    if (fake.read_at_write_failure) ++fake.writes_after_failure;
    if (step.interrupted) return {0, NO_ERROR_CODE, true};
    const auto failed = [](Size count, ErrorCode error) {
        if (!fake.read_at_write_failure) fake.read_at_write_failure = fake.bytes_read;
        return Transfer{count, error, false};
    };
    if (step.error != 0) return failed(0, step.error);
    if (fake.output.size() >= fake.fail_writes_at) return failed(0, fake.write_error);
    const std::size_t n = std::min({std::size_t{size}, step.bytes, fake.fail_writes_at - fake.output.size()});
    fake.output.append(buffer, n);
    fake.output_writes.emplace_back(buffer, n);
    if (n == 0 && size > 0) return failed(0, fake.full_error);
    return {static_cast<Size>(n), NO_ERROR_CODE, false};
}

Size output_block() { return static_cast<Size>(fake.output_block); }

bool is_terminal(Stream stream) {
    return (stream == Stream::output && fake.output_terminal) || (stream == Stream::input && fake.input_terminal);
}

const char* error_text(ErrorCode error) {
    // Static, so the returned pointer outlives the call; the next call overwrites the text.
    static std::string text;
    text = test::fake_error_text(error);
    return text.c_str();
}

// As the system that the tests stand in for says them.
#if PLATFORM_DOS || defined(_WIN32)
const char LINE_END[] = "\r\n";
const char END_OF_INPUT_KEYS[] = " (end it with Ctrl-Z, then Enter)";
#else
const char LINE_END[] = "\n";
const char END_OF_INPUT_KEYS[] = " (end it with Ctrl-D)";
#endif

}  // namespace platform::system
