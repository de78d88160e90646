// The yardstick for the DOS programs' speed: a .COM that copies standard
// input to standard output 512 bytes at a time, as the programs read and
// write, and does nothing else.
#include "platform/system/dos/int21.h"

namespace {
char buffer[512];
}

int main(int, char**) {
    for (;;) {
        const platform::dos::Result got = platform::dos::read_handle(0, buffer, sizeof buffer);
        if (got.failed || got.value == 0) return got.failed ? 1 : 0;
        (void)platform::dos::write_handle(1, buffer, got.value);
    }
}
