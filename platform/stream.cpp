#include "platform/stream.h"

namespace platform {

InputStream standard_input;
OutputStream standard_output;
FirstFailure first_failure;

void note_failure(Failure kind, ErrorCode error) noexcept {
    if (first_failure.kind == Failure::none) first_failure = {kind, error};
}

void OutputStream::open(bool terminal, Size most) noexcept {
    terminal_ = terminal;
    capacity_ = most < 2 ? 2 : most < BUFFER_SIZE ? most : BUFFER_SIZE;
    error_ = NO_ERROR_CODE;
    length_ = 0;
}

void OutputStream::append(const char* text, Size size) noexcept {
    if constexpr (COMPACT) {
        // A byte at a time: small, and the 512-byte buffer is soon full anyway.
        for (Size i = 0; i < size; ++i) put_byte(text[i]);
        size = 0;
    }
    while (size > 0) {
        const Size room = static_cast<Size>(capacity_ - length_);
        Copied done{};
        if (DOS_TEXT_MODE) {
            done = expand_line_feeds(text, size, buffer_.data() + length_, room);
        } else {
            done.taken = done.filled = size < room ? size : room;
            copy_bytes(buffer_.data() + length_, text, done.taken);
        }
        length_ = static_cast<Size>(length_ + done.filled);
        text += done.taken;
        size = static_cast<Size>(size - done.taken);
        if (size > 0) flush();
    }
}

Size OutputStream::put_text_before(const char* from, Size size, char delimiter) noexcept {
    Size taken = 0;
    for (;;) {
        if (capacity_ - length_ < COPY_RESERVE) flush();
        const Copied done = copy_text_until(from + taken, static_cast<Size>(size - taken), delimiter,
                                            buffer_.data() + length_, static_cast<Size>(capacity_ - length_));
        taken = static_cast<Size>(taken + done.taken);
        length_ = static_cast<Size>(length_ + done.filled);
        if (taken == size || from[taken] == delimiter) break;
    }
    if (terminal_) flush_lines();
    return taken;
}

void OutputStream::flush() noexcept {
    write_range(0, length_);
    length_ = 0;
}

void OutputStream::flush_lines() noexcept {
    Size start = 0;
    for (;;) {
        const Size line = find_byte(buffer_.data() + start, static_cast<Size>(length_ - start), '\n');
        if (start + line == length_) break;
        const auto end = static_cast<Size>(start + line + 1);
        write_range(start, end);
        start = end;
    }
    drop_front(start);
}

void OutputStream::write_range(Size from, Size to) noexcept {
    while (from < to && error_ == NO_ERROR_CODE) {
        const system::Transfer moved =
            system::write(system::Stream::output, buffer_.data() + from, static_cast<Size>(to - from));
        from = static_cast<Size>(from + moved.count);
        error_ = moved.error;
        if (error_ != NO_ERROR_CODE) note_failure(Failure::write, error_);
    }
}

void OutputStream::drop_front(Size count) noexcept {
    if (error_ != NO_ERROR_CODE) count = length_;
    for (Size i = count; i < length_; ++i) buffer_[i - count] = buffer_[i];
    length_ = static_cast<Size>(length_ - count);
}

void InputStream::open(OutputStream* tie) noexcept {
    tie_ = tie;
    started_ = false;
    ended_ = false;
    error_ = NO_ERROR_CODE;
    pos_ = 0;
    end_ = 0;
    feeds_.reset(0);
}

bool InputStream::refill() noexcept {
    pos_ = 0;
    end_ = 0;
    while (!ended_) {
        // A read that may wait (a slow producer, a person at a terminal)
        // lets no finished output wait with it. From a file, or a pipe that
        // holds more, the output stays buffered and goes in large writes.
        if (tie_ != nullptr && !system::input_ready()) tie_->flush();
        // Output that can no longer be written ends the input too: reading
        // on would only throw the results away, and an endless input would
        // never let the run end and report.
        if (tie_ != nullptr && tie_->error() != NO_ERROR_CODE) {
            ended_ = true;
            break;
        }
        const system::Transfer got = system::read(buffer_.data(), BUFFER_SIZE);
        if (got.interrupted) continue;
        ended_ = failed(got.error) || got.count == 0;
        Size count = got.count;
        if (!started_ && count > 0) {
            started_ = true;
            // Read as bytes, UTF-16 text would come out garbled, with none of
            // its blanks, comments or line ends seen for what they are.
            if (starts_as_utf16(count)) {
                note_failure(Failure::utf16_input);
                ended_ = true;
                break;
            }
        }
        end_ = count;
        if (DOS_TEXT_MODE) {
            const DosInput text = translate_dos_input(buffer_.data(), end_);
            end_ = text.length;
            if (text.ctrl_z) {
                // What is left of this buffer is served; nothing more is
                // read. A file is left just past the Ctrl-Z, for whatever
                // reads it next.
                ended_ = true;
                if (text.used < count) system::unread(static_cast<Size>(count - text.used));
            }
        }
        if (end_ > 0) {
            feeds_.reset(end_);
            return true;
        }
    }
    return false;
}

bool InputStream::starts_as_utf16(Size& count) noexcept {
    const auto mark_byte = [](char c) { return c == '\xff' || c == '\xfe'; };
    if (!mark_byte(buffer_[0])) return false;
    while (count == 1) {
        const system::Transfer more = system::read(buffer_.data() + 1, static_cast<Size>(BUFFER_SIZE - 1));
        if (more.interrupted) continue;
        count = static_cast<Size>(count + more.count);
        if (failed(more.error) || more.count == 0) {
            ended_ = true;
            break;
        }
    }
    return count >= 2 && mark_byte(buffer_[1]) && buffer_[0] != buffer_[1];
}

bool InputStream::failed(ErrorCode error) noexcept {
    if (error == NO_ERROR_CODE) return false;
    error_ = error;
    note_failure(Failure::read, error);
    return true;
}

Char InputStream::get_after_refill() noexcept {
    if (!refill()) return END_OF_INPUT;
    return get();
}

Char InputStream::peek() noexcept {
    if (!fill()) return END_OF_INPUT;
    return static_cast<unsigned char>(buffer_[pos_]);
}

void LineFeedMarks::mark(const char* bytes) noexcept {
    mark_byte(bytes, end_, '\n', line_feeds_.data());
    const auto words = static_cast<Size>((end_ + 63) / 64);
    line_feeds_[words] = 0;
    line_feeds_[words + 1] = 0;
    marked_ = true;
}

Size LineFeedMarks::next_after_sync(const char* bytes, Size pos) noexcept {
    // Points the kept marks at `pos`, marking the buffer first if need be.
    if (!marked_) mark(bytes);
    word_ = static_cast<Size>(pos / 64);
    feeds_ = line_feeds_[word_] & (~std::uint64_t{0} << (pos % 64));
    feeds_at_ = pos;
    return next_kept();
}

// A long line is taken in pieces, and each asks again from where it stops;
// between the start of the last search and the line feed it found, the
// answer is that line feed again.
Size LineFeedMarks::search_far(Size word) noexcept {
    if (word < far_from_ || word * 64 > far_feed_) {
        far_from_ = word;
        far_feed_ = end_;
        for (; word * 64 < end_; ++word) {
            if (line_feeds_[word] != 0) {
                far_feed_ = static_cast<Size>(word * 64 + static_cast<Size>(std::countr_zero(line_feeds_[word])));
                break;
            }
        }
    }
    if (far_feed_ == end_) {
        feeds_at_ = NO_POSITION;
        return end_;
    }
    word_ = static_cast<Size>(far_feed_ / 64);
    // The marks above the line feed found.
    feeds_ = line_feeds_[word_] & ~((std::uint64_t{2} << (far_feed_ % 64)) - 1);
    feeds_at_ = static_cast<Size>(far_feed_ + 1);
    return far_feed_;
}

void open_standard_streams() noexcept {
    first_failure = {};
    standard_output.open(system::is_terminal(system::Stream::output), system::output_block());
    standard_input.open(&standard_output);
}

}  // namespace platform
