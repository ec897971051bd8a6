// The image conversions: split, byte and word dumps, Intel HEX, the symbol map and the .EPM command, checked
// against outputs worked out by hand from the formats (tests/tools/golden/).
#include <cerrno>
#include <cstdio>
#include <new>

#include "asm/base/symbols.h"
#include "chip/chip_record.h"
#include "support/program_runner.h"
#include "chip/ql3_header.h"
#include "tools/image_conversions.h"
#include "tools/tool_commands.h"
#include "tools_fixture.h"

namespace {

std::string Golden(const std::string& name)
{
    return ReadFileBytes(std::string(K7_SOURCE_DIR) + "/tests/tools/golden/" + name);
}

std::string Counting(int n, int first = 0)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s.push_back(static_cast<char>(first + i));
    return s;
}

class ConversionsTest : public ToolsFixture {
protected:
    // Runs a command with the file picked in its dialog.
    void RunWith(int command, const std::string& picked)
    {
        dialogs.browseReplies.push_back(picked);
        ASSERT_TRUE(ToolRunCommand(command));
    }
};

TEST_F(ConversionsTest, SplitGivesLowAndHighBytesAndDropsAnOddByte)
{
    for (const std::string& input : {Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66}),
                                     Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77})}) {
        RunWith(kCmdSplit, Put("S.BIN", input));
        EXPECT_EQ(ReadFileBytes(Work("S.LOW")), Bytes({0x11, 0x33, 0x55}));
        EXPECT_EQ(ReadFileBytes(Work("S.HIG")), Bytes({0x22, 0x44, 0x66}));
    }
    // A program file is split after its header.
    RunWith(kCmdSplit, Put("P.QL3", Ql3Header("X", 0, 6, 0, 4, 1, 1, 1) + Bytes({1, 2, 3, 4})));
    EXPECT_EQ(ReadFileBytes(Work("P.LOW")), Bytes({1, 3}));
    EXPECT_EQ(ReadFileBytes(Work("P.HIG")), Bytes({2, 4}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ConversionsTest, DialogStartsWithTheLastImageAndCancelDoesNothing)
{
    g_LastImagePath = Work("LAST.QL3");
    for (int command : {kCmdSplit, kCmdOutputRom, kCmdByteRom, kCmdOutputHex}) {
        dialogs.browseReplies.push_back(std::nullopt);
        ASSERT_TRUE(ToolRunCommand(command));
    }
    ASSERT_EQ(dialogs.browsed.size(), 4u);
    for (const auto& b : dialogs.browsed) {
        EXPECT_EQ(b.title, "Open .BIN / .QL3 file");
        EXPECT_EQ(b.filter, "BIN File (*.bin;*.ql3)|*.bin;*.ql3||");
        EXPECT_EQ(b.initial, Work("LAST.QL3"));
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work), {}), 0);
}

TEST_F(ConversionsTest, TextDumps)
{
    RunWith(kCmdByteRom, Put("B.BIN", Counting(17)));
    EXPECT_EQ(ReadFileBytes(Work("B.ROM")), Golden("bytes17.rom"));

    std::string words;
    for (int w = 1; w <= 17; ++w)
        words += Words({static_cast<uint16_t>(w)});
    RunWith(kCmdOutputRom, Put("W.QL3", Ql3Header("X", 0, 6, 0, 17, 1, 1, 1) + words));
    EXPECT_EQ(ReadFileBytes(Work("W.ROM")), Golden("words17.rom"));

    // No unit: only the final line end. A trailing odd byte is no word.
    EXPECT_EQ(ToolFormatByteRom({}), "\n");
    EXPECT_EQ(ToolFormatWordRom({0x34, 0x12, 0x56}), "0000 1234 \n");
    // The line head grows past three digits: line 0x100 is offset 0x1000.
    const std::string big = ToolFormatByteRom(ByteVector(0x1001, 0xAB));
    EXPECT_NE(big.find("\n0FF0 "), std::string::npos);
    EXPECT_EQ(big.substr(big.size() - 10), "\n1000 AB \n");
}

