#include "cutlead/cutlead.h"

#include <algorithm>
#include <array>

#include "common/filters.h"
#include "platform/platform.h"

namespace cutlead {

std::int16_t main_routine() {
    std::array<char, LINE_BUFFER_SIZE> line{};
    // A line too long for `line` comes in pieces; `column` counts the
    // characters of the current line that earlier pieces held.
    std::size_t column = 0;
    for (;;) {
        const platform::LinePiece got = platform::read_piece(line);
        if (got.no_line()) return 0;

        // Shorter lines leave nothing to write but the line feed.
        const std::size_t lead = column < LEAD_COLUMNS ? LEAD_COLUMNS - column : 0;
        const std::span<const char> text = got.text.subspan(std::min(lead, got.text.size()));
        if (got.line_over()) {
            platform::put_line(text);
            column = 0;
        } else {
            platform::put_text(text);
            column += got.text.size();
        }
    }
}

}  // namespace cutlead
