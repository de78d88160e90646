/*
 * Answers the platform's INT 21h calls from one global script, which a test resets and fills
 * before calling the system part and inspects afterwards. Scripted errors are checked before any
 * data moves, so a failed call leaves input and written text as they were.
 */
#include "dos/int21_script.h"

#include <algorithm>

namespace dos_script {
Script script;
}  // namespace dos_script

namespace platform::dos {

using dos_script::script;

Result read_handle(std::uint16_t handle, char* buffer, std::uint16_t size) {
    script.last_handle = handle;
    ++script.read_calls;
    if (script.read_error != 0) return {script.read_error, true};
    const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(size, script.input.size()));
    std::copy_n(script.input.data(), n, buffer);
    // What was read is removed, so calls go on from there; once the input is empty they give 0
    // without a failure, the end of input.
    script.input.erase(0, n);
    return {n, false};
}

Result write_handle(std::uint16_t handle, const char* buffer, std::uint16_t size) {
    script.last_handle = handle;
    if (script.write_error != 0) return {script.write_error, true};
    const std::uint16_t n = std::min(size, script.write_room);
    // Other handles still report the bytes as written, but there is no slot to keep them in.
    if (handle < 3) script.written[handle].append(buffer, n);
    return {n, false};
}

Result device_info(std::uint16_t handle) {
    script.last_handle = handle;
    if (handle == 1) return script.output_info;
    if (handle == 0) return script.input_info;
    return {0, false};
}

void seek_back(std::uint16_t handle, std::uint16_t count) {
    script.last_handle = handle;
    script.moved_back = static_cast<std::uint16_t>(script.moved_back + count);
}

const char* command_tail(std::uint8_t& length) {
    length = static_cast<std::uint8_t>(script.command_tail.size());
    return script.command_tail.data();
}

}  // namespace platform::dos
