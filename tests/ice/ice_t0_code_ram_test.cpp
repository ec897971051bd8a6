// One code word written into the E.V. board's buffer RAM with read-back, on a family-17 board and an older one.
#include <gtest/gtest.h>

#include <algorithm>

#include "ice/base/ice_run_state.h"
#include "ice/command/ice_t0_code_ram.h"
#include "ice_t0_fixture.h"

namespace {

using Command = IceEvBoardModel::Command;

class IceT0CodeRamTest : public IceT0Test {
protected:
    void Family17()
    {
        g_IceRun.family17 = 1;
        board.family17 = true;
    }
    long CountOf(int command) const
    {
        return std::count_if(board.commands.begin(), board.commands.end(),
                             [command](const Command& c) { return c.command == command; });
    }
};

TEST_F(IceT0CodeRamTest, WordsAreWrittenAndReadBackOnBothBoards)
{
    for (int f17 : {0, 1}) {
        g_IceRun.family17 = f17;
        board.family17 = f17 != 0;
        board.commands.clear();
        EXPECT_EQ(IceT0WriteCodeWord(0x123, 0xA55A), 1) << f17;
        EXPECT_EQ(board.CodeWord(0x123), 0xA55A) << f17;
        EXPECT_EQ(board.buffer[0x246], 0x5A) << "low byte first at twice the address";
        EXPECT_EQ(board.CodeWord(0x122), 0) << f17;
        EXPECT_EQ(board.CodeWord(0x124), 0) << f17;
        // Family 17: the word (low, high, 4); older boards: the low byte marked by op3 = low XOR 1, then the high.
        const std::vector<Command> writes = f17 ? std::vector<Command>{{6, 0x5A, 0xA5, 4}}
                                                : std::vector<Command>{{6, 0x5A, 0x5A, 0x5B}, {6, 0xA5, 0xA5, 0xA5}};
        std::vector<Command> seen;
        std::copy_if(board.commands.begin(), board.commands.end(), std::back_inserter(seen),
                     [](const Command& c) { return c.command == 6; });
        EXPECT_EQ(seen, writes) << f17;
        if (f17) {
            EXPECT_EQ(board.commands.back(), (Command{12, 0, 0x20, 0}));
        }
        EXPECT_TRUE(boxes.empty());
    }
}

TEST_F(IceT0CodeRamTest, ALostWriteIsTriedOnceMore)
{
    Family17();
    board.writesToFail = 1;
    EXPECT_EQ(IceT0WriteCodeWord(0x10, 0x0010), 1);
    EXPECT_EQ(board.CodeWord(0x10), 0x0010);
    EXPECT_EQ(CountOf(6), 2);
    // An older board that lost the low byte reads the high byte right and the low byte wrong: one more try.
    g_IceRun.family17 = 0;
    board.family17 = false;
    board.commands.clear();
    board.writesToFail = 1;
    EXPECT_EQ(IceT0WriteCodeWord(0x20, 0x3344), 1);
    EXPECT_EQ(board.CodeWord(0x20), 0x3344);
    EXPECT_EQ(CountOf(6), 4);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(IceT0CodeRamTest, TwoFailedTriesAreReported)
{
    struct Case {
        int f17;
        int lost;
        const char* text;
    } const cases[] = {
        {1, 2, "Update RAM fail : Adr 1F [1234] -> [0000] !!!"},
        // Older board: the high byte went astray, so the low byte is not read.
        {0, 4, "Update RAM fail : Adr 1F [1234] -> [0000] !!!"},
    };
    for (const Case& c : cases) {
        g_IceRun.family17 = c.f17;
        board.family17 = c.f17 != 0;
        board.writesToFail = c.lost;
        boxes.clear();
        g_TestHost.ended = 0;
        EXPECT_EQ(IceT0WriteCodeWord(0x1F, 0x1234), 0);
        EXPECT_EQ(boxes, (std::vector<ShownBox>{{c.text, kMbIconQuestion}}));
        EXPECT_EQ(g_TestHost.ended, 1);
    }
}

}  // namespace
