// The yardstick for start-up time: the smallest program that does a
// filter's I/O, a read(2) and write(2) loop over one buffer, and nothing
// else. Built twice, statically and dynamically linked.
#include <unistd.h>

namespace {
char buffer[131072];
}

int main() {
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) return n < 0 ? 1 : 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t put = ::write(STDOUT_FILENO, buffer + done, static_cast<size_t>(n - done));
            if (put <= 0) return 1;
            done += put;
        }
    }
}
