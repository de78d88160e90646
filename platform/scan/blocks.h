// The block algorithm of the vector forms, written once over a vector type
// V that the Form concept below describes. A block is what one 64-bit mask
// covers: 64 bytes where a lane's match is a bit (x86's movemask), 16 where
// it is four (NEON's narrowing shift). A form's file includes this after
// everything else, so that what is defined here takes that file's
// instruction set and nothing outside it does; it includes <bit>,
// <concepts> and kernels.h (with text_mode.h) before its instruction set
// is named. Everything here has internal linkage: each form has its own
// copy.
#pragma once

namespace platform::scan_kernels {
namespace {

// What a vector form gives the block algorithm:
//   Vec, WIDTH            a vector of WIDTH bytes
//   MASK_BITS             the bits a lane takes in a mask, all set for a
//                         match: 1 or 4 (a mask of a vector is in its low
//                         WIDTH * MASK_BITS bits, which 64 holds whole)
//   load, store, splat    unaligned moves, a byte in every lane
//   matches(v, wanted)    the mask of the lanes equal to `wanted`
//   specials(v)           the mask of the lanes that hold a CR or a Ctrl-Z
//   drop(parts, mask, to) stores the bytes of the block's vectors `parts`
//                         whose lanes in `mask` are clear at `to`, packed,
//                         and returns how many; may write the whole block
//                         from `to`
//   marks64(at, wanted)   where MASK_BITS is not 1: the bytes of at[0, 64)
//                         equal to `wanted`, exactly a bit each, for the
//                         line-feed marks
//   special_lanes(v), mask(lanes), either(a, b)
//                         where MASK_BITS is not 1: the lanes of specials,
//                         all set for a match, a mask of such lanes, and the
//                         lanes set in either, so that many vectors make
//                         one mask to test
//   FEW_CRS               (may be left out, for none) up to how many CRs
//                         a block is better moved down a piece per CR
//                         than packed by drop
//   SHIFTED_CRS, drop_shifted(from, parts, mask, to)
//                         (may be left out) drop for a block of at most
//                         SHIFTED_CRS CRs, `parts` loaded from `from`,
//                         whose SHIFTED_CRS bytes after the block may be
//                         read
//   equal_lanes(v, w), differ(a, b), either(a, b), mask(lanes)
//                         (may be left out where MASK_BITS is 1) lanes all
//                         set where v and w are equal, or where a and b
//                         differ, or either is set, and a mask of lanes:
//                         for the CR LF check, which then compares each
//                         byte with the one before it, loaded a byte
//                         earlier, with no mask made of each compare
//   step_back_over_blanks (may be left out) the form's step back, in place
//                         of the one here, which wants WIDTH to be
//                         LINE_BLOCK
template <class V>
concept Form = requires(const char* from, char* to, typename V::Vec v, const typename V::Vec* parts,
                        std::uint64_t mask) {
    requires std::same_as<decltype(V::WIDTH), const Size>;
    requires std::same_as<decltype(V::MASK_BITS), const unsigned>;
    { V::load(from) } -> std::same_as<typename V::Vec>;
    V::store(to, v);
    { V::splat('x') } -> std::same_as<typename V::Vec>;
    { V::matches(v, v) } -> std::same_as<std::uint64_t>;
    { V::specials(v) } -> std::same_as<std::uint64_t>;
    { V::drop(parts, mask, to) } -> std::same_as<Size>;
    requires V::MASK_BITS == 1 || V::MASK_BITS == 4;
    requires V::WIDTH * V::MASK_BITS <= 64 && (64 / V::MASK_BITS) % V::WIDTH == 0;
    requires V::MASK_BITS == 1 || requires {
        { V::marks64(from, v) } -> std::same_as<std::uint64_t>;
        { V::special_lanes(v) } -> std::same_as<typename V::Vec>;
        { V::mask(v) } -> std::same_as<std::uint64_t>;
        { V::either(v, v) } -> std::same_as<typename V::Vec>;
    };
};

template <Form V>
struct Blocks {
    using Vec = typename V::Vec;
    static constexpr unsigned BITS = V::MASK_BITS;
    // A block: the bytes one mask covers, and its vectors.
    static constexpr Size BYTES = 64 / BITS;
    static constexpr Size COUNT = BYTES / V::WIDTH;
    // A round of the loops that go 64 bytes at a time, and its blocks.
    static constexpr Size ROUND = 64;
    static constexpr Size WORDS = ROUND / BYTES;
    static constexpr char CARRIAGE_RETURN = text_mode::CARRIAGE_RETURN;
    static constexpr char LINE_FEED = text_mode::LINE_FEED;

