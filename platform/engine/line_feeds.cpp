#include "platform/engine/line_feeds.h"

namespace platform {

void LineFeedMarks::mark(const char* bytes) noexcept {
    // The first byte of each line end.
    const char marked = line_end_ == 1 ? text_mode::LINE_FEED : text_mode::CARRIAGE_RETURN;
    mark_byte(bytes, end_, marked, line_feeds_.data());
    close_marks();
}

void LineFeedMarks::close_marks() noexcept {
    const auto words = static_cast<Size>((end_ + 63) / 64);
    line_feeds_[words] = 0;
    line_feeds_[words + 1] = 0;
    marked_ = true;
}

Size LineFeedMarks::next_after_sync(const char* bytes, Size pos) noexcept {
    // Points the kept marks at `pos`, marking the buffer first if need be.
    if (!marked_) mark(bytes);
    word_ = static_cast<Size>(pos / 64);
    feeds_ = line_feeds_[word_] & (~std::uint64_t{0} << (pos % 64));
    feeds_at_ = pos;
    return next_kept();
}

// A long line is taken in pieces, and each asks again from where it stops;
// between the start of the last search and the line feed it found, the
// answer is that line feed again.
Size LineFeedMarks::search_far(Size word) noexcept {
    if (word < far_from_ || word * 64 > far_feed_) {
        far_from_ = word;
        far_feed_ = end_;
        for (; word * 64 < end_; ++word) {
            if (line_feeds_[word] != 0) {
                far_feed_ = static_cast<Size>(word * 64 + static_cast<Size>(std::countr_zero(line_feeds_[word])));
                break;
            }
        }
    }
    if (far_feed_ == end_) {
        feeds_at_ = NO_POSITION;
        return end_;
    }
    word_ = static_cast<Size>(far_feed_ / 64);
    // The marks above the line feed found.
    feeds_ = line_feeds_[word_] & ~((std::uint64_t{2} << (far_feed_ % 64)) - 1);
    feeds_at_ = static_cast<Size>(far_feed_ + line_end_);
    return far_feed_;
}

}  // namespace platform
