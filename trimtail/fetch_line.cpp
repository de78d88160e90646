#include "trimtail/fetch_line.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "platform/platform.h"

namespace trimtail {

namespace {

constexpr std::size_t COUNT_MAX = std::numeric_limits<std::int16_t>::max();

}  // namespace

std::int16_t fetch_line(std::span<char> line, std::int16_t limit) {
    assert(limit >= 2 && static_cast<std::size_t>(limit) <= line.size());
    // The counts are as wide as the pieces' sizes, so that the loop adds
    // them as they come, and the 16-bit length is made once, at the end.
    // The count read stops at 32767 rather than wrap: a wrapped count
    // would let the store test pass again and write past the end of `line`
    // (in 16-bit code a piece of up to a buffer added to 32767 still fits).
    const auto kept = static_cast<std::size_t>(limit - 2);
    std::size_t stored = 0;
    std::size_t read = 0;

    // Every character before the line feed, taken a piece at a time: each
    // is stored while fewer than limit - 2 have been read, and all are
    // counted.
    platform::LinePiece piece;
    for (std::size_t room = kept;; room = read < kept ? kept - read : 0) {
        piece = platform::take_line_run(line.subspan(stored, room));
        stored += std::min(piece.text.size(), room);
        read = std::min(read + piece.text.size(), COUNT_MAX);
        if (piece.line_over()) break;
    }
    // The line feed is taken with the piece that it ends; without one, the
    // input is over.
    const platform::Char c = piece.end == platform::PieceEnd::line_feed ? '\n' : END_OF_INPUT;

    // The line feed, where the line has one, and the NUL after the text,
    // its place taken from the line feed's, so that the two bytes go in one
    // store.
    if (c == '\n') {
        line[stored] = '\n';
        line[stored + 1] = '\0';
        ++stored;
        read = std::min(read + 1, COUNT_MAX);
    } else {
        line[stored] = '\0';
    }
    return static_cast<std::int16_t>(read);
}

}  // namespace trimtail
