// The run: the process around the main routine, and its end.
#include "platform/platform.h"
#include "platform/stream.h"
#include "platform/system.h"

namespace platform {

namespace {

// One line for standard error, "program: " and its parts, built in place
// and written in one write. What does not fit is cut, but the line end
// always fits.
class Message {
public:
    void add(const char* text) noexcept {
        while (*text != '\0' && length_ < ROOM) text_[length_++] = *text++;
    }
    void add(Count number) noexcept {
        char digits[10 * sizeof number / 4 + 1];
        Size count = 0;
        do {
            digits[count++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number != 0);
        while (count > 0 && length_ < ROOM) text_[length_++] = digits[--count];
    }
    [[nodiscard]] bool empty() const noexcept { return length_ == 0; }
    // Nothing more can be done if standard error is gone too.
    void say(const char* program) const noexcept {
        Message line;
        line.add(program);
        line.add(": ");
        for (Size i = 0; i < length_ && line.length_ < ROOM; ++i) line.text_[line.length_++] = text_[i];
        for (const char* end = SYSTEM_LINE_END; *end != '\0'; ++end) line.text_[line.length_++] = *end;
        (void)system::write(system::Stream::diagnostics, line.text_, line.length_);
    }
    void clear() noexcept { length_ = 0; }

private:
    static constexpr Size ROOM = 200;
    char text_[ROOM + sizeof SYSTEM_LINE_END]{};
    Size length_ = 0;
};

// The program's note of what its run left out, kept for the end.
constinit Message note;

void say(const char* program, const char* what, const char* reason = "") noexcept {
    Message message;
    message.add(what);
    message.add(reason);
    message.say(program);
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
    case Failure::utf32_input:
        say(program, "input is UTF-32 text; convert it to UTF-8 or an 8-bit code page first");
        break;
    case Failure::none:
        break;
    }
}

// What a run that did not fail left out of its input.
void report_notes(const char* program) noexcept {
    if (!note.empty()) note.say(program);
    if (standard_input.text_after_ctrl_z()) {
        Message message;
        message.add("input ended at the Ctrl-Z at offset ");
        message.add(standard_input.ctrl_z_offset());
        message.add("; the text after it was left out");
        message.say(program);
    }
}

}  // namespace

void end_note(const char* text) { note.add(text); }
void end_note(Count number) { note.add(number); }

int finish(const char* program, int result) noexcept {
    standard_output.flush();
    const bool failed = first_failure.kind != Failure::none;
    if (failed) {
        report(program, first_failure);
    } else {
        report_notes(program);
    }
    // A note is of one run.
    note.clear();
    return failed ? 1 : result & 0xff;
}

int run(const char* program, MainRoutine main_routine, int argc, char** argv) {
    // The command line is never read; a user who named a file on it should
    // know that it was not the input, and one at the keyboard how to end it.
    if (system::start(argc, argv)) {
        say(program, "arguments are ignored; reading standard input",
            system::is_terminal(system::Stream::input) ? END_OF_INPUT_KEYS : "");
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
