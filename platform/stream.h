// The stream engine: standard input and output over the system part,
// buffered, with DOS text-mode translation. Input drops every carriage
// return and ends at the first Ctrl-Z; output writes every line feed as
// CR LF. Once input has ended it stays ended. A failed read ends the input
// like its end; a failed write drops the output from then on, and ends the
// input at its next refill. Either is remembered, so that the run can end
// with status 1 and a diagnostic. Internal to the platform layer and its
// tests; the programs see platform.h.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <type_traits>

#include "common/filters.h"
#include "platform/config.h"
#include "platform/scan.h"
#include "platform/system.h"

namespace platform {

using system::ErrorCode;
using system::NO_ERROR_CODE;

// What made the run fail. Only the first is reported: a write that fails
// after a read has failed, say, is its consequence.
enum class Failure : std::uint8_t { none, read, write, input_is_output, utf16_input, utf32_input };
struct FirstFailure {
    Failure kind = Failure::none;
    ErrorCode error = NO_ERROR_CODE;
};
extern FirstFailure first_failure;
// Keeps `kind` and `error` unless a failure came before.
void note_failure(Failure kind, ErrorCode error = NO_ERROR_CODE) noexcept;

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
            if (terminal_ && c == '\n') flush();
        }
    }
    void put_text(const char* text, Size size) noexcept {
        append(text, size);
        if (terminal_) flush_lines();
    }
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
        constexpr Size END = DOS_TEXT_MODE ? 2 : 1;
        // The fill level is kept in a local: the copy's stores could, for
        // all the compiler knows, change length_, which it would load again.
        const Size at = length_;
        // The sum cannot wrap: both are at most a buffer's size (and 16-bit
        // counts add as int).
        if (!COMPACT && at + size + END <= line_capacity_) {
            char* to = buffer_.data() + at;
            if constexpr (in_blocks) {
                copy_blocks(to, text, size);
            } else {
                copy_bytes(to, text, size);
            }
            if (DOS_TEXT_MODE) to[size++] = '\r';
            to[size] = '\n';
            length_ = static_cast<Size>(at + size + 1);
        } else {
            // The line and its line feed go out in one write to a terminal.
            append(text, size);
            append("\n", 1);
            if (terminal_) flush();
        }
    }
    // text[0, size) into the buffer, flushing it whenever it is full.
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
    // `c` into the buffer, a line feed as CR LF, which is never split.
    void put_byte(char c) noexcept {
        if (DOS_TEXT_MODE && c == '\n') {
            make_room(2);
            buffer_[length_++] = '\r';
        } else {
            make_room(1);
        }
        buffer_[length_++] = c;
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

// The line feeds of an input buffer, marked once, at the first line asked
// of the buffer, a bit per byte and 64 bytes a compare. The marks of the
// current word not yet passed are kept, so that the end of the next line
// is the lowest of them, or else the lowest of the next word's: a few bit
// operations on what the line before left, with no look from the read
// position, which would first have to be loaded.
//
// Invariant: while feeds_at_ is the read position, feeds_ holds the marks
// of word word_ from feeds_at_ on. A read that moves the position in
// another way leaves feeds_at_ behind, and the marks are found again from
// the position at the next look; reset() does the same for a new buffer.
class LineFeedMarks {
public:
    // For a new fill of the buffer, of `end` bytes.
    void reset(Size end) noexcept {
        end_ = end;
        marked_ = false;
        feeds_at_ = NO_POSITION;
        far_from_ = NO_POSITION;
    }
    // Index of the next line feed in the buffer `bytes` from `pos`, which
    // is before its end, or the end when none comes. The marks kept are then
    // those after it.
    [[nodiscard]] Size next(const char* bytes, Size pos) noexcept {
        // Out of line, so that `pos` need not be kept across a call here.
        if (feeds_at_ != pos) return next_after_sync(bytes, pos);
        return next_kept();
    }

private:
    // The next line feed from the kept marks, which hold.
    [[nodiscard]] Size next_kept() noexcept {
        std::uint64_t marks = feeds_;
        Size word = word_;
        if (marks == 0) {
            ++word;
            marks = line_feeds_[word];
            if (marks == 0) return search_far(static_cast<Size>(word + 1));
            word_ = word;  // stored only when it moves on
        }
        const auto feed = static_cast<Size>(word * 64 + static_cast<Size>(std::countr_zero(marks)));
        feeds_ = marks & (marks - 1);
        feeds_at_ = static_cast<Size>(feed + 1);
        return feed;
    }
    [[nodiscard]] Size next_after_sync(const char* bytes, Size pos) noexcept;
    void mark(const char* bytes) noexcept;
    // The first line feed at or after word `word`, for a line that runs past
    // the kept marks and the word after them.
    [[nodiscard]] Size search_far(Size word) noexcept;

    static constexpr auto NO_POSITION = static_cast<Size>(~Size{0});
    Size end_ = 0;
    bool marked_ = false;
    // A word for each 64 bytes, and two more, always clear, for the look
    // past the end.
    alignas(64) std::array<std::uint64_t, (BUFFER_SIZE + 63) / 64 + 2> line_feeds_;
    Size feeds_at_ = NO_POSITION;
    Size word_ = 0;
    std::uint64_t feeds_ = 0;
    // The last far search: from word far_from_, it found far_feed_ (the end
    // for none).
    Size far_from_ = NO_POSITION;
    Size far_feed_ = 0;
};

// The same service for the compact build: a plain search from the position.
class LineFeedSearch {
public:
    void reset(Size end) noexcept { end_ = end; }
    [[nodiscard]] Size next(const char* bytes, Size pos) const noexcept {
        return static_cast<Size>(pos + find_byte(bytes + pos, static_cast<Size>(end_ - pos), '\n'));
    }

private:
    Size end_ = 0;
};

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
    [[nodiscard]] bool text_after_ctrl_z() const noexcept { return text_after_ctrl_z_; }
    [[nodiscard]] Count ctrl_z_offset() const noexcept { return ctrl_z_offset_; }

private:
    // Out of line, always: inlined into the line loops, it would crowd
    // their registers for what happens once a buffer.
    [[gnu::noinline]] bool refill() noexcept;
    // Out of line, as refill is: get() stays small enough to inline.
    [[gnu::noinline]] Char get_after_refill() noexcept;
    // Whether the input's first `count` bytes may still begin a byte order
    // mark or UTF-16 text, and more of them would tell.
    [[nodiscard]] bool encoding_undecided(Size count) const noexcept;
    // From the first `count` bytes of the input: the failure that refuses
    // it, for UTF-16 or UTF-32 text, or none.
    [[nodiscard]] Failure refused_encoding(Size count) const noexcept;
    // After a Ctrl-Z at buffer_[used - 1] that ended the input: whether
    // what follows it holds more than Ctrl-Z bytes and the one line end
    // that a console's Enter puts after it, in buffer_[used, count), what
    // the read gave after it, and, from a file, after that, which refill
    // then reads. What was read past the Ctrl-Z is given back.
    void note_text_after(Size used, Size count) noexcept;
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
    bool text_after_ctrl_z_ = false;
    Count ctrl_z_offset_ = 0;
    // Reading on past that Ctrl-Z, in a file: the bytes read after it, to
    // be given back, and how much of the one line end allowed after it has
    // come (holds_text).
    bool looking_past_ = false;
    Size past_ctrl_z_ = 0;
    std::uint8_t line_end_ = 0;
    // Read into the first BUFFER_SIZE bytes; the slack after them is only
    // ever loaded, by the block loops of the scanning module.
    alignas(64) std::array<char, BUFFER_SIZE + SCAN_SLACK> buffer_;
    std::conditional_t<COMPACT, LineFeedSearch, LineFeedMarks> feeds_;
};

// The process's standard input and output.
extern InputStream standard_input;
extern OutputStream standard_output;

// Binds the standard streams to the system's, empty: output to a terminal
// is flushed at every line feed and before input waits for more.
void open_standard_streams() noexcept;

// Flushes standard output and gives the exit status: the low 8 bits of the
// main routine's result, or 1 when a read or a write failed. Each failure
// is reported on standard error as "program: read error: reason".
[[nodiscard]] int finish(const char* program, int result) noexcept;

}  // namespace platform
