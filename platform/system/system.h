// The system part: all that the stream engine asks of the system it runs
// on. POSIX (posix/system-posix.cpp), Windows (win32/system-win32.cpp) and
// MS-DOS (dos/system-dos.cpp) each implement it, and nothing else; the tests put a
// memory-backed one in its place.
//
// A failure comes back as the system's own error code, which the engine
// keeps and hands back to error_text unread: it never compares it with
// anything, so no code of one system can be taken for another's.
#pragma once

#include <cstdint>

#include "platform/config.h"

#ifndef PLATFORM_DOS
#define PLATFORM_DOS 0
#endif

namespace platform::system {

enum class Stream : std::uint8_t { input, output, diagnostics };

#if PLATFORM_DOS
using ErrorCode = std::uint16_t;  // INT 21h's AX after a failed call
#else
using ErrorCode = std::uint32_t;  // errno on POSIX, GetLastError() on Windows
#endif
inline constexpr ErrorCode NO_ERROR_CODE = 0;

// What one read or write did: `count` bytes moved, and then, when `error`
// is not NO_ERROR_CODE, the failure that stopped it. `interrupted`: a
// signal came before anything moved, and the call may simply be made again.
// A read of 0 bytes without an error is the end of the input.
struct Transfer {
    Size count;
    ErrorCode error;
    bool interrupted;
};

// Anything the process needs before its streams are used. Returns whether
// the command line holds anything after the program's name.
[[nodiscard]] bool start(int argc, char** argv);
// Whether standard output is the very file that standard input reads, and
// the input is not yet at its end, so that what is written would be read
// again.
[[nodiscard]] bool input_is_output();
// Moves standard input back by `count` bytes where it can seek, so that
// whatever reads it next starts there; elsewhere does nothing.
void unread(Size count);
// Whether a read of standard input would come back at once, with bytes or
// with its end; false when it may wait, or when the system cannot tell.
[[nodiscard]] bool input_ready();
// Whether standard input is a file that can be read on and moved back
// (unread) with no one the wiser: what follows a read can be looked at
// and given back. Never asked by the compact build, which has no room for
// the look: its system part (DOS) does without it.
[[nodiscard]] bool input_rereadable();
// Reads at most `size` bytes of standard input into `buffer`.
[[nodiscard]] Transfer read(char* buffer, Size size);
// Writes `size` bytes to standard output or standard error. A write that
// can take nothing more comes back as an error, not as a count of 0.
[[nodiscard]] Transfer write(Stream stream, const char* buffer, Size size);
// The most that one write to standard output should carry: what a pipe
// holds, so that no write has to wait for the reader halfway through; or
// BUFFER_SIZE.
[[nodiscard]] Size output_block();
// Whether `stream` is a terminal or console, which sees output at once.
[[nodiscard]] bool is_terminal(Stream stream);
// What `error` means, as one line without its line end.
[[nodiscard]] const char* error_text(ErrorCode error);

// How a line of text ends on the system's own console and files, for the
// lines written to standard error: at most LINE_END_MOST bytes.
extern const char LINE_END[];
inline constexpr Size LINE_END_MOST = 2;
// What a person at the keyboard does to end the input, for the note that
// tells them the program is reading it: " (end it with ...)".
extern const char END_OF_INPUT_KEYS[];

}  // namespace platform::system
