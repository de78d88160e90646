#include "platform/scan.h"

namespace platform {

namespace {
constexpr char CARRIAGE_RETURN = '\r';
constexpr char CTRL_Z = '\x1a';
constexpr char LINE_FEED = '\n';
}  // namespace

DosInput translate_dos_input(std::span<char> bytes) noexcept {
    const std::size_t stop = find_byte(bytes, CTRL_Z);
    const bool ctrl_z = stop < bytes.size();
    const std::span<char> text = bytes.first(stop);

    // Close up the text over each carriage return, one run at a time.
    std::size_t kept = find_byte(text, CARRIAGE_RETURN);
    std::size_t next = kept;
    while (next < text.size()) {
        ++next;  // past the carriage return
        const std::size_t run = find_byte(text.subspan(next), CARRIAGE_RETURN);
        std::memmove(text.data() + kept, text.data() + next, run);
        kept += run;
        next += run;
    }
    return {kept, ctrl_z};
}

Expanded expand_line_feeds(std::span<const char> text, std::span<char> out) noexcept {
    std::size_t taken = 0;
    std::size_t filled = 0;
    while (taken < text.size()) {
        const std::span<const char> rest = text.subspan(taken);
        const std::size_t run = find_byte(rest, LINE_FEED);
        const std::size_t room = out.size() - filled;
        if (run >= room) {
            std::memcpy(out.data() + filled, rest.data(), room);
            return {taken + room, out.size()};
        }
        std::memcpy(out.data() + filled, rest.data(), run);
        taken += run;
        filled += run;
        if (run == rest.size()) break;
        if (out.size() - filled < 2) break;
        out[filled++] = CARRIAGE_RETURN;
        out[filled++] = LINE_FEED;
        ++taken;
    }
    return {taken, filled};
}

}  // namespace platform
