// The input's encoding, judged on its first bytes: read as bytes, UTF-16
// or UTF-32 text would come out garbled, with none of its blanks, comments
// or line ends seen for what they are, so the input stream refuses it.
// Each check takes the input's first `count` bytes and answers; the input
// stream reads on while an answer may still change. Internal to the
// platform layer and its tests.
#pragma once

#include "platform/config.h"
#include "platform/failure.h"

namespace platform::encoding {

// The first bytes that the input's encoding is judged on: 64, or the
// buffer's size if less.
inline constexpr Size LOOK = BUFFER_SIZE < 64 ? BUFFER_SIZE : 64;

// Whether bytes[0, count) may still be the start of a byte order mark,
// which is judged whole: 4 bytes for UTF-32's.
[[nodiscard]] bool mark_unfinished(const char* bytes, Size count) noexcept;

// Whether bytes[0, count) may still be the start of UTF-16 text without a
// mark, which more bytes would tell: fewer than LOOK of them, with a NUL at
// every second place and only there.
[[nodiscard]] bool pairs_unfinished(const char* bytes, Size count) noexcept;

// The failure that refuses input beginning with bytes[0, count), for
// UTF-16 or UTF-32 text, or Failure::none. The marks: FE FF and FF FE for
// UTF-16, FF FE 00 00 and 00 00 FE FF for UTF-32. Without a mark, UTF-16
// text of ASCII characters: from 8 bytes on, a NUL at every second place
// and only there, and three in four of the bytes beside the NULs printable
// ASCII, tabs or line ends. 8-bit text with NUL bytes here and there is
// not taken for it.
[[nodiscard]] Failure refusal(const char* bytes, Size count) noexcept;

}  // namespace platform::encoding