TEST_F(ConversionsTest, DumpOfAnUnreadableFileSaysNothing)
{
    RunWith(kCmdByteRom, Work("absent.BIN"));
    RunWith(kCmdOutputRom, Work("absent.BIN"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(Exists("absent.ROM"));
}

TEST_F(ConversionsTest, IntelHexOfRawFiles)
{
    struct Case {
        std::string input;
        const char* golden;
    };
    const Case cases[] = {
        {Bytes({0xA5}), "one.hex"},
        {Counting(10), "ten.hex"},
        {Counting(16), "sixteen.hex"},
        {Counting(17), "seventeen.hex"},
        {std::string(16, '\0') + std::string(16, '\xFF'), "ff_second_record.hex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        RunWith(kCmdOutputHex, Put("H.BIN", c.input));
        EXPECT_EQ(ReadFileBytes(Work("H.HEX")), Golden(c.golden));
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ConversionsTest, IntelHexPastSixtyFourKilobytesStartsANewSegment)
{
    const ByteVector bytes(0x10010, 0x11);
    const std::string hex = ToolFormatIntelHex(bytes.data(), bytes.size());
    // 16 data bytes of 0x11: 0x10 + the offset's bytes + 16 * 0x11 = 0x120 + the offset's bytes (0xFFF0: 0x30F -> F1;
    // 0x0000: 0x120 -> E0); the extended address 0001: 2 + 4 + 1 = 7 -> F9.
    const std::string record16 = std::string(32, '1');
    EXPECT_EQ(hex.substr(0, 16), ":020000040000FA\n");
    EXPECT_NE(hex.find(":10FFF000" + record16 + "F1\n:020000040001F9\n:10000000" + record16 + "E0\n"),
              std::string::npos);
    EXPECT_EQ(hex.substr(hex.size() - 12), ":00000001FF\n");
}

TEST_F(ConversionsTest, IntelHexOfAProgramFileFillsTheOtpArea)
{
    // Three code words, the last one the option word; an OTP area of 8 words.
    const std::string header = Ql3Header("X", 2, 6, 0, 8, 1, 1, 1);
    RunWith(kCmdOutputHex, Put("Q.QL3", header + Words({0x1111, 0x2222, 0xABCD})));
    // 16 bytes: 0x10 + 0x11 + 0x11 + 0x22 + 0x22 + 0xCD + 0xAB = 0x1EE -> 0x12.
    EXPECT_EQ(ReadFileBytes(Work("Q.HEX")),
              ":020000040000FA\n:100000001111222200000000000000000000CDAB12\n:00000001FF\n");

    // A file longer than the OTP area is cut to it, with its own last word last.
    RunWith(kCmdOutputHex, Put("L.QL3", Ql3Header("X", 1, 6, 0, 2, 1, 1, 1) + Words({1, 2, 3, 0xBEEF})));
    // 0x04 + 0x01 + 0xEF + 0xBE = 0x1B2 -> 0x4E.
    EXPECT_EQ(ReadFileBytes(Work("L.HEX")), ":020000040000FA\n:040000000100EFBE4E\n:00000001FF\n");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ConversionsTest, IntelHexRefusesProgramFilesThatDoNotFit)
{
    struct Case {
        const char* what;
        std::string file;
        const char* message;
    };
    const Case cases[] = {
        {"used size not below the file's words", Ql3Header("X", 2, 6, 0, 8, 1, 1, 1) + Words({1, 2}),
         "The file format is unknown !!!"},
        {"used size equal to the capacity", Ql3Header("X", 2, 6, 0, 2, 1, 1, 1) + Words({1, 2, 3, 4}),
         "Code too large, can't fill to OTP !!!"},
        {"shorter than its header", std::string(100, ' '), "The file format is unknown !!!"},
        {"capacity past the program image", Ql3Header("X", 1, 6, 0, 0x7FFFFFFF, 1, 1, 1) + Words({1, 2, 3}),
         "The file format is unknown !!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        RunWith(kCmdOutputHex, Put("R.QL3", c.file));
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
        EXPECT_FALSE(Exists("R.HEX"));
    }
}

TEST_F(ConversionsTest, UnreadableInputOrOutputIsReportedAndNothingIsWritten)
{
    RunWith(kCmdSplit, Work("absent.BIN"));
    RunWith(kCmdOutputHex, Work("absent.BIN"));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Can't open the file " + Work("absent.BIN") + " !!!");

    // An output that cannot be created (a folder stands in its place): named in the message, nothing written.
    const std::string input = Put("O.BIN", Bytes({1, 2}));
    std::filesystem::create_directory(Work("O.HEX"));
    std::filesystem::create_directory(Work("O.ROM"));
    boxes.clear();
    RunWith(kCmdOutputHex, input);
    RunWith(kCmdByteRom, input);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Can't create the file " + Work("O.HEX") + " !!!",
                                                    "Can't create the file " + Work("O.ROM") + " !!!"}));
    EXPECT_TRUE(std::filesystem::is_empty(Work("O.HEX")));
    EXPECT_TRUE(std::filesystem::is_empty(Work("O.ROM")));
    // The split stops at its first output.
    std::filesystem::create_directory(Work("O.LOW"));
    boxes.clear();
    RunWith(kCmdSplit, input);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Can't create the file " + Work("O.LOW") + " !!!"});
    EXPECT_FALSE(Exists("O.HIG"));
}

// Every image tool refuses an empty input and one larger than any program image could be, with a message naming
// it, and writes nothing; the size is checked before the file is read.
TEST_F(ConversionsTest, EmptyAndOversizedInputsAreRefusedWithTheirNames)
{
    struct Command {
        int id;
        std::vector<const char*> outputs;
    };
    const Command commands[] = {
        {kCmdSplit, {"I.LOW", "I.HIG"}}, {kCmdOutputHex, {"I.HEX"}}, {kCmdOutputRom, {"I.ROM"}},
        {kCmdByteRom, {"I.ROM"}},        {kCmdReport, {}},          {kCmdOutputTst, {"I.WRT"}},
    };
    const std::string path = Work("I.BIN");
    for (const Command& c : commands) {
        SCOPED_TRACE(c.id);
        boxes.clear();
        WriteFileBytes(path, "");
        RunWith(c.id, path);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{path + " is empty !!!"});

        // One byte past the limit, as a sparse file: refused from its size alone.
        boxes.clear();
        std::filesystem::resize_file(path, kToolMaxInputBytes + 1);
        RunWith(c.id, path);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{path + " is too large (1048577 bytes): the tools read files of "
                                                              "at most 1048576 bytes !!!"});
        for (const char* output : c.outputs)
            EXPECT_FALSE(Exists(output)) << output;
    }
    // At the limit the input is read.
    std::filesystem::resize_file(path, kToolMaxInputBytes);
    boxes.clear();
    RunWith(kCmdSplit, path);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(std::filesystem::file_size(Work("I.LOW")), kToolMaxInputBytes / 2);
    EXPECT_EQ(std::filesystem::file_size(Work("I.HIG")), kToolMaxInputBytes / 2);
}

