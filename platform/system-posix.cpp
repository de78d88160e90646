// The system part over read(2) and write(2).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system.h"

namespace platform::system {

namespace {

// A pipe of the default 64 KiB holds less than one of the buffers, so each
// write would wait for the reader halfway; a larger pipe lets the two sides
// run at once. Where the system refuses, the pipe stays as it was.
void widen_pipe(int fd) noexcept {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) return;
    constexpr int PIPE_SIZE = 1 << 20;
    if (::fcntl(fd, F_GETPIPE_SZ) < PIPE_SIZE) (void)::fcntl(fd, F_SETPIPE_SZ, PIPE_SIZE);
}

[[nodiscard]] Transfer transferred(ssize_t n) noexcept {
    if (n >= 0) return {static_cast<Size>(n), NO_ERROR_CODE, false};
    if (errno == EINTR) return {0, NO_ERROR_CODE, true};
    return {0, static_cast<ErrorCode>(errno), false};
}

[[nodiscard]] int descriptor(Stream stream) noexcept {
    return stream == Stream::input ? STDIN_FILENO : stream == Stream::output ? STDOUT_FILENO : STDERR_FILENO;
}

}  // namespace

void start() {
    widen_pipe(STDIN_FILENO);
    widen_pipe(STDOUT_FILENO);
}

Transfer read(char* buffer, Size size) { return transferred(::read(STDIN_FILENO, buffer, size)); }

Transfer write(Stream stream, const char* buffer, Size size) {
    const ssize_t n = ::write(descriptor(stream), buffer, size);
    // A write that takes nothing would never finish.
    if (n == 0 && size > 0) return {0, ENOSPC, false};
    return transferred(n);
}

bool is_terminal(Stream stream) { return ::isatty(descriptor(stream)) == 1; }

const char* error_text(ErrorCode error) { return std::strerror(static_cast<int>(error)); }

}  // namespace platform::system
