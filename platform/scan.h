// Bulk byte work for the streams: finding a byte, the DOS input translation
// and the CR LF expansion of output, each over a whole span at a time.
// Everything that makes the filters fast lives here, so that the filters
// themselves can read like their one-character-at-a-time descriptions.
#pragma once

#include <cstddef>
#include <cstring>
#include <span>

namespace platform {

// Index of the first `byte` in `bytes`, or bytes.size() when there is none.
[[nodiscard]] inline std::size_t find_byte(std::span<const char> bytes, char byte) noexcept {
    // glibc picks an SSE2, AVX2 or EVEX memchr for this machine at load time.
    const void* hit = bytes.empty() ? nullptr : std::memchr(bytes.data(), byte, bytes.size());
    return hit == nullptr ? bytes.size()
                          : static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data());
}

struct DosInput {
    std::size_t length;  // bytes kept at the front of the span
    bool ctrl_z;         // a Ctrl-Z was met: the input ends after those bytes
};

// Applies DOS text-mode input in place: every carriage return is dropped,
// and the first Ctrl-Z ends the text (it and everything after it are cut).
[[nodiscard]] DosInput translate_dos_input(std::span<char> bytes) noexcept;

// Copies `text` into `out` with every line feed written as CR LF, as far as
// `out` has room for whole units (a CR LF is never split). Returns how many
// bytes of `text` were taken and how many of `out` were filled.
struct Expanded {
    std::size_t taken;
    std::size_t filled;
};
[[nodiscard]] Expanded expand_line_feeds(std::span<const char> text, std::span<char> out) noexcept;

}  // namespace platform
