// What the filters ask of the system they run on: standard input and
// output as DOS text-mode streams, and the process start. Input drops every
// carriage return and ends at the first Ctrl-Z; output writes every line
// feed as CR LF. Input ends for good at its end, at a failed read, and once
// a write has failed. Either failure makes the run end with status 1 and
// one line on standard error. Each system has its own implementation, and
// its hot operations are inline: their definitions follow at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/filters.h"

namespace platform {

// A character value: a byte 0..255, or END_OF_INPUT.
using Char = std::int16_t;

// The next input character, or END_OF_INPUT.
[[nodiscard]] inline Char get_char();

// Reads the rest of the current line, at most line.size() - 1 characters;
// the line feed is consumed, not stored.
struct LineRead {
    bool yielded;  // false: the input ended before any character
    // The characters are the first `length` bytes of `text`, which may all
    // be read (for block copies) and hold until the next read. It lies in
    // `line`, NUL-terminated there, or where the stream holds the line.
    std::span<const char> text;
    std::size_t length;
    bool complete;  // the line is over: its line feed or the input's end came
};
[[nodiscard]] inline LineRead read_line(std::span<char> line);

// Takes the input up to the next line feed, and the line feed too when it
// is buffered (the run is then delimited); copies at most `room` of the
// bytes to `to` on the way, and may overwrite the rest of `to[0, room)`.
// Empty and not delimited once the input has ended.
struct LineRun {
    std::span<const char> bytes;
    bool delimited;
};
[[nodiscard]] inline LineRun take_line_run(char* to, std::size_t room);

// Passes over input up to, not including, the next `delimiter`.
void skip_until(char delimiter);

// Writes one character.
inline void put_char(Char c);
// Writes `text` whole, NUL bytes included.
inline void put_text(std::span<const char> text);
template <std::size_t size>
void put_text(const char (&literal)[size]) = delete;  // would write its NUL
// Writes the first `length` bytes of `line`, which hold no line feed, then a
// line feed. The rest of `line` may be read.
inline void put_line(std::span<const char> line, std::size_t length);
// Copies input to output up to, not including, the next `delimiter`.
void copy_until(char delimiter);

// The process: binds the standard streams, calls the main routine and ends
// with the low 8 bits of its result, or 1 after a failed read or write. The
// command line is never looked at.
using MainRoutine = std::int16_t (*)();
[[nodiscard]] int run(const char* program, MainRoutine main_routine);

}  // namespace platform

#if defined(PLATFORM_DOS)
#include "platform/dos/dos.h"
#else
#include "platform/stream.h"
#endif
