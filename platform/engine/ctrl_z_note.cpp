#include "platform/engine/ctrl_z_note.h"

#include "platform/system/system.h"
#include "platform/text_mode.h"

namespace platform {

namespace {

// How far past the Ctrl-Z that ended a file's input it is read for text
// that the note would name: 128 KiB, whatever the buffers' size.
constexpr Count LOOK_PAST = Count{128} << 10;

// Whether bytes[0, size), which follow the Ctrl-Z that ended the input,
// hold text. A Ctrl-Z, or a run of them, that pads a file out to its end
// is its end, and so is the Ctrl-Z then Enter that ends a line typed at a
// console, with the one line end (CR LF, LF or CR) that Enter puts after
// it; anything more is input that the run leaves out. `line_end` keeps,
// from one call to the next, how much of that line end has come between
// the Ctrl-Z bytes.
[[gnu::cold]] [[nodiscard]] bool holds_text(const char* bytes, Size size, std::uint8_t& line_end) noexcept {
    for (Size i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (c == text_mode::CTRL_Z) continue;
        if (line_end == 0 && c == text_mode::CARRIAGE_RETURN) {
            line_end = 1;
        } else if (line_end < 2 && c == text_mode::LINE_FEED) {
            line_end = 2;
        } else {
            return true;
        }
    }
    return false;
}

}  // namespace

[[gnu::cold]] bool CtrlZNote::ended_at(Count offset, const char* bytes, Size size) noexcept {
    offset_ = offset;
    line_end_ = 0;
    text_after_ = holds_text(bytes, size, line_end_);
    // Not in the compact build, which has no room for it: there what the
    // read brought is all that is looked at.
    if constexpr (!COMPACT) {
        if (!text_after_ && system::input_rereadable()) {
            looking_ = true;
            past_ = size;
            return true;
        }
    }
    if (size > 0) system::unread(size);
    return false;
}

[[gnu::cold]] bool CtrlZNote::looked_on(const char* bytes, Size size) noexcept {
    past_ += size;
    text_after_ = holds_text(bytes, size, line_end_);
    if (!text_after_ && size != 0 && past_ < LOOK_PAST) return true;
    looking_ = false;
    system::unread(static_cast<Size>(past_));
    return false;
}

}  // namespace platform
