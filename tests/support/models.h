// Reference models of the three programs: the whole input at once, no
// buffers, written from the rules rather than from the code. The DOS input
// translation, the program's rule, then the CR LF output.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/filters.h"
#include "cutlead/cutlead.h"

namespace model {

// The limits of the rules, as the programs are built with them: the
// characters of a line that trimtail keeps, and those that cutlead cuts.
inline constexpr std::size_t KEPT = LINE_BUFFER_SIZE - 2;
inline constexpr std::size_t LEAD = cutlead::LEAD_COLUMNS;

// Input that begins with a UTF-16 or UTF-32 byte order mark, or with UTF-16
// or UTF-32 text without one (as its first 64 bytes show it), is refused:
// nothing is written, and the run ends with status 1.
[[nodiscard]] bool refused(std::string_view input);

// The notes a run that is not refused ends with, of input it left out,
// each without the program's name and the line end: the program's own
// (trimtail's cut lines, uncomment's unclosed comment), then the Ctrl-Z
// with text after it. Whether that Ctrl-Z is noted depends on what came
// in one read with it; `ctrl_z` is the note when all of it did.
struct Notes {
    std::string program;
    std::string ctrl_z;
};
[[nodiscard]] Notes notes(std::string_view program, std::string_view input);
// Whether what follows the Ctrl-Z that ended the input is more than
// padding (Ctrl-Z bytes) and the one line end a console's Enter puts after
// it (CR LF, LF or CR): text that a note names.
[[nodiscard]] bool text_after_ctrl_z(std::string_view rest);
// Whether `diagnostics` are the model's notes for `input`, each line as
// "program: note" and `line_end` (with `shown_as` for the program's name,
// where the run was given another). The Ctrl-Z note may be missing unless
// `whole_read`: text after a Ctrl-Z is noted only when the read that
// brought the Ctrl-Z brought it too.
[[nodiscard]] bool notes_agree(std::string_view program, std::string_view input, std::string_view diagnostics,
                               std::string_view line_end = "\n", bool whole_read = false,
                               std::string_view shown_as = {});

[[nodiscard]] std::string trimtail(std::string_view input);
[[nodiscard]] std::string cutlead(std::string_view input);
[[nodiscard]] std::string uncomment(std::string_view input);

// The rules alone, on text as the program sees it and writes it (LF line
// ends, no CR or Ctrl-Z translation).
[[nodiscard]] std::string trimtail_rule(std::string_view text);
[[nodiscard]] std::string cutlead_rule(std::string_view text);
[[nodiscard]] std::string uncomment_rule(std::string_view text);

// The stream translations, as this build has them.
[[nodiscard]] std::string text_mode_input(std::string_view bytes);
[[nodiscard]] std::string text_mode_output(std::string_view text);
// DOS text-mode input whatever the build: the bytes before the first
// Ctrl-Z, without their CRs.
[[nodiscard]] std::string dos_input_rule(std::string_view bytes);

}  // namespace model
