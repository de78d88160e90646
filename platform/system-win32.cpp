// The standard streams over ReadFile and WriteFile on the standard
// handles. The C runtime is left out of the way: its text mode would
// translate a second time (and write CR CR LF), and its error numbers lose
// what Windows said. Failures carry the Windows error code in errno, for
// the streams; no call here is ever interrupted, so none reads as EINTR.
#include "platform/run.h"
#include "platform/stream.h"

#include <algorithm>
#include <cerrno>
#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace platform {

namespace {

// The streams know their descriptors as 0, 1 and 2.
HANDLE handle_of(int fd) {
    return GetStdHandle(fd == 0 ? STD_INPUT_HANDLE : fd == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

constexpr std::size_t MOST_AT_ONCE = 1u << 30;

std::ptrdiff_t read_handle(int fd, void* buffer, std::size_t size) {
    DWORD got = 0;
    if (ReadFile(handle_of(fd), buffer, static_cast<DWORD>(std::min(size, MOST_AT_ONCE)), &got, nullptr)) {
        return static_cast<std::ptrdiff_t>(got);
    }
    const DWORD error = GetLastError();
    // A pipe whose writer has gone has simply come to its end.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    errno = static_cast<int>(error);
    return -1;
}

std::ptrdiff_t write_handle(int fd, const void* buffer, std::size_t size) {
    DWORD put = 0;
    if (!WriteFile(handle_of(fd), buffer, static_cast<DWORD>(std::min(size, MOST_AT_ONCE)), &put, nullptr)) {
        errno = static_cast<int>(GetLastError());
        return -1;
    }
    if (put == 0) {
        errno = ERROR_DISK_FULL;  // a write that takes nothing would never finish
        return -1;
    }
    return static_cast<std::ptrdiff_t>(put);
}

// A console, not a file, a pipe or the NUL device.
bool is_console(int fd) {
    DWORD mode = 0;
    return GetConsoleMode(handle_of(fd), &mode) != 0;
}

}  // namespace

void open_system_streams() { open_standard_streams(0, 1, read_handle, write_handle, is_console(1)); }

void write_diagnostic(std::string_view line) {
    // A line of Windows text ends in CR LF.
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.insert(text.size() - 1, "\r");
    DWORD put = 0;
    (void)WriteFile(handle_of(2), text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
}

std::string error_text(int error) {
    char* message = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&message), 0, nullptr);
    std::string text = length > 0 ? std::string(message, length) : "error " + std::to_string(error);
    LocalFree(message);
    // One line, without the closing period and line end that Windows gives.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

}  // namespace platform
