#include "platform/dos/dos.h"

#include "platform/dos/int21.h"

namespace platform::dos {

InputStream input;
OutputStream output;

namespace {

constexpr std::uint16_t STANDARD_INPUT = 0;
constexpr std::uint16_t STANDARD_OUTPUT = 1;
constexpr std::uint16_t STANDARD_ERROR = 2;
constexpr std::uint16_t IS_DEVICE = 0x80;
// What a write that takes less than it was given means: the disk is full.
// (DOS's own code for it, from version 4 on.)
constexpr std::uint16_t DISK_FULL = 0x27;

// A write either takes everything or fails: DOS has nothing to retry, and
// a short count is a full disk. After a failure the rest is dropped, and
// nothing more is written: there is nowhere to put it.
void flush() {
    OutputStream& out = output;
    if (out.length > 0 && out.error == 0) {
        const Result done = write_handle(STANDARD_OUTPUT, out.buffer, out.length);
        if (done.failed) {
            out.error = done.value;
        } else if (done.value < out.length) {
            out.error = DISK_FULL;
        }
    }
    out.length = 0;
}

void put_byte(char c) {
    OutputStream& out = output;
    // Room for a CR LF, which is never split.
    if (out.length > BUFFER_SIZE - 2) flush();
    if (c == '\n') out.buffer[out.length++] = '\r';
    out.buffer[out.length++] = c;
}

// After each write operation: a console gets it at once.
void written() {
    if (output.console) flush();
}

// The buffered bytes from the read position; empty once the input has ended.
[[nodiscard]] std::span<const char> buffered() {
    InputStream& in = input;
    if (in.pos == in.end && !refill()) return {};
    return {in.buffer + in.pos, static_cast<std::size_t>(in.end - in.pos)};
}

// Bytes of `bytes` before the first `delimiter`, or all of them.
[[nodiscard]] std::uint16_t span_before(std::span<const char> bytes, char delimiter) {
    std::uint16_t length = 0;
    while (length < bytes.size() && bytes[length] != delimiter) ++length;
    return length;
}

struct Message {
    std::uint16_t code;
    const char* text;
};

constexpr Message MESSAGES[] = {
    {0x01, "invalid function"},   {0x05, "access denied"},   {0x06, "invalid handle"},
    {0x13, "write protected"},    {0x15, "drive not ready"}, {0x17, "data error"},
    {0x19, "seek error"},         {0x1B, "sector not found"}, {0x1D, "write fault"},
    {0x1E, "read fault"},         {0x1F, "general failure"}, {DISK_FULL, "disk full"},
};

[[nodiscard]] const char* error_text(std::uint16_t code) {
    for (const Message& message : MESSAGES)
        if (message.code == code) return message.text;
    return "failure";
}

void write_text(const char* text) {
    std::uint16_t length = 0;
    while (text[length] != '\0') ++length;
    (void)write_handle(STANDARD_ERROR, text, length);
}

void report(const char* program, const char* what, std::uint16_t code) {
    write_text(program);
    write_text(": ");
    write_text(what);
    write_text(" error: ");
    write_text(error_text(code));
    write_text("\r\n");
}

}  // namespace

bool refill() {
    InputStream& in = input;
    in.pos = 0;
    in.end = 0;
    while (!in.ended) {
        // Reading on after a failed write would only throw the results away.
        if (output.error != 0) {
            in.ended = true;
            break;
        }
        const Result got = read_handle(STANDARD_INPUT, in.buffer, BUFFER_SIZE);
        if (got.failed || got.value == 0) {
            if (got.failed) in.error = got.value;
            in.ended = true;
            break;
        }
        // DOS text mode: every CR dropped, and the first Ctrl-Z ends the
        // input there.
        std::uint16_t kept = 0;
        for (std::uint16_t i = 0; i < got.value; ++i) {
            const char c = in.buffer[i];
            if (c == '\x1a') {
                in.ended = true;
                break;
            }
            if (c != '\r') in.buffer[kept++] = c;
        }
        in.end = kept;
        if (kept > 0) return true;
    }
    return false;
}

Char get_after_refill() {
    if (!refill()) return END_OF_INPUT;
    return static_cast<unsigned char>(input.buffer[input.pos++]);
}

void open_streams() {
    input = {};
    output = {};
    const Result info = device_info(STANDARD_OUTPUT);
    output.console = !info.failed && (info.value & IS_DEVICE) != 0;
}

int finish(const char* program, int result) {
    flush();
    if (input.error != 0) report(program, "read", input.error);
    if (output.error != 0) report(program, "write", output.error);
    if (input.error != 0 || output.error != 0) return 1;
    return result & 0xff;
}

}  // namespace platform::dos

namespace platform {

using dos::input;

namespace {

[[nodiscard]] Char peek_char() {
    if (input.pos == input.end && !dos::refill()) return END_OF_INPUT;
    return static_cast<unsigned char>(input.buffer[input.pos]);
}

}  // namespace

LineRead dos::read_line(std::span<char> line) {
    const std::size_t room = line.size() - 1;
    std::size_t length = 0;
    bool any = false;  // a character of a new line, or its line feed, was taken
    bool complete = true;
    for (;;) {
        if (length == room) {
            // Full: the line is over only if its end comes next.
            const Char next = peek_char();
            if (next == '\n') (void)get_char();
            complete = next == '\n' || next == END_OF_INPUT;
            break;
        }
        const Char c = get_char();
        if (c == END_OF_INPUT) break;
        any = true;
        if (c == '\n') break;
        line[length++] = static_cast<char>(c);
    }
    line[length] = '\0';
    return {any, line, length, complete};
}

LineRun dos::take_line_run(char* to, std::size_t room) {
    const std::span<const char> bytes = buffered();
    if (bytes.empty()) return {bytes, false};
    const std::uint16_t length = span_before(bytes, '\n');
    for (std::uint16_t i = 0; i < length && i < room; ++i) to[i] = bytes[i];
    const bool delimited = length < bytes.size();
    input.pos = static_cast<std::uint16_t>(input.pos + length + (delimited ? 1 : 0));
    return {bytes.first(length), delimited};
}

void skip_until(char delimiter) {
    for (;;) {
        const std::span<const char> bytes = dos::buffered();
        const std::uint16_t length = dos::span_before(bytes, delimiter);
        input.pos = static_cast<std::uint16_t>(input.pos + length);
        if (length < bytes.size() || bytes.empty()) return;
    }
}

void copy_until(char delimiter) {
    for (;;) {
        const std::span<const char> bytes = dos::buffered();
        const std::uint16_t length = dos::span_before(bytes, delimiter);
        for (std::uint16_t i = 0; i < length; ++i) dos::put_byte(bytes[i]);
        input.pos = static_cast<std::uint16_t>(input.pos + length);
        if (length < bytes.size() || bytes.empty()) break;
    }
    dos::written();
}

void dos::put_char(Char c) {
    dos::put_byte(static_cast<char>(c));
    dos::written();
}

void dos::put_text(std::span<const char> text) {
    for (const char c : text) dos::put_byte(c);
    dos::written();
}

void dos::put_line(std::span<const char> line, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) dos::put_byte(line[i]);
    dos::put_byte('\n');
    dos::written();
}

int run(const char* program, MainRoutine main_routine) {
    dos::open_streams();
    return dos::finish(program, main_routine());
}

}  // namespace platform
