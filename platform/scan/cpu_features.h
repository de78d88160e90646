// Which vector instructions this CPU runs as the system has them enabled:
// the CPU has them, and the system saves their registers. glibc has found
// this out already at load time; elsewhere CPUID and XGETBV tell. For the
// x86-64 forms alone, included before they name their instruction set,
// which they do with the macros here.
#pragma once

#include <cpuid.h>

#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
// The header's inline functions return _Bool, which clang's C++ does not
// know (GCC's takes it as an extension).
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#define PLATFORM_GLIBC_CPU_FEATURES 1
#else
#define PLATFORM_GLIBC_CPU_FEATURES 0
#endif

// Everything from PLATFORM_TARGET_BEGIN to PLATFORM_TARGET_END is built
// for the instruction set named, `features` as the target attribute takes
// them. A form's file names it after everything it includes: nothing with
// outside linkage is defined in between, so no copy of a shared inline
// function can be taken for it.
#define PLATFORM_PRAGMA(...) _Pragma(#__VA_ARGS__)
#if defined(__clang__)
#define PLATFORM_TARGET_BEGIN(features) \
    PLATFORM_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#define PLATFORM_TARGET_END() PLATFORM_PRAGMA(clang attribute pop)
#else
#define PLATFORM_TARGET_BEGIN(features) PLATFORM_PRAGMA(GCC push_options) PLATFORM_PRAGMA(GCC target(features))
#define PLATFORM_TARGET_END() PLATFORM_PRAGMA(GCC pop_options)
#endif

namespace platform::scan_kernels::cpu_features {

#if !PLATFORM_GLIBC_CPU_FEATURES
// Whether the system saves the state of every bit of `state` (XCR0), on a
// CPU whose leaf 1 has all of `leaf1_ecx`, OSXSAVE among them.
[[nodiscard]] inline bool system_saves(unsigned leaf1_ecx, unsigned state) noexcept {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & leaf1_ecx) != leaf1_ecx) return false;
    unsigned low = 0, high = 0;
    asm("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (low & state) == state;
}
// Leaf 7's EBX and ECX, or zeros where the CPU has no leaf 7.
struct Leaf7 {
    unsigned b = 0, c = 0;
};
[[nodiscard]] inline Leaf7 leaf7() noexcept {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return {};
    return {b, c};
}
constexpr unsigned OSXSAVE = 1u << 27;
#endif

[[nodiscard]] inline bool has_avx2() noexcept {
#if PLATFORM_GLIBC_CPU_FEATURES
    return CPU_FEATURE_ACTIVE(AVX2);
#else
    constexpr unsigned AVX = 1u << 28;
    return system_saves(OSXSAVE | AVX, 0x6u) && (leaf7().b & (1u << 5)) != 0;  // the SSE and AVX state
#endif
}

// AVX-512 BW and VBMI2, with POPCNT.
[[nodiscard]] inline bool has_avx512() noexcept {
#if PLATFORM_GLIBC_CPU_FEATURES
    return CPU_FEATURE_ACTIVE(AVX512BW) && CPU_FEATURE_ACTIVE(AVX512_VBMI2) && CPU_FEATURE_ACTIVE(POPCNT);
#else
    constexpr unsigned POPCNT = 1u << 23;
    // SSE, AVX, the masks and both halves of ZMM.
    if (!system_saves(OSXSAVE | POPCNT, 0xe6u)) return false;
    constexpr unsigned AVX512F = 1u << 16, AVX512BW = 1u << 30, VBMI2 = 1u << 6;
    const Leaf7 leaf = leaf7();
    return (leaf.b & (AVX512F | AVX512BW)) == (AVX512F | AVX512BW) && (leaf.c & VBMI2) != 0;
#endif
}

}  // namespace platform::scan_kernels::cpu_features
