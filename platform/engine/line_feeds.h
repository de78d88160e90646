// The line ends of an input buffer, for the line operations: where the
// line at the read position ends. Internal to the platform layer and its
// tests.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "platform/config.h"
#include "platform/scan/scan.h"
#include "platform/text_mode.h"

namespace platform {

// The line ends of an input buffer, marked once, at the first line asked
// of the buffer, a bit per byte and 64 bytes a compare: its line feeds, or
// in a buffer of CR LF text kept as it came, the CR of each CR LF, so that
// a line's text ends at its mark either way. The marks of the
// current word not yet passed are kept, so that the end of the next line
// is the lowest of them, or else the lowest of the next word's: a few bit
// operations on what the line before left, with no look from the read
// position, which would first have to be loaded.
//
// Invariant: while feeds_at_ is the read position, feeds_ holds the marks
// of word word_ from feeds_at_ on. A read that moves the position in
// another way leaves feeds_at_ behind, and the marks are found again from
// the position at the next look; reset() does the same for a new buffer.
class LineFeedMarks {
public:
    // For a new fill of the buffer, of `end` bytes, whose line ends are
    // `line_end` bytes: a line feed, or a CR LF. Where `marked`, words()
    // holds the fill's marks already.
    void reset(Size end, Size line_end, bool marked) noexcept {
        end_ = end;
        line_end_ = line_end;
        marked_ = false;
        feeds_at_ = NO_POSITION;
        far_from_ = NO_POSITION;
        if (marked) close_marks();
    }
    // Room for the marks of a fill, for whoever marks it on the way there.
    [[nodiscard]] std::uint64_t* words() noexcept { return line_feeds_.data(); }
    // Index of the next line end in the buffer `bytes` from `pos`, which
    // is before its end and never inside a line end, or the end when none
    // comes. The marks kept are then those after it.
    [[nodiscard]] Size next(const char* bytes, Size pos) noexcept {
        // Out of line, so that `pos` need not be kept across a call here.
        if (!kept_at(pos)) return next_after_sync(bytes, pos);
        return next_kept();
    }
    // Just past the line end that next() last found, from `pos`, `run`
    // bytes before it: where the kept marks stand.
    [[nodiscard]] Size past_line_end(Size, Size) const noexcept { return feeds_at_; }
    // Whether the kept marks stand at `pos`, where next() goes by them.
    [[nodiscard]] bool kept_at(Size pos) const noexcept { return feeds_at_ == pos; }

private:
    // The next line feed from the kept marks, which hold.
    [[nodiscard]] Size next_kept() noexcept {
        std::uint64_t marks = feeds_;
        Size word = word_;
        if (marks == 0) {
            ++word;
            marks = line_feeds_[word];
            if (marks == 0) return search_far(static_cast<Size>(word + 1));
            word_ = word;  // stored only when it moves on
        }
        const auto feed = static_cast<Size>(word * 64 + static_cast<Size>(std::countr_zero(marks)));
        feeds_ = marks & (marks - 1);
        feeds_at_ = static_cast<Size>(feed + line_end_);
        return feed;
    }
    [[nodiscard]] Size next_after_sync(const char* bytes, Size pos) noexcept;
    void mark(const char* bytes) noexcept;
    // The clear words after the marks, which are then there.
    void close_marks() noexcept;
    // The first line feed at or after word `word`, for a line that runs past
    // the kept marks and the word after them.
    [[nodiscard]] Size search_far(Size word) noexcept;

    static constexpr auto NO_POSITION = static_cast<Size>(~Size{0});
    Size end_ = 0;
    // The bytes of a line end, the first of them marked.
    Size line_end_ = 1;
    bool marked_ = false;
    // A word for each 64 bytes, and two more, always clear, for the look
    // past the end.
    alignas(64) std::array<std::uint64_t, (BUFFER_SIZE + 63) / 64 + 2> line_feeds_;
    Size feeds_at_ = NO_POSITION;
    Size word_ = 0;
    std::uint64_t feeds_ = 0;
    // The last far search: from word far_from_, it found far_feed_ (the end
    // for none).
    Size far_from_ = NO_POSITION;
    Size far_feed_ = 0;
};

// The same service for the compact build: a plain search from the position.
class LineFeedSearch {
public:
    void reset(Size end, Size, bool) noexcept { end_ = end; }
    // No marks to fill.
    [[nodiscard]] static constexpr std::uint64_t* words() noexcept { return nullptr; }
    // Only line feeds end lines here.
    [[nodiscard]] static constexpr Size past_line_end(Size pos, Size run) noexcept {
        return static_cast<Size>(pos + run + 1);
    }
    // A search from anywhere is in step.
    [[nodiscard]] static constexpr bool kept_at(Size) noexcept { return true; }
    [[nodiscard]] Size next(const char* bytes, Size pos) const noexcept {
        return static_cast<Size>(pos + find_byte(bytes + pos, static_cast<Size>(end_ - pos),
                                                 text_mode::LINE_FEED));
    }

private:
    Size end_ = 0;
};

}  // namespace platform
