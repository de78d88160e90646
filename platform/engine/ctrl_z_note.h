// The note of text after the Ctrl-Z that ended the input: DOS text mode
// ends the input there, and what follows is left out, which the run says
// at its end. Ctrl-Z padding is silent, and so is the line end that a
// console's Enter puts after a Ctrl-Z; anything more is text. From a file,
// which can be read on and moved back, the note looks past the read that
// held the Ctrl-Z, so that what it says does not depend on where a read
// ended; what it reads is given back. Internal to the platform layer and
// its tests.
#pragma once

#include <cstdint>

#include "platform/config.h"

namespace platform {

class CtrlZNote {
public:
    void reset() noexcept {
        text_after_ = false;
        offset_ = 0;
    }

    // The Ctrl-Z at `offset` in the input ended it, and bytes[0, size)
    // came after it in the same read. Gives those bytes back, and says
    // whether to read on past them and look (looked_on) before the input
    // ends.
    [[nodiscard]] bool ended_at(Count offset, const char* bytes, Size size) noexcept;
    // bytes[0, size) of a read further on, which ended at its end when
    // `size` is 0. Says whether to read on; what was read since the Ctrl-Z
    // is given back once not.
    [[nodiscard]] bool looked_on(const char* bytes, Size size) noexcept;
    [[nodiscard]] bool looking() const noexcept { return looking_; }

    // Whether text followed the Ctrl-Z, and the Ctrl-Z's offset.
    [[nodiscard]] bool text_after() const noexcept { return text_after_; }
    [[nodiscard]] Count offset() const noexcept { return offset_; }

private:
    bool text_after_ = false;
    Count offset_ = 0;
    // Reading on past that Ctrl-Z, in a file: the bytes read after it, to
    // be given back, and how much of the one line end allowed after it has
    // come (0 none, 1 its CR, 2 all).
    bool looking_ = false;
    Count past_ = 0;
    std::uint8_t line_end_ = 0;
};

}  // namespace platform
