// The standard streams over a system's read and write calls: buffered,
// with DOS text-mode translation. Input drops every carriage return and
// ends at the first Ctrl-Z; output writes every line feed as CR LF. Once
// input has ended it stays ended. A failed read ends the input like its
// end; a failed write drops the output from then on, and ends the input at
// its next refill. Either is remembered, so that the run can end with
// status 1 and a diagnostic. This is the implementation of platform.h for
// the systems with such calls (POSIX, Windows); the rest of the platform
// and the tests may use it directly.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "common/filters.h"
#include "platform/platform.h"
#include "platform/scan.h"

#ifndef PLATFORM_DOS_TEXT_MODE
#define PLATFORM_DOS_TEXT_MODE 1
#endif
#ifndef PLATFORM_BUFFER_SIZE
#define PLATFORM_BUFFER_SIZE 131072
#endif

namespace platform {

inline constexpr bool DOS_TEXT_MODE = PLATFORM_DOS_TEXT_MODE != 0;
inline constexpr std::size_t BUFFER_SIZE = PLATFORM_BUFFER_SIZE;
static_assert(BUFFER_SIZE >= 2, "a CR LF must fit the output buffer");

// How a stream reaches its descriptor: the system's read and write, or a
// test's. They return the bytes moved, or -1 with the reason in errno.
using ReadFunction = std::function<std::ptrdiff_t(int fd, void* buffer, std::size_t size)>;
using WriteFunction = std::function<std::ptrdiff_t(int fd, const void* buffer, std::size_t size)>;

class OutputStream {
public:
    // An interactive stream (a terminal) is flushed at every line feed and
    // before its input stream waits for more.
    void open(int fd, bool interactive, WriteFunction write);

    void put(char c) {
        if (DOS_TEXT_MODE && c == '\n') {
            make_room(2);
            buffer_[length_++] = '\r';
        } else {
            make_room(1);
        }
        buffer_[length_++] = c;
        if (interactive_ && c == '\n') flush();
    }
    void put_text(std::string_view text);
    // Writes the bytes of `from` before its first `delimiter`, as put_text
    // would, and returns how many there were. `from` lies in a stream buffer.
    [[nodiscard]] std::size_t put_text_before(std::string_view from, char delimiter);
    // `text`, which holds no line feed, then a line feed.
    void put_text_line(std::string_view text) {
        assert(text.find('\n') == std::string_view::npos);
        constexpr std::string_view END = DOS_TEXT_MODE ? "\r\n" : "\n";
        // The fill level is kept in a local: the copy's stores could, for
        // all the compiler knows, change length_, which it would load again.
        const std::size_t at = length_;
        if (BUFFER_SIZE - at >= text.size() + END.size() && !interactive_) {
            copy_bytes(buffer_.data() + at, text.data(), text.size());
            std::memcpy(buffer_.data() + at + text.size(), END.data(), END.size());
            length_ = at + text.size() + END.size();
        } else {
            put_text(text);
            put('\n');
        }
    }
    // The first `length` bytes of `line`, which hold no line feed, then a
    // line feed. The rest of `line` may be read.
    void put_line(std::span<const char> line, std::size_t length) {
        assert(length <= line.size());
        constexpr std::string_view END = DOS_TEXT_MODE ? "\r\n" : "\n";
        const std::size_t at = length_;
        if (length <= LINE_BLOCK && line.size() >= LINE_BLOCK && BUFFER_SIZE - at >= LINE_BLOCK + END.size() &&
            !interactive_) {
            copy_block<LINE_BLOCK>(buffer_.data() + at, line.data());
            std::memcpy(buffer_.data() + at + length, END.data(), END.size());
            length_ = at + length + END.size();
        } else {
            put_text_line(std::string_view(line.data(), length));
        }
    }
    void flush();

    [[nodiscard]] bool interactive() const noexcept { return interactive_; }
    // errno of the first failed write, or 0.
    [[nodiscard]] int error() const noexcept { return error_; }

private:
    void make_room(std::size_t size) {
        if (BUFFER_SIZE - length_ < size) flush();
    }

