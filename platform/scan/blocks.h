// The block algorithm of the vector forms, 64 bytes a step, written once
// over a vector type V. A form's file includes this after everything else,
// so that what is defined here takes that file's instruction set and
// nothing outside it does. V gives:
//   Vec, WIDTH            a vector of WIDTH bytes (16, 32 or 64)
//   load, store, splat    unaligned moves, a byte in every lane
//   matches(v, wanted)    the lanes equal to `wanted`, a bit each
//   specials(v)           the lanes that hold a CR or a Ctrl-Z, a bit each
//   drop64(parts, mask, to)  stores the 64 bytes of the vectors `parts`
//                         whose bit in `mask` is clear at `to`, packed,
//                         and returns how many; may write all 64 bytes
//                         from `to`
// The form's file includes <bit> too, and kernels.h (with text_mode.h)
// before its instruction set is named. Everything here has internal
// linkage: each form has its own copy.
#pragma once

namespace platform::scan_kernels {
namespace {

template <class V>
struct Blocks {
    using Vec = typename V::Vec;
    static constexpr Size COUNT = 64 / V::WIDTH;
    static constexpr char CARRIAGE_RETURN = text_mode::CARRIAGE_RETURN;
    static constexpr char LINE_FEED = text_mode::LINE_FEED;

    struct Block {
        Vec part[COUNT];
    };
    [[nodiscard]] static Block load64(const char* at) noexcept {
        Block block;
        for (Size k = 0; k < COUNT; ++k) block.part[k] = V::load(at + k * V::WIDTH);
        return block;
    }
    static void store64(char* at, const Block& block) noexcept {
        for (Size k = 0; k < COUNT; ++k) V::store(at + k * V::WIDTH, block.part[k]);
    }
    // The bytes equal to `wanted`, a bit each.
    [[nodiscard]] static std::uint64_t matches64(const Block& block, Vec wanted) noexcept {
        std::uint64_t bits = 0;
        for (Size k = 0; k < COUNT; ++k) bits |= V::matches(block.part[k], wanted) << (k * V::WIDTH);
        return bits;
    }
    // The bytes that are a CR or a Ctrl-Z, a bit each.
    [[nodiscard]] static std::uint64_t specials64(const Block& block) noexcept {
        std::uint64_t bits = 0;
        for (Size k = 0; k < COUNT; ++k) bits |= V::specials(block.part[k]) << (k * V::WIDTH);
        return bits;
    }

    // Most searches end within a line or two: the first blocks are looked
    // at here, before the cost of memchr's call and set-up.
    [[nodiscard]] static Size find_byte(const char* bytes, Size size, char byte) noexcept {
        const Vec wanted = V::splat(byte);
        Size start = 0;
        for (int round = 0; round < 4 && start + 64 <= size; ++round, start += 64) {
            const std::uint64_t hits = matches64(load64(bytes + start), wanted);
            if (hits != 0) return start + static_cast<Size>(__builtin_ctzll(hits));
        }
        return start + memchr_find_byte(bytes + start, size - start, byte);
    }

    // 64 bytes a round while `from` has that much and `to` room for the
    // round's stores: its 64 bytes, each grown by a CR, and a block store
    // overshooting the last. A round's bytes are stored whole; each line
    // feed before the delimiter is stored as its line end, and the rest of
    // the round moves one byte further on, from the input again: no new
    // search after each line feed.
    [[nodiscard]] static Copied copy_text_until(const char* from, Size size, char delimiter, char* to,
                                                Size room) noexcept {
        const Vec wanted = V::splat(delimiter);
        const Vec feed = V::splat(LINE_FEED);
        Size taken = 0;
        Size filled = 0;
        while (size - taken >= 64 && room - filled >= 192) {
            const char* at = from + taken;
            const Block block = load64(at);
            store64(to + filled, block);
            const std::uint64_t delimiters = matches64(block, wanted);
            const std::uint64_t feeds = DOS_TEXT_MODE ? matches64(block, feed) : 0;
            if ((delimiters | feeds) == 0) {
                taken += 64;
                filled += 64;
                continue;
            }
            std::uint64_t pending = feeds & ((delimiters & (0 - delimiters)) - 1);
            Size grown = 0;
            while (pending != 0) {
                const auto at_feed = static_cast<Size>(__builtin_ctzll(pending));
                pending &= pending - 1;
                // The line end, then the rest of the round from the line
                // feed on, over its last byte.
                grown += text_mode::store_line_end(to + filled + at_feed + grown) - 1;
                store64(to + filled + at_feed + grown, load64(at + at_feed));
            }
            const Size span = delimiters != 0 ? static_cast<Size>(__builtin_ctzll(delimiters)) : 64;
            taken += span;
            filled += span + grown;
            if (delimiters != 0) return {taken, filled};
        }
        // Then a vector at a time, as far as the room allows.
        while (taken < size && room - filled >= COPY_RESERVE) {
            // At most `span` bytes this round, keeping one of room for the
            // CR of a line feed that stops it.
            Size span = size - taken;
            if (span > V::WIDTH) span = V::WIDTH;
            if (span > room - filled - 1) span = room - filled - 1;
            const Vec part = V::load(from + taken);
            std::uint64_t stops = V::matches(part, wanted);
            if (DOS_TEXT_MODE) stops |= V::matches(part, feed);
            if (span < 64) stops |= std::uint64_t{1} << span;
            V::store(to + filled, part);
            const auto run = stops == 0 ? span : static_cast<Size>(__builtin_ctzll(stops));
            taken += run;
            filled += run;
            if (run == span) continue;
            if (from[taken] == delimiter || room - filled < text_mode::LINE_END_SIZE) break;
            filled += text_mode::store_line_end(to + filled);
            ++taken;
        }
        return {taken, filled};
    }

