// The scanning module's face: the form chosen for this CPU, and what every
// form shares.
#include "platform/scan/scan.h"

#include "platform/scan/kernels.h"
#include "platform/text_mode.h"

namespace platform {

namespace {

using scan_kernels::Kernel;

// The compact build ships the string-instruction form alone.
constexpr const Kernel* KERNELS[] = {
#if PLATFORM_COMPACT
    &scan_kernels::STRINGS,
#else
    &scan_kernels::BYTEWISE,
    &scan_kernels::MEMCHR,
#endif
#define PLATFORM_SCAN_TABLE_ENTRY(form) &scan_kernels::form,
    PLATFORM_SCAN_VECTOR_FORMS(PLATFORM_SCAN_TABLE_ENTRY)
#undef PLATFORM_SCAN_TABLE_ENTRY
};
namespace one_form = scan_kernels::strings;

#if PLATFORM_COMPACT
// The .COM start-up runs no initialisers: the one form is there from the
// start.
const Kernel* active_kernel = &scan_kernels::STRINGS;
#else
// The last usable form is the best.
const Kernel* choose_kernel() noexcept {
    const Kernel* best = KERNELS[0];
    for (const Kernel* kernel : KERNELS)
        if (kernel->usable()) best = kernel;
    return best;
}
const Kernel* active_kernel = choose_kernel();
#endif

}  // namespace

namespace scan_kernels {

std::span<const Kernel* const> all() noexcept { return KERNELS; }
const Kernel& active() noexcept { return *active_kernel; }
void use(const Kernel& kernel) noexcept { active_kernel = &kernel; }

}  // namespace scan_kernels

// The streams call the chosen form; with one form only, they call it
// directly.
#define PLATFORM_SCAN_DISPATCH(result, operation, parameters, arguments, ...) \
    result operation parameters noexcept {                                     \
        if constexpr (COMPACT) return one_form::operation arguments;           \
        return active_kernel->operation arguments;                             \
    }
PLATFORM_SCAN_OPERATIONS(PLATFORM_SCAN_DISPATCH)
#undef PLATFORM_SCAN_DISPATCH

// One find after another, on the form's search: the count is needed only
// where it comes for nothing in no other way.
Size count_byte(const char* bytes, Size size, char byte) noexcept {
    Size count = 0;
    for (Size at = find_byte(bytes, size, byte); at < size; ++count)
        at = static_cast<Size>(at + 1 + find_byte(bytes + at + 1, static_cast<Size>(size - at - 1), byte));
    return count;
}

Copied expand_line_feeds(const char* text, Size size, char* out, Size room) noexcept {
    Size taken = 0;
    Size filled = 0;
    while (taken < size) {
        const Size run = find_byte(text + taken, static_cast<Size>(size - taken), text_mode::LINE_FEED);
        // Never more is filled than `out` holds. Said outright, it lets GCC
        // see that a small `out` rules out copy_bytes's wider stores, of
        // which it would otherwise warn where `out` is a small array.
        if (filled > room) __builtin_unreachable();
        const Size left = static_cast<Size>(room - filled);
        if (run >= left) {
            copy_bytes(out + filled, text + taken, left);
            return {static_cast<Size>(taken + left), room};
        }
        copy_bytes(out + filled, text + taken, run);
        taken = static_cast<Size>(taken + run);
        filled = static_cast<Size>(filled + run);
        if (taken == size) break;
        if (room - filled < text_mode::LINE_END_SIZE) break;
        filled = static_cast<Size>(filled + text_mode::store_line_end(out + filled));
        ++taken;
    }
    return {taken, filled};
}

}  // namespace platform
