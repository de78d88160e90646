// Whether a run would read its own output back: standard output the very
// file or device that standard input reads, and more of it still to be
// read. The POSIX system part (system-posix.cpp) says what the two are;
// the rule is here, once, where a table of cases can ask it.
#pragma once

#include <cstdint>

namespace platform::same_file {

enum class Kind : std::uint8_t { regular, fifo, block_device, other };

struct Node {
    Kind kind;
    std::uint64_t device;   // the file system it is on (st_dev)
    std::uint64_t inode;    // (st_ino)
    std::uint64_t special;  // the device a device node stands for (st_rdev)
};

// `position` is where standard input reads and `size` its size, both of a
// regular file.
[[nodiscard]] constexpr bool reads_own_output(const Node& in, const Node& out, std::int64_t position,
                                              std::int64_t size) noexcept {
    // A disk or a partition is written where it is read, through whichever
    // of its nodes: the run would overwrite what it has yet to read.
    if (in.kind == Kind::block_device && out.kind == Kind::block_device) return in.special == out.special;
    if (in.device != out.device || in.inode != out.inode) return false;
    // A FIFO read and written by the same run reads its own output back for
    // ever. (A terminal is both too, and rightly.)
    if (out.kind == Kind::fifo) return true;
    return out.kind == Kind::regular && position >= 0 && position < size;
}

}  // namespace platform::same_file