// A command that runs out of memory ends with a message; the program goes on.
TEST_F(ConversionsTest, AnAllocationFailureEndsTheCommandWithAMessage)
{
    ToolRunGuarded([] { throw std::bad_alloc(); });
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Allocate memory fail !!!"});
}

// The split's halves are written as a pair: when either cannot be written, both old files stay as they were.
TEST_F(ConversionsTest, SplitPairIsAllNewOrAllOld)
{
    const std::string input = Put("P.BIN", Bytes({1, 2, 3, 4}));
    for (const char* blocked : {"P.LOW", "P.HIG"}) {
        SCOPED_TRACE(blocked);
        Put("P.LOW", "old low");
        Put("P.HIG", "old high");
        // A file that may not be replaced stands for a disk that refuses the write.
        std::filesystem::permissions(Work(blocked), std::filesystem::perms::owner_read);
        boxes.clear();
        RunWith(kCmdSplit, input);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Can't create the file " + Work(blocked) + " !!!"});
        EXPECT_EQ(ReadFileBytes(Work("P.LOW")), "old low");
        EXPECT_EQ(ReadFileBytes(Work("P.HIG")), "old high");
        std::filesystem::permissions(Work(blocked), std::filesystem::perms::owner_all);
    }
    // The high half's rename fails after the low half has replaced its old file: the old low half comes back.
    static std::string refused;
    refused = Work("P.HIG");
    const AppRenameFn before = AppSetSetRenameForTests([](const char* from, const char* to) {
        if (refused == to) {
            errno = EIO;
            return -1;
        }
        return std::rename(from, to);
    });
    boxes.clear();
    RunWith(kCmdSplit, input);
    AppSetSetRenameForTests(before);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Can't create the file " + refused + " !!!"});
    EXPECT_EQ(ReadFileBytes(Work("P.LOW")), "old low");
    EXPECT_EQ(ReadFileBytes(Work("P.HIG")), "old high");
    // No temporary file and no kept old file is left beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work), {}), 3);
    boxes.clear();
    RunWith(kCmdSplit, input);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ReadFileBytes(Work("P.LOW")), Bytes({1, 3}));
    EXPECT_EQ(ReadFileBytes(Work("P.HIG")), Bytes({2, 4}));
}

