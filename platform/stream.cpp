#include "platform/stream.h"

#include <algorithm>
#include <cerrno>

#include "platform/scan.h"

namespace platform {

InputStream standard_input_stream;
OutputStream standard_output_stream;

void OutputStream::open(int fd, bool interactive, WriteFunction write) {
    fd_ = fd;
    interactive_ = interactive;
    error_ = 0;
    length_ = 0;
    write_ = std::move(write);
}

void OutputStream::put_text(std::string_view text) {
    while (!text.empty()) {
        const std::span<char> room(buffer_.data() + length_, BUFFER_SIZE - length_);
        std::size_t taken = 0;
        if (DOS_TEXT_MODE) {
            const Expanded done = expand_line_feeds(text, room);
            taken = done.taken;
            length_ += done.filled;
        } else {
            taken = std::min(text.size(), room.size());
            copy_bytes(room.data(), text.data(), taken);
            length_ += taken;
        }
        text.remove_prefix(taken);
        if (!text.empty()) flush();
    }
    if (interactive_) flush();
}

std::size_t OutputStream::put_text_before(std::string_view from, char delimiter) {
    std::size_t taken = 0;
    for (;;) {
        if (BUFFER_SIZE - length_ < COPY_RESERVE) flush();
        const Copied done = copy_text_until<DOS_TEXT_MODE>(from.substr(taken), delimiter, buffer_.data() + length_,
                                                           BUFFER_SIZE - length_);
        taken += done.taken;
        length_ += done.filled;
        if (taken == from.size() || from[taken] == delimiter) break;
    }
    if (interactive_) flush();
    return taken;
}

void OutputStream::flush() {
    std::size_t done = 0;
    while (done < length_ && error_ == 0) {
        const std::ptrdiff_t n = write_(fd_, buffer_.data() + done, length_ - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0) {
            error_ = ENOSPC;  // a write that takes nothing would never finish
        } else if (errno != EINTR) {
            error_ = errno;
        }
    }
    // After a failure the rest is dropped: there is nowhere to put it.
    length_ = 0;
}

void InputStream::open(int fd, OutputStream* tie, ReadFunction read) {
    fd_ = fd;
    tie_ = tie;
    ended_ = false;
    error_ = 0;
    pos_ = 0;
    end_ = 0;
    feeds_.reset(0);
    read_ = std::move(read);
}

void LineFeedMarks::mark() {
    mark_byte({bytes_, end_}, '\n', line_feeds_);
    const std::size_t words = (end_ + 63) / 64;
    line_feeds_[words] = 0;
    line_feeds_[words + 1] = 0;
    marked_ = true;
}

void LineFeedMarks::sync(std::size_t pos) {
    if (!marked_) mark();
    word_ = pos / 64;
    feeds_ = line_feeds_[word_] & (~std::uint64_t{0} << (pos % 64));
    feeds_at_ = pos;
}

std::size_t LineFeedMarks::next_after_sync(std::size_t pos) {
    sync(pos);
    return next_kept();
}

// A long line is taken in pieces, and each asks again from where it stops;
// between the start of the last search and the line feed it found, the
// answer is that line feed again.
std::size_t LineFeedMarks::search_far(std::size_t word) {
    if (word < far_from_ || word * 64 > far_feed_) {
        far_from_ = word;
        far_feed_ = end_;
        for (; word * 64 < end_; ++word) {
            if (line_feeds_[word] != 0) {
                far_feed_ = word * 64 + static_cast<std::size_t>(std::countr_zero(line_feeds_[word]));
                break;
            }
        }
    }
    if (far_feed_ == end_) {
        feeds_at_ = NO_POSITION;
        return end_;
    }
    word_ = far_feed_ / 64;
    // The marks above the line feed found.
    feeds_ = line_feeds_[word_] & ~((std::uint64_t{2} << (far_feed_ % 64)) - 1);
    feeds_at_ = far_feed_ + 1;
    return far_feed_;
}

bool InputStream::refill() {
    pos_ = 0;
    end_ = 0;
    while (!ended_) {
        if (tie_ != nullptr && tie_->interactive()) tie_->flush();
        // Output that can no longer be written ends the input too: reading
        // on would only throw the results away, and an endless input would
        // never let the run end and report.
        if (tie_ != nullptr && tie_->error() != 0) {
            ended_ = true;
            break;
        }
        const std::ptrdiff_t n = read_(fd_, buffer_.data(), BUFFER_SIZE);
        if (n < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            ended_ = true;
            break;
        }
        if (n == 0) {
            ended_ = true;
            break;
        }
        end_ = static_cast<std::size_t>(n);
        if (DOS_TEXT_MODE) {
            const DosInput text = translate_dos_input(std::span<char>(buffer_.data(), end_));
            end_ = text.length;
            // What is left of this buffer is served; nothing more is read.
            ended_ = text.ctrl_z;
        }
        if (end_ > 0) {
            feeds_.reset(end_);
            return true;
        }
    }
    return false;
}

Char InputStream::get_after_refill() {
    if (!refill()) return END_OF_INPUT;
    return static_cast<unsigned char>(buffer_[pos_++]);
}

Char InputStream::peek() {
    if (pos_ == end_ && !refill()) return END_OF_INPUT;
    return static_cast<unsigned char>(buffer_[pos_]);
}

void open_standard_streams(int input_fd, int output_fd, ReadFunction read, WriteFunction write,
                           bool output_interactive) {
    standard_output_stream.open(output_fd, output_interactive, std::move(write));
    standard_input_stream.open(input_fd, &standard_output_stream, std::move(read));
}

Gathered gather_line(std::span<char> line) {
    InputStream& in = standard_input_stream;
    const std::size_t room = line.size() - 1;
    std::size_t length = 0;
    bool any = false;  // a character of a new line, or its line feed, was taken
    bool complete = false;
    for (;;) {
        if (length == room) {
            // Full: the line is over only if its end comes next.
            const Char next = in.peek();
            if (next == '\n') (void)in.get();
            complete = next == '\n' || next == END_OF_INPUT;
            break;
        }
        const InputStream::Run run = in.take_line_part(line.data() + length, room - length);
        length += run.bytes.size();
        any = any || !run.bytes.empty() || run.delimited;
        // The line feed was taken with the run, or the input is over.
        if (run.delimited || run.bytes.empty()) {
            complete = true;
            break;
        }
    }
    line[length] = '\0';
    // A read error ends the line as the end of input would: what was read
    // of it is still a line.
    return {length, any, complete};
}

void copy_until(char delimiter) {
    InputStream& in = standard_input_stream;
    for (;;) {
        const std::string_view buffered = in.buffered();
        if (buffered.empty()) return;
        const std::size_t taken = standard_output_stream.put_text_before(buffered, delimiter);
        in.consume(taken);
        if (taken < buffered.size()) return;  // the delimiter is next
    }
}

void skip_until(char delimiter) {
    InputStream& in = standard_input_stream;
    for (;;) {
        const InputStream::Run run = in.run_before(delimiter);
        in.consume(run.bytes.size());
        if (run.delimited || run.bytes.empty()) return;
    }
}

}  // namespace platform
