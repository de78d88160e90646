// Writes a deterministic test corpus of about the given size to standard
// output: C-like source mixed with log lines, with the blank lines,
// trailing blanks, long lines, comments, CR LF endings and comment oddities
// the filters meet in real text. The same size always gives the same bytes.
//
//   make_corpus BYTES > corpus.txt
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// splitmix64: small, fast, and the same everywhere.
class Random {
public:
    // The state steps by an odd constant, so it visits every 64-bit value before repeating; the
    // shifts and multiplications only mix the copy that is returned.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // The result lies in 0 to n - 1; n must not be 0.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    // Each call uses up one draw whatever the answer, so adding, removing or reordering calls
    // changes all the output that follows.
    bool chance(std::size_t per_thousand) { return below(1000) < per_thousand; }

private:
    std::uint64_t state_ = 20261220;
};

// No word holds a slash, so random words can neither open a comment nor close one early.
constexpr std::string_view WORDS[] = {
    "int", "return", "if", "else", "for", "while", "static", "const", "char", "buffer", "count", "size",
    "line", "next", "value", "result", "error", "struct", "void", "index", "length", "limit", "pos", "data",
    "=", "+", "==", "->", "(", ")", "{", "}", ";", ",", "*", "&&", "0", "1", "42", "\"text\"", "'x'", "[i]",
};
// These must stay string literals: make_text_line passes data() to %s, which needs the terminating
// null.
constexpr std::string_view LEVELS[] = {"INFO", "WARN", "DEBUG", "ERROR", "TRACE"};
constexpr std::string_view ODDITIES[] = {
    "a = b //* not a comment opener for C99 */ + c;",
    "stray */ closing marker",
    "x = y /*/ odd opening */ + z;",
    "path = \"/usr/*/include\"; /* glob */",
    "ratio = a / b / c;",
};

// Gathers output and writes it in pieces of about 1 MiB; the destructor writes what remains, so
// main must return normally for the tail to come out.
class Writer {
public:
    ~Writer() { flush(); }
    void add(std::string_view text) {
        buffer_ += text;
        // Counts bytes as they are added, written or not, so main can compare it with its target
        // at any time.
        total_ += text.size();
        if (buffer_.size() >= (1u << 20)) flush();
    }
    void flush() {
        std::size_t done = 0;
        while (done < buffer_.size()) {
            const ssize_t n = ::write(STDOUT_FILENO, buffer_.data() + done, buffer_.size() - done);
            if (n <= 0) std::exit(1);
            done += static_cast<std::size_t>(n);
        }
        buffer_.clear();
    }
    [[nodiscard]] std::size_t total() const { return total_; }

private:
    std::string buffer_;
    std::size_t total_ = 0;
};

// Here length is the size the whole line is to reach, not the amount to add, so it must be at
// least the current size or the line's start is cut.
void add_words(Random& random, std::string& line, std::size_t length) {
    while (line.size() < length) {
        line += WORDS[random.below(std::size(WORDS))];
        line += ' ';
    }
    // The cut may fall inside a word: "int return " at length 6 becomes "int re". Trimming then
    // can leave less than length, even an empty line when only indentation was there.
    line.resize(length);
    while (!line.empty() && line.back() == ' ') line.pop_back();
}

std::string make_text_line(Random& random, std::size_t serial) {
    std::string line;
    // Lines that main makes itself also advance serial, so a multiple that falls on one of those
    // gives no long line.
    if (serial % 20011 == 20010) {  // a few very long lines
        add_words(random, line, 40000 + random.below(30000));
    } else if (random.chance(13)) {  // about 1% over 1000 bytes
        add_words(random, line, 1000 + random.below(4000));
    } else if (random.chance(300)) {  // log lines
        char head[64];
        std::snprintf(head, sizeof head, "2026-12-%02zu %02zu:%02zu:%02zu [%s] ", 1 + random.below(28),
                      random.below(24), random.below(60), random.below(60),
                      LEVELS[random.below(std::size(LEVELS))].data());
        line = head;
        add_words(random, line, line.size() + random.below(80));
    } else if (random.chance(10)) {
        line = ODDITIES[random.below(std::size(ODDITIES))];
    } else {
        line.assign(4 * random.below(4), ' ');
        add_words(random, line, line.size() + random.below(100));
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus BYTES\n");
        return 2;
    }
    const std::size_t target = std::strtoull(argv[1], nullptr, 10);
    Random random;
    Writer out;
    std::size_t comment_lines = 0;  // lines left of an open block comment
    // Only whole lines are added, so the output may pass the target by part of the last one.
    for (std::size_t serial = 0; out.total() < target; ++serial) {
        std::string line;
        if (comment_lines > 0) {
            line = " * ";
            add_words(random, line, 3 + random.below(70));
            if (--comment_lines == 0) line += " */";
        } else if (random.chance(110)) {
            line.assign(random.below(4), random.chance(500) ? ' ' : '\t');  // blank
        } else if (random.chance(30)) {
            line = "/* ";
            add_words(random, line, 3 + random.below(60));
            // Counts the lines after this one: 0 closes the comment here, 2 gives two more lines,
            // the second closing it.
            comment_lines = random.below(20);
            if (comment_lines == 0) line += " */";
        } else {
            line = make_text_line(random, serial);
        }
        if (!line.empty() && random.chance(150)) line.append(1 + random.below(6), random.chance(700) ? ' ' : '\t');
        line += random.chance(50) ? "\r\n" : "\n";
        out.add(line);
    }
    return 0;
}
