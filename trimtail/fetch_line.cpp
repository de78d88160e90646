#include "trimtail/fetch_line.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "platform/platform.h"

namespace trimtail {

namespace {

constexpr std::int16_t COUNT_MAX = std::numeric_limits<std::int16_t>::max();

// Counts stop at 32767 rather than wrap: a wrapped count would turn negative,
// let the store test pass again and write past the end of `line`.
[[nodiscard]] constexpr std::int16_t saturating_add(std::int16_t count, std::size_t more) {
    const std::size_t sum = static_cast<std::size_t>(count) + more;
    return static_cast<std::int16_t>(std::min<std::size_t>(sum, COUNT_MAX));
}

}  // namespace

std::int16_t fetch_line(std::span<char> line, std::int16_t limit) {
    assert(limit >= 2 && static_cast<std::size_t>(limit) <= line.size());
    std::int16_t stored = 0;
    std::int16_t read = 0;

    // Every character before the line feed, taken a piece at a time: each
    // is stored while fewer than limit - 2 have been read, and all are
    // counted.
    platform::LinePiece piece;
    do {
        const std::size_t room = read < limit - 2 ? static_cast<std::size_t>(limit - 2 - read) : 0;
        piece = platform::take_line_run(line.subspan(static_cast<std::size_t>(stored), room));
        stored = static_cast<std::int16_t>(stored + static_cast<std::int16_t>(std::min(piece.text.size(), room)));
        read = saturating_add(read, piece.text.size());
    } while (!piece.line_over());
    // The line feed is taken with the piece that it ends; without one, the
    // input is over.
    const platform::Char c = piece.end == platform::PieceEnd::line_feed ? '\n' : END_OF_INPUT;

    // The line feed, where the line has one, and the NUL after the text,
    // its place taken from the line feed's, so that the two bytes go in one
    // store.
    const auto at = static_cast<std::size_t>(stored);
    if (c == '\n') {
        line[at] = '\n';
        line[at + 1] = '\0';
        stored = static_cast<std::int16_t>(stored + 1);
        read = saturating_add(read, 1);
    } else {
        line[at] = '\0';
    }
    return read;
}

}  // namespace trimtail
