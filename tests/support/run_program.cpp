/*
 * Starts a program in a child process with its three standard streams arranged as a Setup asks,
 * then reports its status, what it wrote and what became of its input. run_program puts the input
 * in a temporary directory, makes the pipes and forks; start_child opens the other streams in the
 * child and execs. For endless input a second child, in produce_forever, feeds a pipe until its
 * last reader is gone. The parent must drop its own pipe ends before it waits, and reads the files
 * back only after the program has ended.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace test {

namespace {

// A file that cannot be opened gives an empty string, so a run whose output went to a pipe or was
// closed has an empty Result::output.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Built in full before the fork, so that the child allocates nothing. argv points into strings
// that run_program owns, and ends with a null pointer as execv needs.
struct ChildPlan {
    std::string dir, in, out, err;
    std::vector<char*> argv;
};

// Only async-signal-safe calls from here on: this runs between fork and exec.
[[noreturn]] void start_child(const ChildPlan& plan, const Setup& setup, int pipe_read_end, int pipe_write_end,
                              const int (&input_pipe)[2], int input_file) {
    // Everything is opened before anything is closed, so that no file
    // lands on a descriptor that is meant to stay closed.
    int in = -1;
    // Input::Closed matches none of these cases: `in` stays -1, and standard input is closed
    // further down. -1 means the same for the other two streams.
    if (setup.input == Input::File) in = input_file;
    if (setup.input == Input::Endless) {
        in = input_pipe[0];
        ::close(input_pipe[1]);
    }
    // A directory opens for reading, but each read from it fails with EISDIR.
    if (setup.input == Input::Directory) in = ::open(plan.dir.c_str(), O_RDONLY | O_DIRECTORY);
    int out = -1;
    if (setup.output == Output::File) out = ::open(plan.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (setup.output == Output::DevFull) out = ::open("/dev/full", O_WRONLY);
    if (setup.output == Output::PipeNoReader || setup.output == Output::PipeReadThenClose) out = pipe_write_end;
    // Neither same-file mode truncates, so the input is still there to read. O_APPEND puts each
    // write at the end of the file, while O_RDWR starts writing over it from offset 0.
    if (setup.output == Output::SameFileAppend) out = ::open(plan.in.c_str(), O_WRONLY | O_APPEND);
    if (setup.output == Output::SameFileReadWrite) out = ::open(plan.in.c_str(), O_RDWR);
    const int err = setup.errors == Errors::DevFull ? ::open("/dev/full", O_WRONLY)
                    : setup.errors == Errors::File  ? ::open(plan.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                                    : -1;
    // The child must not hold the read end, or the pipe would never close.
    if (pipe_read_end >= 0) ::close(pipe_read_end);

    if (err >= 0) ::dup2(err, STDERR_FILENO);
    else ::close(STDERR_FILENO);
    if (in >= 0) ::dup2(in, STDIN_FILENO);
    else ::close(STDIN_FILENO);
    if (out >= 0) ::dup2(out, STDOUT_FILENO);
    else ::close(STDOUT_FILENO);
    // The standard streams are now copies, so the originals are closed to keep them out of the
    // program. One numbered 2 or less is itself a standard stream and must stay.
    for (const int fd : {in, out, err})
        if (fd > STDERR_FILENO) ::close(fd);
    ::signal(SIGPIPE, setup.ignore_sigpipe ? SIG_IGN : SIG_DFL);
    ::alarm(RUN_TIME_LIMIT_SECONDS);
    ::execv(plan.argv[0], plan.argv.data());
    ::_exit(127);
}

// Writes `input` to `fd` again and again until the reader goes away.
[[noreturn]] void produce_forever(int fd, const std::string& input) {
    ::signal(SIGPIPE, SIG_IGN);
    // Whole copies of the input up to at least 65536 bytes: 3 bytes are repeated 21846 times, to
    // 65538. Empty input would never get there, which is why run_program rejects it first.
    const std::string chunk = [&input] {
        std::string bytes;
        while (bytes.size() < 65536) bytes += input;
        return bytes;
    }();
    for (;;) {
        // With SIGPIPE ignored, a pipe without readers shows as a failed write, and an interrupted
        // write is tried again. _exit leaves out the exit handlers and stream buffers copied from
        // the parent.
        if (::write(fd, chunk.data(), chunk.size()) < 0 && errno != EINTR) ::_exit(0);
    }
}

}  // namespace

std::vector<std::string> program_command(const std::string& path) {
    std::vector<std::string> command;
    // The emulator's words come joined by bars.
    for (std::string_view words = PROGRAM_EMULATOR; !words.empty();) {
        // For "a|b", bar is 1 and two characters go, leaving "b"; there find gives npos, cut down
        // to the size 1, and the view ends empty.
        const std::size_t bar = std::min(words.find('|'), words.size());
        command.emplace_back(words.substr(0, bar));
        words.remove_prefix(std::min(bar + 1, words.size()));
    }
    command.push_back(path);
    return command;
}

Result run_program(const std::string& path, const std::string& input, const Setup& setup) {
    std::string dir_template = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/filters.XXXXXX");
    if (::mkdtemp(dir_template.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    const std::string dir = dir_template;
    ChildPlan plan{dir, dir + "/in", dir + "/out", dir + "/err", {}};
    std::vector<std::string> command = setup.run_under;
    for (std::string& word : program_command(path)) command.push_back(std::move(word));
    // Pointers are taken only once `command` is complete, as a later push_back could move the
    // strings.
    for (std::string& word : command) plan.argv.push_back(word.data());
    for (const std::string& argument : setup.arguments) plan.argv.push_back(const_cast<char*>(argument.c_str()));
    plan.argv.push_back(nullptr);
    write_file(plan.in, input);

    int pipe_ends[2] = {-1, -1};
    const bool piped = setup.output == Output::PipeNoReader || setup.output == Output::PipeReadThenClose;
    if (piped && ::pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
    if (setup.output == Output::PipeNoReader) {
        ::close(pipe_ends[0]);  // nobody will ever read
        pipe_ends[0] = -1;
    }
    int input_pipe[2] = {-1, -1};
    pid_t producer = -1;
    if (setup.input == Input::Endless) {
        if (input.empty()) throw std::invalid_argument("an endless input needs bytes to repeat");
        if (::pipe(input_pipe) != 0) throw std::runtime_error("pipe failed");
        producer = ::fork();
        if (producer < 0) throw std::runtime_error("fork failed");
        if (producer == 0) {
            ::close(input_pipe[0]);
            // A read end kept here would hide from the program that its reader has gone, and it
            // might then never stop.
            for (const int fd : pipe_ends)
                if (fd >= 0) ::close(fd);
            produce_forever(input_pipe[1], input);
        }
    }
    // Opened here, so that its offset after the run can be read: the child's
    // standard input shares it.
    const int input_file = setup.input == Input::File ? ::open(plan.in.c_str(), O_RDONLY) : -1;
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) start_child(plan, setup, pipe_ends[0], pipe_ends[1], input_pipe, input_file);
    // While the parent holds a write end, the read below would not see the end of a pipe to which
    // the program wrote nothing.
    if (pipe_ends[1] >= 0) ::close(pipe_ends[1]);
    // A read end left open in the parent would keep the producer writing or blocked, and the wait
    // for it would never return.
    for (const int fd : input_pipe)
        if (fd >= 0) ::close(fd);
    if (setup.output == Output::PipeReadThenClose) {
        char taken[4096];
        (void)!::read(pipe_ends[0], taken, sizeof taken);
        ::close(pipe_ends[0]);
    }

    int wait_status = 0;
    while (::waitpid(child, &wait_status, 0) < 0) {
    }
    // The producer ends once the program has closed its end of the pipe.
    if (producer > 0) {
        while (::waitpid(producer, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    Result result;
    // A run ended by SIGPIPE (13) gives 141. 127 can also mean that execv failed.
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    result.output = read_file(plan.out);
    result.error = read_file(plan.err);
    result.input_after = read_file(plan.in);
    if (input_file >= 0) {
        result.input_offset = static_cast<long>(::lseek(input_file, 0, SEEK_CUR));
        ::close(input_file);
    }
    // Files that this run never created just fail to unlink; rmdir needs the directory empty.
    for (const std::string* file : {&plan.in, &plan.out, &plan.err}) ::unlink(file->c_str());
    ::rmdir(dir.c_str());
    return result;
}

std::string find_on_path(const std::string& command) {
    const char* path = std::getenv("PATH");
    for (std::string_view folders = path != nullptr ? path : ""; !folders.empty();) {
        // Each round takes the text up to the next colon, or all that is left. Empty entries, as
        // in "/a::/b", are skipped rather than taken as the current directory.
        const std::size_t colon = std::min(folders.find(':'), folders.size());
        const std::string candidate = std::string(folders.substr(0, colon)) + "/" + command;
        if (!folders.substr(0, colon).empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        folders.remove_prefix(std::min(colon + 1, folders.size()));
    }
    return {};
}

std::string no_terminal() {
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return std::string("no pseudo-terminal can be opened here (") + std::strerror(errno) +
               "; is /dev/pts mounted?)";
    ::close(master);
    ::close(slave);
    return {};
}

}  // namespace test
