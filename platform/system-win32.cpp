// The standard streams over the C runtime's _read and _write, on the
// standard handles in binary mode: the runtime's own text mode would
// translate a second time, and write CR CR LF.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <climits>

#include "platform/run.h"
#include "platform/stream.h"

namespace platform {

namespace {

// The runtime reads a broken pipe (its writer gone) as the end of input,
// and maps a full disk to ENOSPC and a pipe without reader to EPIPE.
std::ptrdiff_t read_handle(int fd, void* buffer, std::size_t size) {
    return ::_read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}

std::ptrdiff_t write_handle(int fd, const void* buffer, std::size_t size) {
    return ::_write(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}

// A console, not a file or pipe: the NUL device is a character device too,
// so _isatty would take it for one.
bool is_console(int fd) {
    DWORD mode = 0;
    return GetConsoleMode(reinterpret_cast<HANDLE>(::_get_osfhandle(fd)), &mode) != 0;
}

}  // namespace

void open_system_streams() {
    (void)::_setmode(0, _O_BINARY);
    (void)::_setmode(1, _O_BINARY);
    open_standard_streams(0, 1, read_handle, write_handle, is_console(1));
}

void write_diagnostic(std::string_view line) {
    // Standard error stays in text mode: its line ends in CR LF, as
    // Windows text does.
    (void)::_write(2, line.data(), static_cast<unsigned>(line.size()));
}

}  // namespace platform
