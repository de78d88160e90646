// The yardstick for trimtail's speed in its own shape: each line copied
// into a 1000-byte array, at most 998 characters of it, trimmed there, then
// copied out of it with CR LF, as the best loop one thread can run that
// shape. The reads, DOS text mode and the output are the idealised loops'
// (loop_io.h); the output is trimtail's, byte for byte.
//
// The array is filled in 32-byte blocks on a grid from its start, and
// every load out of it (the trim's, then the copy's) is one block of that
// grid, so that each is served whole by one earlier store. The trim looks
// at the block that holds the line's last byte first, its mask cut to the
// line's length, and finds the last non-blank with a count of leading
// zeros. The line feed and NUL that the routines store after the text, and
// again after its last non-blank, are stored too, where no later load
// meets them: after the loads of the line.
#include "loop_io.h"

namespace {

constexpr std::size_t LINE_BUFFER_SIZE = 1000;
constexpr std::size_t KEPT = LINE_BUFFER_SIZE - 2;

// Room for the whole blocks over KEPT bytes.
alignas(64) char line[(KEPT + 31) / 32 * 32];

// p[0, n) into line, n <= KEPT, in whole blocks: reads up to 31 bytes
// past p + n.
inline void copy_in(const char* p, std::size_t n) {
    for (std::size_t k = 0; k < n; k += 32) {
        __m256i v = load(p + k);
        // A vector move: GCC would otherwise make the loop `rep movsb`.
        asm("" : "+x"(v));
        store(line + k, v);
    }
}

// Length of line[0, n) without its trailing spaces and tabs.
[[nodiscard]] inline std::size_t trimmed(std::size_t n) {
    while (n > 0) {
        const std::size_t start = (n - 1) & ~std::size_t{31};
        const __m256i v = load(line + start);
        std::uint32_t text = ~(equal(v, ' ') | equal(v, '\t'));
        const std::size_t inside = n - start;
        if (inside < 32) text &= (std::uint32_t{1} << inside) - 1;
        if (text != 0) return start + 32 - static_cast<std::size_t>(__builtin_clz(text));
        n = start;
    }
    return 0;
}

// A line feed and a NUL at `at`, in one store.
inline void end_text(char* at) {
    const std::uint16_t line_end = '\n';
    std::memcpy(at, &line_end, 2);
}

void run() {
    each_line_text<KEPT>([](const char* p, std::size_t n) {
        const std::size_t kept = n < KEPT ? n : KEPT;
        copy_in(p, kept);
        const std::size_t length = trimmed(kept);
        if (length > 0) {
            emit(line, length);
            emit_line_end();
        }
        end_text(line + kept);
        if (length < kept) end_text(line + length);
    });
}

}  // namespace

int main() { return run_loop(run); }
