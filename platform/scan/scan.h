// Bulk byte work for the streams: finding a byte, copying, the DOS input
// translation and the CR LF expansion of output, each over a whole span at
// a time. Everything that makes the filters fast lives here, so that the
// filters themselves read like their one-character-at-a-time descriptions.
// What depends on the instruction set goes through the forms of
// kernels.h (this folder's other .cpp files), the best one this CPU runs; the rest is
// plain C++ that every CPU runs alike.
#pragma once

#include <cstdint>

#include "platform/config.h"
#include "platform/scan/string_ops.h"
#include "platform/scan/types.h"

namespace platform {

// Index of the first `byte` in bytes[0, size), or `size` when none is.
[[nodiscard]] Size find_byte(const char* bytes, Size size, char byte) noexcept;

// Copies from[0, size) to `to` up to, not including, the first
// `delimiter`, with every line feed written as CR LF in DOS text mode, and
// fills no more than `room` bytes of `to`. Stops early, too, when fewer
// than COPY_RESERVE bytes of room are left. `delimiter` is no line feed.
// Both sides lie in stream buffers, with SCAN_SLACK bytes after them.
[[nodiscard]] Copied copy_text_until(const char* from, Size size, char delimiter, char* to, Size room) noexcept;

// Applies DOS text-mode input to bytes[0, size) in place: the first Ctrl-Z
// ends the text (it and everything after it are cut), and every carriage
// return is dropped. This is the one place that takes a CR out of the
// text: what the streams hold after it is text with line feeds alone
// (but for a buffer of CR LF text, which they may keep as it came). The
// bytes after a Ctrl-Z are left as they were. (Two readers of the bytes as
// they came still know a CR: the encoding check, over the input's first
// bytes, where it is a text byte like a tab; and the Ctrl-Z note, over the
// bytes after the text's end, where it may be a console's Enter.)
[[nodiscard]] DosInput translate_dos_input(char* bytes, Size size) noexcept;

// Whether every line end of bytes[0, size) is a CR LF, whole, and nothing
// else in them is for DOS text mode to take out: each CR is right before a
// line feed, each line feed right after a CR, the last byte is no CR, and
// no byte is a Ctrl-Z. Such text can stay as it came, its CR LF line ends
// each read as a line feed (translate_dos_input's result, read otherwise).
// A form where keeping it would not pay says no to any text. Where `crs`
// is not null and the answer is yes, the CRs are marked there on the way,
// as mark_byte would (when no, the words hold nothing of use).
[[nodiscard]] bool only_crlf_line_ends(const char* bytes, Size size, std::uint64_t* crs) noexcept;

// How many of bytes[0, size) are `byte`.
[[nodiscard]] Size count_byte(const char* bytes, Size size, char byte) noexcept;

// find_byte, and how many `counted` bytes came before the one found, in
// the same pass. The bytes lie in a stream buffer, with SCAN_SLACK bytes
// after them, which may be read.
[[nodiscard]] Found find_byte_counting(const char* bytes, Size size, char byte, char counted) noexcept;

// Sets bit i % 64 of marks[i / 64] when bytes[i] is `byte`, and clears it
// when not, for whole words up to `size` (the bits past it are clear).
// Only bytes[0, size) are read; `marks` has room for (size + 63) / 64 words.
void mark_byte(const char* bytes, Size size, char byte, std::uint64_t* marks) noexcept;

// non_blank_length by the form's step back, for a line that ends in a
// blank.
[[nodiscard]] Size step_back_over_blanks(const char* bytes, Size end) noexcept;

// The length of bytes[0, end) without the spaces and tabs at its end: the
// step back over a line's trailing blanks, after its last byte a block of
// LINE_BLOCK bytes at a time, the one that ends at `end` first, and the
// lowest at 0. bytes[0, LINE_BLOCK) may be read, whatever `end` is.
[[nodiscard]] inline Size non_blank_length(const char* bytes, Size end) noexcept {
    // Most lines end in text, or are empty: one byte says so, and that
    // byte's load is served by the store of the copy that holds it.
    if (end == 0 || (bytes[end - 1] != ' ' && bytes[end - 1] != '\t')) return end;
    return step_back_over_blanks(bytes, end);
}

// Copies text[0, size) into out[0, room) with every line feed written as
// its line end (text_mode.h: CR LF in DOS text mode), as far as `out` has
// room for whole units (a line end is never split).
[[nodiscard]] Copied expand_line_feeds(const char* text, Size size, char* out, Size room) noexcept;

namespace detail {
// 16 bytes moved as one value; loaded and stored with memcpy, at any
// alignment.
using Block16 = char __attribute__((vector_size(16)));

// Two copies of `width` bytes, one from each end, cover any size from
// `width` to twice that; their overlap in the middle is written twice.
// Copies of more than 16 bytes go as 16-byte values, one vector move each
// wherever the CPU has them: as memcpy, GCC makes a 64-byte one `rep movs`,
// which is slow to start.
template <Size width>
inline void copy_ends(char* to, const char* from, Size size) noexcept {
    if constexpr (width <= 16) {
        __builtin_memcpy(to, from, width);
        __builtin_memcpy(to + size - width, from + size - width, width);
    } else {
        // Every load before the first store (the spans do not overlap), so
        // that the compiler finds no block copy to make `rep movs` of.
        const auto load = [](const char* at) {
            Block16 block;
            __builtin_memcpy(&block, at, 16);
            return block;
        };
        const auto store = [](char* at, Block16 block) { __builtin_memcpy(at, &block, 16); };
        const char* end = from + size - width;
        const Block16 a = load(from), b = load(from + 16), c = load(end), d = load(end + 16);
        if constexpr (width == 64) {
            const Block16 e = load(from + 32), f = load(from + 48), g = load(end + 32), h = load(end + 48);
            store(to + 32, e);
            store(to + 48, f);
            store(to + size - 32, g);
            store(to + size - 16, h);
        }
        store(to, a);
        store(to + 16, b);
        store(to + size - width, c);
        store(to + size - width + 16, d);
    }
}
}  // namespace detail

// memcpy for the spans of a line, inline, and without reading or writing a
// byte outside the two spans, which do not overlap. The compact build
// moves them with the string instructions; elsewhere a line of up to 128
// bytes costs a few compares and two fixed-size copies, which compilers
// turn into a couple of vector moves on any CPU. (A plain memcpy of a
// length with a small known bound becomes `rep movs`, which is slow to
// start.)
inline void copy_bytes(char* to, const char* from, Size size) noexcept {
    if constexpr (COMPACT) {
        string_ops::move(to, from, size);
    } else if (size >= 32) {
        if (size <= 64) {
            detail::copy_ends<32>(to, from, size);
        } else {
            // 64 bytes a step, then both ends. The spans copied are a
            // line's at most; a memcpy whose size the compiler can bound,
            // as it can a stored line's, becomes `rep movs` too.
            for (; size > 128; size -= 64, to += 64, from += 64) detail::copy_ends<64>(to, from, 64);
            detail::copy_ends<64>(to, from, size);
        }
    } else if (size >= 8) {
        if (size >= 16) {
            detail::copy_ends<16>(to, from, size);
        } else {
            detail::copy_ends<8>(to, from, size);
        }
    } else if (size >= 4) {
        detail::copy_ends<4>(to, from, size);
    } else if (size > 0) {
        // One, two or three bytes: the first, the middle and the last.
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
    }
}

// Copies from[0, size) to `to` in whole 64-byte blocks on a fixed grid
// from the start, reading and writing up to 63 bytes past `size` on both
// sides, which must be there to use. A line of up to 64 bytes costs one
// unconditional move; and a later copy of the same bytes in the same
// blocks has each of its loads served whole by one of these stores, where
// the overlapping ends of copy_bytes would make it wait for them.
inline void copy_blocks(char* to, const char* from, Size size) noexcept {
    // A loop, however well the compiler knows the size's bound: unrolled
    // for a 1000-byte line, it would take a kilobyte of the program.
#pragma GCC unroll 1
    for (Size done = 0; done < size; done = static_cast<Size>(done + 64)) {
        detail::Block16 a, b, c, d;
        __builtin_memcpy(&a, from + done, 16);
        __builtin_memcpy(&b, from + done + 16, 16);
        __builtin_memcpy(&c, from + done + 32, 16);
        __builtin_memcpy(&d, from + done + 48, 16);
        __builtin_memcpy(to + done, &a, 16);
        __builtin_memcpy(to + done + 16, &b, 16);
        __builtin_memcpy(to + done + 32, &c, 16);
        __builtin_memcpy(to + done + 48, &d, 16);
    }
}

// Copies from[0, size) to `to`, first byte first, so that `to` may lie
// below the source and overlap it.
inline void move_down(char* to, const char* from, Size size) noexcept { string_ops::move(to, from, size); }

// Bytes that copy_blocks touches for `size` bytes.
[[nodiscard]] constexpr Size block_span(Size size) noexcept { return static_cast<Size>((size + 63) / 64 * 64); }
// Whether block_span(size) <= room: whether a copy of `size` bytes in
// blocks stays within `room`, asked with one compare.
[[nodiscard]] constexpr bool blocks_fit(Size size, Size room) noexcept { return size <= room / 64 * 64; }

}  // namespace platform
