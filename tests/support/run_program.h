// Runs a built program as a child process with chosen standard streams.
#pragma once

#include <string>
#include <vector>

namespace test {

// Endless: a pipe whose writer sends the input again and again, as `yes`
// would, until the program stops reading.
enum class Input { File, Directory, Closed, Endless };
// PipeReadThenClose: a pipe whose reader takes a little and then goes away.
// SameFileAppend and SameFileReadWrite: the input file itself, opened as
// `>> file` and `1<> file` open it.
enum class Output { File, DevFull, Closed, PipeNoReader, PipeReadThenClose, SameFileAppend, SameFileReadWrite };

// Standard error: a file, /dev/full, or closed.
enum class Errors { File, DevFull, Closed };

struct Setup {
    Input input = Input::File;
    Output output = Output::File;
    Errors errors = Errors::File;
    bool ignore_sigpipe = false;
    std::vector<std::string> arguments = {};
    // Words that start the program, before its own: a tracer, say.
    std::vector<std::string> run_under = {};
};

// A program run is ended by SIGALRM (status 128 + 14) after this long, so
// that one that would never stop fails its test instead of hanging it.
inline constexpr unsigned RUN_TIME_LIMIT_SECONDS = 20;

struct Result {
    std::string output;
    std::string error;
    int status;  // exit status, or 128 + signal number
    std::string input_after;  // the input file after the run
    long input_offset = -1;   // the offset of standard input after the run, for a file
};

// The words that start the built program at `path`: the path alone, or
// the emulator's words before it when the programs are built for another
// CPU.
[[nodiscard]] std::vector<std::string> program_command(const std::string& path);

[[nodiscard]] Result run_program(const std::string& path, const std::string& input, const Setup& setup = {});

// The full path of `command` on PATH, or empty when there is none.
[[nodiscard]] std::string find_on_path(const std::string& command);

// Why no pseudo-terminal can be had here (in a chroot without /dev/pts, for
// one), or empty when one can: the tests that need one skip with it.
[[nodiscard]] std::string no_terminal();

}  // namespace test