    // A mask's answers in bytes.
    [[nodiscard]] static Size first(std::uint64_t mask) noexcept {
        return static_cast<Size>(std::countr_zero(mask)) / BITS;
    }
    [[nodiscard]] static Size count(std::uint64_t mask) noexcept {
        return static_cast<Size>(std::popcount(mask)) / BITS;
    }
    [[nodiscard]] static std::uint64_t without_first(std::uint64_t mask) noexcept {
        if constexpr (BITS == 1) return mask & (mask - 1);
        return mask & ~(((std::uint64_t{1} << BITS) - 1) << std::countr_zero(mask));
    }
    // The mask of the first `bytes` bytes of a block.
    [[nodiscard]] static std::uint64_t below(Size bytes) noexcept {
        return bytes * BITS < 64 ? (std::uint64_t{1} << (bytes * BITS)) - 1 : ~std::uint64_t{0};
    }
    // The lanes before the first one in `mask`, of every byte.
    [[nodiscard]] static std::uint64_t before_first(std::uint64_t mask) noexcept { return (mask & (0 - mask)) - 1; }

    struct Block {
        Vec part[COUNT];
    };
    [[nodiscard]] static Block load_block(const char* at) noexcept {
        Block block;
        for (Size k = 0; k < COUNT; ++k) block.part[k] = V::load(at + k * V::WIDTH);
        return block;
    }
    static void store_block(char* at, const Block& block) noexcept {
        for (Size k = 0; k < COUNT; ++k) V::store(at + k * V::WIDTH, block.part[k]);
    }
    // The block's bytes equal to `wanted`.
    [[nodiscard]] static std::uint64_t matches_in(const Block& block, Vec wanted) noexcept {
        std::uint64_t bits = 0;
        for (Size k = 0; k < COUNT; ++k) bits |= V::matches(block.part[k], wanted) << (k * V::WIDTH * BITS);
        return bits;
    }
    // The block's bytes that are a CR or a Ctrl-Z.
    [[nodiscard]] static std::uint64_t specials_in(const Block& block) noexcept {
        std::uint64_t bits = 0;
        for (Size k = 0; k < COUNT; ++k) bits |= V::specials(block.part[k]) << (k * V::WIDTH * BITS);
        return bits;
    }

    // Most searches end within a line or two: the first blocks are looked
    // at here, before the cost of memchr's call and set-up.
    [[nodiscard]] static Size find_byte(const char* bytes, Size size, char byte) noexcept {
        const Vec wanted = V::splat(byte);
        Size start = 0;
        for (Size round = 0; round < 256 / BYTES && start + BYTES <= size; ++round, start += BYTES) {
            const std::uint64_t hits = matches_in(load_block(bytes + start), wanted);
            if (hits != 0) return start + first(hits);
        }
        return start + memchr::find_byte(bytes + start, size - start, byte);
    }

