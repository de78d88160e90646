// The system part over read(2) and write(2).
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system.h"

namespace platform::system {

namespace {

[[nodiscard]] Transfer transferred(ssize_t n) noexcept {
    if (n >= 0) return {static_cast<Size>(n), NO_ERROR_CODE, false};
    if (errno == EINTR) return {0, NO_ERROR_CODE, true};
    return {0, static_cast<ErrorCode>(errno), false};
}

[[nodiscard]] int descriptor(Stream stream) noexcept {
    return stream == Stream::input ? STDIN_FILENO : stream == Stream::output ? STDOUT_FILENO : STDERR_FILENO;
}

}  // namespace

bool start(int argc, char**) { return argc > 1; }

bool input_is_output() {
    struct stat in {};
    struct stat out {};
    if (::fstat(STDIN_FILENO, &in) != 0 || ::fstat(STDOUT_FILENO, &out) != 0) return false;
    if (!S_ISREG(out.st_mode) || in.st_dev != out.st_dev || in.st_ino != out.st_ino) return false;
    const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    return at >= 0 && at < in.st_size;
}

void unread(Size count) {
    // A pipe or a terminal cannot seek; what was read from it is gone.
    (void)::lseek(STDIN_FILENO, -static_cast<off_t>(count), SEEK_CUR);
}

bool input_ready() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return ::poll(&input, 1, 0) == 1;
}

Transfer read(char* buffer, Size size) { return transferred(::read(STDIN_FILENO, buffer, size)); }

Transfer write(Stream stream, const char* buffer, Size size) {
    const ssize_t n = ::write(descriptor(stream), buffer, size);
    // A write that takes nothing would never finish.
    if (n == 0 && size > 0) return {0, ENOSPC, false};
    return transferred(n);
}

Size output_block() {
#ifdef F_GETPIPE_SZ
    // Only asked: the pipe's size is its owners' to set.
    struct stat status {};
    if (::fstat(STDOUT_FILENO, &status) == 0 && S_ISFIFO(status.st_mode)) {
        const int size = ::fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
        if (size > 0) return static_cast<Size>(size);
    }
#endif
    return BUFFER_SIZE;
}

bool is_terminal(Stream stream) { return ::isatty(descriptor(stream)) == 1; }

const char* error_text(ErrorCode error) { return std::strerror(static_cast<int>(error)); }

}  // namespace platform::system
