// The run: the process around the main routine, and its end.
#include "platform/engine/run.h"

#include "platform/platform.h"
#include "platform/engine/stream.h"
#include "platform/system/system.h"

namespace platform {

namespace {

// One line for standard error, built here and written in one write. What
// does not fit is cut, but the line end always fits.
constexpr Size ROOM = 200;
char line[ROOM + system::LINE_END_MOST];
Size length;
// Whether a line could not be written: the run ends with status 1 for it.
bool unsaid;

// As much of `text` as fits before line[room].
[[gnu::cold]] void add_within(const char* text, Size room) noexcept {
    while (*text != '\0' && length < room) line[length++] = *text++;
}
[[gnu::cold]] void add(const char* text) noexcept { add_within(text, ROOM); }
[[gnu::cold]] void add(Count number) noexcept {
    char digits[10 * sizeof number / 4 + 1];
    Size count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (count > 0 && length < ROOM) line[length++] = digits[--count];
}
[[gnu::cold]] void start(const char* program) noexcept {
    length = 0;
    add(program);
    add(": ");
}
[[gnu::cold]] void send() noexcept {
    add_within(system::LINE_END, sizeof line);
    // As carefully as standard output. A note that no one can read is a
    // failed write like any other; where standard error fails, the status
    // is all that is left to tell it.
    if (write_all(system::Stream::diagnostics, line, length) != NO_ERROR_CODE) unsaid = true;
}

[[gnu::cold]] void say(const char* program, const char* what, const char* reason = "") noexcept {
    start(program);
    add(what);
    add(reason);
    send();
}

// The program's note for the end of the run, as its parts: a text each, or
// else a number.
struct NotePart {
    const char* text;
    Count number;
};
constexpr Size NOTE_PARTS = 4;
NotePart note[NOTE_PARTS];
Size note_parts;

// The line for a run that failed: `failure` is never Failure::none here.
[[gnu::cold]] void report(const char* program, FirstFailure failure) noexcept {
    const Failure kind = failure.kind;
    if (kind == Failure::read || kind == Failure::write) {
        say(program, kind == Failure::read ? "read error: " : "write error: ", system::error_text(failure.error));
    } else if (kind == Failure::input_is_output) {
        say(program, "input file is output file");
    } else {
        say(program, kind == Failure::utf16_input ? "input is UTF-16 text" : "input is UTF-32 text",
            "; convert it to UTF-8 or an 8-bit code page first");
    }
}

// What a run that did not fail left out of its input.
[[gnu::cold]] void report_notes(const char* program) noexcept {
    if (note_parts > 0) {
        start(program);
        for (Size i = 0; i < note_parts; ++i) {
            if (note[i].text != nullptr) {
                add(note[i].text);
            } else {
                add(note[i].number);
            }
        }
        send();
    }
    if (standard_input.text_after_ctrl_z()) {
        start(program);
        add(CTRL_Z_NOTE);
        add(standard_input.ctrl_z_offset());
        add(CTRL_Z_NOTE_END);
        send();
    }
}

}  // namespace

void end_note(const char* text) {
    if (note_parts < NOTE_PARTS) note[note_parts++] = {text, 0};
}
void end_note(Count number) {
    if (note_parts < NOTE_PARTS) note[note_parts++] = {nullptr, number};
}

int finish(const char* program, int result) noexcept {
    standard_output.flush();
    const bool failed = first_failure.kind != Failure::none;
    if (failed) {
        report(program, first_failure);
    } else {
        report_notes(program);
    }
    // A note is of one run.
    note_parts = 0;
    const bool lost = unsaid;
    unsaid = false;
    return failed || lost ? 1 : result & 0xff;
}

int run(const char* program, MainRoutine main_routine, int argc, char** argv) {
    // The command line is never read; a user who named a file on it should
    // know that it was not the input, and one at the keyboard how to end it.
    if (system::start(argc, argv)) {
        say(program, "arguments are ignored; reading standard input",
            system::is_terminal(system::Stream::input) ? system::END_OF_INPUT_KEYS : "");
    }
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
