#include "trimtail/trimtail.h"

#include <algorithm>
#include <array>

#include "common/filters.h"
#include "platform/platform.h"
#include "trimtail/fetch_line.h"

namespace trimtail {

namespace {

// Whether `note` gives the characters a line keeps, as the number after
// its "than ": what a line of LINE_BUFFER_SIZE stores, but its line feed
// and NUL.
[[nodiscard]] constexpr bool states_kept(const char* note) {
    while (*note != '\0' && !(note[0] == 't' && note[1] == 'h' && note[2] == 'a' && note[3] == 'n')) ++note;
    if (*note == '\0') return false;
    int number = 0;
    for (note += 5; *note >= '0' && *note <= '9'; ++note) number = number * 10 + (*note - '0');
    return number == LINE_BUFFER_SIZE - 2;
}
static_assert(states_kept(ONE_LINE_CUT) && states_kept(LINES_CUT), "the note names the characters a line keeps");

// Position of the line feed that ends the stored text. fetch_line stores a
// line feed only as the last byte before its NUL, and stores
// min(length, limit - 1) bytes when the line has one, so it can only be
// at the last of those. A last line without a line feed is treated as if it
// had one right after its stored text, so that it is trimmed and ended like
// any other line.
[[nodiscard]] std::int16_t find_line_end(std::span<const char> line, std::int16_t length) {
    const auto limit = static_cast<std::int16_t>(line.size());
    const auto last = static_cast<std::int16_t>(std::min<std::int16_t>(length, limit - 1) - 1);
    if (line[static_cast<std::size_t>(last)] == '\n') return last;
    return std::min<std::int16_t>(length, limit - 2);
}

// The lines whose text went past what `line` stores, which fetch_line cut:
// how many, and the number of the first, for the note at the end.
class CutLines {
public:
    // For line `number`, of `length` characters with its line feed, if it
    // has one, whose stored text ends at `end`.
    void check(std::span<const char> line, std::int16_t length, std::int16_t end, platform::Count number) {
        // Only a line that filled `line` can have been cut.
        if (length <= LINE_BUFFER_SIZE - 2) [[likely]] return;
        const bool line_feed = line[static_cast<std::size_t>(end)] == '\n';
        if (length - (line_feed ? 1 : 0) <= end) return;
        if (count_ == 0) first_ = number;
        ++count_;
    }
    void note() const {
        if (count_ == 0) return;
        platform::end_note(count_);
        platform::end_note(count_ == 1 ? ONE_LINE_CUT : LINES_CUT);
        platform::end_note(first_);
    }

private:
    platform::Count count_ = 0;
    platform::Count first_ = 0;
};

}  // namespace

std::int16_t main_routine() {
    std::array<char, LINE_BUFFER_SIZE> line{};
    CutLines cut;
    platform::Count number = 0;
    for (;;) {
        const std::int16_t length = fetch_line(line, LINE_BUFFER_SIZE);
        if (length <= 0) {
            cut.note();
            return length;
        }

        const std::int16_t end = find_line_end(line, length);
        cut.check(line, length, end, ++number);
        // Back over the spaces and tabs before the line end.
        const std::int16_t p = platform::last_non_blank(line, end);

        // The line is written up to its last non-blank rather than up to
        // its first NUL, so NUL bytes in the text are kept. Then the line
        // feed and NUL go after the last non-blank, where the write's reads
        // of the line do not meet them: a read over a narrow store just
        // made waits for it. Where the line feed already stands there, the
        // NUL after it does too (fetch_line stores a line feed only right
        // before its NUL): both are where they would be put.
        if (p >= 0) {
            const auto last = static_cast<std::size_t>(p);
            platform::put_line(line, last + 1);
            if (line[last + 1] != '\n') {
                line[last + 1] = '\n';
                line[last + 2] = '\0';
            }
        }
    }
}

}  // namespace trimtail
