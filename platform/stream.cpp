#include "platform/stream.h"

namespace platform {

InputStream standard_input;
OutputStream standard_output;
FirstFailure first_failure;

namespace {

constexpr char CTRL_Z = '\x1a';

// The first bytes that the input's encoding is judged on: 64, or the
// buffer's size if less.
constexpr Size ENCODING_LOOK = BUFFER_SIZE < 64 ? BUFFER_SIZE : 64;
// How far past the Ctrl-Z that ended a file's input it is read for text
// that the note would name: 128 KiB, whatever the buffers' size.
constexpr Count LOOK_PAST = Count{128} << 10;

// Whether bytes[0, size), which follow the Ctrl-Z that ended the input,
// hold text. A Ctrl-Z, or a run of them, that pads a file out to its end
// is its end, and so is the Ctrl-Z then Enter that ends a line typed at a
// console, with the one line end (CR LF, LF or CR) that Enter puts after
// it; anything more is input that the run leaves out. `line_end` keeps,
// from one call to the next, how much of that line end has come between
// the Ctrl-Z bytes: 0 none, 1 its CR, 2 all.
[[gnu::cold]] [[nodiscard]] bool holds_text(const char* bytes, Size size,
                                             std::uint8_t& line_end) noexcept {
    for (Size i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (c == CTRL_Z) continue;
        if (line_end == 0 && c == '\r') {
            line_end = 1;
        } else if (line_end < 2 && c == '\n') {
            line_end = 2;
        } else {
            return true;
        }
    }
    return false;
}

// Whether a NUL stands at every second place of bytes[0, size) and only
// there, as in UTF-16 text of ASCII characters: first or second in each
// pair, as bytes[0] shows.
[[gnu::cold]] [[nodiscard]] bool pairs_regular(const char* bytes, Size size) noexcept {
    const bool nul_first = bytes[0] == '\0';
    for (Size i = 0; i < size; ++i)
        if ((i % 2 == 0) == nul_first ? bytes[i] != '\0' : bytes[i] == '\0') return false;
    return true;
}

// UTF-16 text without a mark, from the input's first bytes (8 to
// ENCODING_LOOK of them): regular pairs, and three in four of the bytes
// beside the NULs printable ASCII, tabs or line ends. 8-bit text with NUL
// bytes here and there is not taken for it.
[[gnu::cold]] [[nodiscard]] bool looks_like_utf16(const char* bytes, Size size) noexcept {
    if (size > ENCODING_LOOK) size = ENCODING_LOOK;
    if (size < 8 || !pairs_regular(bytes, size)) return false;
    Size codes = 0;
    Size other = 0;
    for (Size i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0) continue;
        ++codes;
        if (c >= 0x20 ? c >= 0x7f : c < '\t' || c > '\r') ++other;
    }
    return other * 4 <= codes;
}

}  // namespace

void note_failure(Failure kind, ErrorCode error) noexcept {
    if (first_failure.kind == Failure::none) first_failure = {kind, error};
}

void OutputStream::open(bool terminal, Size most) noexcept {
    terminal_ = terminal;
    capacity_ = most < 2 ? 2 : most < BUFFER_SIZE ? most : BUFFER_SIZE;
    if constexpr (!COMPACT) line_capacity_ = terminal ? 0 : capacity_;
    error_ = NO_ERROR_CODE;
    length_ = 0;
}

