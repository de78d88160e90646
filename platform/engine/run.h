// The end of a run (run.cpp, beside platform.h's run and end_note): for
// run, and for the tests, which call a main routine over streams of their
// own and end it the same way, and whose model says what it says.
#pragma once

namespace platform {

// The note of text after the Ctrl-Z that ended the input, around its
// offset.
inline constexpr const char* CTRL_Z_NOTE = "input ended at the Ctrl-Z at offset ";
inline constexpr const char* CTRL_Z_NOTE_END = "; the text after it was left out";

// Flushes standard output and gives the exit status: the low 8 bits of the
// main routine's result, or 1 when a read or a write failed. Each failure
// is reported on standard error as "program: read error: reason". A line
// for standard error that could not be written, a note or a report, is a
// failed write too: the status is 1.
[[nodiscard]] int finish(const char* program, int result) noexcept;

}  // namespace platform