    // A block a round while `from` has that much and `to` room for the
    // round's stores: its bytes, each grown by a CR, and a block store
    // overshooting the last. A round's bytes are stored whole; each line
    // feed before the delimiter is stored as its line end, and the rest of
    // the round moves one byte further on, from the input again: no new
    // search after each line feed.
    [[nodiscard]] static Copied copy_text_until(const char* from, Size size, char delimiter, char* to,
                                                Size room) noexcept {
        const Vec wanted = V::splat(delimiter);
        const Vec feed = V::splat(LINE_FEED);
        Size taken = 0;
        // filled - taken: the CRs stored so far.
        Size gap = 0;
        if (size >= BYTES && room >= 3 * BYTES) {
            // A block may start where both sides have that much left. Until
            // one has a stop, the CRs stored stay as many: the blocks go on
            // to one bound, made anew after each stop.
            const Size by_size = size - BYTES;
            const Size by_room = room - 3 * BYTES;
            while (gap <= by_room) {
                const Size last = by_size < by_room - gap ? by_size : by_room - gap;
                if (taken > last) break;
                Block block;
                std::uint64_t delimiters = 0;
                std::uint64_t feeds = 0;
                do {
                    block = load_block(from + taken);
                    store_block(to + taken + gap, block);
                    delimiters = matches_in(block, wanted);
                    feeds = DOS_TEXT_MODE ? matches_in(block, feed) : 0;
                } while ((delimiters | feeds) == 0 && (taken += BYTES) <= last);
                if ((delimiters | feeds) == 0) break;
                const char* at = from + taken;
                char* out = to + taken + gap;
                std::uint64_t pending = feeds & before_first(delimiters);
                Size grown = 0;
                while (pending != 0) {
                    const Size at_feed = first(pending);
                    pending = without_first(pending);
                    // The line end, then the rest of the block from the
                    // line feed on, over its last byte.
                    grown += text_mode::store_line_end(out + at_feed + grown) - 1;
                    store_block(out + at_feed + grown, load_block(at + at_feed));
                }
                gap += grown;
                if (delimiters != 0) {
                    taken += first(delimiters);
                    return {taken, taken + gap};
                }
                taken += BYTES;
            }
        }
        Size filled = taken + gap;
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
            if (span * BITS < 64) stops |= std::uint64_t{1} << (span * BITS);
            V::store(to + filled, part);
            const Size run = stops == 0 ? span : first(stops);
            taken += run;
            filled += run;
            if (run == span) continue;
            if (from[taken] == delimiter || room - filled < text_mode::LINE_END_SIZE) break;
            filled += text_mode::store_line_end(to + filled);
            ++taken;
        }
        return {taken, filled};
    }

    // The block loaded from data + start, with CRs at `crs` and no Ctrl-Z,
    // stored without them at data + kept; returns the bytes kept. Text has
    // a CR a line at most, and a block few: once the stores run a block
    // behind the reads, a block stored from the byte after each CR stays
    // below every byte still to be read. For up to V::FEW_CRS of them, a
    // move each costs less than a slow V::drop's packing, which costs the
    // same for one CR as for all. (Where the drop is a few instructions, as
    // AVX2's shuffles, the moves lose: their loop's end is a branch that
    // the CPU cannot foresee.) A form's drop_shifted comes first, for the
    // blocks it takes.
    [[nodiscard]] static Size drop_crs(char* data, Size start, Size kept, const Block& block,
                                       std::uint64_t crs) noexcept {
        if constexpr (SHIFTED_CRS > 0) {
            if (count(crs) <= SHIFTED_CRS) return V::drop_shifted(data + start, block.part, crs, data + kept);
        }
        if (FEW_CRS == 0 || start - kept < BYTES - 1 || count(crs) > FEW_CRS)
            return V::drop(block.part, crs, data + kept);
        store_block(data + kept, block);
        Size dropped = 0;
        do {
            const Size at = first(crs);
            crs = without_first(crs);
            ++dropped;
            store_block(data + kept + at + 1 - dropped, load_block(data + start + at + 1));
        } while (crs != 0);
        return BYTES - dropped;
    }
    static constexpr Size SHIFTED_CRS = [] {
        if constexpr (requires { V::SHIFTED_CRS; }) {
            return static_cast<Size>(V::SHIFTED_CRS);
        } else {
            return Size{0};
        }
    }();
    // As many as the form says its drop is worth (none where it says not).
    static constexpr Size FEW_CRS = [] {
        if constexpr (requires { V::FEW_CRS; }) {
            return V::FEW_CRS;
        } else {
            return Size{0};
        }
    }();