void OutputStream::append(const char* text, Size size) noexcept {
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

Copied OutputStream::put_text_before(const char* from, Size size, char delimiter) noexcept {
    Copied copied{0, 0};
    for (;;) {
        if (capacity_ - length_ < COPY_RESERVE) flush();
        const Copied done = copy_text_until(from + copied.taken, static_cast<Size>(size - copied.taken), delimiter,
                                            buffer_.data() + length_, static_cast<Size>(capacity_ - length_));
        copied.taken = static_cast<Size>(copied.taken + done.taken);
        copied.filled = static_cast<Size>(copied.filled + done.filled);
        length_ = static_cast<Size>(length_ + done.filled);
        if (copied.taken == size || from[copied.taken] == delimiter) break;
    }
    if (terminal_) flush_lines();
    return copied;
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

// Out of line, and in one copy (GCC would clone it for each caller): the
// output buffer's writes and standard error's both go through it.
#if defined(__clang__)
[[gnu::noinline]]
#else
[[gnu::noinline, gnu::noclone]]
#endif
ErrorCode write_all(system::Stream stream, const char* bytes, Size size) noexcept {
    for (Size sent = 0; sent < size;) {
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
    // Moved down over what went out: a move that allows the overlap.
    char* to = buffer_.data();
    const char* from = buffer_.data() + count;
    string_ops::move(to, from, length_);
}

void InputStream::open(OutputStream* tie) noexcept {
    tie_ = tie;
    started_ = false;
    ended_ = false;
    error_ = NO_ERROR_CODE;
    pos_ = 0;
    end_ = 0;
    read_before_ = 0;
    text_after_ctrl_z_ = false;
    ctrl_z_offset_ = 0;
    feeds_.reset(0);
}

bool InputStream::refill() noexcept {
    pos_ = 0;
    end_ = 0;
    // Bytes in the buffer from the reads of this refill.
    Size count = 0;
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
        const system::Transfer got = system::read(buffer_.data() + count, static_cast<Size>(BUFFER_SIZE - count));
        if (got.interrupted) continue;
        if constexpr (!COMPACT) {
            // Read past the Ctrl-Z that ended a file's input, only to be
            // looked at for text and given back (note_text_after); a read
            // that fails here ends the look, not the run.
            if (looking_past_) {
                past_ctrl_z_ += got.count;
                const bool text = holds_text(buffer_.data(), got.count, line_end_);
                if (text || got.count == 0 || past_ctrl_z_ >= LOOK_PAST) {
                    text_after_ctrl_z_ = text;
                    looking_past_ = false;
                    ended_ = true;
                    system::unread(past_ctrl_z_);
                }
                continue;
            }
        }
        ended_ = failed(got.error) || got.count == 0;
        count = static_cast<Size>(count + got.count);
        if (!started_ && count > 0) {
            // More is read first while what came may still be the start of
            // a byte order mark, or of UTF-16 text when more is there at
            // once: the input is judged on the same bytes however the reads
            // of a file bring them, and a person at a terminal does not
            // wait.
            if (!ended_ && encoding_undecided(count)) continue;
            started_ = true;
            // Read as bytes, UTF-16 or UTF-32 text would come out garbled,
            // with none of its blanks, comments or line ends seen for what
            // they are.
            const Failure refused = refused_encoding(count);
            if (refused != Failure::none) {
                note_failure(refused);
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
                note_text_after(text.used, count);
            }
        }
        read_before_ += count;
        if (end_ > 0) {
            feeds_.reset(end_);
            return true;
        }
        count = 0;
    }
    return false;
}

[[gnu::cold]] bool InputStream::encoding_undecided(Size count) const noexcept {
    if (count >= ENCODING_LOOK) return false;
    const auto first = static_cast<unsigned char>(buffer_[0]);
    // A byte order mark is read whole, 4 bytes for UTF-32's: FF FE 00 00,
    // which begins with UTF-16's, and 00 00 FE FF.
    if (count < 4 && (first >= 0xfe || (first == 0 && (count < 2 || buffer_[1] == '\0')))) return true;
    // Without a mark: NUL bytes at every second place so far, and only
    // there. (DOS reads a file, or a pipe, which is a file there, a buffer
    // at a time: its first read holds all there is to judge.)
    return !COMPACT && system::input_ready() && pairs_regular(buffer_.data(), count);
}

Failure InputStream::refused_encoding(Size count) const noexcept {
    const auto byte = [this](Size i) { return static_cast<unsigned char>(buffer_[i]); };
    if (count >= 2 && byte(0) == 0xfe && byte(1) == 0xff) return Failure::utf16_input;
    if (count >= 2 && byte(0) == 0xff && byte(1) == 0xfe) {
        return count >= 4 && byte(2) == 0 && byte(3) == 0 ? Failure::utf32_input : Failure::utf16_input;
    }
    if (count >= 4 && byte(0) == 0 && byte(1) == 0 && byte(2) == 0xfe && byte(3) == 0xff) return Failure::utf32_input;
    return looks_like_utf16(buffer_.data(), count) ? Failure::utf16_input : Failure::none;
}

[[gnu::cold]] void InputStream::note_text_after(Size used, Size count) noexcept {
    const auto after = static_cast<Size>(count - used);
    ctrl_z_offset_ = read_before_ + used - 1;
    line_end_ = 0;
    text_after_ctrl_z_ = holds_text(buffer_.data() + used, after, line_end_);
    // A file is read on past this read, up to LOOK_PAST, so that what the
    // note says does not depend on where a read ended; refill reads it and
    // gives it all back. (Not in the compact build, which has no room for
    // it: there what the read brought is all that is looked at.)
    if constexpr (!COMPACT) {
        if (!text_after_ctrl_z_ && system::input_rereadable()) {
            looking_past_ = true;
            ended_ = false;
            past_ctrl_z_ = after;
            return;
        }
    }
    if (after > 0) system::unread(after);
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
    // Input is handed the output so it can flush that before waiting.
    standard_input.open(&standard_output);
}

}  // namespace platform
