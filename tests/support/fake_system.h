// A memory-backed system part in place of the real one, for the engine
// built either way (hosted, or with the DOS build's parameters): standard
// input from a string, standard output and error into strings, and every
// read and write scripted: how much it moves, or how it fails.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/system.h"

namespace test {

using platform::system::ErrorCode;

inline constexpr std::size_t NEVER = std::numeric_limits<std::size_t>::max();

// One call: moves at most `bytes`, or fails with `error` when it is set, or
// is interrupted before it moves anything.
struct IoStep {
    std::size_t bytes = NEVER;
    ErrorCode error = 0;
    bool interrupted = false;
};
inline constexpr IoStep fail_with(ErrorCode error) { return {0, error, false}; }
inline constexpr IoStep INTERRUPTED{0, 0, true};

// The input does not end when `endless` is set: once read through, it
// starts again, up to this many bytes, where it ends after all, so that a
// program that never stops makes a failed test rather than a hung one.
inline constexpr std::size_t ENDLESS_INPUT_CAP = std::size_t{64} << 20;

struct FakeSystem {
    std::string input;
    // The scripts repeat from their start once used up; an empty script
    // lets every call move all it is asked to.
    std::vector<IoStep> reads;
    std::vector<IoStep> writes;
    std::vector<IoStep> diagnostic_writes;  // to standard error
    bool endless = false;
    // From this many bytes read, every read fails with `read_error`.
    std::size_t fail_reads_at = NEVER;
    ErrorCode read_error = 0;
    // From this many bytes written, every write fails with `write_error`.
    std::size_t fail_writes_at = NEVER;
    ErrorCode write_error = 0;
    // A write that can move nothing fails with this, as the real system
    // parts make it do.
    ErrorCode full_error = 28;
    bool output_terminal = false;
    bool input_terminal = false;
    // What output_block says: the most one write should carry.
    std::size_t output_block = platform::BUFFER_SIZE;
    // A read would come back at once: a file, or a pipe with more in it.
    // Otherwise every read is taken as one that may wait.
    bool input_ready = false;
    // A regular file: what follows a read may be read and given back.
    bool input_rereadable = false;
    // Standard output is the file standard input reads, before its end.
    bool input_is_output = false;
    // Called before every read.
    std::function<void()> before_read;

    // What happened.
    std::string output;
    std::string diagnostics;
    std::size_t read_calls = 0;
    std::size_t write_calls = 0;  // to standard output
    std::size_t diagnostic_calls = 0;  // writes to standard error
    std::vector<std::string> output_writes;  // what each write to it moved
    std::size_t bytes_read = 0;
    std::optional<std::size_t> read_at_write_failure;  // bytes read when the first write failed
    std::size_t writes_after_failure = 0;  // write calls to standard output after one failed
    std::size_t input_pos = 0;
    std::size_t unread = 0;  // bytes given back to a seekable input
};

// The state the system part answers from. A test sets it up, then opens the
// streams over it.
extern FakeSystem fake;

// What the fake says of an error code.
[[nodiscard]] std::string fake_error_text(ErrorCode error);

// Sets the fake up with `input` and the two scripts, and binds the standard
// streams to it, empty, as a run starts.
class MemoryStreams {
public:
    explicit MemoryStreams(std::string input, std::vector<IoStep> reads = {}, std::vector<IoStep> writes = {});
    MemoryStreams(const MemoryStreams&) = delete;
    MemoryStreams& operator=(const MemoryStreams&) = delete;

    void fail_reads_after(std::size_t bytes, ErrorCode error) {
        fake.fail_reads_at = bytes;
        fake.read_error = error;
    }
    void repeat_input_forever() { fake.endless = true; }
    void fail_writes_after(std::size_t bytes, ErrorCode error) {
        fake.fail_writes_at = bytes;
        fake.write_error = error;
    }

    // Flushes and gives the exit status as the program would end.
    [[nodiscard]] int finish(int result);

    [[nodiscard]] const std::string& output() const { return fake.output; }
    [[nodiscard]] std::size_t read_calls() const { return fake.read_calls; }
    [[nodiscard]] std::size_t write_calls() const { return fake.write_calls; }
    [[nodiscard]] std::size_t bytes_read() const { return fake.bytes_read; }
    [[nodiscard]] std::optional<std::size_t> read_at_write_failure() const { return fake.read_at_write_failure; }
};

}  // namespace test
