// A test build of CUTLEAD for the DOS runners: the program, and then
// where it left standard input, on a line of its own after the output
// ("@ 1234"), so that a run from a file shows that the file was left just
// past its Ctrl-Z.
#include <cstdint>

#include "platform/system/dos/int21.h"
#include "platform/platform.h"
#include "cutlead/cutlead.h"

int main(int argc, char** argv) {
    const int status = platform::run("cutlead", cutlead::main_routine, argc, argv);
    std::uint32_t at = platform::dos::position(0);
    char line[16];
    char* digit = line + sizeof line;
    *--digit = '\n';
    *--digit = '\r';
    do {
        *--digit = static_cast<char>('0' + at % 10);
        at /= 10;
    } while (at != 0);
    *--digit = ' ';
    *--digit = '@';
    (void)platform::dos::write_handle(1, digit, static_cast<std::uint16_t>(line + sizeof line - digit));
    return status;
}