// When the high half's rename fails and the folder then refuses to give the low half its old name back, the new
// low half stays and the old one is kept aside: the message says in which file.
TEST_F(ConversionsTest, AnOldHalfThatCannotBePutBackIsNamedInTheMessage)
{
    const std::string input = Put("P.BIN", Bytes({1, 2, 3, 4}));
    Put("P.LOW", "old low");
    Put("P.HIG", "old high");
    static std::string refused;
    refused = Work("P.HIG");
    const AppRenameFn before = AppSetSetRenameForTests([](const char* from, const char* to) {
        if (refused == to || std::string(from).find("/.P.LOW.old") != std::string::npos) {
            errno = EIO;
            return -1;
        }
        return std::rename(from, to);
    });
    RunWith(kCmdSplit, input);
    AppSetSetRenameForTests(before);
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(work))
        if (entry.path().filename().string().rfind(".P.LOW.old", 0) == 0)
            kept.push_back(entry.path().string());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadFileBytes(kept[0]), "old low");
    EXPECT_EQ(ReadFileBytes(Work("P.HIG")), "old high");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Can't create the file " + refused + " !!!\nThe old content of " +
                                                   Work("P.LOW") + " is kept in " + kept[0] + "."});
}

class SymbolMapTest : public ConversionsTest {
protected:
    void SetUp() override
    {
        ConversionsTest::SetUp();
        AsmResetSymbolTable();
        g_TargetPath = Work("T.asm");
    }
    void TearDown() override
    {
        AsmResetSymbolTable();
        g_TargetPath.clear();
        g_LastBuildOk = 0;
        ConversionsTest::TearDown();
    }
    static void Define(const char* name, int kind, int32_t value, uint8_t flags)
    {
        SymbolRecord* s = AsmDefineSymbol(name);
        ASSERT_NE(s, nullptr);
        s->kind = static_cast<uint8_t>(kind);
        s->value = value;
        s->flags = flags;
    }
};

