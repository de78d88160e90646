// Internal to the scanning module and its tests: every operation of
// scan.h that depends on the instruction set, in one form per instruction
// set (this folder's files but scan.cpp), behind one table. The streams
// call the chosen form through scan.h; the tests hand every form the CPU
// can run to the same checks, the bytewise reference included, so that no
// form goes untested on any machine.
//
// The forms:
//   bytewise.cpp       the reference, one byte at a time, on every CPU
//   strings.cpp        searches and moves of whole spans: the 386's string
//                      instructions in the 16-bit build, the one form it
//                      ships; their C++ stand-ins elsewhere
//   memchr.cpp         the reference with the C library's memchr
//   blocks.h           the block algorithm, a mask's worth of bytes a step,
//                      over a vector type (the Form concept); sse2.cpp,
//                      avx2.cpp and avx512.cpp give it theirs on x86-64,
//                      neon.cpp on aarch64 (kept_indices.h: the byte
//                      shuffles of AVX2's and NEON's packing)
#pragma once

#include <cstdint>
#include <span>

#include "platform/scan/types.h"
#include "platform/text_mode.h"

#if defined(__x86_64__) && !PLATFORM_COMPACT
#define PLATFORM_SCAN_X86 1
#else
#define PLATFORM_SCAN_X86 0
#endif
#if defined(__aarch64__) && !PLATFORM_COMPACT
#define PLATFORM_SCAN_NEON 1
#else
#define PLATFORM_SCAN_NEON 0
#endif

// The operations of a form, each as X(result, name, (parameters),
// (arguments), ...), the rest of X's arguments passed on: the one list of
// them, which a form's table, each form's entry, the reference's
// declarations and scan.cpp's dispatchers follow. Each does all of what
// its scan.h function of the same name promises. A new operation is its
// line here, its function in scan.h, and its function in the reference
// and in blocks.h; another form gives one of its own or says it takes the
// reference's.
#define PLATFORM_SCAN_OPERATIONS(X, ...)                                                            \
    X(Size, find_byte, (const char* bytes, Size size, char byte), (bytes, size, byte), __VA_ARGS__) \
    X(Copied, copy_text_until, (const char* from, Size size, char delimiter, char* to, Size room),  \
      (from, size, delimiter, to, room), __VA_ARGS__)                                               \
    X(DosInput, translate_dos_input, (char* bytes, Size size), (bytes, size), __VA_ARGS__)          \
    X(bool, only_crlf_line_ends, (const char* bytes, Size size, std::uint64_t* crs), (bytes, size, crs),  \
      __VA_ARGS__)                                                                                  \
    X(void, mark_byte, (const char* bytes, Size size, char byte, std::uint64_t* marks),             \
      (bytes, size, byte, marks), __VA_ARGS__)                                                      \
    X(Found, find_byte_counting, (const char* bytes, Size size, char byte, char counted),           \
      (bytes, size, byte, counted), __VA_ARGS__)                                                    \
    X(Size, step_back_over_blanks, (const char* bytes, Size end), (bytes, end), __VA_ARGS__)

