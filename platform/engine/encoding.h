// The input's encoding, judged on its first bytes: read as bytes, UTF-16
// or UTF-32 text would come out garbled, with none of its blanks, comments
// or line ends seen for what they are, so the input stream refuses it.
// Each check takes the input's first `count` bytes and answers; the input
// stream reads on while an answer may still change. Internal to the
// platform layer and its tests.
#pragma once

#include "platform/config.h"
#include "platform/engine/failure.h"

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
// bytes on, in either byte order, judged on the NULs that such text has
// and 8-bit text has not:
// - UTF-16 text with characters below U+0100 among the others: NULs on
//   one side of the pairs; next to none on the other side; and the units
//   between them no pairs of ASCII text, as 8-bit text with its NULs on
//   one side would have;
// - UTF-32 text: NULs at the top byte of every four, at most 10 in the
//   next;
// either with no U+0000, three in four of the characters below U+0100
// ASCII text, and the others of two scripts at most where they are the
// most.
// No rule fires on bytes without a NUL: text in any 8-bit or double-byte
// code page, or in UTF-8, is never refused. So UTF-16 with no character
// below U+0100 in the bytes judged, such as CJK text without a space or a
// line end, passes for bytes. The compact build knows the marks and UTF-16
// of ASCII text alone.
[[nodiscard]] Failure refusal(const char* bytes, Size count) noexcept;

}  // namespace platform::encoding
