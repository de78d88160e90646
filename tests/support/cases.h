// The table of end-to-end cases kept as data (tests/cases/programs.cases),
// read by the suite; the format is described at the top of that file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test {

struct Case {
    std::string program;
    std::string name;
    std::string input;
    std::string expected;  // as text: each line feed as the streams write it
    int status = 0;
    std::optional<std::string> untranslated;  // exact output without DOS text mode
};

// Every case of the table; throws std::runtime_error naming the line of a
// malformed one.
[[nodiscard]] std::vector<Case> read_cases(const std::string& path);

// The bytes of one byte expression, as the table writes them.
[[nodiscard]] std::string parse_bytes(std::string_view expression);

}  // namespace test
