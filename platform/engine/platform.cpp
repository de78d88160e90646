// The operations of platform.h, over the standard streams.
#include "platform/platform.h"
#include "platform/engine/stream.h"
#include "platform/text_mode.h"

namespace platform {

namespace {

InputStream& in = standard_input;
OutputStream& out = standard_output;

[[nodiscard]] std::span<const char> bytes(const char* data, Size size) noexcept { return {data, size}; }

// Line numbers: the line feeds the operations have passed over, counted
// by the cheapest means each has. The byte operations (get_char,
// skip_until, copy_until) always count, for a few instructions a call; the
// line operations only in a program that asks for line numbers, as their
// programs do not. `counting` is set once, for good, so that in a program
// that never sets it the build sees it false and leaves that counting out.
bool counting = false;
Count feeds_passed = 0;
Count marked = 0;

void passed_line() noexcept {
    if (counting) ++feeds_passed;
}

// Takes the run before the next line feed in the buffer, at most `most` of
// its bytes, and its line feed too when the whole run is taken and the
// line feed follows in the buffer; copies at most `room` of the bytes taken
// to `to` on the way.
[[nodiscard]] LinePiece take_run(char* to, Size room, Size most) noexcept {
    if (!in.fill()) return {{}, PieceEnd::end_of_input};
    const char* text = in.at();
    const Size run = in.line_run();
    const Size length = run < most ? run : most;
    const Size stored = length < room ? length : room;
    // The stream moves on before the copy: the copy's stores could, for all
    // the compiler knows, change the stream, which it would load again.
    const bool delimited = length == run && run < in.buffered();
    if (delimited) {
        in.consume_line(run);
        passed_line();
    } else {
        in.consume(length);
    }
    // Where `to` has room for them, whole blocks: the program's later copy
    // of the line out of `to` then finds its bytes where these stores put
    // them. (The input buffer's slack covers the blocks' reads.)
    if (!COMPACT && blocks_fit(stored, room)) {
        copy_blocks(to, text, stored);
    } else {
        copy_bytes(to, text, stored);
    }
    return {bytes(text, length), delimited ? PieceEnd::line_feed : PieceEnd::more};
}

// What read_piece cannot leave where it lies, a line that crosses a
// refill, gathered into `line`.
[[nodiscard]] LinePiece gather_line(std::span<char> line) noexcept {
    const auto room = static_cast<Size>(line.size() - 1);
    Size length = 0;
    PieceEnd end = PieceEnd::end_of_input;
    for (;;) {
        if (length == room) {
            // Full: the line is over only if its end comes next, which a
            // run of no text takes.
            end = take_run(nullptr, 0, 0).end;
            break;
        }
        const LinePiece part = take_run(line.data() + length, static_cast<Size>(room - length),
                                        static_cast<Size>(room - length));
        length = static_cast<Size>(length + part.text.size());
        // The line feed was taken with the run, or the input is over.
        if (part.end == PieceEnd::line_feed || part.text.empty()) {
            end = part.end;
            break;
        }
    }
    line[length] = '\0';
    // A read error ends the line as the end of input would: what was read
    // of it is still a line.
    return {bytes(line.data(), length), end};
}

}  // namespace

Char get_char() {
    const Char c = in.get();
    if (c == text_mode::LINE_FEED) ++feeds_passed;
    return c;
}

// A line that lies whole in the input buffer, or a piece of a longer one
// with more after it there, is read where it lies, with no copy.
LinePiece read_piece(std::span<char> line) {
    const auto room = static_cast<Size>(line.size() - 1);
    if (in.fill()) {
        const char* text = in.at();
        const Size length = in.line_run();
        if (length <= room && length < in.buffered()) {
            in.consume_line(length);
            passed_line();
            return {bytes(text, length), PieceEnd::line_feed};
        }
        if (length > room) {
            in.consume(room);
            return {bytes(text, room), PieceEnd::more};
        }
    }
    return gather_line(line);
}

// A run that reaches the buffer's end comes back as `more`, even when it is
// the last of the input: the next call says so. Looking ahead here would
// refill the buffer under the piece's text.
LinePiece take_line_run(std::span<char> line) {
    return take_run(line.data(), static_cast<Size>(line.size()), static_cast<Size>(~Size{0}));
}

void skip_until(char delimiter) {
    while (in.fill()) {
        // The line feeds passed over are counted on the way.
        const Size size = in.buffered();
        const Found found = find_byte_counting(in.at(), size, delimiter, text_mode::LINE_FEED);
        feeds_passed += found.counted;
        in.consume(found.at);
        if (found.at < size) return;  // the delimiter is next
    }
}

void copy_until(char delimiter) {
    while (in.fill()) {
        const Size size = in.buffered();
        if (in.keeps_crlf()) {
            // The bytes as they came are what their text writes.
            const Found found = find_byte_counting(in.at(), size, delimiter, text_mode::LINE_FEED);
            out.put_bytes(in.at(), found.at);
            feeds_passed += found.counted;
            in.consume(found.at);
            if (found.at < size) return;
            continue;
        }
        const Copied copied = out.put_text_before(in.at(), size, delimiter);
        // Each line feed written as CR LF made a byte more; without the
        // translation they are counted.
        feeds_passed += DOS_TEXT_MODE ? static_cast<Size>(copied.filled - copied.taken)
                                      : count_byte(in.at(), copied.taken, text_mode::LINE_FEED);
        in.consume(copied.taken);
        if (copied.taken < size) return;  // the delimiter is next
    }
}

void put_char(Char c) { out.put(static_cast<char>(c)); }

void put_text(std::span<const char> text) { out.put_text(text.data(), static_cast<Size>(text.size())); }

namespace {
// text[0, size) and a line feed: in whole blocks where the bytes after it
// may be read, exactly where not.
void put_line_from(const char* text, Size size, bool blocks_readable) noexcept {
    if (!COMPACT && blocks_readable) {
        out.put_line_in_blocks(text, size);
    } else {
        out.put_line(text, size);
    }
}
}  // namespace

void put_line(std::span<const char> text) {
    put_line_from(text.data(), static_cast<Size>(text.size()), !COMPACT && in.holds(text.data()));
}

void put_line(std::span<const char> line, std::size_t length) {
    const auto size = static_cast<Size>(length);
    put_line_from(line.data(), size, blocks_fit(size, static_cast<Size>(line.size())));
}

std::int16_t last_non_blank(std::span<const char> line, std::int16_t end) {
    return static_cast<std::int16_t>(non_blank_length(line.data(), static_cast<Size>(end)) - 1);
}

void count_input_lines() {
    counting = true;
    feeds_passed = 0;
    marked = 0;
}
void mark_input_line() { marked = feeds_passed + 1; }
Count marked_line() { return counting ? marked : 0; }

}  // namespace platform
