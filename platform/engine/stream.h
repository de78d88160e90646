// The stream engine: standard input and output over the system part,
// buffered, with DOS text-mode translation, each stream in a header of its
// own (input.h, output.h), with the line feeds of the input buffer
// (line_feeds.h), the encoding check (encoding.h), the Ctrl-Z note
// (ctrl_z_note.h) and the failure record (failure.h) beside them. This
// binds them to the process's standard streams. Internal to the platform
// layer and its tests; the programs see platform.h.
#pragma once

#include "platform/failure.h"
#include "platform/input.h"
#include "platform/output.h"

namespace platform {

// The process's standard input and output.
extern InputStream standard_input;
extern OutputStream standard_output;

// Binds the standard streams to the system's, empty: output to a terminal
// is flushed at every line feed and before input waits for more.
void open_standard_streams() noexcept;

// Flushes standard output and gives the exit status: the low 8 bits of the
// main routine's result, or 1 when a read or a write failed. Each failure
// is reported on standard error as "program: read error: reason". A line
// for standard error that could not be written, a note or a report, is a
// failed write too: the status is 1.
[[nodiscard]] int finish(const char* program, int result) noexcept;

}  // namespace platform
