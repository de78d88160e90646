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

// Whether bytes[0, count) may still be the start of UTF-16 or UTF-32 text
// without a mark, which more bytes would tell: fewer than LOOK of them,
// each whole code unit so far one that such text may have.
[[nodiscard]] bool unmarked_unfinished(const char* bytes, Size count) noexcept;

// The failure that refuses input beginning with bytes[0, count), for
// UTF-16 or UTF-32 text, or Failure::none. The marks: FE FF and FF FE for
// UTF-16, FF FE 00 00 and 00 00 FE FF for UTF-32. Without a mark, from 8
// bytes on, in either byte order:
// - UTF-16 text of ASCII characters: a NUL at every second place, and
//   three in four of the bytes beside the NULs printable ASCII, tabs or
//   line ends;
// - beside those, the code units of one script whose high byte is one
//   value from 1 to 6 (Latin Extended, Greek, Cyrillic, Armenian, Hebrew,
//   Arabic), or those of CJK text (kana, ideographs, Hangul, fullwidth
//   forms), which, without any ASCII beside them, must have a quarter of
//   their low bytes outside ASCII text;
// - UTF-32 text: three NULs in every four bytes at fixed places, three in
//   four of the codes beside them printable ASCII, tabs or line ends.
// 8-bit text with NUL bytes here and there is not taken for either. The
// compact build knows the marks and UTF-16 of ASCII text alone.
[[nodiscard]] Failure refusal(const char* bytes, Size count) noexcept;

}  // namespace platform::encoding
