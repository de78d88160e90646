// The system part over read(2) and write(2).
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/system/posix/same_file.h"
#include "platform/system/system.h"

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

// A descriptor that another program left non-blocking says EAGAIN where a
// blocking one would wait: it is waited for, and the call made again, so
// that the run goes on as it would have. False when the wait itself
// failed, or was cut short by a signal: errno then says so.
[[nodiscard]] bool would_block(int fd, short event) noexcept {
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd ready{fd, event, 0};
    return ::poll(&ready, 1, -1) >= 0;
}

}  // namespace

bool start(int argc, char**) { return argc > 1; }

[[gnu::cold]] bool input_is_output() {
    struct stat in;
    struct stat out;
    if (::fstat(STDIN_FILENO, &in) != 0 || ::fstat(STDOUT_FILENO, &out) != 0) return false;
    // Any other type (a terminal, a socket) counts as one apart.
    const auto node = [](const struct stat& status) {
        return same_file::Node{static_cast<same_file::Kind>(status.st_mode & S_IFMT), status.st_dev, status.st_ino,
                               status.st_rdev};
    };
    switch (same_file::reads_own_output(node(in), node(out))) {
    case same_file::Verdict::refused:
        return true;
    case same_file::Verdict::refused_unless_at_end: {
        const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
        return at >= 0 && at < in.st_size;
    }
    case same_file::Verdict::apart:
        break;
    }
    return false;
}

void unread(Size count) {
    // A pipe or a terminal cannot seek; what was read from it is gone.
    (void)::lseek(STDIN_FILENO, -static_cast<off_t>(count), SEEK_CUR);
}

[[gnu::cold]] bool input_rereadable() {
    struct stat in;
    return ::fstat(STDIN_FILENO, &in) == 0 && S_ISREG(in.st_mode);
}

bool input_ready() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return ::poll(&input, 1, 0) == 1;
}

Transfer read(char* buffer, Size size) {
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, size);
        if (n >= 0 || !would_block(STDIN_FILENO, POLLIN)) return transferred(n);
    }
}

Transfer write(Stream stream, const char* buffer, Size size) {
    const int fd = descriptor(stream);
    for (;;) {
        const ssize_t n = ::write(fd, buffer, size);
        // A write that takes nothing would never finish.
        if (n == 0 && size > 0) return {0, ENOSPC, false};
        if (n >= 0 || !would_block(fd, POLLOUT)) return transferred(n);
    }
}

Size output_block() {
#ifdef F_GETPIPE_SZ
    // Only asked: the pipe's size is its owners' to set.
    struct stat status;
    if (::fstat(STDOUT_FILENO, &status) == 0 && S_ISFIFO(status.st_mode)) {
        // Taken as the count type holds it: a 64 KiB pipe is 0 in 16 bits.
        const int size = ::fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
        if (size > 0) return static_cast<unsigned>(size) < BUFFER_SIZE ? static_cast<Size>(size) : BUFFER_SIZE;
    }
#endif
    return BUFFER_SIZE;
}

bool is_terminal(Stream stream) { return ::isatty(descriptor(stream)) == 1; }

const char* error_text(ErrorCode error) { return std::strerror(static_cast<int>(error)); }

const char LINE_END[] = "\n";
const char END_OF_INPUT_KEYS[] = " (end it with Ctrl-D)";

}  // namespace platform::system
