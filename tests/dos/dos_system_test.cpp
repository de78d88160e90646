// The DOS system part over scripted INT 21h results: the handles it uses,
// what it makes of a short write and of a failed call, a device, and its
// error texts.
#include <gtest/gtest.h>

#include <string>

#include "dos/int21_script.h"
#include "platform/system/system.h"

namespace {

using dos_script::script;
namespace system = platform::system;

TEST(DosSystem, ReadsStandardInput) {
    script = {};
    script.input = "abc";
    char buffer[8];
    const system::Transfer got = system::read(buffer, sizeof buffer);
    EXPECT_EQ(0u, script.last_handle);
    EXPECT_EQ(3u, got.count);
    EXPECT_EQ(system::NO_ERROR_CODE, got.error);
    EXPECT_EQ("abc", std::string(buffer, got.count));
    EXPECT_EQ(0u, system::read(buffer, sizeof buffer).count);  // the end
}

TEST(DosSystem, FailedCallsGiveTheirCode) {
    script = {};
    script.read_error = 0x1E;
    script.write_error = 0x05;
    char buffer[8];
    const system::Transfer got = system::read(buffer, sizeof buffer);
    EXPECT_EQ(0u, got.count);
    EXPECT_EQ(0x1Eu, got.error);
    const system::Transfer put = system::write(system::Stream::output, "abc", 3);
    EXPECT_EQ(0u, put.count);
    EXPECT_EQ(0x05u, put.error);
}

TEST(DosSystem, ShortWriteIsAFullDisk) {
    script = {};
    script.write_room = 2;
    const system::Transfer put = system::write(system::Stream::output, "abc", 3);
    EXPECT_EQ(1u, script.last_handle);
    EXPECT_EQ(2u, put.count);
    EXPECT_STREQ("disk full", system::error_text(put.error));
    EXPECT_EQ("ab", script.written[1]);
}

TEST(DosSystem, DiagnosticsGoToHandle2) {
    script = {};
    const system::Transfer put = system::write(system::Stream::diagnostics, "x: y\r\n", 6);
    EXPECT_EQ(6u, put.count);
    EXPECT_EQ(system::NO_ERROR_CODE, put.error);
    EXPECT_EQ("x: y\r\n", script.written[2]);
}

TEST(DosSystem, AnyDeviceIsATerminal) {
    const struct {
        platform::dos::Result info;
        bool terminal;
    } rows[] = {
        {{0x0000, false}, false},  // a file on drive A:
        {{0x0002, false}, false},  // a file on drive C:
        {{0x80D3, false}, true},   // CON
        {{0x8084, false}, true},   // NUL
        {{0x0006, true}, false},   // the call failed: invalid handle
    };
    for (const auto& row : rows) {
        script = {};
        script.output_info = row.info;
        EXPECT_EQ(row.terminal, system::is_terminal(system::Stream::output)) << std::hex << row.info.value;
    }
}

TEST(DosSystem, ErrorTexts) {
    const struct {
        system::ErrorCode code;
        const char* text;
    } rows[] = {
        {0x05, "access denied"}, {0x06, "invalid handle"}, {0x13, "write protected"}, {0x15, "drive not ready"},
        {0x1E, "read fault"},    {0x1F, "general failure"}, {0x27, "disk full"},     {0x99, "failure"},
    };
    for (const auto& row : rows) EXPECT_STREQ(row.text, system::error_text(row.code)) << std::hex << row.code;
}

TEST(DosSystem, ArgumentsAreWhatFollowsTheName) {
    const struct {
        const char* tail;
        bool given;
    } rows[] = {{"", false}, {" ", false}, {" \t ", false}, {" NOTES.TXT", true}, {"/?", true}};
    for (const auto& row : rows) {
        script = {};
        script.command_tail = row.tail;
        EXPECT_EQ(row.given, system::start(0, nullptr)) << "'" << row.tail << "'";
    }
}

// NUL as standard input is empty input at once, without a read: DOSBox's
// NUL would read as endless zero bytes, and FreeDOS's read never returns.
TEST(DosSystem, NulAsInputIsEmpty) {
    const struct {
        platform::dos::Result info;
        bool nul;
        bool ready;
    } rows[] = {
        {{0x0002, false}, false, true},  // a file
        {{0x80D3, false}, false, false},  // CON
        {{0x8084, false}, true, true},    // NUL
        {{0x0006, true}, false, true},    // the call failed: taken as a file
    };
    for (const auto& row : rows) {
        script = {};
        script.input = "x";
        script.input_info = row.info;
        (void)system::start(0, nullptr);
        char buffer[4];
        EXPECT_EQ(row.nul ? 0u : 1u, system::read(buffer, sizeof buffer).count) << std::hex << row.info.value;
        EXPECT_EQ(row.nul ? 0u : 1u, script.read_calls);
        EXPECT_EQ(row.ready, system::input_ready());
    }
}

TEST(DosSystem, UnreadMovesStandardInputBack) {
    script = {};
    system::unread(9);
    EXPECT_EQ(0u, script.last_handle);
    EXPECT_EQ(9u, script.moved_back);
    EXPECT_FALSE(system::input_is_output());
}

}  // namespace

namespace {

// DOS pipes are files, and nothing caps a write below the stream's buffer:
// the engine's 24 KiB blocks go out whole, to a file and to a device.
TEST(DosSystem, OutputBlockIsTheWholeBuffer) {
    for (const platform::dos::Result info : {platform::dos::Result{0x0000, false}, platform::dos::Result{0x0080, false},
                                             platform::dos::Result{0x0001, true}}) {
        script = {};
        script.output_info = info;
        EXPECT_EQ(platform::BUFFER_SIZE, system::output_block());
        EXPECT_EQ(24576u, system::output_block());
    }
}

}  // namespace
