// Streams huge inputs for the soak test, and the byte count and hash of
// what each program must write for them, without holding either in memory.
//
//   soak_gen input    PROGRAM SHAPE SIZE   writes the input
//   soak_gen expected PROGRAM SHAPE SIZE   prints "BYTES HASH" of the right output
//   soak_gen check                         prints "BYTES HASH" of standard input
//
// SHAPE "mixed" is SIZE bytes of varied text blocks; "line" one line of SIZE
// bytes; "slashes" a run of SIZE slashes; "stars" a comment of SIZE stars.
// Each run is followed by a short last line.
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "support/models.h"

namespace {

// Self-contained blocks: each ends a line and closes its comments, so that
// every program treats a run of them as the blocks one by one.
const std::vector<std::string> BLOCKS = {
    "int main(void)   \n{\n\treturn 0; /* done */\t \n}\n\n",
    "0123456789abcdefgHIJ\r\nshort\r\n\r\n   \t\r\n",
    "a = b //* not a comment */ + c;\nratio = x / y;\n/*/ odd */ z\n",
    std::string(1200, 'L') + "  \n" + std::string(model::KEPT, ' ') + "gone\n",
    std::string("/* a comment\n   over lines ***/ code();  \n\xff\xfe bytes ") + '\0' + " and NUL\n",
    "2026-12-20 03:00:00 [INFO] started   \n2026-12-20 03:00:01 [WARN] */ stray\n",
};

class Hash {
public:
    void add(std::string_view bytes) {
        for (const char c : bytes) state_ = (state_ ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
        count_ += bytes.size();
    }
    void print() const { std::printf("%" PRIu64 " %016" PRIx64 "\n", count_, state_); }

private:
    std::uint64_t state_ = 0xcbf29ce484222325ULL;
    std::uint64_t count_ = 0;
};

class Out {
public:
    ~Out() { flush(); }
    void add(std::string_view bytes) {
        buffer_ += bytes;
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

private:
    std::string buffer_;
};

// `count` copies of `c`, passed on a megabyte at a time.
template <typename Sink>
void repeat(std::uint64_t count, char c, Sink&& sink) {
    const std::string chunk(1u << 20, c);
    while (count > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, chunk.size()));
        sink(std::string_view(chunk).substr(0, n));
        count -= n;
    }
}

struct Run {
    std::string_view head;  // before the run
    char fill;
    std::string_view tail;  // after the run, on the same line
};

Run run_of(std::string_view shape) {
    if (shape == "line") return {"", 'x', ""};
    if (shape == "slashes") return {"", '/', ""};
    if (shape == "stars") return {"/*", '*', "/"};
    std::fprintf(stderr, "soak_gen: unknown shape\n");
    std::exit(2);
}

constexpr std::string_view LAST_LINE = "tail end\n";

template <typename Sink>
void input(std::string_view shape, std::uint64_t size, Sink&& sink) {
    if (shape == "mixed") {
        for (std::uint64_t done = 0, k = 0; done < size; ++k) {
            const std::string& block = BLOCKS[k % BLOCKS.size()];
            sink(block);
            done += block.size();
        }
        return;
    }
    const Run run = run_of(shape);
    sink(run.head);
    repeat(size, run.fill, sink);
    sink(run.tail);
    sink("\n");
    sink(LAST_LINE);
}

// The right output, as text before the CR LF translation. For a run, it
// follows from the rules directly: each is a single line of one repeated
// byte between a short head and tail.
template <typename Sink>
void expected(std::string_view program, std::string_view shape, std::uint64_t size, Sink&& sink) {
    using Model = std::string (*)(std::string_view);
    const Model rule = program == "trimtail" ? model::trimtail_rule
                       : program == "cutlead" ? model::cutlead_rule
                       : program == "uncomment" ? model::uncomment_rule
                                                : nullptr;
    if (rule == nullptr) {
        std::fprintf(stderr, "soak_gen: unknown program\n");
        std::exit(2);
    }
    if (shape == "mixed") {
        std::vector<std::string> outputs;
        for (const std::string& block : BLOCKS) outputs.push_back(rule(model::text_mode_input(block)));
        for (std::uint64_t done = 0, k = 0; done < size; ++k) {
            sink(outputs[k % BLOCKS.size()]);
            done += BLOCKS[k % BLOCKS.size()].size();
        }
        return;
    }
    const Run run = run_of(shape);
    const std::uint64_t length = run.head.size() + size + run.tail.size();
    if (program == "trimtail") {
        // The first KEPT characters; none of them is blank.
        constexpr std::uint64_t KEPT = model::KEPT;
        std::string kept(run.head);
        kept.append(static_cast<std::size_t>(std::min<std::uint64_t>(size, KEPT - kept.size())), run.fill);
        kept.append(run.tail.substr(0, std::min<std::uint64_t>(run.tail.size(), KEPT - std::min<std::uint64_t>(KEPT, kept.size()))));
        sink(kept.substr(0, KEPT));
        sink("\n");
    } else if (program == "cutlead") {
        // From the character after the lead on; the heads are shorter.
        constexpr std::uint64_t LEAD = model::LEAD;
        if (length > LEAD) {
            repeat(size - (LEAD - run.head.size()), run.fill, sink);
            sink(run.tail);
        }
        sink("\n");
    } else if (run.head == "/*") {
        sink("\n");  // the comment is gone, its line feed after it is not
    } else {
        repeat(size, run.fill, sink);
        sink("\n");
    }
    sink(rule(LAST_LINE));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "check" && argc == 2) {
        Hash hash;
        std::vector<char> buffer(1u << 20);
        for (ssize_t n; (n = ::read(STDIN_FILENO, buffer.data(), buffer.size())) > 0;)
            hash.add(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        hash.print();
        return 0;
    }
    if (argc != 5 || (mode != "input" && mode != "expected")) {
        std::fprintf(stderr, "usage: soak_gen input|expected PROGRAM SHAPE SIZE | soak_gen check\n");
        return 2;
    }
    const std::string_view program = argv[2];
    const std::string_view shape = argv[3];
    const std::uint64_t size = std::strtoull(argv[4], nullptr, 10);
    if (mode == "input") {
        Out out;
        input(shape, size, [&](std::string_view bytes) { out.add(bytes); });
        return 0;
    }
    Hash hash;
    expected(program, shape, size, [&](std::string_view text) { hash.add(model::text_mode_output(text)); });
    hash.print();
    return 0;
}
