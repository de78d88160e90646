// Reference models of the three programs: the whole input at once, no
// buffers, written from the rules rather than from the code. The DOS input
// translation, the program's rule, then the CR LF output.
#pragma once

#include <string>
#include <string_view>

namespace model {

// Input that begins with a UTF-16 byte order mark is refused: nothing is
// written, and the run ends with status 1.
[[nodiscard]] bool refused(std::string_view input);

[[nodiscard]] std::string trimtail(std::string_view input);
[[nodiscard]] std::string cutlead(std::string_view input);
[[nodiscard]] std::string uncomment(std::string_view input);

// The rules alone, on text as the program sees it and writes it (LF line
// ends, no CR or Ctrl-Z translation).
[[nodiscard]] std::string trimtail_rule(std::string_view text);
[[nodiscard]] std::string cutlead_rule(std::string_view text);
[[nodiscard]] std::string uncomment_rule(std::string_view text);

// The stream translations.
[[nodiscard]] std::string text_mode_input(std::string_view bytes);
[[nodiscard]] std::string text_mode_output(std::string_view text);

}  // namespace model
