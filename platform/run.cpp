// The run: the process around the main routine, and its end.
#include "platform/platform.h"
#include "platform/stream.h"
#include "platform/system.h"

namespace platform {

namespace {

// One line on standard error, in one write: "program: " and the parts.
void say(const char* program, const char* what, const char* reason = "") noexcept {
    const char* const parts[] = {program, ": ", what, reason, SYSTEM_LINE_END};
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

void report(const char* program, FirstFailure failure) noexcept {
    switch (failure.kind) {
    case Failure::read:
        say(program, "read error: ", system::error_text(failure.error));
        break;
    case Failure::write:
        say(program, "write error: ", system::error_text(failure.error));
        break;
    case Failure::input_is_output:
        say(program, "input file is output file");
        break;
    case Failure::utf16_input:
        say(program, "input is UTF-16 text; convert it to UTF-8 or an 8-bit code page first");
        break;
    case Failure::none:
        break;
    }
}

}  // namespace

int finish(const char* program, int result) noexcept {
    standard_output.flush();
    if (first_failure.kind == Failure::none) return result & 0xff;
    report(program, first_failure);
    return 1;
}

int run(const char* program, MainRoutine main_routine, int argc, char** argv) {
    // The command line is never read; a user who named a file on it should
    // know that it was not the input.
    if (system::start(argc, argv)) say(program, "arguments are ignored; reading standard input");
    open_standard_streams();
    // Writing to the file being read would read the output back, without
    // end: nothing is read or written.
    if (system::input_is_output()) {
        note_failure(Failure::input_is_output);
        return finish(program, 0);
    }
    return finish(program, main_routine());
}

}  // namespace platform
