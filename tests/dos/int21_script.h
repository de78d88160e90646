// INT 21h answered from a script, for the host tests of the DOS system part.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system/dos/int21.h"

namespace dos_script {

struct Script {
    std::string input;             // what AH=3Fh reads
    std::uint16_t read_error = 0;  // when set, AH=3Fh fails with it
    std::uint16_t write_room = 0xFFFF;  // AH=40h takes at most this many bytes
    std::uint16_t write_error = 0;      // when set, AH=40h fails with it
    platform::dos::Result output_info{0, false};  // AX=4400h of handle 1
    platform::dos::Result input_info{0, false};   // AX=4400h of handle 0
    unsigned read_calls = 0;
    std::string command_tail;                     // in the PSP, with its CR

    // What happened.
    std::string written[3];  // by handle
    std::uint16_t last_handle = 0xFFFF;
    std::uint16_t moved_back = 0;  // by AX=4201h
};

extern Script script;

}  // namespace dos_script
