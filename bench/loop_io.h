// What the yardstick loops share, each of which is one source file (and so
// has its own copy of all of this, with internal linkage): the reads, DOS text mode's input side,
// the line-feed marks and the output, as the best loop one thread can run
// has them. 128 KiB reads, AVX2. For bench/ideal.cpp and bench/shape.cpp.
//
// Output waits for nothing a read may wait for. A buffer is passed over
// once at each read, 64 bytes a compare: its line
// feeds are marked, and it is checked for a Ctrl-Z and for a CR that is not
// right before a line feed. A buffer of CR LF text has none and stays where
// it lies: each line drops the CR it ends with, or copies its CR LF as it
// stands. Only a buffer that holds a lone CR is closed up, byte by byte. A
// CR at the very end of a read is held back for the next, which tells
// whether a line feed follows it.
#pragma once

#include <fcntl.h>
#include <immintrin.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t BUFFER = 128 * 1024;
constexpr std::size_t SLACK = 64;
constexpr std::size_t WORDS = BUFFER / 64 + 2;

// in[-SLACK, 0) is readable (backward loads of the trim) and stays zero, so
// that the byte before in[0] is never a CR; in[0] may hold a held CR, the
// read goes after it, and SLACK bytes follow for whole-block loads.
alignas(64) char in_space[SLACK + BUFFER + 1 + SLACK];
char* const in = in_space + SLACK;
std::uint64_t feeds[WORDS + 2];
std::size_t held;  // 1 when in[0] is to hold a CR held from the last read
bool ended;

// Output: flushed once past `block`, BUFFER or what a pipe holds if less
// (with room for a line); the rest is room for one short line and the slack
// of whole-block stores.
alignas(64) char out[BUFFER + 2048];
std::size_t filled;
std::size_t block = BUFFER;

void write_all(const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t done = write(1, p, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) _exit(1);
        p += done;
        n -= static_cast<std::size_t>(done);
    }
}
void flush() {
    write_all(out, filled);
    filled = 0;
}
void flush_if_full() {
    if (filled >= block) flush();
}

[[nodiscard]] inline __m256i load(const char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void store(char* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
[[nodiscard]] inline std::uint32_t equal(__m256i v, char c) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(c))));
}
[[nodiscard]] inline std::uint64_t equal64(const char* p, char c) {
    return equal(load(p), c) | std::uint64_t{equal(load(p + 32), c)} << 32;
}

// p[0, n) to the output, 1 KiB at most at a time, so that a long line
// fills the output buffer as short ones do and costs no write of its own;
// reads and writes up to 31 bytes past both ends of each piece, which the
// slack of both buffers allows.
[[maybe_unused]] inline void emit(const char* p, std::size_t n) {
    for (;;) {
        flush_if_full();
        const std::size_t piece = n < 1024 ? n : 1024;
        char* o = out + filled;
        for (std::size_t k = 0; k < piece; k += 32) {
            __m256i v = load(p + k);
            // Kept a vector move: GCC would otherwise see a block copy in
            // the loop and make it `rep movsq`, which is slow to start.
            asm("" : "+x"(v));
            store(o + k, v);
        }
        filled += piece;
        if (piece == n) return;
        p += piece;
        n -= piece;
    }
}
[[maybe_unused]] inline void emit_line_end() {
    flush_if_full();
    out[filled] = '\r';
    out[filled + 1] = '\n';
    filled += 2;
}

// The rare path: drops every CR not right before a line feed (the last
// byte counts as one unless the input goes on), and marks again.
std::size_t close_up(std::size_t n, bool last) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = in[i];
        const bool lone = c == '\r' && (i + 1 < n ? in[i + 1] != '\n' : last);
        if (!lone) in[kept++] = c;
    }
    return kept;
}

void mark(std::size_t n) {
    std::size_t w = 0;
    for (; w * 64 + 64 <= n; ++w) feeds[w] = equal64(in + w * 64, '\n');
    if (w * 64 < n) {
        feeds[w] = equal64(in + w * 64, '\n') & ((std::uint64_t{1} << (n % 64)) - 1);
        ++w;
    }
    feeds[w] = feeds[w + 1] = 0;
}