    int fd_ = -1;
    bool interactive_ = false;
    int error_ = 0;
    WriteFunction write_;
    std::size_t length_ = 0;
    // Written up to BUFFER_SIZE; the slack takes the overshoot of block copies.
    alignas(64) std::array<char, BUFFER_SIZE + SCAN_SLACK> buffer_;
};

// The line feeds of an input buffer, marked once, at the first line run
// asked of the buffer, a bit per byte and 64 bytes a compare. The marks of
// the current word not yet passed are kept, so that the end of the next
// line is the lowest of them, or else the lowest of the next word's: a few
// bit operations on what the line before left, with no look from the read
// position, which would first have to be loaded.
//
// Invariant: while feeds_at_ is the read position, feeds_ holds the marks
// of word word_ from feeds_at_ on. A read that moves the position in
// another way leaves feeds_at_ behind, and the marks are found again from
// the position at the next look; reset() does the same for a new buffer.
class LineFeedMarks {
public:
    // The buffer marked, which stays the same for the stream's life.
    explicit LineFeedMarks(const char* bytes) noexcept : bytes_(bytes) {}
    // For a new fill of the buffer, of `end` bytes.
    void reset(std::size_t end) noexcept {
        end_ = end;
        marked_ = false;
        feeds_at_ = NO_POSITION;
        far_from_ = NO_POSITION;
    }
    // Index of the next line feed in the buffer from `pos`, which is before
    // its end, or the end when none comes. The marks kept are then those
    // after it.
    [[nodiscard]] std::size_t next(std::size_t pos) {
        // Out of line, so that `pos` need not be kept across a call here.
        if (feeds_at_ != pos) return next_after_sync(pos);
        return next_kept();
    }

private:
    // The next line feed from the kept marks, which hold.
    [[nodiscard]] std::size_t next_kept() {
        std::uint64_t marks = feeds_;
        std::size_t word = word_;
        if (marks == 0) {
            ++word;
            marks = line_feeds_[word];
            if (marks == 0) return search_far(word + 1);
        }
        const std::size_t feed = word * 64 + static_cast<std::size_t>(std::countr_zero(marks));
        feeds_ = marks & (marks - 1);
        word_ = word;
        feeds_at_ = feed + 1;
        return feed;
    }
    [[nodiscard]] std::size_t next_after_sync(std::size_t pos);
    void mark();
    // Points the kept marks at `pos`, marking the buffer first if need be.
    void sync(std::size_t pos);
    // The first line feed at or after word `word`, for a line that runs past
    // the kept marks and the word after them.
    [[nodiscard]] std::size_t search_far(std::size_t word);

    static constexpr std::size_t NO_POSITION = ~std::size_t{0};
    const char* bytes_;
    std::size_t end_ = 0;
    bool marked_ = false;
    // A word for each 64 bytes, and two more, always clear, for the look
    // past the end.
    alignas(64) std::array<std::uint64_t, (BUFFER_SIZE + 63) / 64 + 2> line_feeds_;
    std::size_t feeds_at_ = NO_POSITION;
    std::size_t word_ = 0;
    std::uint64_t feeds_ = 0;
    // The last far search: from word far_from_, it found far_feed_ (the end
    // for none).
    std::size_t far_from_ = NO_POSITION;
    std::size_t far_feed_ = 0;
};

class InputStream {
public:
    // `tie` is flushed before a read when it is interactive, so that a
    // prompt or an answer shows before the program waits. Once a write to
    // it has failed, the input ends.
    void open(int fd, OutputStream* tie, ReadFunction read);

    [[nodiscard]] Char get() {
        if (pos_ < end_) return static_cast<unsigned char>(buffer_[pos_++]);
        return get_after_refill();
    }
    [[nodiscard]] Char peek();

    // Everything buffered, refilling first when nothing is; empty once input
    // has ended. Nothing is taken until consume().
    [[nodiscard]] std::string_view buffered() {
        if (pos_ == end_ && !refill()) return {};
        return {buffer_.data() + pos_, end_ - pos_};
    }

    // The buffered bytes before the next `delimiter`. bytes is empty and
    // delimited false once input has ended; bytes that are not delimited
    // reach the end of the buffer, and more may follow.
    struct Run {
        std::string_view bytes;
        bool delimited = false;  // `delimiter` comes right after the bytes
    };

    // The run before `delimiter`; nothing is taken until consume().
    [[nodiscard]] Run run_before(char delimiter) {
        const std::string_view bytes = buffered();
        const std::size_t length = find_byte(bytes, delimiter);
        return {bytes.substr(0, length), length < bytes.size()};
    }

    // Takes the run before the next line feed, and the line feed too when
    // it comes in the buffer (the run is then delimited), and copies at most
    // `room` of the run's bytes to `to` on the way. Bytes of `to` below
    // `room` past the copy may be overwritten.
    [[nodiscard]] Run take_line_run(char* to, std::size_t room) {
        const std::string_view bytes = buffered();
        if (bytes.empty()) return {bytes, false};
        const std::size_t length = line_run_length();
        copy_line_text(to, bytes.data(), length, room);
        const bool delimited = length < bytes.size();
        pos_ += length + (delimited ? 1 : 0);
        return {bytes.substr(0, length), delimited};
    }
    // The same, but takes and copies no more than `most` bytes; the rest of
    // the run stays in the stream, and so does its line feed.
    [[nodiscard]] Run take_line_part(char* to, std::size_t most) {
        const std::string_view bytes = buffered();
        if (bytes.empty()) return {bytes, false};
        const std::size_t run = line_run_length();
        const std::size_t length = std::min(run, most);
        copy_line_text(to, bytes.data(), length, most);
        const bool delimited = length == run && run < bytes.size();
        pos_ += length + (delimited ? 1 : 0);
        return {bytes.substr(0, length), delimited};
    }
    void consume(std::size_t size) noexcept { pos_ += size; }

