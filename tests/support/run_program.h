// Runs a built program as a child process with chosen standard streams.
#pragma once

#include <string>
#include <vector>

namespace test {

enum class Input { File, Directory, Closed };
// PipeReadThenClose: a pipe whose reader takes a little and then goes away.
enum class Output { File, DevFull, Closed, PipeNoReader, PipeReadThenClose };

struct Setup {
    Input input = Input::File;
    Output output = Output::File;
    bool ignore_sigpipe = false;
    std::vector<std::string> arguments = {};
};

struct Result {
    std::string output;
    std::string error;
    int status;  // exit status, or 128 + signal number
};

[[nodiscard]] Result run_program(const std::string& path, const std::string& input, const Setup& setup = {});

}  // namespace test
