// The run: the process around the main routine, and its end.
#include "platform/platform.h"
#include "platform/stream.h"
#include "platform/system.h"

namespace platform {

namespace {

// One line on standard error, in one write: "program: what error: reason".
void report(const char* program, const char* what, ErrorCode error) noexcept {
    const char* const parts[] = {program, ": ", what, " error: ", system::error_text(error), SYSTEM_LINE_END};
    char message[200];
    Size length = 0;
    for (const char* part : parts) {
        // A part that does not fit is cut, but the line end always fits.
        const Size room = part == SYSTEM_LINE_END ? sizeof message : sizeof message - sizeof SYSTEM_LINE_END;
        while (*part != '\0' && length < room) message[length++] = *part++;
    }
    // Nothing more can be done if standard error is gone too.
    (void)system::write(system::Stream::diagnostics, message, length);
}

}  // namespace

int finish(const char* program, int result) noexcept {
    standard_output.flush();
    const ErrorCode read_error = standard_input.error();
    const ErrorCode write_error = standard_output.error();
    if (read_error != NO_ERROR_CODE) report(program, "read", read_error);
    if (write_error != NO_ERROR_CODE) report(program, "write", write_error);
    if (read_error != NO_ERROR_CODE || write_error != NO_ERROR_CODE) return 1;
    return result & 0xff;
}

int run(const char* program, MainRoutine main_routine) {
    system::start();
    open_standard_streams();
    return finish(program, main_routine());
}

}  // namespace platform
