/*
 * Defines the two shared streams and readies them for a run.
 */
#include "platform/engine/stream.h"

#include "platform/system/system.h"

namespace platform {

InputStream standard_input;
OutputStream standard_output;

void open_standard_streams() noexcept {
    // Without this, finish would report an earlier run's failure again.
    first_failure = {};
    standard_output.open(system::is_terminal(system::Stream::output), system::output_block());
    standard_input.open(&standard_output);
}

}  // namespace platform
