// The output stream: standard output buffered, with every line feed
// written as its line end (text_mode.h). A terminal sees each line as soon
// as it is whole; elsewhere the buffer goes out when full, in writes no
// larger than a pipe holds. A failed write drops the output from then on
// and is remembered (failure.h). Internal to the platform layer and its
// tests.
#pragma once

#include <array>
#include <cstdint>

#include "platform/config.h"
#include "platform/engine/failure.h"
#include "platform/scan/scan.h"
#include "platform/system/system.h"
#include "platform/text_mode.h"

namespace platform {

// Writes bytes[0, size) to `stream` whole: again after a signal, and the
// rest after a short write. Returns the error that stopped it, or
// NO_ERROR_CODE.
[[nodiscard]] ErrorCode write_all(system::Stream stream, const char* bytes, Size size) noexcept;

class OutputStream {
public:
    // A terminal is flushed at every line feed and before its input waits.
    // No write carries more than `most` bytes (at least 2, at most
    // BUFFER_SIZE).
    void open(bool terminal, Size most = BUFFER_SIZE) noexcept;

    void put(char c) noexcept {
        if constexpr (COMPACT) {
            // Where the build favours size, a byte goes the way of the text
            // around it: through the copy of the text before a delimiter
            // that it is not.
            (void)put_text_before(&c, 1, static_cast<char>(c ^ 1));
        } else {
            put_byte(c);
            if (terminal_ && c == text_mode::LINE_FEED) flush();
        }
    }
    void put_text(const char* text, Size size) noexcept {
        append(text, size);
        if (terminal_) flush_lines();
    }
    // Writes bytes[0, size) as they stand, with no line end made of a line
    // feed: bytes that are already what the text would make.
    void put_bytes(const char* bytes, Size size) noexcept;
    // Writes the bytes of from[0, size) before the first `delimiter`, as
    // put_text would: how many there were, and how many bytes they made in
    // the buffer. `from` lies in the input buffer, or, in the compact
    // build, which reads no slack after it, anywhere.
    [[nodiscard]] Copied put_text_before(const char* from, Size size, char delimiter) noexcept;
    // text[0, size), which holds no line feed, then a line feed.
    void put_line(const char* text, Size size) noexcept { put_line_by<false>(text, size); }
    // The same where block_span(size) bytes from `text` may be read: the
    // line goes in the blocks of copy_blocks, and the buffer's slack takes
    // what they write past it, which the next line writes over.
    void put_line_in_blocks(const char* text, Size size) noexcept { put_line_by<true>(text, size); }
    void flush() noexcept;

    [[nodiscard]] bool terminal() const noexcept { return terminal_; }
    // The first failed write's error, or none.
    [[nodiscard]] ErrorCode error() const noexcept { return error_; }

private:
    template <bool in_blocks>
    void put_line_by(const char* text, Size size) noexcept {
        // The fill level is kept in a local: the copy's stores could, for
        // all the compiler knows, change length_, which it would load again.
        const Size at = length_;
        // The sum cannot wrap: both are at most a buffer's size (and 16-bit
        // counts add as int).
        if (!COMPACT && at + size + text_mode::LINE_END_SIZE <= line_capacity_) {
            char* to = buffer_.data() + at;
            if constexpr (in_blocks) {
                copy_blocks(to, text, size);
            } else {
                copy_bytes(to, text, size);
            }
            length_ = static_cast<Size>(at + size + text_mode::store_line_end(to + size));
        } else {
            // The line and its line feed go out in one write to a terminal.
            append(text, size);
            append("\n", 1);
            if (terminal_) flush();
        }
    }
    // text[0, size) into the buffer, flushing it whenever it is full; its
    // line feeds as line ends, unless it is to go as it stands. (Each way
    // is a function of its own: a test of the way in the loop costs the
    // line operations on some CPUs.)
    template <bool as_is = false>
    void append(const char* text, Size size) noexcept;
    // For a terminal: writes each whole line in the buffer, a write each,
    // so that a line shows as soon as it is whole, in one write, and a line
    // not yet whole waits for the rest of it. Out of line: it is seldom
    // needed, and called from more than one place.
    [[gnu::noinline]] void flush_lines() noexcept;
    // Writes buffer_[from, to); after a failure, nothing more.
    void write_range(Size from, Size to) noexcept;
    // Keeps what follows the first `count` bytes, moved to the front; or
    // nothing, after a failure: there is nowhere to put it.
    void drop_front(Size count) noexcept;
    // `c` into the buffer, a line feed as its line end, which is never
    // split.
    void put_byte(char c) noexcept {
        if (c == text_mode::LINE_FEED) {
            make_room(text_mode::LINE_END_SIZE);
            length_ = static_cast<Size>(length_ + text_mode::store_line_end(buffer_.data() + length_));
        } else {
            make_room(1);
            buffer_[length_++] = c;
        }
    }
    // Inlined even where the build favours size: it runs for every byte.
    [[gnu::always_inline]] void make_room(Size size) noexcept {
        if (capacity_ - length_ < size) flush();
    }

    bool terminal_ = false;
    ErrorCode error_ = NO_ERROR_CODE;
    Size length_ = 0;
    // How full the buffer gets before it is written: all of it, or what a
    // pipe holds.
    Size capacity_ = 0;
    // The same for the quick way of put_line, and 0 for a terminal, whose
    // lines each go out in a write of their own: one compare a line.
    Size line_capacity_ = 0;
    alignas(64) std::array<char, BUFFER_SIZE + SCAN_SLACK> buffer_;
};

}  // namespace platform
