/*
 * Stands in for read(2) and write(2) with two lambdas over strings, so a test decides how each
 * call goes. The constructor hands them to the platform streams, which then call back into this
 * object's counters, positions and scripts. A test sets its limits before the streams run, and
 * calls finish before it looks at the output.
 */
#include "support/memory_streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/run.h"
#include "platform/stream.h"

namespace test {

MemoryStreams::MemoryStreams(std::string input, std::vector<IoStep> reads, std::vector<IoStep> writes)
    : input_(std::move(input)), reads_(std::move(reads)), writes_(std::move(writes)) {
    auto read = [this](int, void* buffer, std::size_t size) -> ssize_t {
        const IoStep step = next_step(reads_, read_calls_++);
        if (step.error != 0 || input_pos_ >= fail_after_) {
            errno = step.error != 0 ? step.error : fail_error_;
            return -1;
        }
        // Past the cap the position stays at the end, so the read moves 0 bytes, which means end
        // of input.
        if (endless_ && input_pos_ == input_.size() && bytes_read_ < ENDLESS_INPUT_CAP) input_pos_ = 0;
        const std::size_t n = std::min({size, step.bytes, input_.size() - input_pos_, fail_after_ - input_pos_});
        std::memcpy(buffer, input_.data() + input_pos_, n);
        input_pos_ += n;
        bytes_read_ += n;
        return static_cast<ssize_t>(n);
    };
    auto write = [this](int, const void* buffer, std::size_t size) -> ssize_t {
        const IoStep step = next_step(writes_, write_calls_++);
        const bool full = output_.size() >= fail_writes_after_;
        if (step.error != 0 || full) {
            if (full && !read_at_write_failure_) read_at_write_failure_ = bytes_read_;
            errno = full ? fail_writes_error_ : step.error;
            return -1;
        }
        // With a limit of 10 and 8 bytes written, a write of 5 moves 2, and the next one fails.
        const std::size_t n = std::min({size, step.bytes, fail_writes_after_ - output_.size()});
        output_.append(static_cast<const char*>(buffer), n);
        return static_cast<ssize_t>(n);
    };
    // The lambdas ignore the descriptor, so -1 will do. They hold this object's address, so it
    // must outlive the use of the streams.
    platform::open_standard_streams(-1, -1, read, write);
}

IoStep MemoryStreams::next_step(const std::vector<IoStep>& script, std::size_t call) {
    if (script.empty()) return {};
    return script[call % script.size()];
}

int MemoryStreams::finish(int result) { return platform::finish("test", result); }

}  // namespace test
