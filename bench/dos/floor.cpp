// The text-mode floor: DOS text mode and nothing else (text_mode.h), the
// least that any of the programs must do to a byte, at READ_SIZE bytes a
// read (the programs' buffer size unless the build says).
#include "text_mode.h"

int main(int, char**) {
    using namespace yardstick;
    for (Size size; (size = read_text()) != 0;) put_text(in, size);
    flush();
    return 0;
}
