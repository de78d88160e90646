/*
 * Gathers output in a buffer and writes it out when more comes than fits, or, on a terminal, up to
 * the last line feed as put_bytes and put_text_before end. Both add at length_, the end of what
 * still waits. The flushes hand ranges of the buffer to write_range, which keeps the first error.
 * After that nothing more is written, yet the buffer still empties, so the copying loops come to
 * their end.
 */
#include "platform/engine/output.h"

namespace platform {

void OutputStream::open(bool terminal, Size most) noexcept {
    terminal_ = terminal;
    // At least 2, so that a CR LF fits into an empty buffer.
    capacity_ = most < 2 ? 2 : most < BUFFER_SIZE ? most : BUFFER_SIZE;
    if constexpr (!COMPACT) line_capacity_ = terminal ? 0 : capacity_;
    error_ = NO_ERROR_CODE;
    length_ = 0;
}

template <bool as_is>
void OutputStream::append(const char* text, Size size) noexcept {
    while (size > 0) {
        const Size room = static_cast<Size>(capacity_ - length_);
        Copied done{};
        if constexpr (DOS_TEXT_MODE && !as_is) {
            done = expand_line_feeds(text, size, buffer_.data() + length_, room);
        } else {
            done.taken = done.filled = size < room ? size : room;
            copy_bytes(buffer_.data() + length_, text, done.taken);
        }
        length_ = static_cast<Size>(length_ + done.filled);
        text += done.taken;
        size = static_cast<Size>(size - done.taken);
        // Only text left over forces a write: with room for 2 of 5 bytes, 2 fill the buffer, it is
        // flushed, and 3 stay buffered.
        if (size > 0) flush();
    }
}

template void OutputStream::append<false>(const char* text, Size size) noexcept;

void OutputStream::put_bytes(const char* bytes, Size size) noexcept {
    append<true>(bytes, size);
    if (terminal_) flush_lines();
}

Copied OutputStream::put_text_before(const char* from, Size size, char delimiter) noexcept {
    Copied copied{0, 0};
    for (;;) {
        if (capacity_ - length_ < COPY_RESERVE) flush();
        const Copied done = copy_text_until(from + copied.taken, static_cast<Size>(size - copied.taken), delimiter,
                                            buffer_.data() + length_, static_cast<Size>(capacity_ - length_));
        copied.taken = static_cast<Size>(copied.taken + done.taken);
        copied.filled = static_cast<Size>(copied.filled + done.filled);
        length_ = static_cast<Size>(length_ + done.filled);
        // The size is compared first, so from[size] is never read. Stopping anywhere else means
        // that room ran out, and the loop goes on.
        if (copied.taken == size || from[copied.taken] == delimiter) break;
    }
    if (terminal_) flush_lines();
    return copied;
}

void OutputStream::flush() noexcept {
    write_range(0, length_);
    // Emptied even when the write failed, or append would never find room again.
    length_ = 0;
}

void OutputStream::flush_lines() noexcept {
    Size start = 0;
    for (;;) {
        const Size line = find_byte(buffer_.data() + start, static_cast<Size>(length_ - start), text_mode::LINE_FEED);
        // No line feed is left. Of "ab\ncd", 3 bytes have gone out and "cd" moves to the front.
        if (start + line == length_) break;
        const auto end = static_cast<Size>(start + line + 1);
        write_range(start, end);
        start = end;
    }
    drop_front(start);
}

// Out of line, and in one copy (GCC would clone it for each caller): the
// output buffer's writes and standard error's both go through it.
#if defined(__clang__)
[[gnu::noinline]]
#else
[[gnu::noinline, gnu::noclone]]
#endif
ErrorCode write_all(system::Stream stream, const char* bytes, Size size) noexcept {
    for (Size sent = 0; sent < size;) {
        // A write may take only part; the next one starts after it.
        const system::Transfer moved = system::write(stream, bytes + sent, static_cast<Size>(size - sent));
        if (moved.error != NO_ERROR_CODE) return moved.error;
        sent = static_cast<Size>(sent + moved.count);
    }
    return NO_ERROR_CODE;
}

[[gnu::noinline]] void OutputStream::write_range(Size from, Size to) noexcept {
    if (error_ != NO_ERROR_CODE) return;
    error_ = write_all(system::Stream::output, buffer_.data() + from, static_cast<Size>(to - from));
    if (error_ != NO_ERROR_CODE) note_failure(Failure::write, error_);
}

void OutputStream::drop_front(Size count) noexcept {
    if (error_ != NO_ERROR_CODE) count = length_;
    length_ = static_cast<Size>(length_ - count);
    // Moved down over what went out.
    move_down(buffer_.data(), buffer_.data() + count, length_);
}

}  // namespace platform
