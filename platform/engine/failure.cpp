/*
 * Holds the run's first failure in one global; later ones leave it unchanged.
 */
#include "platform/engine/failure.h"

namespace platform {

FirstFailure first_failure;

void note_failure(Failure kind, ErrorCode error) noexcept {
    if (first_failure.kind == Failure::none) first_failure = {kind, error};
}

}  // namespace platform
