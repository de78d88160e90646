// Whether a run would read its own output back: standard output the very
// file or device that standard input reads, and more of it still to be
// read. The POSIX system part (system-posix.cpp) says what the two are,
// as fstat gives them; the rule is here, once, where a table of cases can
// ask it.
#pragma once

#include <sys/stat.h>

#include <cstdint>

namespace platform::same_file {

// The type of a file, as the S_IFMT bits of its mode give it.
enum class Kind : std::uint32_t { regular = S_IFREG, fifo = S_IFIFO, block_device = S_IFBLK, other = 0 };

struct Node {
    Kind kind;
    std::uint64_t device;   // the file system it is on (st_dev)
    std::uint64_t inode;    // (st_ino)
    std::uint64_t special;  // the device a device node stands for (st_rdev)
};

// What writing `out` does to reading `in`: nothing, feeds it for ever or
// overwrites it ahead of its reading (refused), or feeds it only when the
// input is not yet at its end, which the system part then asks.
enum class Verdict : std::uint8_t { apart, refused, refused_unless_at_end };

[[nodiscard]] constexpr Verdict reads_own_output(const Node& in, const Node& out) noexcept {
    // A disk or a partition is written where it is read, through whichever
    // of its nodes: the run would overwrite what it has yet to read.
    if (in.kind == Kind::block_device && out.kind == Kind::block_device)
        return in.special == out.special ? Verdict::refused : Verdict::apart;
    if (in.device != out.device || in.inode != out.inode) return Verdict::apart;
    // A FIFO read and written by the same run reads its own output back for
    // ever. (A terminal is both too, and rightly.)
    if (out.kind == Kind::fifo) return Verdict::refused;
    return out.kind == Kind::regular ? Verdict::refused_unless_at_end : Verdict::apart;
}

}  // namespace platform::same_file