    // A block without a CR or a Ctrl-Z moves down whole, closing the gaps
    // of the CRs dropped before it (and stays put until the first); a block
    // with CRs is packed (drop_crs) from its loaded vectors; the block with
    // a Ctrl-Z, and the bytes after the last whole block, go by the
    // one-byte rule. Nothing is stored further on than where it was read,
    // so the input ahead stays intact.
    [[nodiscard]] static DosInput translate_dos_input(char* data, Size size) noexcept {
        const Vec cr = V::splat(CARRIAGE_RETURN);
        Size i = 0;
        if constexpr (WORDS == 1) {
            // Up to the first CR or Ctrl-Z the text is where it is: its
            // blocks are only looked at, as all of most text's are.
            while (i + BYTES <= size && specials_in(load_block(data + i)) == 0) i += BYTES;
        }
        Size kept = i;
        if constexpr (WORDS > 1) {
            // Where a block is narrower than 64 bytes, 64 of them a round:
            // a round with no CR or Ctrl-Z moves down whole, after one test;
            // the others go a block at a time, from what was loaded.
            // The test is of the special lanes of all of them at once, made
            // into a mask once.
            for (; i + ROUND <= size; i += ROUND) {
                Block blocks[WORDS];
                Vec lanes[WORDS][COUNT];
                for (Size w = 0; w < WORDS; ++w) {
                    blocks[w] = load_block(data + i + w * BYTES);
                    for (Size k = 0; k < COUNT; ++k) lanes[w][k] = V::special_lanes(blocks[w].part[k]);
                }
                Vec any = lanes[0][0];
                for (Size w = 0; w < WORDS; ++w)
                    for (Size k = w == 0 ? 1 : 0; k < COUNT; ++k) any = V::either(any, lanes[w][k]);
                if (V::mask(any) == 0) {
                    if (kept != i)
                        for (Size w = 0; w < WORDS; ++w) store_block(data + kept + w * BYTES, blocks[w]);
                    kept += ROUND;
                    continue;
                }
                for (Size w = 0; w < WORDS; ++w) {
                    std::uint64_t special = 0;
                    for (Size k = 0; k < COUNT; ++k) special |= V::mask(lanes[w][k]) << (k * V::WIDTH * BITS);
                    if (special == 0) {
                        store_block(data + kept, blocks[w]);
                        kept += BYTES;
                        continue;
                    }
                    const std::uint64_t crs = matches_in(blocks[w], cr);
                    if (special != crs) return bytewise::translate_from(data, i + w * BYTES, size, kept);
                    kept += drop_crs(data, i + w * BYTES, kept, blocks[w], crs);
                }
            }
        }
        for (; i + BYTES <= size; i += BYTES) {
            const Block block = load_block(data + i);
            const std::uint64_t special = specials_in(block);
            if (special == 0) {
                if (kept != i) store_block(data + kept, block);
                kept += BYTES;
                continue;
            }
            // What is special and no CR is a Ctrl-Z.
            const std::uint64_t crs = matches_in(block, cr);
            if (special != crs) break;
            kept += drop_crs(data, i, kept, block, crs);
        }
        return bytewise::translate_from(data, i, size, kept);
    }

    // A block at a time: a block is CR LF text when its line feeds are
    // exactly the bytes after its CRs (the last CR's line feed is the next
    // block's first byte) and it has no Ctrl-Z, and its CRs are the marks.
    // Most text that is not fails in its first line. A form with lane
    // operations compares lanes instead (only_crlf_by_lanes). Where a mask
    // is not a bit a byte, the answer is no, for any text: there the check
    // and the counting search of a kept buffer cost more than the
    // translation and the copy they spare (NEON: a tenth more instructions
    // for uncomment on CR LF text).
    [[nodiscard]] static bool only_crlf_line_ends(const char* bytes, Size size, std::uint64_t* marks) noexcept {
        if constexpr (BITS != 1) {
            return false;
        } else if constexpr (requires(Vec v) { V::equal_lanes(v, v); V::differ(v, v); }) {
            return only_crlf_by_lanes(bytes, size, marks);
        }
        const Vec cr = V::splat(CARRIAGE_RETURN);
        const Vec feed = V::splat(LINE_FEED);
        const Vec ctrl_z = V::splat(text_mode::CTRL_Z);
        std::uint64_t carry = 0;
        Size i = 0;
        for (; i + BYTES <= size; i += BYTES) {
            const Block block = load_block(bytes + i);
            const std::uint64_t crs = matches_in(block, cr);
            const std::uint64_t odd = (matches_in(block, feed) ^ (crs << BITS | carry)) | matches_in(block, ctrl_z);
            if (odd != 0) return false;
            if (marks != nullptr) marks[i / 64] = crs;
            carry = crs >> (64 - BITS);
        }
        if (marks != nullptr) bytewise::mark_words(bytes, size, CARRIAGE_RETURN, marks, i / 64);
        return bytewise::only_crlf_from(bytes, i, size, carry != 0);
    }

