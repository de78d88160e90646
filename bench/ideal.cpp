// The yardstick for each program's speed on a hosted x86-64 system: the
// job done by the best loop one thread can run for it, with no stream layer
// and nothing else to serve. 128 KiB reads, AVX2, DOS text mode (CR
// dropped, Ctrl-Z ends the input, LF written as CR LF; loop_io.h), and the
// job's exact output. Built once a job: IDEAL_JOB 1 trims (998 characters
// of a line at most), 2 cuts 17 columns, 3 strips comments.
//
// No limits but the job's own, no error message: it is timed, not shipped.
// Input that starts with a UTF-16 mark, which the programs refuse, is
// simply processed.
#include "loop_io.h"

namespace {

#if IDEAL_JOB == 1
constexpr std::size_t KEPT = 998;

// Length of p[0, n) without its trailing blanks; reads up to 31 bytes
// before p.
[[nodiscard]] inline std::size_t trimmed(const char* p, std::size_t n) {
    while (n > 0) {
        const __m256i v = load(p + n - 32);
        std::uint32_t text = ~(equal(v, ' ') | equal(v, '\t'));
        if (n < 32) text &= ~std::uint32_t{0} << (32 - n);
        if (text != 0) return n - static_cast<std::size_t>(__builtin_clz(text));
        n = n < 32 ? 0 : n - 32;
    }
    return 0;
}

void run() {
    each_line_text<KEPT>([](const char* p, std::size_t n) {
        const std::size_t length = trimmed(p, n < KEPT ? n : KEPT);
        if (length == 0) return;
        emit(p, length);
        emit_line_end();
    });
}
#elif IDEAL_JOB == 2
constexpr std::size_t LEAD = 17;

std::size_t column;  // characters of an unended line so far, up to LEAD
bool in_line;

// Text p[0, n) of a line from column `at` on: what lies past column 17.
inline void put_past_lead(const char* p, std::size_t n, std::size_t at) {
    const std::size_t skip = at >= LEAD ? 0 : LEAD - at;
    if (n > skip) emit(p + skip, n - skip);
}

void run() {
    while (const std::size_t n = fill()) {
        std::size_t from = 0;
        if (in_line) {
            const std::size_t feed = first_feed(0, n);
            const std::size_t end = feed < n ? text_end(0, feed) : n;
            put_past_lead(in, end, column);
            column = column + end < LEAD ? column + end : LEAD;
            if (feed == n) continue;
            emit_line_end();
            in_line = false;
            from = feed + 1;
        }
        const std::size_t rest = each_line(from, n, [](std::size_t start, std::size_t feed) {
            // A CR LF line past column 17 goes out with its own CR LF.
            if (feed - start > LEAD && in[feed - 1] == '\r') {
                emit(in + start + LEAD, feed + 1 - start - LEAD);
            } else {
                put_past_lead(in + start, feed - start, 0);
                emit_line_end();
            }
        });
        if (rest < n) {
            in_line = true;
            put_past_lead(in + rest, n - rest, 0);
            column = n - rest < LEAD ? n - rest : LEAD;
        }
    }
    if (in_line) emit_line_end();
}
#else
enum State { TEXT, SLASH, COMMENT, STAR };
State state = TEXT;

// Copies text from in[i] to the next slash or n, a bare line feed as CR LF
// and a CR LF as it stands; returns where it stopped. 64 bytes a round:
// the block is stored, and after each bare line feed its CR goes in and
// the rest of the block is stored again one byte further on.
std::size_t copy_text(std::size_t i, std::size_t n) {
    while (i < n) {
        const char* p = in + i;
        const __m256i a = load(p);
        const __m256i b = load(p + 32);
        const std::uint64_t cr = equal(a, '\r') | std::uint64_t{equal(b, '\r')} << 32;
        const std::uint64_t lf = equal(a, '\n') | std::uint64_t{equal(b, '\n')} << 32;
        std::uint64_t slash = equal(a, '/') | std::uint64_t{equal(b, '/')} << 32;
        if (n - i < 64) slash |= std::uint64_t{1} << (n - i);
        const std::uint64_t bare = lf & ~(cr << 1 | (p[-1] == '\r' ? 1u : 0u));
        char* o = out + filled;
        store(o, a);
        store(o + 32, b);
        std::uint64_t pending = bare & ((slash & (0 - slash)) - 1);
        std::size_t grown = 0;
        while (pending != 0) {
            const auto at = static_cast<std::size_t>(__builtin_ctzll(pending));
            pending &= pending - 1;
            o[at + grown] = '\r';
            ++grown;
            store(o + at + grown, load(p + at));
            store(o + at + grown + 32, load(p + at + 32));
        }
        const std::size_t span = slash != 0 ? static_cast<std::size_t>(__builtin_ctzll(slash)) : 64;
        filled += span + grown;
        i += span;
        if (slash != 0) {
            flush_if_full();
            return i;
        }
        flush_if_full();
    }
    return i;
}

// The first `c` in in[i, n), or n.
std::size_t find(std::size_t i, std::size_t n, char c) {
    for (; i < n; i += 64) {
        std::uint64_t hits = equal64(in + i, c);
        if (n - i < 64) hits &= (std::uint64_t{1} << (n - i)) - 1;
        if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctzll(hits));
    }
    return n;
}

void run() {
    while (const std::size_t n = fill()) {
        std::size_t i = 0;
        while (i < n) {
            switch (state) {
            case TEXT:
                i = copy_text(i, n);
                if (i < n) {
                    state = SLASH;
                    ++i;
                }
                break;
            case SLASH:
                if (in[i] == '*') {
                    state = COMMENT;
                    ++i;
                } else {
                    // The byte is looked at again as text: it may be a slash.
                    out[filled++] = '/';
                    state = TEXT;
                }
                break;
            case COMMENT:
                i = find(i, n, '*');
                if (i < n) {
                    state = STAR;
                    ++i;
                }
                break;
            case STAR:
                state = in[i] == '/' ? TEXT : in[i] == '*' ? STAR : COMMENT;
                ++i;
                break;
            }
        }
    }
    if (state == SLASH) out[filled++] = '/';
}
#endif

}  // namespace

int main() { return run_loop(run); }
