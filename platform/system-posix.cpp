// The standard streams over read(2) and write(2).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/run.h"
#include "platform/stream.h"

namespace platform {

namespace {

// A pipe of the default 64 KiB holds less than one of our buffers, so each
// write would wait for the reader halfway; a larger pipe lets the two sides
// run at once. Where the system refuses, the pipe stays as it was.
void widen_pipe(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) return;
    constexpr int PIPE_SIZE = 1 << 20;
    if (::fcntl(fd, F_GETPIPE_SZ) < PIPE_SIZE) (void)::fcntl(fd, F_SETPIPE_SZ, PIPE_SIZE);
}

}  // namespace

void open_system_streams() {
    widen_pipe(STDIN_FILENO);
    widen_pipe(STDOUT_FILENO);
    open_standard_streams(STDIN_FILENO, STDOUT_FILENO, ::read, ::write, ::isatty(STDOUT_FILENO) == 1);
}

std::string error_text(int error) { return std::strerror(error); }

void write_diagnostic(std::string_view line) {
    // Nothing more can be done if standard error is gone too.
    (void)!::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace platform
