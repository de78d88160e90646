// The stream engine: standard input and output over the system part,
// buffered, with DOS text-mode translation, each stream in a header of its
// own (input.h, output.h), with the line feeds of the input buffer
// (line_feeds.h), the encoding check (encoding.h), the Ctrl-Z note
// (ctrl_z_note.h) and the failure record (failure.h) beside them. This
// binds them to the process's standard streams. Internal to the platform
// layer and its tests; the programs see platform.h.
#pragma once

#include "platform/engine/failure.h"
#include "platform/engine/input.h"
#include "platform/engine/output.h"

namespace platform {

// The process's standard input and output.
extern InputStream standard_input;
extern OutputStream standard_output;

// Binds the standard streams to the system's, empty: output to a terminal
// is flushed at every line feed and before input waits for more.
void open_standard_streams() noexcept;

}  // namespace platform
