// The input stream: standard input buffered, in DOS text mode (every
// carriage return dropped, the first Ctrl-Z its end), refused when it is
// UTF-16 or UTF-32 text. Once input has ended it stays ended. A failed read
// ends it like its end, and so does a failed write to the output it is
// tied to; either is remembered (failure.h). Internal to the platform layer
// and its tests.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <type_traits>

#include "common/filters.h"
#include "platform/config.h"
#include "platform/engine/ctrl_z_note.h"
#include "platform/engine/failure.h"
#include "platform/engine/line_feeds.h"
#include "platform/engine/output.h"
#include "platform/scan/scan.h"

namespace platform {

class InputStream {
public:
    // `tie` is flushed before every read that may wait: whatever the run
    // has made of the input so far goes out first, to a terminal, a pipe or
    // a file alike, and a signal that ends the run while it waits loses
    // none of it. Once a write to it has failed, the input ends.
    void open(OutputStream* tie) noexcept;

    [[nodiscard]] Char get() noexcept {
        if (pos_ < end_) return static_cast<unsigned char>(buffer_[pos_++]);
        return get_after_refill();
    }
    [[nodiscard]] Char peek() noexcept;

    // Whether bytes are buffered, refilling first when none are; false once
    // the input has ended.
    [[nodiscard]] bool fill() noexcept { return pos_ < end_ || refill(); }
    // The buffered bytes from the read position.
    [[nodiscard]] const char* at() const noexcept { return buffer_.data() + pos_; }
    // Whether `text` lies in the buffer, where the slack after it may be
    // read.
    [[nodiscard]] bool holds(const char* text) const noexcept {
        return !std::less<const char*>{}(text, buffer_.data()) && std::less<const char*>{}(text, buffer_.data() + BUFFER_SIZE);
    }
    [[nodiscard]] Size buffered() const noexcept { return static_cast<Size>(end_ - pos_); }
    void consume(Size size) noexcept { pos_ = static_cast<Size>(pos_ + size); }

    // Bytes from the read position, which is before the end of the buffer,
    // to the next line feed, or to the end of the buffer.
    [[nodiscard]] Size line_run() noexcept { return static_cast<Size>(feeds_.next(buffer_.data(), pos_) - pos_); }

    // The first failed read's error, or none.
    [[nodiscard]] ErrorCode error() const noexcept { return error_; }

    // Whether the input ended at a Ctrl-Z with more after it, in what was
    // read, than Ctrl-Z bytes and line ends, and that Ctrl-Z's offset in
    // the input.
    [[nodiscard]] bool text_after_ctrl_z() const noexcept { return ctrl_z_.text_after(); }
    [[nodiscard]] Count ctrl_z_offset() const noexcept { return ctrl_z_.offset(); }

private:
    // Out of line, always: inlined into the line loops, it would crowd
    // their registers for what happens once a buffer.
    [[gnu::noinline]] bool refill() noexcept;
    // Out of line, as refill is: get() stays small enough to inline.
    [[gnu::noinline]] Char get_after_refill() noexcept;
    // Whether the input's first `count` bytes, all there are so far, may
    // still change what the encoding check says (encoding.h), and more of
    // them are to be read first.
    [[nodiscard]] bool encoding_undecided(Size count) const noexcept;
    // Keeps a read's error, if it has one, and says whether it has.
    bool failed(ErrorCode error) noexcept;

    OutputStream* tie_ = nullptr;
    bool started_ = false;
    bool ended_ = false;
    ErrorCode error_ = NO_ERROR_CODE;
    Size pos_ = 0;
    Size end_ = 0;
    // Bytes of the input read before this buffer's read.
    Count read_before_ = 0;
    CtrlZNote ctrl_z_;
    // Read into the first BUFFER_SIZE bytes; the slack after them is only
    // ever loaded, by the block loops of the scanning module.
    alignas(64) std::array<char, BUFFER_SIZE + SCAN_SLACK> buffer_;
    std::conditional_t<COMPACT, LineFeedSearch, LineFeedMarks> feeds_;
};

}  // namespace platform
