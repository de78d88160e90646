// The reference models on the command line:
//
//   filters_model cases            the table of cases, as JSON
//   filters_model output PROGRAM   what PROGRAM writes for standard input
//   filters_model notes PROGRAM    what it says at its end, for input that
//                                  came in one read, as from a file
//   filters_model limits           the characters a trimtail line keeps,
//                                  and those cutlead cuts, as JSON
//
// Bytes go out as they are; in JSON, as strings of the characters U+0000
// to U+00FF, one a byte. Standard error gets the reason for status 2.
#include <cstdio>
#include <exception>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "model_programs.h"
#include "support/cases.h"
#include "support/models.h"

namespace {

using Model = std::string (*)(std::string_view);

#define MODEL_ENTRY(name) {#name, model::name},
const struct {
    std::string_view name;
    Model model;
} MODELS[] = {MODEL_PROGRAMS(MODEL_ENTRY)};
#undef MODEL_ENTRY

// Bytes as a JSON string.
std::string json(std::string_view bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\') {
            out += c;
        } else {
            char escape[7];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        }
    }
    return out + "\"";
}

std::string standard_input() {
    std::ios::sync_with_stdio(false);
    std::cin >> std::noskipws;
    return {std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
}

void write(std::string_view bytes) { std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); }

int usage() {
    std::cerr << "usage: filters_model cases | output PROGRAM | notes PROGRAM | limits\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) try {
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (argc == 2 && command == "cases") {
        std::string out = "[";
        for (const test::Case& row : test::read_cases(CASES_PATH)) {
            out += out.size() > 1 ? ",\n" : "\n";
            out += "{\"program\": " + json(row.program) + ", \"name\": " + json(row.name) +
                   ", \"input\": " + json(row.input) + ", \"output\": " + json(model::text_mode_output(row.expected)) +
                   ", \"status\": " + std::to_string(row.status) + "}";
        }
        write(out + "\n]\n");
        return 0;
    }
    if (argc == 2 && command == "limits") {
        write("{\"kept\": " + std::to_string(model::KEPT) + ", \"lead\": " + std::to_string(model::LEAD) + "}\n");
        return 0;
    }
    if (argc != 3 || (command != "output" && command != "notes")) return usage();
    const std::string_view program = argv[2];
    for (const auto& entry : MODELS) {
        if (entry.name != program) continue;
        const std::string input = standard_input();
        if (command == "output") {
            write(entry.model(input));
        } else {
            const model::Notes notes = model::notes(program, input);
            for (const std::string& note : {notes.program, notes.ctrl_z})
                if (!note.empty()) write(std::string(program) + ": " + note + model::text_mode_output("\n"));
        }
        return 0;
    }
    std::cerr << "filters_model: no program named " << program << " in programs.list\n";
    return 2;
} catch (const std::exception& error) {
    std::cerr << "filters_model: " << error.what() << "\n";
    return 2;
}
