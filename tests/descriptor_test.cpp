// The programs over descriptors that other programs leave in an unusual
// state: non-blocking pipes and terminals, which say EAGAIN where a
// blocking one would wait, and a FIFO or a disk that is both input and
// output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/loop.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/system/posix/same_file.h"
#include "support/models.h"
#include "support/programs.h"
#include "support/run_program.h"

namespace {

using Clock = std::chrono::steady_clock;

// Starts the program at `path` with the given descriptors as its standard
// input and output (and its standard error into `error`), ended by SIGALRM
// after the tests' time limit.
pid_t start(const char* path, int in, int out, int error) {
    std::vector<std::string> command = test::program_command(path);
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(error, 2);
        ::alarm(test::RUN_TIME_LIMIT_SECONDS);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

int wait_status(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reads `fd` until its writers are gone, or the deadline.
std::string drain(int fd, Clock::time_point deadline) {
    std::string got;
    char bytes[65536];
    while (Clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        if (n <= 0) break;
        got.append(bytes, static_cast<std::size_t>(n));
    }
    return got;
}

std::string read_all(int fd) {
    std::string got;
    char bytes[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, bytes, sizeof bytes)) > 0) got.append(bytes, static_cast<std::size_t>(n));
    return got;
}

// Far more than a pipe or a terminal holds, so that writes fill it, in
// lines that every program passes whole or nearly.
std::string big_input() {
    std::string input;
    while (input.size() < 200000) input += "0123456789abcdefghijklmnop line of text\n";
    return input;
}

std::string expected_of(const std::string& name, const std::string& input) {
    return name == "trimtail" ? model::trimtail(input) : name == "cutlead" ? model::cutlead(input) : model::uncomment(input);
}

void set_non_blocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// The program waits where a blocking descriptor would: every byte comes
// through, with status 0 and nothing on standard error.
TEST(Descriptors, NonBlockingPipesAreWaitedFor) {
    const std::string input = big_input();
    for (const test::Program& program : test::PROGRAMS) {
        for (const bool input_side : {true, false}) {
            SCOPED_TRACE(std::string(program.name) + (input_side ? ", input" : ", output"));
            int in[2], out[2], err[2];
            ASSERT_EQ(0, ::pipe2(in, O_CLOEXEC));
            ASSERT_EQ(0, ::pipe2(out, O_CLOEXEC));
            ASSERT_EQ(0, ::pipe2(err, O_CLOEXEC));
            // The flag is the open pipe's own, which the program shares.
            set_non_blocking(input_side ? in[0] : out[1]);
            const pid_t child = start(program.path, in[0], out[1], err[1]);
            ::close(in[0]);
            ::close(out[1]);
            ::close(err[1]);
            // Slow on the side under test: the input comes in pieces with
            // pauses; the output is not read until the program has filled
            // the pipe.
            const pid_t writer = ::fork();
            if (writer == 0) {
                for (std::size_t at = 0; at < input.size(); at += 50000) {
                    if (input_side) ::usleep(20000);
                    const std::string piece = input.substr(at, 50000);
                    if (::write(in[1], piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) ::_exit(1);
                }
                ::_exit(0);
            }
            ::close(in[1]);
            if (!input_side) ::usleep(100000);
            const std::string output = drain(out[0], Clock::now() + std::chrono::seconds(test::RUN_TIME_LIMIT_SECONDS));
            EXPECT_EQ(0, wait_status(writer));
            EXPECT_EQ(0, wait_status(child));
            EXPECT_EQ("", read_all(err[0]));
            EXPECT_TRUE(output == expected_of(program.name, input)) << output.size() << " bytes out";
            ::close(out[0]);
            ::close(err[0]);
        }
    }
}

// The same on a terminal whose output side was left non-blocking, read
// slowly.
TEST(Descriptors, NonBlockingTerminalOutputIsWaitedFor) {
    if (const std::string why = test::no_terminal(); !why.empty()) GTEST_SKIP() << why;
    const std::string input = big_input();
    for (const test::Program& program : test::PROGRAMS) {
        SCOPED_TRACE(program.name);
        termios mode{};
        mode.c_cflag = CS8 | CREAD | CLOCAL;  // raw: bytes pass as they are
        int master = -1, slave = -1;
        ASSERT_EQ(0, ::openpty(&master, &slave, nullptr, &mode, nullptr));
        char path[] = "/tmp/descriptor-test-XXXXXX";
        const int file = ::mkstemp(path);
        ASSERT_GE(file, 0);
        ::unlink(path);
        ASSERT_EQ(static_cast<ssize_t>(input.size()), ::write(file, input.data(), input.size()));
        ::lseek(file, 0, SEEK_SET);
        int err[2];
        ASSERT_EQ(0, ::pipe2(err, O_CLOEXEC));
        set_non_blocking(slave);
        const pid_t child = start(program.path, file, slave, err[1]);
        ::close(slave);
        ::close(file);
        ::close(err[1]);
        ::usleep(100000);
        // The terminal's end reads EIO once the program has closed it.
        const std::string output = drain(master, Clock::now() + std::chrono::seconds(test::RUN_TIME_LIMIT_SECONDS));
        EXPECT_EQ(0, wait_status(child));
        EXPECT_EQ("", read_all(err[0]));
        EXPECT_TRUE(output == expected_of(program.name, input)) << output.size() << " bytes out";
        ::close(master);
        ::close(err[0]);
    }
}

// A FIFO opened for both, as `exec 3<>fifo; program <&3 >&3` does, would
// read the program's own output back for ever: it is refused like the
// same file, before anything is read or written.
TEST(Descriptors, FifoThatIsInputAndOutputIsRefused) {
    char folder[] = "/tmp/descriptor-test-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(folder));
    const std::string fifo = std::string(folder) + "/p";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    for (const test::Program& program : test::PROGRAMS) {
        SCOPED_TRACE(program.name);
        const int both = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(both, 0);
        ASSERT_EQ(6, ::write(both, "abc  \n", 6));
        int err[2];
        ASSERT_EQ(0, ::pipe2(err, O_CLOEXEC));
        const pid_t child = start(program.path, both, both, err[1]);
        ::close(err[1]);
        EXPECT_EQ(1, wait_status(child));
        EXPECT_EQ(std::string(program.name) + ": input file is output file\n", read_all(err[0]));
        // What was put in is still there, unread.
        set_non_blocking(both);
        char left[16];
        EXPECT_EQ(6, ::read(both, left, sizeof left));
        ::close(both);
        ::close(err[0]);
    }
    ::unlink(fifo.c_str());
    ::rmdir(folder);
}

// The rule, case by case: what is the same file or device, and which
// would be fed by writing it.
TEST(SameFile, WhenARunWouldReadItsOwnOutput) {
    using platform::same_file::Kind;
    using platform::same_file::Node;
    using platform::same_file::Verdict;
    const Node file{Kind::regular, 1, 10, 0};
    const Node other_file{Kind::regular, 1, 11, 0};
    const Node same_inode_elsewhere{Kind::regular, 2, 10, 0};
    const Node fifo{Kind::fifo, 1, 20, 0};
    const Node disk{Kind::block_device, 1, 30, 0x0700};
    const Node disk_by_another_node{Kind::block_device, 3, 99, 0x0700};
    const Node other_disk{Kind::block_device, 1, 31, 0x0701};
    const Node terminal{Kind::other, 1, 40, 0x8800};
    const struct {
        const char* name;
        Node in, out;
        Verdict verdict;
    } rows[] = {
        {"file_into_itself", file, file, Verdict::refused_unless_at_end},
        {"another_file", file, other_file, Verdict::apart},
        {"same_inode_on_another_file_system", file, same_inode_elsewhere, Verdict::apart},
        {"fifo_into_itself", fifo, fifo, Verdict::refused},
        {"file_into_a_fifo", file, fifo, Verdict::apart},
        {"disk_into_itself", disk, disk, Verdict::refused},
        {"disk_into_itself_through_another_node", disk, disk_by_another_node, Verdict::refused},
        {"disk_into_another_disk", disk, other_disk, Verdict::apart},
        {"disk_into_a_file", disk, file, Verdict::apart},
        {"terminal_in_and_out", terminal, terminal, Verdict::apart},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.verdict, platform::same_file::reads_own_output(row.in, row.out)) << row.name;
}

// A loop device over a file of text, for the test below; the device is
// given back when it goes.
class LoopDevice {
public:
    explicit LoopDevice(const std::string& backing) {
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        if (control < 0) return;
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        ::close(control);
        if (number < 0) return;
        const std::string path = "/dev/loop" + std::to_string(number);
        const int device = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        const int file = ::open(backing.c_str(), O_RDWR | O_CLOEXEC);
        if (device >= 0 && file >= 0 && ::ioctl(device, LOOP_SET_FD, file) == 0) {
            device_ = device;
            path_ = path;
        } else if (device >= 0) {
            ::close(device);
        }
        if (file >= 0) ::close(file);
    }
    ~LoopDevice() {
        if (device_ >= 0) ::ioctl(device_, LOOP_CLR_FD, 0), ::close(device_);
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;
    [[nodiscard]] const std::string& path() const { return path_; }

private:
    int device_ = -1;
    std::string path_;
};

// `program < /dev/loopN 1<> /dev/loopN` would overwrite the disk ahead of
// its reading: refused before anything is written, through the device's
// own node and through another node of the same device.
TEST(Descriptors, DiskThatIsInputAndOutputIsRefused) {
    char folder[] = "/tmp/descriptor-test-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(folder));
    const std::string backing = std::string(folder) + "/disk";
    std::string text;
    while (text.size() < 65536) text += "0123456789abcdefghij  a line of text \t\n";
    text.resize(65536);
    {
        const int file = ::open(backing.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(file, 0);
        ASSERT_EQ(static_cast<ssize_t>(text.size()), ::write(file, text.data(), text.size()));
        ::close(file);
    }
    {
        const LoopDevice disk(backing);
        if (disk.path().empty()) {
            ::unlink(backing.c_str());
            ::rmdir(folder);
            GTEST_SKIP() << "no loop device can be set up here (not root, or no /dev/loop-control)";
        }
        struct stat device {};
        ASSERT_EQ(0, ::stat(disk.path().c_str(), &device));
        const std::string second = std::string(folder) + "/node";
        const bool have_second = ::mknod(second.c_str(), S_IFBLK | 0600, device.st_rdev) == 0;
        for (const std::string& output : {disk.path(), second}) {
            if (output == second && !have_second) continue;
            for (const test::Program& program : test::PROGRAMS) {
                SCOPED_TRACE(std::string(program.name) + " into " + output);
                const int in = ::open(disk.path().c_str(), O_RDONLY | O_CLOEXEC);
                const int out = ::open(output.c_str(), O_RDWR | O_CLOEXEC);
                ASSERT_GE(in, 0);
                ASSERT_GE(out, 0);
                int err[2];
                ASSERT_EQ(0, ::pipe2(err, O_CLOEXEC));
                const pid_t child = start(program.path, in, out, err[1]);
                ::close(err[1]);
                EXPECT_EQ(1, wait_status(child));
                EXPECT_EQ(std::string(program.name) + ": input file is output file\n", read_all(err[0]));
                ::close(err[0]);
                ::close(in);
                ::close(out);
            }
        }
        if (have_second) ::unlink(second.c_str());
    }
    // The disk as it was.
    const int file = ::open(backing.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    EXPECT_EQ(text, read_all(file));
    ::close(file);
    ::unlink(backing.c_str());
    ::rmdir(folder);
}

}  // namespace
