// Bounded line input that still reports a line's full length.
#pragma once

#include <cstdint>
#include <span>

namespace trimtail {

// Reads one line of standard input into `line`, whose first `limit` bytes
// may be used (2 <= limit <= line.size()). Stores at most limit - 2
// characters, then the line feed if the line had one, then a NUL; the rest
// of a longer line is consumed and lost. Returns the line's full length,
// its line feed included, saturated at 32767; 0 means the input has ended.
[[nodiscard]] std::int16_t fetch_line(std::span<char> line, std::int16_t limit);

}  // namespace trimtail