    // A block without a CR or a Ctrl-Z moves down whole, closing the gaps
    // of the CRs dropped before it (and stays put until the first); a block
    // with CRs is packed by V::drop64 from its loaded vectors, without a
    // branch; the block with a Ctrl-Z, and the bytes after the last whole
    // block, go by the one-byte rule. Nothing is stored further on than
    // where it was read, so the input ahead stays intact.
    [[nodiscard]] static DosInput translate_dos_input(char* data, Size size) noexcept {
        const Vec cr = V::splat(CARRIAGE_RETURN);
        Size kept = 0;
        Size i = 0;
        for (; i + 64 <= size; i += 64) {
            const Block block = load64(data + i);
            const std::uint64_t special = specials64(block);
            if (special == 0) {
                if (kept != i) store64(data + kept, block);
                kept += 64;
                continue;
            }
            // What is special and no CR is a Ctrl-Z.
            const std::uint64_t crs = matches64(block, cr);
            if (special != crs) break;
            kept += V::drop64(block.part, crs, data + kept);
        }
        return bytewise::translate_from(data, i, size, kept);
    }

    static void mark_byte(const char* bytes, Size size, char byte, std::uint64_t* marks) noexcept {
        const Vec wanted = V::splat(byte);
        Size word = 0;
        for (; word * 64 + 64 <= size; ++word) marks[word] = matches64(load64(bytes + word * 64), wanted);
        bytewise::mark_words(bytes, size, byte, marks, word);
    }

    [[nodiscard]] static Found find_byte_counting(const char* bytes, Size size, char byte, char counted) noexcept {
        const Vec wanted = V::splat(byte);
        const Vec tallied = V::splat(counted);
        Size tally = 0;
        for (Size start = 0; start < size; start += 64) {
            const Block block = load64(bytes + start);
            std::uint64_t hits = matches64(block, wanted);
            std::uint64_t passed = matches64(block, tallied);
            // The last block reaches into the slack, which is not looked at.
            if (size - start < 64) {
                const std::uint64_t inside = (std::uint64_t{1} << (size - start)) - 1;
                hits &= inside;
                passed &= inside;
            }
            if (hits != 0) {
                const std::uint64_t before = (hits & (~hits + 1)) - 1;
                return {start + static_cast<Size>(std::countr_zero(hits)),
                        tally + static_cast<Size>(std::popcount(passed & before))};
            }
            tally += static_cast<Size>(std::popcount(passed));
        }
        return {size, tally};
    }

    // A block at a time, the one that ends at `end` first, for a form
    // whose vector is a block wide. A line's length, short or long, and
    // whether it ends in a blank, takes no branch but the one on the
    // answer: the first block nearly always has it.
    [[nodiscard]] static Size non_blank_length(const char* bytes, Size end) noexcept {
        static_assert(V::WIDTH == LINE_BLOCK, "a load is one block");
        // The two bytes are splat from registers, on this path that few
        // lines take: as constants they would take 32 bytes of read-only
        // data in every program, which is as much as its page has left.
        char blank = ' ';
        asm("" : "+r"(blank));
        const Vec space = V::splat(blank);
        const Vec tab = V::splat(static_cast<char>(blank - ' ' + '\t'));
        for (Size top = end;;) {
            // The lowest block starts at 0, under the one above it.
            const Size start = top > LINE_BLOCK ? top - LINE_BLOCK : 0;
            const Vec block = V::load(bytes + start);
            auto text = static_cast<std::uint32_t>(~(V::matches(block, space) | V::matches(block, tab)));
            text &= (std::uint32_t{1} << (top - start)) - 1;
            if (text != 0) return start + 32 - static_cast<Size>(std::countl_zero(text));
            if (start == 0) return 0;
            top = start;
        }
    }

    // The form's entry in the table of forms, with the step back given.
    [[nodiscard]] static constexpr Kernel kernel(const char* name, bool (*usable)() noexcept,
                                                 Size (*step_back)(const char*, Size) noexcept) noexcept {
        return {name, usable, find_byte, copy_text_until, translate_dos_input, mark_byte, find_byte_counting,
                step_back};
    }
};

}  // namespace
}  // namespace platform::scan_kernels
