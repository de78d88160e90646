// The record of what made the run fail, for its exit status and its one
// line on standard error. Internal to the platform layer and its tests.
#pragma once

#include <cstdint>

#include "platform/system/system.h"

namespace platform {

using system::ErrorCode;
using system::NO_ERROR_CODE;

// What made the run fail. Only the first is reported: a write that fails
// after a read has failed, say, is its consequence.
enum class Failure : std::uint8_t { none, read, write, input_is_output, utf16_input, utf32_input };
struct FirstFailure {
    Failure kind = Failure::none;
    ErrorCode error = NO_ERROR_CODE;
};
extern FirstFailure first_failure;
// Keeps `kind` and `error` unless a failure came before.
void note_failure(Failure kind, ErrorCode error = NO_ERROR_CODE) noexcept;

}  // namespace platform
