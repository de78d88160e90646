// The DOS layer on the host: its three INT 21h services answered from a
// script, so that the tests can give it any input and any failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace dos_script {

inline constexpr std::size_t NEVER = std::numeric_limits<std::size_t>::max();
inline constexpr std::size_t ENDLESS_CAP = std::size_t{16} << 20;

struct Script {
    std::string input;
    std::size_t read_size = 512;    // most bytes one read gives
    bool endless = false;           // the input starts again once read through,
                                    // up to ENDLESS_CAP bytes (a failed test, not a hung one)
    std::size_t fail_reads_at = NEVER;  // from this many bytes read, reads fail
    std::uint16_t read_error = 0x1E;
    std::size_t output_room = NEVER;    // writes past it come up short
    std::size_t fail_writes_at = NEVER; // from this many bytes written, writes fail
    std::uint16_t write_error = 0x05;
    std::uint16_t output_info = 0;      // device information word of handle 1

    // What happened.
    std::string output;
    std::string diagnostics;  // handle 2
    std::size_t bytes_read = 0;
    std::size_t read_calls = 0;
    std::size_t write_calls = 0;
    std::size_t read_at_write_failure = NEVER;
    std::size_t writes_after_failure = 0;  // write calls to handle 1 after one failed
};

// The script the services answer from; a test sets it up before the run.
extern Script script;

}  // namespace dos_script
