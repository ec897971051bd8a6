// Fill RAM on a built program with 0x80 bytes of RAM: the three modes, the checks that bring the dialog back
// (with and without a message), the values kept for the next time, the file that is not emptied when the range
// is refused, and the refresh of the debugger windows.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "chip/chip_record.h"
#include "debugger/built_program_fixture.h"
#include "debugger/fill_ram.h"
#include "platform/message_box.h"
#include "sim/sim_state.h"

namespace {

class FillRamTest : public BuiltProgramFixture {
protected:
    void SetUp() override
    {
        SetUpProgram("FILL.ASM");
        BuildSource("        CHIP    QL3P7077\n.CODE\n        ORG     0\n        JMP     start\n"
                    "        ORG     8\nstart:  JMP     start\n");
        savedRamSize_ = ChipAttributes::RamSize;
        ChipAttributes::RamSize = 0x80;
        g_FillRam = FillRamSettings{};
        dir_ = MakeTempDir();
        for (uint32_t a = 0; a < 0x80; ++a)
            g_SimRam[a] = a;
    }
    void TearDown() override
    {
        ChipAttributes::RamSize = savedRamSize_;
        g_FillRam = FillRamSettings{};
        BuiltProgramFixture::TearDown();
    }

    // Runs the command with the dialog answering from the queue (start, length, data, mode, file); when the queue
    // is empty the dialog is cancelled. Every dialog's texts as it was shown are kept.
    int Run(std::deque<FillRamInput> answers)
    {
        shown.clear();
        return DbgRunFillRam([&](FillRamInput& in) {
            shown.push_back(in.start + "," + in.length + "," + in.data);
            if (answers.empty())
                return false;
            in = answers.front();
            answers.pop_front();
            return true;
        });
    }

    std::vector<std::string> shown;
    std::string dir_;

private:
    uint32_t savedRamSize_ = 0;
};

FillRamInput ByData(const char* start, const char* length, const char* data)
{
    return {start, length, data, kFillByData, ""};
}

TEST_F(FillRamTest, FillByDataChecksTheRangeAndTheData)
{
    struct Case {
        const char* what;
        FillRamInput input;
        int result;                         // 1 filled, 0 the dialog came back (then cancelled)
        const char* message;                // the box shown, or ""
    };
    const Case cases[] = {
        {"the last byte", ByData("7F", "1", "AA"), 1, ""},
        {"one past the end", ByData("7F", "2", "AA"), 0, kFillRamTooLong},
        {"a zero length", ByData("10", "0", "AA"), 0, kFillRamZeroLength},
        {"data 100 is not a byte", ByData("10", "1", "100"), 0, ""},
        {"a start past the RAM", ByData("80", "1", "AA"), 0, ""},
        {"an empty start", ByData("", "1", "AA"), 0, ""},
        {"an empty length", ByData("10", "", "AA"), 0, ""},
        {"an empty data", ByData("10", "1", ""), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        frame.Take();
        EXPECT_EQ(Run({c.input}), c.result);
        EXPECT_EQ(boxes, c.message[0] ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        if (c.message[0]) {
            EXPECT_EQ(boxTypes.back() & kMbIconQuestion, static_cast<unsigned>(kMbIconQuestion));
        }
        // A refused input never touches the target.
        if (c.result == 0) {
            for (uint32_t a = 0x10; a < 0x12; ++a) {
                EXPECT_EQ(g_SimRam[a], a);
            }
        }
        EXPECT_EQ(frame.Has("refresh"), c.result == 1);
    }
    EXPECT_EQ(g_SimRam[0x7E], 0x7Eu);
    EXPECT_EQ(g_SimRam[0x7F], 0xAAu);  // the first case's byte; the refused ones left it
}

TEST_F(FillRamTest, TheRangeIsFilledAndTheValuesStayForTheNextTime)
{
    EXPECT_EQ(Run({ByData("2a", "3", "c5")}), 1);
    EXPECT_EQ(shown, std::vector<std::string>{"0,1,0"});
    EXPECT_EQ(g_SimRam[0x29], 0x29u);
    EXPECT_EQ(g_SimRam[0x2A], 0xC5u);
    EXPECT_EQ(g_SimRam[0x2C], 0xC5u);
    EXPECT_EQ(g_SimRam[0x2D], 0x2Du);
    // The next time the dialog shows what was given, in upper case; a refused input shows again as it was scanned.
    EXPECT_EQ(Run({ByData("10", "0", "1")}), 0);
    EXPECT_EQ(shown, (std::vector<std::string>{"2A,3,C5", "10,0,1"}));
}

TEST_F(FillRamTest, FillFromFileTakesTheFilesLength)
{
    const std::string three = dir_ + "/three.bin";
    const std::string empty = dir_ + "/empty.bin";
    const std::string big = dir_ + "/big.bin";
    WriteFileBytes(three, std::string("\x01\x02\xFF", 3));
    WriteFileBytes(empty, "");
    WriteFileBytes(big, std::string(0x71, 'x'));
    EXPECT_EQ(Run({{"7D", "1", "0", kFillFromFile, three}}), 1);
    EXPECT_EQ(g_SimRam[0x7D], 0x01u);
    EXPECT_EQ(g_SimRam[0x7E], 0x02u);
    EXPECT_EQ(g_SimRam[0x7F], 0xFFu);
    EXPECT_EQ(g_FillRam.length, 3);

    boxes.clear();
    EXPECT_EQ(Run({{"0", "1", "0", kFillFromFile, empty}}), 0);
    EXPECT_EQ(boxes, std::vector<std::string>{kFillRamZeroLength});
    boxes.clear();
    EXPECT_EQ(Run({{"10", "1", "0", kFillFromFile, big}}), 0);
    EXPECT_EQ(boxes, std::vector<std::string>{kFillRamTooLong});
    EXPECT_EQ(g_SimRam[0x10], 0x10u);
    // A file that cannot be opened is named, and the dialog comes back.
    boxes.clear();
    EXPECT_EQ(Run({{"10", "1", "0", kFillFromFile, dir_ + "/missing.bin"}}), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("missing.bin"), std::string::npos);
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(FillRamTest, SaveToFileWritesTheRangeAndLeavesTheFileWhenRefused)
{
    const std::string out = dir_ + "/out.bin";
    EXPECT_EQ(Run({{"7E", "2", "0", kFillSaveToFile, out}}), 1);
    EXPECT_EQ(ReadFileBytes(out), std::string("\x7E\x7F", 2));
    // A range past the RAM leaves the chosen file as it was.
    boxes.clear();
    EXPECT_EQ(Run({{"7E", "3", "0", kFillSaveToFile, out}}), 0);
    EXPECT_EQ(boxes, std::vector<std::string>{kFillRamTooLong});
    EXPECT_EQ(ReadFileBytes(out), std::string("\x7E\x7F", 2));
    boxes.clear();
    EXPECT_EQ(Run({{"7E", "0", "0", kFillSaveToFile, out}}), 0);
    EXPECT_EQ(boxes, std::vector<std::string>{kFillRamZeroLength});
    EXPECT_EQ(ReadFileBytes(out), std::string("\x7E\x7F", 2));
    // A folder that does not exist: named in a message, the dialog again.
    boxes.clear();
    EXPECT_EQ(Run({{"0", "1", "0", kFillSaveToFile, dir_ + "/no/such/out.bin"}}), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("out.bin"), std::string::npos);
}

}  // namespace
