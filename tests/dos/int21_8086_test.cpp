// The INT 21h calls of the 8086 build (platform/system/dos/int21-8086.cpp) over a
// stand-in for the two register-level calls that its C compiler makes
// instructions of: which registers each call loads, and what it makes of
// the carry flag and of AX or DX coming back.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/system/dos/int21.h"

namespace {

struct Registers {
    std::uint16_t ax, bx, cx, dx;
};
Registers loaded;      // what the last call loaded
Registers back;        // what INT 21h leaves in AX and DX
bool carry = false;    // and in the carry flag
int calls = 0;

std::uint32_t answer(std::uint16_t ax) {
    return (carry ? 0xffff0000u : 0u) | ax;
}

}  // namespace

extern "C" std::uint32_t dos_int21(std::uint16_t ax, std::uint16_t bx, std::uint16_t cx, std::uint16_t dx) noexcept {
    ++calls;
    loaded = {ax, bx, cx, dx};
    return answer(back.ax);
}

// AX=4400h: DX in place of AX when the call succeeded.
extern "C" std::uint32_t dos_device_word(std::uint16_t bx) noexcept {
    ++calls;
    loaded = {0x4400, bx, 0, 0};
    return answer(carry ? back.ax : back.dx);
}

extern "C" std::uint32_t dos_position(std::uint16_t bx) noexcept {
    ++calls;
    loaded = {0x4201, bx, 0, 0};
    return std::uint32_t{back.dx} << 16 | back.ax;
}

namespace {

namespace dos = platform::dos;

std::uint16_t offset_of(const char* pointer) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

void answer_with(std::uint16_t ax, std::uint16_t dx, bool failed) {
    back = {ax, 0, 0, dx};
    carry = failed;
    calls = 0;
}

// AH=3Fh and AH=40h load the same registers: handle, count, buffer.
TEST(Int21For8086, TransfersLoadHandleCountAndBuffer) {
    char buffer[512];
    struct Row {
        const char* name;
        std::uint16_t function, handle, size;
        dos::Result (*call)(std::uint16_t, char*, std::uint16_t);
    } rows[] = {
        {"read", 0x3f00, 0, 512, dos::read_handle},
        {"write", 0x4000, 2, 3,
         [](std::uint16_t handle, char* from, std::uint16_t size) { return dos::write_handle(handle, from, size); }},
    };
    for (const Row& row : rows) {
        answer_with(row.size, 0, false);
        const dos::Result moved = row.call(row.handle, buffer, row.size);
        EXPECT_EQ(1, calls) << row.name;
        EXPECT_EQ(row.function, loaded.ax) << row.name;
        EXPECT_EQ(row.handle, loaded.bx) << row.name;
        EXPECT_EQ(row.size, loaded.cx) << row.name;
        EXPECT_EQ(offset_of(buffer), loaded.dx) << row.name;
        EXPECT_EQ(row.size, moved.value) << row.name;
        EXPECT_FALSE(moved.failed) << row.name;
    }
}

// A failed call comes back with its error code in AX and the carry set;
// a count of 0 without the carry is the end of the input, not a failure.
TEST(Int21For8086, TheCarryFlagAloneMakesAFailure) {
    char buffer[4];
    struct Row {
        std::uint16_t ax;
        bool carry;
    } rows[] = {{0x0006, true}, {0x001e, true}, {0, false}, {0xffff, false}};
    for (const Row& row : rows) {
        answer_with(row.ax, 0, row.carry);
        const dos::Result got = dos::read_handle(0, buffer, sizeof buffer);
        EXPECT_EQ(row.ax, got.value) << row.ax;
        EXPECT_EQ(row.carry, got.failed) << row.ax;
    }
}

TEST(Int21For8086, DeviceInfoGivesDxOrTheErrorCode) {
    answer_with(0x0006, 0x80d3, false);
    dos::Result info = dos::device_info(1);
    EXPECT_EQ(0x4400, loaded.ax);
    EXPECT_EQ(1, loaded.bx);
    EXPECT_EQ(0x80d3, info.value);
    EXPECT_FALSE(info.failed);
    answer_with(0x0006, 0x80d3, true);
    info = dos::device_info(9);
    EXPECT_EQ(9, loaded.bx);
    EXPECT_EQ(0x0006, info.value);
    EXPECT_TRUE(info.failed);
}

// AX=4201h with CX:DX the signed distance from here: minus the count, in
// 32 bits, so that a move back by none stays put rather than going 64 KiB
// back.
TEST(Int21For8086, SeekBackLoadsMinusTheCount) {
    struct Row {
        std::uint16_t count, cx, dx;
    } rows[] = {{0, 0, 0}, {1, 0xffff, 0xffff}, {9, 0xffff, 0xfff7}, {24576, 0xffff, 0xa000},
                {65535, 0xffff, 0x0001}};
    for (const Row& row : rows) {
        EXPECT_EQ(row.cx, dos::back_by(row.count).high) << row.count;
        EXPECT_EQ(row.dx, dos::back_by(row.count).low) << row.count;
        answer_with(0, 0, false);
        dos::seek_back(3, row.count);
        EXPECT_EQ(0x4201, loaded.ax);
        EXPECT_EQ(3, loaded.bx);
        EXPECT_EQ(row.cx, loaded.cx) << row.count;
        EXPECT_EQ(row.dx, loaded.dx) << row.count;
    }
}

TEST(Int21For8086, PositionIsDxAx) {
    answer_with(0x2345, 0x0001, false);
    EXPECT_EQ(0x12345u, dos::position(0));
    EXPECT_EQ(0x4201, loaded.ax);
    EXPECT_EQ(0, loaded.bx);
}

}  // namespace
