// Values shared by the three filters.
#pragma once

#include <cstdint>

// Size in bytes of the line buffer of trimtail and cutlead.
inline constexpr std::int16_t LINE_BUFFER_SIZE = 1000;

// The character value the input stream yields once the input is exhausted
// or a read has failed; a byte is always 0..255, so the two never meet.
inline constexpr std::int16_t END_OF_INPUT = -1;
