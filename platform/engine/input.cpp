#include "platform/engine/input.h"

#include "platform/engine/encoding.h"
#include "platform/system/system.h"

namespace platform {

void InputStream::open(OutputStream* tie) noexcept {
    tie_ = tie;
    started_ = false;
    ended_ = false;
    error_ = NO_ERROR_CODE;
    pos_ = 0;
    end_ = 0;
    if (KEEPS_CRLF) crlf_ = lines_ = false;
    read_before_ = 0;
    ctrl_z_.reset();
    feeds_.reset(0, 1, false);
}

bool InputStream::refill() noexcept {
    pos_ = 0;
    end_ = 0;
    if (KEEPS_CRLF) crlf_ = false;
    // Bytes in the buffer from the reads of this refill.
    Size count = 0;
    while (!ended_) {
        // A read that may wait (a slow producer, a person at a terminal)
        // lets no finished output wait with it. From a file, or a pipe that
        // holds more, the output stays buffered and goes in large writes.
        if (tie_ != nullptr && !system::input_ready()) tie_->flush();
        // Output that can no longer be written ends the input too: reading
        // on would only throw the results away, and an endless input would
        // never let the run end and report.
        if (tie_ != nullptr && tie_->error() != NO_ERROR_CODE) {
            ended_ = true;
            break;
        }
        const system::Transfer got = system::read(buffer_.data() + count, static_cast<Size>(BUFFER_SIZE - count));
        if (got.interrupted) continue;
        if constexpr (!COMPACT) {
            // Read past the Ctrl-Z that ended a file's input, only to be
            // looked at for text and given back; a read that fails here
            // ends the look, not the run.
            if (ctrl_z_.looking()) {
                ended_ = !ctrl_z_.looked_on(buffer_.data(), got.count);
                continue;
            }
        }
        ended_ = failed(got.error) || got.count == 0;
        count = static_cast<Size>(count + got.count);
        if (!started_ && count > 0) {
            // More is read first while what came may still be the start of
            // a byte order mark, or of UTF-16 or UTF-32 text when more is
            // there at once: the input is judged on the same bytes however
            // the reads of a file bring them, and a person at a terminal
            // does not wait.
            if (!ended_ && encoding_undecided(count)) continue;
            started_ = true;
            // Read as bytes, UTF-16 or UTF-32 text would come out garbled,
            // with none of its blanks, comments or line ends seen for what
            // they are.
            const Failure refused = encoding::refusal(buffer_.data(), count);
            if (refused != Failure::none) {
                note_failure(refused);
                ended_ = true;
                break;
            }
        }
        end_ = count;
        // CR LF text needs no translation: the byte operations pass over
        // its CRs, and its lines end at them (keeps_crlf). Where the buffer
        // before was read by lines, so will this one be, and the check
        // marks its line ends on the way.
        bool marked = false;
        if constexpr (KEEPS_CRLF) {
            crlf_ = only_crlf_line_ends(buffer_.data(), end_, lines_ ? feeds_.words() : nullptr);
            marked = crlf_ && lines_;
            lines_ = false;
        }
        if (DOS_TEXT_MODE && !crlf_) {
            const DosInput text = translate_dos_input(buffer_.data(), end_);
            end_ = text.length;
            if (text.ctrl_z) {
                // What is left of this buffer is served; nothing more is
                // read, but for the note's look past it. A file is left just
                // past the Ctrl-Z, for whatever reads it next.
                ended_ = !ctrl_z_.ended_at(read_before_ + text.used - 1, buffer_.data() + text.used,
                                           static_cast<Size>(count - text.used));
            }
        }
        read_before_ += count;
        if (end_ > 0) {
            feeds_.reset(end_, keeps_crlf() ? 2 : 1, marked);
            return true;
        }
        count = 0;
    }
    return false;
}

Size InputStream::line_run_after_sync() noexcept {
    if (KEEPS_CRLF) lines_ = true;
    return static_cast<Size>(feeds_.next(buffer_.data(), pos_) - pos_);
}

[[gnu::cold]] bool InputStream::encoding_undecided(Size count) const noexcept {
    // Without a mark, only more there at once is waited for. (DOS reads a
    // file, or a pipe, which is a file there, a buffer at a time: its first
    // read holds all there is to judge.)
    return encoding::mark_unfinished(buffer_.data(), count) ||
           (!COMPACT && encoding::unmarked_unfinished(buffer_.data(), count) && system::input_ready());
}

bool InputStream::failed(ErrorCode error) noexcept {
    if (error == NO_ERROR_CODE) return false;
    error_ = error;
    note_failure(Failure::read, error);
    return true;
}

Char InputStream::get_after_refill() noexcept {
    if (!refill()) return END_OF_INPUT;
    return get();
}

}  // namespace platform
