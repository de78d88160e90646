// The platform interface on MS-DOS: standard input and output over INT 21h
// with 512-byte buffers, as the DOS C runtimes of the time had them, and
// DOS text mode done here. Small rather than fast: a .COM program has 64 KiB
// for everything, and each of ours stays under 4 KiB, so the operations are
// out of line (dos.cpp) but for the character fetch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/platform.h"

namespace platform::dos {

inline constexpr std::uint16_t BUFFER_SIZE = 512;

struct InputStream {
    std::uint16_t pos;
    std::uint16_t end;
    bool ended;
    std::uint16_t error;  // DOS error code of the read that failed, or 0
    char buffer[BUFFER_SIZE];
};

struct OutputStream {
    std::uint16_t length;
    bool console;         // unbuffered: each write reaches the screen at once
    std::uint16_t error;  // DOS error code of the first write that failed, or 0
    char buffer[BUFFER_SIZE];
};

// In .bss, which the start-up code zeroes: all start empty.
extern InputStream input;
extern OutputStream output;

// Fills the input buffer; false once the input has ended.
[[nodiscard]] bool refill();
[[nodiscard]] Char get_after_refill();

// The interface's operations, out of line.
[[nodiscard]] LineRead read_line(std::span<char> line);
[[nodiscard]] LineRun take_line_run(char* to, std::size_t room);
void put_char(Char c);
void put_text(std::span<const char> text);
void put_line(std::span<const char> line, std::size_t length);

// Binds the streams to handles 0 and 1; for the start-up code and tests.
void open_streams();
// Flushes output and gives the exit status as run() does.
[[nodiscard]] int finish(const char* program, int result);

}  // namespace platform::dos

namespace platform {

inline Char get_char() {
    dos::InputStream& in = dos::input;
    if (in.pos < in.end) return static_cast<unsigned char>(in.buffer[in.pos++]);
    return dos::get_after_refill();
}
inline LineRead read_line(std::span<char> line) { return dos::read_line(line); }
inline LineRun take_line_run(char* to, std::size_t room) { return dos::take_line_run(to, room); }
inline void put_char(Char c) { dos::put_char(c); }
inline void put_text(std::span<const char> text) { dos::put_text(text); }
inline void put_line(std::span<const char> line, std::size_t length) { dos::put_line(line, length); }

}  // namespace platform
