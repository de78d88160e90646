// Process start and exit for the systems whose streams are stream.h's:
// the part they share, and what each system's file (system-posix.cpp,
// system-win32.cpp) gives it.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform {

// Flushes standard output and gives the exit status: the low 8 bits of the
// main routine's result, or 1 when a read or a write failed. Each failure
// is reported on standard error as "program: read error: reason".
[[nodiscard]] int finish(std::string_view program, int result);

// Per system: binds the standard streams to the process's standard input
// and output.
void open_system_streams();
// Per system: writes one line to standard error, or nothing if it is gone.
void write_diagnostic(std::string_view line);
// Per system: what a failed call's error code (as the streams keep it) means.
[[nodiscard]] std::string error_text(int error);

}  // namespace platform
