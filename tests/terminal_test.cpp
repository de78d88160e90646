// The programs on a terminal: a line typed in comes out before the input
// ends, and the end-of-file key ends the run with status 0.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/programs.h"
#include "support/run_program.h"

namespace {

// A terminal in canonical mode, without echo, so that what is read back
// is only what the program wrote.
termios quiet_terminal() {
    termios mode{};
    mode.c_iflag = ICRNL;
    mode.c_oflag = OPOST | ONLCR;
    mode.c_cflag = CS8 | CREAD | CLOCAL;
    mode.c_lflag = ICANON | ISIG;
    mode.c_cc[VEOF] = 4;  // Ctrl-D
    mode.c_cc[VMIN] = 1;
    cfsetispeed(&mode, B38400);
    cfsetospeed(&mode, B38400);
    return mode;
}

// Reads what the terminal shows until `wanted` appears or five seconds pass.
bool wait_for(int master, const std::string& wanted, std::string& shown) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (shown.find(wanted) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
        char bytes[256];
        const ssize_t n = ::read(master, bytes, sizeof bytes);
        if (n <= 0) return false;
        shown.append(bytes, static_cast<std::size_t>(n));
    }
    return true;
}

struct Case {
    const char* path;
    std::string typed;
    std::string shown;
};

TEST(Terminal, LineComesOutAtOnceAndEndOfFileKeyEnds) {
    if (const std::string why = test::no_terminal(); !why.empty()) GTEST_SKIP() << why;
    const Case cases[] = {
        {test::program_named("trimtail").path, "hello  \t\n", "hello\r"},
        {test::program_named("cutlead").path, "0123456789abcdefgXYZ\n", "XYZ\r"},
        {test::program_named("uncomment").path, "a/* x */b\n", "ab\r"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.path);
        std::vector<std::string> command = test::program_command(row.path);
        std::vector<char*> argv;
        for (std::string& word : command) argv.push_back(word.data());
        argv.push_back(nullptr);
        termios mode = quiet_terminal();
        int master = -1;
        const pid_t child = ::forkpty(&master, nullptr, &mode, nullptr);
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ASSERT_EQ(static_cast<ssize_t>(row.typed.size()), ::write(master, row.typed.data(), row.typed.size()));
        std::string shown;
        EXPECT_TRUE(wait_for(master, row.shown, shown)) << "the terminal showed only: " << shown;

        // The program is still running, waiting for more.
        int status = 0;
        EXPECT_EQ(0, ::waitpid(child, &status, WNOHANG));

        ASSERT_EQ(1, ::write(master, "\x04", 1));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        pid_t done = 0;
        while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            ::usleep(10000);
        if (done == 0) ::kill(child, SIGKILL), ::waitpid(child, &status, 0);
        EXPECT_EQ(child, done) << "still running after the end-of-file key";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ::close(master);
    }
}

}  // namespace
