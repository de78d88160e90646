// DOS text mode: the three bytes it knows, and the one way a line end is
// stored on the way out. Input drops every carriage return and ends at the
// first Ctrl-Z (scan.h's translate_dos_input, the one place that takes a CR
// out of the text, in every form of the scanning module; a buffer whose
// every line end is a CR LF may be read as it came, each CR LF a line
// feed, input.h); output writes every line feed as CR LF, through
// store_line_end wherever a line end is stored. A build without the
// translation stores the line feed alone.
// Every part of the layer that names one of the three takes it from here.
#pragma once

#include "platform/config.h"

namespace platform::text_mode {

inline constexpr char CARRIAGE_RETURN = '\r';
inline constexpr char LINE_FEED = '\n';
inline constexpr char CTRL_Z = '\x1a';

// The bytes that a line feed becomes on the way out.
inline constexpr Size LINE_END_SIZE = DOS_TEXT_MODE ? 2 : 1;

// Stores at `to` the LINE_END_SIZE bytes that a line feed becomes, and
// says how many they are.
[[gnu::always_inline]] inline Size store_line_end(char* to) noexcept {
    if (DOS_TEXT_MODE) *to++ = CARRIAGE_RETURN;
    *to = LINE_FEED;
    return LINE_END_SIZE;
}

}  // namespace platform::text_mode