TEST_F(SymbolMapTest, SymbolsInBucketOrderWithTheirLettersAndFlags)
{
    // A one-letter name hashes to its own code's low five bits: "A" to bucket 1, "B" to 2 ... "Q" and "q" both to
    // 17, where the newer is met first.
    Define("N", kSymEqu, 0x12, 1);                  // bucket 14
    Define("A", kSymCodeLabel, 0x123, 0);           // bucket 1
    Define("B", kSymBit, 0x7ABCDE, 1);              // bucket 2: B, value masked to 20 bits
    Define("C", kSymSysRegister, 0x86, 0);          // I
    Define("D", kSymSysBitsAlias, 0xF00086, 0);     // B
    Define("E", kSymDataLabel, 0x10020, 0);         // R
    Define("F", kSymLibDataLabel, 0x10021, 1);      // R
    Define("G", kSymTypedDataLabel, 0x30, 0);       // l
    Define("H", kSymImmediate, 0x55, 0);            // #
    Define("I", kSymProc, 0x200, 0);                // not listed
    Define("J", kSymEquAssign, 0x7, 0);             // not listed
    Define("K", kSymLibBit, 0x123456, 0);           // B
    Define("L", kSymSysRegAliasHere, 0x90, 1);      // I
    Define("Q", kSymCodeLabel, 1, 0);
    Define("q", kSymCodeLabel, 2, 0);
    g_LastBuildOk = 1;
    ASSERT_TRUE(ToolRunCommand(kCmdOutputMap));
    EXPECT_EQ(ReadFileBytes(Work("T.MAP")),
              "* L\t000123\tA\n"
              "  B\t0ABCDE\tB\n"
              "* I\t000086\tC\n"
              "* B\t000086\tD\n"
              "* R\t010020\tE\n"
              "  R\t010021\tF\n"
              "* l\t000030\tG\n"
              "* #\t000055\tH\n"
              "* B\t023456\tK\n"
              "  I\t000090\tL\n"
              "  E\t000012\tN\n"
              "* L\t000002\tq\n"
              "* L\t000001\tQ\n");
    EXPECT_TRUE(dialogs.browsed.empty());  // the map takes the last build's target, without a dialog
}

TEST_F(SymbolMapTest, NothingAfterAFailedBuild)
{
    Define("A", kSymCodeLabel, 1, 0);
    g_LastBuildOk = 0;
    ASSERT_TRUE(ToolRunCommand(kCmdOutputMap));
    EXPECT_FALSE(Exists("T.MAP"));
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

namespace {

// The .EPM command rebuilds the target with the .EPM switch on, and the map of that build follows.
TEST_F(ConversionsTest, EpmRebuildThenTheMapOfThatBuild)
{
    ProgramFolderCopy shipped;
    AppSetProgramFolder(shipped.folder());
    g_TargetPath = Put("T.asm", "        CHIP    QL3P7077\n"
                                "        JMP     Start\n"
                                "        ORG     8\n"
                                "Start:  NOP\n"
                                "        JMP     Start\n");
    g_LastBuildOk = 0;
    ASSERT_TRUE(ToolRunCommand(kCmdOutputEprom));
    EXPECT_EQ(g_LastBuildOk, 1) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(g_ChipPostAssembly.epmBuild, 0);  // the switch is off again once the build is over
    ASSERT_TRUE(Exists("T.EPM"));
    // The .EPM image: the raw code words of the build, as the program file carries them after its header.
    const std::string epm = ReadFileBytes(Work("T.EPM"));
    const std::string ql3 = ReadFileBytes(Work("T.QL3"));
    ASSERT_GE(epm.size(), 20u);
    ASSERT_GE(ql3.size(), 256 + epm.size());
    EXPECT_EQ(epm, ql3.substr(256, epm.size()));
    EXPECT_TRUE(dialogs.browsed.empty());

    ASSERT_TRUE(ToolRunCommand(kCmdOutputMap));
    const std::string map = ReadFileBytes(Work("T.MAP"));
    EXPECT_NE(map.find("  L\t000008\tStart\n"), std::string::npos) << map;  // referenced: a blank flag
    g_TargetPath.clear();
    g_LastBuildOk = 0;
}

}  // namespace
