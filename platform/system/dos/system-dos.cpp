// The system part on MS-DOS, over INT 21h (int21.h): handles 0, 1 and 2.
#include "platform/system/dos/int21.h"
#include "platform/system/system.h"

namespace platform::system {

namespace {

constexpr std::uint16_t IS_DEVICE = 0x80;
// Of a device: the NUL device.
constexpr std::uint16_t IS_NUL = 0x04;
// What a write that takes less than it was given means: the disk is full.
// (DOS's own code for it, from version 4 on.)
constexpr ErrorCode DISK_FULL = 0x27;

// Each message after its error code, a byte, and its NUL; a NUL ends
// them. One string, not a table of pointers: the .COM has room for few
// bytes.
constexpr char MESSAGES[] =
    "\x01invalid function\0\x05" "access denied\0\x06invalid handle\0\x13write protected\0"
    "\x15" "drive not ready\0\x17" "data error\0\x19seek error\0\x1bsector not found\0"
    "\x1dwrite fault\0\x1eread fault\0\x1fgeneral failure\0\x27" "disk full\0";
static_assert(DISK_FULL == 0x27, "the message for a full disk");

[[nodiscard]] std::uint16_t handle_of(Stream stream) { return static_cast<std::uint16_t>(stream); }

// What standard input is, found at the start: a file, a device, or NUL.
enum class Input : std::uint8_t { file, device, nul };
Input input_kind;

}  // namespace

bool start(int, char**) {
    const dos::Result info = dos::device_info(handle_of(Stream::input));
    const std::uint16_t word = info.failed ? 0 : info.value;
    input_kind = (word & IS_DEVICE) == 0 ? Input::file : (word & IS_NUL) != 0 ? Input::nul : Input::device;
    std::uint8_t length = 0;
    const char* tail = dos::command_tail(length);
    for (std::uint8_t i = 0; i < length; ++i)
        if (tail[i] != ' ' && tail[i] != '\t' && tail[i] != '\r') return true;
    return false;
}

// DOS keeps no identity of a file that two handles could be compared by;
// and its shell truncates a file that `>` sends output to before the
// program starts.
bool input_is_output() { return false; }

void unread(Size count) { dos::seek_back(handle_of(Stream::input), count); }

// A file never waits; DOS's pipes are files too. A device, the console
// above all, may.
bool input_ready() { return input_kind != Input::device; }

Transfer read(char* buffer, Size size) {
    // NUL as input is empty input, on every DOS: DOSBox's reads as endless
    // zero bytes, and FreeDOS's never comes back.
    if (input_kind == Input::nul) return {0, NO_ERROR_CODE, false};
    const dos::Result got = dos::read_handle(handle_of(Stream::input), buffer, size);
    if (got.failed) return {0, got.value, false};
    return {got.value, NO_ERROR_CODE, false};
}

// A write either takes everything or fails: DOS has nothing to retry, and
// a short count is a full disk.
Transfer write(Stream stream, const char* buffer, Size size) {
    const dos::Result put = dos::write_handle(handle_of(stream), buffer, size);
    if (put.failed) return {0, put.value, false};
    return {put.value, put.value < size ? DISK_FULL : NO_ERROR_CODE, false};
}

// Any device, CON, NUL or a printer, gets its output at once.
Size output_block() { return BUFFER_SIZE; }

bool is_terminal(Stream stream) {
    const dos::Result info = dos::device_info(handle_of(stream));
    return !info.failed && (info.value & IS_DEVICE) != 0;
}

const char* error_text(ErrorCode error) {
    for (const char* message = MESSAGES; *message != '\0';) {
        const auto code = static_cast<unsigned char>(*message++);
        if (code == error) return message;
        while (*message++ != '\0') {
        }
    }
    return "failure";
}

const char LINE_END[] = "\r\n";
const char END_OF_INPUT_KEYS[] = " (end it with Ctrl-Z, then Enter)";

}  // namespace platform::system
