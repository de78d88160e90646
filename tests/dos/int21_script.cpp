#include "dos/int21_script.h"

#include <algorithm>

#include "platform/dos/int21.h"

namespace dos_script {
Script script;
}  // namespace dos_script

namespace platform::dos {

using dos_script::script;

Result read_handle(std::uint16_t handle, char* buffer, std::uint16_t size) {
    if (handle != 0) return {0x06, true};  // invalid handle
    ++script.read_calls;
    if (script.bytes_read >= script.fail_reads_at) return {script.read_error, true};
    if (script.endless && script.bytes_read >= dos_script::ENDLESS_CAP) return {0, false};
    const std::size_t at = script.endless ? script.bytes_read % script.input.size() : script.bytes_read;
    if (at >= script.input.size()) return {0, false};
    const std::size_t n = std::min({std::size_t{size}, script.read_size, script.input.size() - at,
                              script.fail_reads_at - script.bytes_read});
    std::copy_n(script.input.data() + at, n, buffer);
    script.bytes_read += n;
    return {static_cast<std::uint16_t>(n), false};
}

Result write_handle(std::uint16_t handle, const char* buffer, std::uint16_t size) {
    if (handle == 2) {
        script.diagnostics.append(buffer, size);
        return {size, false};
    }
    if (handle != 1) return {0x06, true};
    ++script.write_calls;
    if (script.read_at_write_failure != dos_script::NEVER) ++script.writes_after_failure;
    const auto note_failure = [] {
        if (script.read_at_write_failure == dos_script::NEVER) script.read_at_write_failure = script.bytes_read;
    };
    if (script.output.size() >= script.fail_writes_at) {
        note_failure();
        return {script.write_error, true};
    }
    const std::size_t room = script.output_room - std::min(script.output_room, script.output.size());
    const std::size_t n = std::min<std::size_t>(size, room);
    if (n < size) note_failure();
    script.output.append(buffer, n);
    return {static_cast<std::uint16_t>(n), false};
}

Result device_info(std::uint16_t handle) {
    if (handle == 1) return {script.output_info, false};
    return {0, false};
}

}  // namespace platform::dos
