// Binds the standard streams to bytes in memory, with every read(2) and
// write(2) call scripted: how much it moves, or the error it fails with.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace test {

// One call: moves at most `bytes`, or fails with `error` when it is set.
struct IoStep {
    std::size_t bytes = std::numeric_limits<std::size_t>::max();
    int error = 0;
};
inline constexpr IoStep fail_with(int error) { return {0, error}; }

class MemoryStreams {
public:
    // The scripts repeat from their start once used up; an empty script
    // lets every call move all it is asked to.
    explicit MemoryStreams(std::string input, std::vector<IoStep> reads = {}, std::vector<IoStep> writes = {});
    MemoryStreams(const MemoryStreams&) = delete;
    MemoryStreams& operator=(const MemoryStreams&) = delete;

    // From the moment `bytes` bytes have been read, every read fails with
    // `error`, however the reads fall.
    void fail_reads_after(std::size_t bytes, int error) {
        fail_after_ = bytes;
        fail_error_ = error;
    }

    // The input does not end: once read through, it starts again, up to
    // ENDLESS_INPUT_CAP bytes, where it ends after all so that a program
    // that never stops makes a failed test rather than a hung one.
    static constexpr std::size_t ENDLESS_INPUT_CAP = std::size_t{64} << 20;
    void repeat_input_forever() { endless_ = true; }

    // From the moment `bytes` bytes have been written, every write fails
    // with `error`.
    void fail_writes_after(std::size_t bytes, int error) {
        fail_writes_after_ = bytes;
        fail_writes_error_ = error;
    }

    // Flushes and gives the exit status as the program would end.
    [[nodiscard]] int finish(int result);

    [[nodiscard]] const std::string& output() const { return output_; }
    [[nodiscard]] std::size_t read_calls() const { return read_calls_; }
    [[nodiscard]] std::size_t write_calls() const { return write_calls_; }
    [[nodiscard]] std::size_t bytes_read() const { return bytes_read_; }
    // Bytes read when the first write failed, or none.
    [[nodiscard]] std::optional<std::size_t> read_at_write_failure() const { return read_at_write_failure_; }

private:
    [[nodiscard]] static IoStep next_step(const std::vector<IoStep>& script, std::size_t call);

    std::string input_;
    std::size_t input_pos_ = 0;
    std::string output_;
    std::vector<IoStep> reads_;
    std::vector<IoStep> writes_;
    std::size_t read_calls_ = 0;
    std::size_t write_calls_ = 0;
    std::size_t fail_after_ = std::numeric_limits<std::size_t>::max();
    int fail_error_ = 0;
    bool endless_ = false;
    std::size_t bytes_read_ = 0;
    std::size_t fail_writes_after_ = std::numeric_limits<std::size_t>::max();
    int fail_writes_error_ = 0;
    std::optional<std::size_t> read_at_write_failure_;
};

}  // namespace test
