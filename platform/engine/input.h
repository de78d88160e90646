// The input stream: standard input buffered, in DOS text mode (every
// carriage return dropped, the first Ctrl-Z its end), refused when it is
// UTF-16 or UTF-32 text. A buffer whose every line end is a CR LF, and
// that holds nothing else the mode takes out, may keep its bytes as they
// came: its reads take each CR LF as the line feed it stands for, and
// output that copies its text whole may copy the bytes as they stand.
// Once input has ended it stays ended. A failed read ends it like its end,
// and so does a failed write to the output it is tied to; either is
// remembered (failure.h). Internal to the platform layer and its tests.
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
#include "platform/text_mode.h"

namespace platform {

class InputStream {
public:
    // `tie` is flushed before every read that may wait: whatever the run
    // has made of the input so far goes out first, to a terminal, a pipe or
    // a file alike, and a signal that ends the run while it waits loses
    // none of it. Once a write to it has failed, the input ends.
    void open(OutputStream* tie) noexcept;

    [[nodiscard]] Char get() noexcept {
        if (pos_ < end_) {
            const char c = buffer_[pos_++];
            // A CR in the buffer is the first of a CR LF (keeps_crlf).
            if (KEEPS_CRLF && c == text_mode::CARRIAGE_RETURN) {
                ++pos_;
                return text_mode::LINE_FEED;
            }
            return static_cast<unsigned char>(c);
        }
        return get_after_refill();
    }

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
    // Moves past the line that the last line_run, of `run` bytes, found
    // the end of, and past that line end.
    void consume_line(Size run) noexcept { pos_ = feeds_.past_line_end(pos_, run); }

    // Bytes from the read position, which is before the end of the buffer,
    // to the next line end, or to the end of the buffer: the text of the
    // line, or of as much of it as the buffer holds. A line end is a line
    // feed, or in a buffer kept as it came, a CR LF (consume_line).
    [[nodiscard]] Size line_run() noexcept {
        if (!feeds_.kept_at(pos_)) return line_run_after_sync();
        return static_cast<Size>(feeds_.next(buffer_.data(), pos_) - pos_);
    }
    // Whether the buffer holds the input's bytes as they came: text whose
    // every line end is a CR LF, and no other CR and no Ctrl-Z. Its text
    // is then the bytes without the CR of each CR LF, and they are what
    // DOS text mode writes for it. The read position is never between a
    // CR and its line feed. Otherwise the buffer holds the text, with no
    // CR at all.
    //
    // Such a buffer is never translated: the byte operations copy its
    // bytes as they stand, and the line operations end each line at its
    // CR, the marks being those of the CRs (line_feeds.h).
    [[nodiscard]] bool keeps_crlf() const noexcept { return KEEPS_CRLF && crlf_; }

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
    // line_run where the marks do not stand at the read position: at the
    // first line of a buffer, and after other reads. Out of line, so that
    // the line loops keep no register for it.
    [[gnu::noinline]] Size line_run_after_sync() noexcept;
    // Keeps a read's error, if it has one, and says whether it has.
    bool failed(ErrorCode error) noexcept;

    // Only the fast build keeps CR LF text as it came: the compact build
    // would pay in size for what its single form gains little by.
    static constexpr bool KEEPS_CRLF = DOS_TEXT_MODE && !COMPACT;

    OutputStream* tie_ = nullptr;
    bool crlf_ = false;
    // Whether a line was asked of this buffer.
    bool lines_ = false;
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