// The one pass over in[0, n): marks, Ctrl-Z, lone CRs. Returns the text's
// length, with a last CR held back unless the input ends here.
std::size_t prepare(std::size_t n) {
    std::uint64_t carry = 0;  // a CR ended the word before
    std::uint64_t lone = 0;
    std::size_t w = 0;
    for (; w * 64 < n; ++w) {
        const char* p = in + w * 64;
        const std::uint64_t valid = n - w * 64 >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (n % 64)) - 1;
        const std::uint64_t lf = equal64(p, '\n') & valid;
        const std::uint64_t cr = equal64(p, '\r') & valid;
        if ((equal64(p, '\x1a') & valid) != 0) {
            // The input ends at the Ctrl-Z: a CR before it is lone.
            n = static_cast<std::size_t>(static_cast<const char*>(std::memchr(in, '\x1a', n)) - in);
            ended = true;
            n = close_up(n, true);
            mark(n);
            return n;
        }
        feeds[w] = lf;
        lone |= ((cr << 1) | carry) & ~lf & valid;
        carry = cr >> 63;
    }
    feeds[w] = feeds[w + 1] = 0;
    // A CR in the last byte is judged by the next read.
    if (lone != 0) {
        n = close_up(n, false);
        mark(n);
    }
    if (n > 0 && in[n - 1] == '\r') {
        --n;
        held = 1;
    }
    return n;
}

// The next buffer's text length; 0 at the end of the input. A CR held at
// the end of the input is dropped, as every lone CR is.
std::size_t fill() {
    while (!ended) {
        // What is done goes on down a pipeline rather than wait with a
        // read that would wait.
        pollfd input{0, POLLIN, 0};
        if (filled > 0 && poll(&input, 1, 0) == 0) flush();
        if (held != 0) in[0] = '\r';
        const ssize_t got = read(0, in + held, BUFFER);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        const std::size_t n = held + static_cast<std::size_t>(got);
        held = 0;
        const std::size_t text = prepare(n);
        if (text > 0) return text;
    }
    ended = true;
    return 0;
}

// Calls line(start, feed) for every line ending in in[from, n), and returns
// where the unended rest starts.
template <typename Line>
inline std::size_t each_line(std::size_t from, std::size_t n, Line line) {
    std::size_t start = from;
    for (std::size_t w = from / 64; w * 64 < n; ++w) {
        std::uint64_t m = feeds[w];
        if (w == from / 64) m &= ~std::uint64_t{0} << (from % 64);
        while (m != 0) {
            const std::size_t feed = w * 64 + static_cast<std::size_t>(__builtin_ctzll(m));
            m &= m - 1;
            line(start, feed);
            start = feed + 1;
        }
    }
    return start;
}

// The end of a line's text: its line feed, or the CR before it.
[[nodiscard, maybe_unused]] inline std::size_t text_end(std::size_t start, std::size_t feed) {
    return feed > start && in[feed - 1] == '\r' ? feed - 1 : feed;
}

// The first line feed at or after `from`, or n.
[[nodiscard, maybe_unused]] inline std::size_t first_feed(std::size_t from, std::size_t n) {
    for (std::size_t w = from / 64; w * 64 < n; ++w) {
        std::uint64_t m = feeds[w];
        if (w == from / 64) m &= ~std::uint64_t{0} << (from % 64);
        if (m != 0) return w * 64 + static_cast<std::size_t>(__builtin_ctzll(m));
    }
    return n;
}

// Calls line(p, n) with the text of every line of the input, p[0, n),
// without its line end: where it lies, when one read holds it whole, and
// its first `most` bytes gathered, when it crosses reads. p[-SLACK, 0) and
// p[n, n + SLACK) may be read.
template <std::size_t most, typename Line>
void each_line_text(Line line) {
    alignas(64) static char pending_space[SLACK + most + SLACK];
    char* const pending = pending_space + SLACK;
    std::size_t pending_length = 0;
    bool in_line = false;
    const auto keep = [&](const char* p, std::size_t n) {
        const std::size_t room = most - pending_length;
        std::memcpy(pending + pending_length, p, n < room ? n : room);
        pending_length += n < room ? n : room;
    };
    while (const std::size_t n = fill()) {
        std::size_t from = 0;
        if (in_line) {
            const std::size_t feed = first_feed(0, n);
            keep(in, feed < n ? text_end(0, feed) : n);
            if (feed == n) continue;
            line(pending, pending_length);
            in_line = false;
            from = feed + 1;
        }
        const std::size_t rest = each_line(
            from, n, [&line](std::size_t start, std::size_t feed) { line(in + start, text_end(start, feed) - start); });
        if (rest < n) {
            in_line = true;
            pending_length = 0;
            keep(in + rest, n - rest);
        }
    }
    if (in_line) line(pending, pending_length);
}

// Runs the loop, with the output flushed at the end.
inline int run_loop(void (*run)()) {
    // A write larger than the pipe waits for the reader halfway: the output
    // is flushed while what one more line can add still fits the pipe.
    const int pipe_size = fcntl(1, F_GETPIPE_SZ);
    if (pipe_size > 4096 && static_cast<std::size_t>(pipe_size) < BUFFER) {
        block = static_cast<std::size_t>(pipe_size) - 2048;
    }
    run();
    flush();
    return 0;
}

}  // namespace
