#include "uncomment/uncomment.h"

#include "common/filters.h"

namespace uncomment {

namespace {
constexpr platform::Char SLASH = '/';
constexpr platform::Char STAR = '*';
}  // namespace

void filter_char(platform::Char c) {
    // A loop, not a call per slash: a run of slashes needs no stack.
    for (;;) {
        if (c != SLASH) {
            platform::put_char(c);
            return;
        }
        const platform::Char d = platform::get_char();
        if (d == STAR) {
            skip_comment();
            return;
        }
        // A lone slash is text. What follows it may open a comment itself,
        // as in "//*", so it is looked at again rather than written.
        platform::put_char(SLASH);
        if (d == END_OF_INPUT) return;
        c = d;
    }
}

void skip_comment() {
    // Where the comment began, for the note if it is never closed.
    platform::mark_input_line();
    platform::Char prev = platform::get_char();
    platform::Char cur = platform::get_char();
    while (prev != STAR || cur != SLASH) {
        // The closing "*/" can no longer come.
        if (cur == END_OF_INPUT) {
            platform::end_note(UNCLOSED_COMMENT);
            platform::end_note(platform::marked_line());
            return;
        }
        prev = cur;
        // Only a star can start the closing "*/": the bytes before the next
        // one are passed over whole. prev stands for the last of them, as
        // none of them is a star either.
        if (prev != STAR) platform::skip_until(static_cast<char>(STAR));
        cur = platform::get_char();
    }
}

std::int16_t main_routine() {
    platform::count_input_lines();
    for (;;) {
        // Bytes before the next slash are written as filter_char would
        // write them, in one piece.
        platform::copy_until(static_cast<char>(SLASH));
        const platform::Char c = platform::get_char();
        if (c == END_OF_INPUT) return 0;
        filter_char(c);
    }
}

}  // namespace uncomment