    // The same, a byte against the one before it: a line feed in a lane
    // exactly where a CR is in the load one byte earlier, and no Ctrl-Z.
    // The first byte has none before it: it may be no line feed. The loads
    // one byte earlier are the blocks from 0, whose CRs are the marks.
    [[nodiscard]] static bool only_crlf_by_lanes(const char* bytes, Size size, std::uint64_t* marks) noexcept {
        if (size == 0) return true;
        if (bytes[0] == LINE_FEED || bytes[0] == text_mode::CTRL_Z) return false;
        const Vec cr = V::splat(CARRIAGE_RETURN);
        const Vec feed = V::splat(LINE_FEED);
        const Vec ctrl_z = V::splat(text_mode::CTRL_Z);
        Size i = 1;
        for (; i + BYTES <= size; i += BYTES) {
            Vec odd = V::splat(0);
            std::uint64_t crs = 0;
            for (Size k = 0; k < COUNT; ++k) {
                const Vec v = V::load(bytes + i + k * V::WIDTH);
                const Vec at_cr = V::equal_lanes(V::load(bytes + i + k * V::WIDTH - 1), cr);
                odd = V::either(odd, V::either(V::differ(V::equal_lanes(v, feed), at_cr), V::equal_lanes(v, ctrl_z)));
                if (marks != nullptr) crs |= V::mask(at_cr) << (k * V::WIDTH);
            }
            if (V::mask(odd) != 0) return false;
            if (marks != nullptr) marks[(i - 1) / 64] = crs;
        }
        if (marks != nullptr) bytewise::mark_words(bytes, size, CARRIAGE_RETURN, marks, (i - 1) / 64);
        return bytewise::only_crlf_from(bytes, i, size, bytes[i - 1] == CARRIAGE_RETURN);
    }

    static void mark_byte(const char* bytes, Size size, char byte, std::uint64_t* marks) noexcept {
        const Vec wanted = V::splat(byte);
        Size word = 0;
        for (; word * 64 + 64 <= size; ++word) {
            if constexpr (BITS == 1) {
                marks[word] = matches_in(load_block(bytes + word * 64), wanted);
            } else {
                marks[word] = V::marks64(bytes + word * 64, wanted);
            }
        }
        bytewise::mark_words(bytes, size, byte, marks, word);
    }

    [[nodiscard]] static Found find_byte_counting(const char* bytes, Size size, char byte, char counted) noexcept {
        const Vec wanted = V::splat(byte);
        const Vec tallied = V::splat(counted);
        Size tally = 0;
        for (Size start = 0; start < size; start += BYTES) {
            const Block block = load_block(bytes + start);
            std::uint64_t hits = matches_in(block, wanted);
            std::uint64_t passed = matches_in(block, tallied);
            // The last block reaches into the slack, which is not looked at.
            if (size - start < BYTES) {
                const std::uint64_t inside = below(size - start);
                hits &= inside;
                passed &= inside;
            }
            if (hits != 0) return {start + first(hits), tally + count(passed & before_first(hits))};
            tally += count(passed);
        }
        return {size, tally};
    }

    // A block at a time, the one that ends at `end` first, for a form
    // whose vector is a block wide. A line's length, short or long, and
    // whether it ends in a blank, takes no branch but the one on the
    // answer: the first block nearly always has it.
    [[nodiscard]] static Size step_back_in_blocks(const char* bytes, Size end) noexcept {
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
            // In the narrowest word that holds a block's mask.
            using Word = std::conditional_t<LINE_BLOCK * BITS <= 32, std::uint32_t, std::uint64_t>;
            constexpr auto WORD_BITS = static_cast<Size>(8 * sizeof(Word));
            auto text = static_cast<Word>(~(V::matches(block, space) | V::matches(block, tab)));
            // The bytes of the line: a whole block needs no mask where the
            // word is wider than it.
            if (LINE_BLOCK * BITS < WORD_BITS || top - start < LINE_BLOCK)
                text &= static_cast<Word>((Word{1} << ((top - start) * BITS)) - 1);
            if (text != 0) return start + (WORD_BITS - 1 - static_cast<Size>(std::countl_zero(text))) / BITS + 1;
            if (start == 0) return 0;
            top = start;
        }
    }

    // The step back is V's own where it brings one, else the one above.
    static constexpr Size (*step_back_over_blanks)(const char*, Size) noexcept = [] {
        if constexpr (requires { V::step_back_over_blanks; }) {
            return V::step_back_over_blanks;
        } else {
            return &step_back_in_blocks;
        }
    }();
};

}  // namespace
}  // namespace platform::scan_kernels