    // The rest of the current line, when its line feed is in the buffer and
    // it has at most `most` bytes before it: taken with its line feed, and
    // left where it lies, valid until the next read. Otherwise nothing is
    // taken, and the run is not delimited.
    [[nodiscard]] Run take_whole_line(std::size_t most) {
        if (pos_ == end_) return {};
        const std::size_t length = line_run_length();
        if (length > most || length == end_ - pos_) return {};
        const Run run{{buffer_.data() + pos_, length}, true};
        pos_ += length + 1;
        return run;
    }
    // The next `most` bytes of a line that runs on past them in the buffer:
    // taken, and left where they lie as take_whole_line leaves them.
    [[nodiscard]] std::optional<std::string_view> take_line_piece(std::size_t most) {
        if (pos_ == end_ || line_run_length() <= most) return std::nullopt;
        const std::string_view piece(buffer_.data() + pos_, most);
        pos_ += most;
        return piece;
    }

    // errno of the failed read that ended the input, or 0.
    [[nodiscard]] int error() const noexcept { return error_; }

private:
    // Out of line, always: inlined into the line loops, it would crowd
    // their registers for what happens once a buffer.
    [[gnu::noinline]] bool refill();
    Char get_after_refill();

    // Bytes from the read position, which is before the end of the buffer,
    // to the next line feed, or to the end of the buffer.
    [[nodiscard]] std::size_t line_run_length() { return feeds_.next(pos_) - pos_; }

    int fd_ = -1;
    OutputStream* tie_ = nullptr;
    bool ended_ = false;
    int error_ = 0;
    ReadFunction read_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    // Read into the first BUFFER_SIZE bytes; the slack after them is only
    // ever loaded, by the block loops of the scanning module.
    alignas(64) std::array<char, BUFFER_SIZE + SCAN_SLACK> buffer_;
    LineFeedMarks feeds_{buffer_.data()};
};


// The process's standard input and output.
extern InputStream standard_input_stream;
extern OutputStream standard_output_stream;

// Binds the standard streams to descriptors, reached through `read` and
// `write`. Output to an interactive descriptor (a terminal) is flushed at
// every line feed and before input waits for more.
void open_standard_streams(int input_fd, int output_fd, ReadFunction read, WriteFunction write,
                           bool output_interactive = false);

// What read_line cannot leave where it lies, lines that cross a refill,
// gathered into `line`: how many characters it stored there
// (NUL-terminated), whether a line came and whether it is over. (Returned
// in 16 bytes, so that the result stays in registers.)
struct Gathered {
    std::size_t length;
    bool yielded;
    bool complete;
};
[[nodiscard]] Gathered gather_line(std::span<char> line);

// The operations of platform.h.

inline Char get_char() { return standard_input_stream.get(); }

inline void put_char(Char c) { standard_output_stream.put(static_cast<char>(c)); }

inline void put_text(std::span<const char> text) {
    standard_output_stream.put_text(std::string_view(text.data(), text.size()));
}

// A short line goes out in one block copy.
inline void put_line(std::span<const char> line, std::size_t length) {
    standard_output_stream.put_line(line, length);
}

// A line that lies whole in the input buffer, or a piece of a longer one
// with more after it there, is read where it lies, with no copy.
inline LineRead read_line(std::span<char> line) {
    assert(line.size() >= 2);
    InputStream& in = standard_input_stream;
    const std::size_t room = line.size() - 1;
    // The buffer's slack follows the byte after a view, so block copies may
    // read that far past its text.
    const InputStream::Run whole = in.take_whole_line(room);
    if (whole.delimited) return {true, {whole.bytes.data(), whole.bytes.size() + SCAN_SLACK}, whole.bytes.size(), true};
    if (const std::optional<std::string_view> piece = in.take_line_piece(room)) {
        return {true, {piece->data(), piece->size() + SCAN_SLACK}, piece->size(), false};
    }
    const Gathered gathered = gather_line(line);
    return {gathered.yielded, line, gathered.length, gathered.complete};
}

inline LineRun take_line_run(char* to, std::size_t room) {
    const InputStream::Run run = standard_input_stream.take_line_run(to, room);
    return {{run.bytes.data(), run.bytes.size()}, run.delimited};
}

}  // namespace platform
