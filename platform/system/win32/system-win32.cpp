// The system part over ReadFile and WriteFile on the standard handles. The
// C runtime is left out of the way: its text mode would translate a second
// time (and write CR CR LF), and its error numbers lose what Windows said.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/system/system.h"

namespace platform::system {

namespace {

[[nodiscard]] HANDLE handle_of(Stream stream) noexcept {
    return GetStdHandle(stream == Stream::input    ? STD_INPUT_HANDLE
                        : stream == Stream::output ? STD_OUTPUT_HANDLE
                                                   : STD_ERROR_HANDLE);
}

// ReadFile and WriteFile count in 32 bits.
constexpr Size MOST_AT_ONCE = Size{1} << 30;

[[nodiscard]] DWORD at_once(Size size) noexcept { return static_cast<DWORD>(size < MOST_AT_ONCE ? size : MOST_AT_ONCE); }

}  // namespace

// The command line as Windows keeps it: the program's name, quoted or up to
// the first blank, then whatever the caller gave.
bool start(int, char**) {
    const wchar_t* at = GetCommandLineW();
    if (*at == L'"') {
        ++at;
        while (*at != L'\0' && *at != L'"') ++at;
        if (*at == L'"') ++at;
    } else {
        while (*at != L'\0' && *at != L' ' && *at != L'\t') ++at;
    }
    while (*at == L' ' || *at == L'\t') ++at;
    return *at != L'\0';
}

bool input_is_output() {
    const HANDLE in = handle_of(Stream::input);
    const HANDLE out = handle_of(Stream::output);
    if (GetFileType(out) != FILE_TYPE_DISK) return false;
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    if (!GetFileInformationByHandle(in, &a) || !GetFileInformationByHandle(out, &b)) return false;
    if (a.dwVolumeSerialNumber != b.dwVolumeSerialNumber || a.nFileIndexHigh != b.nFileIndexHigh ||
        a.nFileIndexLow != b.nFileIndexLow)
        return false;
    LARGE_INTEGER at{};
    if (!SetFilePointerEx(in, LARGE_INTEGER{}, &at, FILE_CURRENT)) return false;
    const auto size = static_cast<LONGLONG>((static_cast<ULONGLONG>(a.nFileSizeHigh) << 32) | a.nFileSizeLow);
    return at.QuadPart < size;
}

void unread(Size count) {
    const HANDLE in = handle_of(Stream::input);
    if (GetFileType(in) != FILE_TYPE_DISK) return;
    LARGE_INTEGER back{};
    back.QuadPart = -static_cast<LONGLONG>(count);
    (void)SetFilePointerEx(in, back, nullptr, FILE_CURRENT);
}

bool input_rereadable() { return GetFileType(handle_of(Stream::input)) == FILE_TYPE_DISK; }

// A file never waits; a pipe does when it holds nothing. A console, or
// anything else, may.
bool input_ready() {
    const HANDLE in = handle_of(Stream::input);
    switch (GetFileType(in)) {
    case FILE_TYPE_DISK:
        return true;
    case FILE_TYPE_PIPE: {
        DWORD available = 0;
        return PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr) && available > 0;
    }
    default:
        return false;
    }
}

Transfer read(char* buffer, Size size) {
    DWORD got = 0;
    if (ReadFile(handle_of(Stream::input), buffer, at_once(size), &got, nullptr)) return {got, NO_ERROR_CODE, false};
    const DWORD error = GetLastError();
    // A pipe whose writer has gone has simply come to its end.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return {0, NO_ERROR_CODE, false};
    return {0, error, false};
}

Transfer write(Stream stream, const char* buffer, Size size) {
    DWORD put = 0;
    if (!WriteFile(handle_of(stream), buffer, at_once(size), &put, nullptr)) return {put, GetLastError(), false};
    // A write that takes nothing would never finish.
    if (put == 0 && size > 0) return {0, ERROR_DISK_FULL, false};
    return {put, NO_ERROR_CODE, false};
}

// A console, not a file, a pipe or the NUL device.
Size output_block() { return BUFFER_SIZE; }

bool is_terminal(Stream stream) {
    DWORD mode = 0;
    return GetConsoleMode(handle_of(stream), &mode) != 0;
}

const char* error_text(ErrorCode error) {
    static char text[256];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                  0, text, sizeof text, nullptr);
    // One line, without the closing period and line end that Windows gives.
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ' ||
                          text[length - 1] == '.'))
        --length;
    if (length == 0) {
        // No text for the code: its number.
        char digits[12];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + error % 10);
            error /= 10;
        } while (error != 0);
        const char prefix[] = "error ";
        for (const char c : prefix)
            if (c != '\0') text[length++] = c;
        while (count > 0) text[length++] = digits[--count];
    }
    text[length] = '\0';
    return text;
}

const char LINE_END[] = "\r\n";
const char END_OF_INPUT_KEYS[] = " (end it with Ctrl-Z, then Enter)";

}  // namespace platform::system