namespace platform::scan_kernels {

struct Kernel {
    const char* name;
    // Whether this CPU can run the form.
    bool (*usable)() noexcept;
#define PLATFORM_SCAN_FIELD(result, operation, parameters, arguments, ...) result(*operation) parameters noexcept;
    PLATFORM_SCAN_OPERATIONS(PLATFORM_SCAN_FIELD)
#undef PLATFORM_SCAN_FIELD
};

// The entry of the form whose operations are form::find_byte and the rest,
// a namespace's functions or a type's.
#define PLATFORM_SCAN_ENTRY(result, operation, parameters, arguments, form) form::operation,
#define PLATFORM_SCAN_KERNEL(name, usable, form) \
    Kernel { name, usable, PLATFORM_SCAN_OPERATIONS(PLATFORM_SCAN_ENTRY, form) }

// The `usable` of a form that every CPU of its family runs.
[[nodiscard]] inline bool runs_everywhere() noexcept { return true; }

// The reference, which the other forms also use for the bytes their blocks
// leave at a span's end.
namespace bytewise {
#define PLATFORM_SCAN_DECLARATION(result, operation, parameters, arguments, ...) result operation parameters noexcept;
PLATFORM_SCAN_OPERATIONS(PLATFORM_SCAN_DECLARATION)
#undef PLATFORM_SCAN_DECLARATION
// The translation of bytes[from, size), the first `kept` bytes of text
// already in place.
[[nodiscard]] DosInput translate_from(char* bytes, Size from, Size size, Size kept) noexcept;
// only_crlf_line_ends for bytes[from, size), where `after_cr` says
// whether bytes[from - 1] was a CR.
[[nodiscard]] bool only_crlf_from(const char* bytes, Size from, Size size, bool after_cr) noexcept;
// The marks of the words from `word` on.
void mark_words(const char* bytes, Size size, char byte, std::uint64_t* marks, Size word) noexcept;
}  // namespace bytewise
extern const Kernel BYTEWISE;

// The 16-bit build's form, which the compact build calls directly. Only
// that build, which marks no line feeds, ships it: the marks are the
// reference's. So is the step back: a string instruction looks for one
// byte, or for any other, and blanks are two.
namespace strings {
[[nodiscard]] Size find_byte(const char* bytes, Size size, char byte) noexcept;
[[nodiscard]] Copied copy_text_until(const char* from, Size size, char delimiter, char* to, Size room) noexcept;
[[nodiscard]] DosInput translate_dos_input(char* bytes, Size size) noexcept;
using bytewise::only_crlf_line_ends;
using bytewise::mark_byte;
[[nodiscard]] Found find_byte_counting(const char* bytes, Size size, char byte, char counted) noexcept;
using bytewise::step_back_over_blanks;
}  // namespace strings
extern const Kernel STRINGS;

#if !PLATFORM_COMPACT
// The reference with the C library's search.
namespace memchr {
[[nodiscard]] Size find_byte(const char* bytes, Size size, char byte) noexcept;
using bytewise::copy_text_until;
using bytewise::translate_dos_input;
using bytewise::only_crlf_line_ends;
using bytewise::mark_byte;
using bytewise::find_byte_counting;
using bytewise::step_back_over_blanks;
}  // namespace memchr
extern const Kernel MEMCHR;
#endif

// The vector forms of this CPU family, the best last: the one list of
// them, which the table of forms and their declarations follow. A new form
// is its file, its line here, and its file in platform/CMakeLists.txt.
#if PLATFORM_SCAN_X86
#define PLATFORM_SCAN_VECTOR_FORMS(X) X(SSE2) X(AVX2) X(AVX512)
#elif PLATFORM_SCAN_NEON
#define PLATFORM_SCAN_VECTOR_FORMS(X) X(NEON)
#else
#define PLATFORM_SCAN_VECTOR_FORMS(X)
#endif
#define PLATFORM_SCAN_DECLARE_FORM(form) extern const Kernel form;
PLATFORM_SCAN_VECTOR_FORMS(PLATFORM_SCAN_DECLARE_FORM)
#undef PLATFORM_SCAN_DECLARE_FORM

#if PLATFORM_SCAN_X86
// The step back goes a block of LINE_BLOCK bytes at a time, SSE2's width:
// the wider forms take SSE2's, as a line's trailing blanks are few.
[[nodiscard]] Size sse2_step_back_over_blanks(const char* bytes, Size end) noexcept;
#endif

// Every form the streams may use on this CPU family, the best last: on the
// hosted builds the one-byte-at-a-time reference first; on DOS the one it
// ships. A hosted program would never choose the DOS form, and carries
// none of it; the tests run it beside these.
[[nodiscard]] std::span<const Kernel* const> all() noexcept;

// The form the streams use: the best usable one, chosen at start-up.
[[nodiscard]] const Kernel& active() noexcept;
// Makes `kernel`, which must be usable, the one the streams use.
void use(const Kernel& kernel) noexcept;

}  // namespace platform::scan_kernels
