// The yardstick for each DOS program's speed: the job done in the fastest
// loop I know for the 386, over DOS text mode in its string instructions
// (text_mode.h), with reads as large as the programs' and no stream layer:
// each line or span found with `repne scasb` and moved with `rep movsw`.
// Built once a job: IDEAL_JOB 1 trims, 2 cuts 17 columns, 3 strips
// comments. It is timed, not shipped; bench/dos_speed.py holds its output
// to the program's.
#include "text_mode.h"

namespace {

using namespace yardstick;

#if IDEAL_JOB == 1
constexpr Size LINE_MOST = 998;  // characters a line keeps, past which it is cut
char line[LINE_MOST];
Size length;  // characters of the current line kept in `line`, when it began in an earlier read

// A line without its line feed: cut, trimmed, and written unless blank.
void trimmed(const char* text, Size size) {
    if (size > LINE_MOST) size = LINE_MOST;
    while (size > 0 && (text[size - 1] == ' ' || text[size - 1] == '\t')) --size;
    if (size == 0) return;
    put_span(text, size);
    put_line_end();
}

// The start of a line that goes on in the next read.
void keep(const char* text, Size size) {
    if (size > LINE_MOST - length) size = static_cast<Size>(LINE_MOST - length);
    char* to = line + length;
    move(to, text, size);
    length = static_cast<Size>(length + size);
}

void job(const char* text, Size size) {
    const char* const end = text + size;
    for (;;) {
        const char* feed = find(text, static_cast<Size>(end - text), '\n');
        const auto run = static_cast<Size>(feed - text);
        if (feed == end) {
            keep(text, run);
            return;
        }
        if (length == 0) {
            trimmed(text, run);
        } else {
            keep(text, run);
            trimmed(line, length);
            length = 0;
        }
        text = feed + 1;
    }
}

void end() { trimmed(line, length); }
#elif IDEAL_JOB == 2
constexpr Size LEAD = 17;
Size column;  // characters of the current line so far, at most LEAD
bool in_line;

void job(const char* text, Size size) {
    const char* const end = text + size;
    for (;;) {
        const char* feed = find(text, static_cast<Size>(end - text), '\n');
        auto run = static_cast<Size>(feed - text);
        in_line = in_line || run > 0;
        if (column < LEAD) {
            const Size skip = run < LEAD - column ? run : static_cast<Size>(LEAD - column);
            column = static_cast<Size>(column + skip);
            text += skip;
            run = static_cast<Size>(run - skip);
        }
        put_span(text, run);
        if (feed == end) return;
        put_line_end();
        column = 0;
        in_line = false;
        text = feed + 1;
    }
}

void end() {
    if (in_line) put_line_end();
}
#else
// Where the last read left off: in text, after a slash, in a comment, or
// in a comment after a star.
enum class State : std::uint8_t { text, slash, comment, star };
State state;

void job(const char* text, Size size) {
    const char* const end = text + size;
    while (text < end) {
        switch (state) {
        case State::text: {
            const char* slash = find(text, static_cast<Size>(end - text), '/');
            put_text(text, static_cast<Size>(slash - text));
            if (slash == end) return;
            text = slash + 1;
            state = State::slash;
            break;
        }
        case State::slash:
            if (*text == '*') {
                ++text;
                state = State::comment;
                break;
            }
            put_span("/", 1);
            if (*text == '/') ++text;  // may open a comment itself
            else state = State::text;
            break;
        case State::comment: {
            const char* star = find(text, static_cast<Size>(end - text), '*');
            if (star == end) return;
            text = star + 1;
            state = State::star;
            break;
        }
        case State::star:
            state = *text == '/' ? State::text : *text == '*' ? State::star : State::comment;
            ++text;
            break;
        }
    }
}

void end() {
    if (state == State::slash) put_span("/", 1);
}
#endif

}  // namespace

int main(int, char**) {
    for (Size size; (size = read_text()) != 0;) job(in, size);
    end();
    flush();
    return 0;
}
