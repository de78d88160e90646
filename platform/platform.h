// What the filters ask of the system they run on: standard input and
// output as DOS text-mode streams, and the process around them. Input drops
// every carriage return and ends at the first Ctrl-Z; output writes every
// line feed as CR LF. Input ends for good at its end, at a failed read, and
// once a write has failed. Either failure makes the run end with status 1
// and one line on standard error.
//
// The operations are those of the C streams the filters were written for,
// and the bulk forms of their loops: a line, or all bytes up to a given
// one, at a time, with the same result as one character at a time.
#pragma once

#include <cstdint>
#include <span>

#include "common/filters.h"
#include "platform/config.h"

namespace platform {

// How a piece of a line ends.
enum class PieceEnd : std::uint8_t {
    more,          // the line goes on after the piece
    line_feed,     // the line's line feed came right after it, and was taken
    end_of_input,  // the input ended (or failed) right after it
};

// A piece of the current line: bytes that hold no line feed, valid until
// the next read, and what came after them.
struct LinePiece {
    std::span<const char> text;
    PieceEnd end;

    [[nodiscard]] bool line_over() const noexcept { return end != PieceEnd::more; }
    // An empty piece at the end of the input: no line was left to read.
    [[nodiscard]] bool no_line() const noexcept { return text.empty() && end == PieceEnd::end_of_input; }
};

// The next input character, or END_OF_INPUT.
[[nodiscard]] Char get_char();

// Two ways to take the current line, which differ in what they bound:
//
// read_piece bounds the piece: at most line.size() - 1 characters, left
// where they lie in the input when they can be, and otherwise copied into
// `line` and NUL-terminated there. A longer line comes in several pieces,
// and every piece is whole text.
[[nodiscard]] LinePiece read_piece(std::span<char> line);

// take_line_run bounds only what it stores: it takes the line up to its
// line feed, or as much of it as the input holds at hand, however long,
// and stores as many of its first bytes as fit in `line`, with no NUL. The
// piece is everything taken, stored or not.
[[nodiscard]] LinePiece take_line_run(std::span<char> line);

// The index of the last byte of line[0, end) that is not a space or a tab,
// or -1 when there is none. Fastest where take_line_run stored the line's
// `end` bytes at its start; line[0, 16) may be read, whatever `end` is.
[[nodiscard]] std::int16_t last_non_blank(std::span<const char> line, std::int16_t end);

// Passes over input up to, not including, the next `delimiter`.
void skip_until(char delimiter);
// Copies input to output up to, not including, the next `delimiter`.
void copy_until(char delimiter);

// Writes one character.
void put_char(Char c);
// Writes `text` whole, NUL bytes included.
void put_text(std::span<const char> text);
template <std::size_t size>
void put_text(const char (&literal)[size]) = delete;  // would write its NUL
// Writes `text`, which holds no line feed, then a line feed.
void put_line(std::span<const char> text);
// The same for line[0, length), where the rest of `line` may be read on the
// way (never written): a short line then goes out in one fixed-size move.
void put_line(std::span<const char> line, std::size_t length);

// Counts the input's line feeds from the start of the run, a buffer at a
// time, so that marked_line can say which line a place was on after the
// input has moved past it. For a program that may need a line's number
// now and then: called first thing.
void count_input_lines();
// Keeps the read position, for marked_line; at the cost of a store.
void mark_input_line();
// The number of the line the last mark was on, counting from 1, in a run
// that counts its lines (0 in one that does not).
[[nodiscard]] Count marked_line();

// A note of input the run left out, for standard error at the end of the
// run, after the output: "program: " and the parts in the order given, on
// one line. The exit status stays as it is; a run that fails says only
// what failed.
void end_note(const char* text);
void end_note(Count number);

// The process: binds the standard streams, calls the main routine and ends
// with the low 8 bits of its result, or 1 after a failed read or write, or
// when the input is refused: UTF-16 text, or the very file that output
// goes to. The command line is never used; only a note says that it was
// given. A run whose input ended at a Ctrl-Z with more text after it says
// so at its end, as end_note would.
using MainRoutine = std::int16_t (*)();
[[nodiscard]] int run(const char* program, MainRoutine main_routine, int argc, char** argv);

}  // namespace platform
