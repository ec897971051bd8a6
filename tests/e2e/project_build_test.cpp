// The example project examples/PROJECT built end to end, the way the Build command builds an open project: each
// source of its LINK list assembled into its module file, the modules linked in LINK order into DEMO.QL3, and the
// modules reused by the next build as long as their sources are older.
//
// The expected bytes follow from the sources, the chip and the file formats:
// - MAIN.ASM assembles JMP start at address 0 (ORG 0), RETI at the interrupt vector 8 (ORG 8) and, from ORG 10H,
//   MOV A,#5 / CALL delay / JMP start / tick: NOP / RET at addresses 16-20, then the procedure fill (MOV A,value /
//   MOV counter,A / the RET of ENDP) at 21-23; LIB/DELAY.ASM, an absolute module, continues at address 24 with
//   MOV A,#0x20 / MOV counter,A / CALL tick / fill(#3) / RET, the call being MOV A,#3 / MOV value,A / CALL fill.
//   The two modules call each
//   other: delay, tick and fill are PUBLIC where they are defined, EXTERN LABEL or EXTERN PROC where they are
//   used. They share RAM: MAIN.ASM's data segment starts at 0 with two bytes of spare and the PUBLIC byte counter
//   at 2, which DELAY.ASM declares EXTERN BYTE; the data segment ends at 3, where the RAM allocation after the
//   link places fill's parameter value. The chip's symbol file SYMBOL/QL3P7077.SYM gives the words:
//   MOV A,#CONST is 0x2D00 with the constant in bits 0-7, MOV A,M 0x1E00 and MOV M,A 0x1F00 with the address's
//   low byte in bits 0-7, NOP is 0x0000, JMP ADR_ABS is 0x8000 and CALL ADR_ABS 0xC000 with the address in the
//   low bits, RET is 0x0E00, RETI 0x0F00. Words 1-3 and 9-15 are left 0, and words 4-7 take the chip's test words
//   (below). So the program is 8010 0000 0000 0000 5A5A A5A5 0000 FFFF 0F00 0000 0000 0000 0000 0000 0000 0000
//   2D05 C018 8010 0000 0E00 1E03 1F02 0E00 2D20 1F02 C013 2D03 1F03 C015 0E00, thirty-one words. Nothing runs
//   from the interrupt vector but RETI, so fill's parameter is a variable of the main program.
// - Relocatable (Enable Optimizations): each module is assembled from address 0, the link appends them with a
//   separator word after each, and the code placement keeps the fixed-address blocks (ORG 0, ORG 8, ORG 10H) at
//   their targets and packs DELAY's code range behind them without the separators, so the words are the same
//   thirty-one; the end of the program is the position after the last range's separator (32).
// - DEMO.QL3 starts with the 256-byte text header "%15s %10s:%04X %08X0006%04X%08X%04X%04X%04X%04X" (chip name,
//   program version, INC_VER 0x0102, used size 31, the format number, code-option word 0x03F8, OTP_BODY_SIZE 0x1000,
//   PGM_TYPE 1, ASM_FORMAT 1, option layout 2, CHIP_ID 0x7077), zero bytes from byte 72, then the code words,
//   little-endian.
// - Each module file begins with the format version 8 and the link mode 0, as u32 values.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <string>

#include "asm/pass/chip_select.h"
#include "builder/build_commands.h"
#include "builder/build_globals.h"
#include "builder/linker.h"
#include "builder/project.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "asm/base/asm_globals.h"
#include "platform/ide_services.h"
#include "platform/ide_settings.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "support/program_runner.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

// The thirty-one words of the program, little-endian.
const std::vector<uint16_t> kWordList = {0x8010, 0x0000, 0x0000, 0x0000, 0x5A5A, 0xA5A5, 0x0000, 0xFFFF,
                                         0x0F00, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
                                         0x2D05, 0xC018, 0x8010, 0x0000, 0x0E00, 0x1E03, 0x1F02, 0x0E00,
                                         0x2D20, 0x1F02, 0xC013, 0x2D03, 0x1F03, 0xC015, 0x0E00};
const std::string kWords = [] {
    std::string bytes;
    for (uint16_t w : kWordList) {
        bytes += static_cast<char>(w & 0xFF);
        bytes += static_cast<char>(w >> 8);
    }
    return bytes;
}();

class ProjectExample : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        char cwd[PATH_MAX];
        savedCwd_ = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
        AppSetProgramFolder(program.folder());
        SetIdeUiServices(&ui_);
        savedBox_ = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned type) {
            boxes_.push_back(text);
            return MessageBoxDefaultAnswer(type);
        });
        work_ = program.workFolder() + "/PROJECT/";
        fs::copy(std::string(K7_SOURCE_DIR) + "/examples/PROJECT", work_, fs::copy_options::recursive);
        PrjClearState();
        g_Cfg.report = 1;
        g_Cfg.optimization = 0;
    }

    void TearDown() override
    {
        PrjClearState();
        g_Cfg.report = 0;
        ChipResetAttributes();
        ChipAttributes::RomSize = 0;
        ChipAttributes::UserRomSize = 0;
        g_ChipRecord.Clear();
        g_CurrentChip.name.clear();
        g_LinkProjectChip.clear();
        SetMessageBoxHandler(std::move(savedBox_));
        SetIdeUiServices(nullptr);
        AppSetProgramFolder("");
        if (::chdir(savedCwd_.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << savedCwd_;
    }

    std::string Pane() const { return PaneTextOf(ui_); }

    // Everything in the folder made `age` old.
    static void AgeTree(const std::string& root, std::chrono::seconds age)
    {
        const fs::file_time_type when = fs::file_time_type::clock::now() - age;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file())
                fs::last_write_time(e.path(), when);
    }

    std::vector<uint16_t> OneFileWords(size_t count);

    HeadlessIdeUi ui_;
    std::vector<std::string> boxes_;
    std::string work_;

private:
    std::string savedCwd_;
    MessageBoxHandler savedBox_;
};

TEST_F(ProjectExample, BuildsModuleByModuleAndLinksThem)
{
    ASSERT_EQ(PrjOpenProjectFile(work_ + "DEMO.PRJ"), 1);
    EXPECT_EQ(g_Project.sourceFiles, (std::vector<std::string>{work_ + "MAIN.ASM", work_ + "LIB/DELAY.ASM"}));
    const std::string mainSource = ReadFileBytes(work_ + "MAIN.ASM");
    const std::string delaySource = ReadFileBytes(work_ + "LIB/DELAY.ASM");
    ASSERT_TRUE(BuildRunCommand(kCmdBuildProject));
    ASSERT_EQ(g_LastBuildOk, 1) << Pane();
    EXPECT_TRUE(boxes_.empty());
    // The main module's block sets every option the rules leave to the source: the first build writes nothing
    // into the sources, so their lines stay where the editor and the breakpoints have them.
    EXPECT_EQ(ReadFileBytes(work_ + "MAIN.ASM"), mainSource);
    EXPECT_EQ(ReadFileBytes(work_ + "LIB/DELAY.ASM"), delaySource);

    // The items in LINK order, then the link.
    const std::string pane = Pane();
    EXPECT_EQ(pane.rfind("Compile ...\n" + work_ + "MAIN.ASM\n" + work_ + "LIB/DELAY.ASM\nLink ...\n", 0), 0u)
        << pane;

    // The link finishes the image as a single-source build is finished: words 4-7 take QL3P7077's
    // MASK_TEST_CODE 0x5A5A, 0xA5A5, 0x0000, 0xFFFF. MAIN.ASM's items: Security Disable (row 0, value 1: 0x001),
    // Watch_Dog Enable (row 1, value 1: 0x002), High_Clk IHRC_16M, Fcpu Fhosc_4, Reset_Pin Reset and LVD LVD_L
    // (all value 0), Noise_Filter Disable (row 11, value 1: 0x800); with the Fix_High rows 12-15 (0xF000) the
    // option value is 0xF803 and the code-option word 0x03F8 (its bytes exchanged); the last ROM word holds the
    // value's bytes 0 and 1 (byte form of PGM_TYPE 1): 0x03F8.
    const std::string header = "       QL3P7077 " + ProgramFileVersionField() +
                               ":0102 0000001F"
                               "0006"
                               "03F8"
                               "00001000"
                               "0001"
                               "0001"
                               "0002"
                               "7077";
    const std::string words = kWords;
    const std::string image = ReadFileBytes(work_ + "DEMO.QL3");
    ASSERT_EQ(image.size(), 256u + 2 * 0x1000);
    EXPECT_EQ(image.substr(0, 72), header);
    EXPECT_EQ(image.substr(72, 256 - 72), std::string(256 - 72, '\0'));
    EXPECT_EQ(image.substr(256, words.size()), words);
    EXPECT_EQ(image.substr(256 + words.size(), 2 * 0xFFF - words.size()), std::string(2 * 0xFFF - words.size(), '\0'));
    EXPECT_EQ(image.substr(256 + 2 * 0xFFF), std::string("\xF8\x03", 2));

    for (const std::string& module : {work_ + "OBJ/MAIN.LIB", work_ + "LIB/OBJ/DELAY.LIB"}) {
        const std::string bytes = ReadFileBytes(module);
        ASSERT_GE(bytes.size(), 8u) << module;
        EXPECT_EQ(bytes.substr(0, 8), std::string("\x08\0\0\0\0\0\0\0", 8)) << module;
    }

    const std::string err = ReadFileBytes(work_ + "DEMO.ERR");
    ASSERT_GE(err.size(), 8u);
    EXPECT_EQ(err.substr(err.size() - 8), "\nSuccess");
    // fill's parameter, after the data segment's three bytes, belongs to the main program: nothing runs it from
    // the interrupt vector.
    EXPECT_NE(err.find("Use local variable from 0x0003 to 0x0003 .."), std::string::npos) << err;
    EXPECT_EQ(err.find("Use interrupt variable"), std::string::npos) << err;

    // Built again with nothing changed, the modules stay as they are and the program comes out the same.
    // Sources and chip files three hours old, the modules and the program two.
    AgeTree(program.folder(), std::chrono::hours(3));
    AgeTree(work_, std::chrono::hours(3));
    for (const char* made : {"OBJ/MAIN.LIB", "LIB/OBJ/DELAY.LIB", "DEMO.QL3"})
        fs::last_write_time(work_ + made, fs::file_time_type::clock::now() - std::chrono::hours(2));
    const auto mainTime = fs::last_write_time(work_ + "OBJ/MAIN.LIB");
    const auto delayTime = fs::last_write_time(work_ + "LIB/OBJ/DELAY.LIB");
    BuildRunCommand(kCmdBuildProject);
    ASSERT_EQ(g_LastBuildOk, 1) << Pane();
    EXPECT_EQ(fs::last_write_time(work_ + "OBJ/MAIN.LIB"), mainTime);
    EXPECT_EQ(fs::last_write_time(work_ + "LIB/OBJ/DELAY.LIB"), delayTime);
    EXPECT_EQ(ReadFileBytes(work_ + "DEMO.QL3"), image);

    // Rebuild All makes both modules again, and the same program.
    BuildRunCommand(kCmdBuildRebuildAll);
    ASSERT_EQ(g_LastBuildOk, 1) << Pane();
    EXPECT_NE(fs::last_write_time(work_ + "OBJ/MAIN.LIB"), mainTime);
    EXPECT_NE(fs::last_write_time(work_ + "LIB/OBJ/DELAY.LIB"), delayTime);
    EXPECT_EQ(ReadFileBytes(work_ + "DEMO.QL3"), image);
}

// The same program assembled from one file: both sources without their CHIP, PUBLIC and EXTERN lines after
// the first module's. Returns the first `count` code words of ONE.QL3.
std::vector<uint16_t> ProjectExample::OneFileWords(size_t count)
{
    std::string one = ReadFileBytes(work_ + "MAIN.ASM");
    for (const std::string& line : TextLines(ReadFileBytes(work_ + "LIB/DELAY.ASM")))
        if (line.find("CHIP") == std::string::npos && line.find("PUBLIC") == std::string::npos &&
            line.find("EXTERN") == std::string::npos)
            one += line + "\n";
    WriteFileBytes(work_ + "ONE.ASM", one);
    const ProgramRun run = program.Run({"/a", "ONE.ASM"}, work_);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    return ProgramFileCodeWords(ReadFileBytes(work_ + "ONE.QL3"), count);
}

TEST_F(ProjectExample, ARelocatableBuildPlacesTheModulesAsTheOneFileBuildDoes)
{
    EXPECT_EQ(OneFileWords(kWordList.size()), kWordList);

    g_Cfg.optimization = 1;
    ASSERT_EQ(PrjOpenProjectFile(work_ + "DEMO.PRJ"), 1);
    ASSERT_TRUE(BuildRunCommand(kCmdBuildProject));
    ASSERT_EQ(g_LastBuildOk, 1) << Pane();
    std::vector<uint16_t> placed = kWordList;
    placed.push_back(0x0000);
    EXPECT_EQ(ProgramFileCodeWords(ReadFileBytes(work_ + "DEMO.QL3"), placed.size()), placed);
    const std::string image = ReadFileBytes(work_ + "DEMO.QL3");
    EXPECT_EQ(image.substr(16 + 10, 14), ":0102 00000020") << image.substr(0, 72);

    // Each module file carries the relocatable link mode.
    for (const std::string& module : {work_ + "OBJ/MAIN.LIB", work_ + "LIB/OBJ/DELAY.LIB"}) {
        const std::string bytes = ReadFileBytes(module);
        ASSERT_GE(bytes.size(), 8u) << module;
        EXPECT_EQ(bytes.substr(0, 8), std::string("\x08\0\0\0\x01\0\0\0", 8)) << module;
    }
}

TEST_F(ProjectExample, TheCurrentLocationMovesWithTheCode)
{
    // The second module, assembled from address 0 and placed at 24, jumps to the current location and two words
    // past it: JMP $ at 26 is 0x801A, JMP $+2 at 27 is 0x801D, then NOP and RET.
    WriteFileBytes(work_ + "LIB/DELAY.ASM", "        CHIP    QL3P7077\n"
                                            "        PUBLIC  delay\n"
                                            "        EXTERN  LABEL tick\n"
                                            "delay:  MOV     A, #0x20\n"
                                            "        CALL    tick\n"
                                            "        JMP     $\n"
                                            "        JMP     $+2\n"
                                            "        NOP\n"
                                            "        RET\n");
    std::vector<uint16_t> words(kWordList.begin(), kWordList.begin() + 25);  // up to MOV A,#0x20
    for (uint16_t w : {0xC013, 0x801A, 0x801D, 0x0000, 0x0E00})
        words.push_back(w);
    EXPECT_EQ(OneFileWords(words.size()), words);

    // Relocatable: the same words, then the last range's separator.
    g_Cfg.optimization = 1;
    ASSERT_EQ(PrjOpenProjectFile(work_ + "DEMO.PRJ"), 1);
    ASSERT_TRUE(BuildRunCommand(kCmdBuildRebuildAll));
    ASSERT_EQ(g_LastBuildOk, 1) << Pane();
    std::vector<uint16_t> placed = words;
    placed.push_back(0x0000);
    EXPECT_EQ(ProgramFileCodeWords(ReadFileBytes(work_ + "DEMO.QL3"), placed.size()), placed);
}

// A check of the linked program that finds no source line of its own names the first source's CHIP statement,
// as a one-file build names its CHIP statement: here the top-level ENDP ends the source before any word, so words
// 0-3 hold no jump.
TEST_F(ProjectExample, AProgramCheckOfTheLinkNamesTheFirstSource)
{
    WriteFileBytes(work_ + "DEMO.PRJ", "[LINK]\nITEM_1=MAIN.ASM\n");
    WriteFileBytes(work_ + "MAIN.ASM", "; one item\n        CHIP    QL3P7077\n        ENDP\n");
    ASSERT_EQ(PrjOpenProjectFile(work_ + "DEMO.PRJ"), 1);
    BuildRunCommand(kCmdBuildRebuildAll);
    EXPECT_EQ(g_LastBuildOk, 0) << Pane();
    const std::string err = ReadFileBytes(work_ + "DEMO.ERR");
    EXPECT_NE(err.find("MAIN.ASM(2) : error : ORG 0 - 3 must be NOP and JMP to ORG 8 or above !!!"), std::string::npos)
        << err;
    EXPECT_EQ(err.find(".INC"), std::string::npos) << err;
    EXPECT_NE(Pane().find(work_ + "MAIN.ASM(2): ORG 0 - 3 must be NOP and JMP"), std::string::npos) << Pane();
}

// A top-level ENDP ends the assembly at its line and the build still succeeds, but the chip's post-assembly pass
// runs only after an assembly that was not ended early: built alone, the program file holds just the words the
// source wrote, JMP Start (0x8008) at 0 and at 9 with NOP at 8, and words 1-7 and the option word at the ROM end
// stay 0, with no checksum line. The link runs the chip's checks and finishes the ROM whatever ended its modules:
// as a project, words 4-7 take QL3P7077's MASK_TEST_CODE 0x5A5A, 0xA5A5, 0x0000, 0xFFFF and the checksum is shown.
TEST_F(ProjectExample, ATopLevelEndpSkipsTheChipsFinishingAloneButNotInTheLink)
{
    WriteFileBytes(work_ + "EARLY.ASM", "        CHIP    QL3P7077\n"
                                        "        ORG     0\n"
                                        "        JMP     Start\n"
                                        "        ORG     8\n"
                                        "Start:  NOP\n"
                                        "        JMP     Start\n"
                                        "        ENDP    Start\n"
                                        "        RET\n");
    const std::vector<uint16_t> alone = {0x8008, 0, 0, 0, 0, 0, 0, 0, 0x0000, 0x8008, 0};
    const ProgramRun run = program.Run({"/a", "EARLY.ASM"}, work_);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string image = ReadFileBytes(work_ + "EARLY.QL3");
    ASSERT_EQ(image.size(), 256u + 2 * 0x1000);
    EXPECT_EQ(ProgramFileCodeWords(image, alone.size()), alone);
    EXPECT_EQ(image.substr(256 + 2 * 0xFFF), std::string(2, '\0'));
    const std::string aloneErr = ReadFileBytes(work_ + "EARLY.ERR");
    EXPECT_EQ(aloneErr.substr(aloneErr.size() - 8), "\nSuccess") << aloneErr;
    EXPECT_EQ(aloneErr.find("EPROM Check Sum"), std::string::npos) << aloneErr;

    WriteFileBytes(work_ + "DEMO.PRJ", "[LINK]\nITEM_1=EARLY.ASM\n");
    ASSERT_EQ(PrjOpenProjectFile(work_ + "DEMO.PRJ"), 1);
    ASSERT_TRUE(BuildRunCommand(kCmdBuildRebuildAll));
    ASSERT_EQ(g_LastBuildOk, 1) << Pane();
    const std::vector<uint16_t> linked = {0x8008, 0, 0, 0, 0x5A5A, 0xA5A5, 0x0000, 0xFFFF, 0x0000, 0x8008, 0};
    EXPECT_EQ(ProgramFileCodeWords(ReadFileBytes(work_ + "DEMO.QL3"), linked.size()), linked);
    EXPECT_NE(Pane().find("EPROM Check Sum is "), std::string::npos) << Pane();
}

// Every module of a link takes one of the 255 scope ids that a link has for modules: a project with more items is
// refused at once, before any item is assembled, with a message that names the limit. (The items' lines would
// otherwise fill the Build pane's 250 lines and hide the link's message.)
TEST_F(ProjectExample, AProjectOfMoreItemsThanALinkTakesIsRefusedAtOnce)
{
    for (int n : {256, 5000}) {
        SCOPED_TRACE(n);
        std::string prj = "[LINK]\n";
        for (int i = 1; i <= n; ++i) {
            const std::string name = "I" + std::to_string(i) + ".ASM";
            prj += "ITEM_" + std::to_string(i) + "=" + name + "\n";
            WriteFileBytes(work_ + name, "        CHIP    QL3P7077\n        NOP\n");
        }
        WriteFileBytes(work_ + "DEMO.PRJ", prj);
        ASSERT_EQ(PrjOpenProjectFile(work_ + "DEMO.PRJ"), 1);
        ui_.buildPane.clear();
        BuildRunCommand(kCmdBuildRebuildAll);
        EXPECT_EQ(g_LastBuildOk, 0);
        EXPECT_NE(Pane().find("The project has " + std::to_string(n) + " items, one link takes at most 255 modules ..."),
                  std::string::npos)
            << Pane();
        EXPECT_EQ(Pane().find("I1.ASM"), std::string::npos) << "no item is assembled\n" << Pane();
        EXPECT_FALSE(fs::exists(work_ + "OBJ/I1.LIB"));
        // The refusal is in the message file too, which says no "Success"; the sizes name the chip as a build
        // that selected none does.
        const std::string err = ReadFileBytes(work_ + "DEMO.ERR");
        EXPECT_NE(err.find("The project has " + std::to_string(n) + " items, one link takes at most 255 modules ..."),
                  std::string::npos)
            << err;
        EXPECT_EQ(err.find("Success"), std::string::npos) << err;
        EXPECT_NE(Pane().find("Chip Undef Chip has maximum "), std::string::npos) << Pane();
        EXPECT_EQ(Pane().find("Chip  has"), std::string::npos) << Pane();
    }
}

// The project's sources without a code-option block: the first build writes one into MAIN.ASM, and the program
// it links is debugged at the lines the sources hold after that build. The lines are looked up in the files as
// they now stand: the reset vector's JMP start (address 0), start's MOV A,#5 (16) and delay's MOV A,#0x20 (24); no
// code address names the data line of counter.
TEST_F(ProjectExample, TheFirstBuildWritesTheBlockAndRecordsTheLinesAsTheSourcesNowHoldThem)
{
    auto strip = [](const std::string& text) {
        std::string out;
        bool inBlock = false;
        for (const std::string& line : TextLines(text)) {
            const bool marker = line.find("QUELT_CODE_OPTION") != std::string::npos;
            if (marker)
                inBlock = line.find("//{{") != std::string::npos;
            if (!marker && !inBlock && line.find(".Code_Option") == std::string::npos)
                out += line + "\n";
        }
        return out;
    };
    for (const char* name : {"MAIN.ASM", "LIB/DELAY.ASM"})
        WriteFileBytes(work_ + name, strip(ReadFileBytes(work_ + name)));
    const std::string mainBefore = ReadFileBytes(work_ + "MAIN.ASM");

    // The 1-based line of the file that starts with `start` (after blanks), 0 when none.
    auto lineOf = [](const std::string& path, const std::string& start) {
        const std::vector<std::string> lines = TextLines(ReadFileBytes(path));
        for (size_t i = 0; i < lines.size(); ++i) {
            const size_t at = lines[i].find_first_not_of(" \t");
            if (at != std::string::npos && lines[i].compare(at, start.size(), start) == 0)
                return static_cast<uint32_t>(i + 1);
        }
        return 0u;
    };
    auto fileIndex = [](const std::string& path) {
        for (size_t i = 0; i < g_AsmSourceFiles.size(); ++i)
            if (AppNormalizePath(g_AsmSourceFiles[i]) == AppNormalizePath(path))
                return static_cast<uint32_t>(i);
        return UINT32_MAX;
    };
    auto checkLines = [&] {
        ASSERT_NE(g_SourceRecords, nullptr);
        const uint32_t mainFile = fileIndex(work_ + "MAIN.ASM");
        const uint32_t delayFile = fileIndex(work_ + "LIB/DELAY.ASM");
        ASSERT_NE(mainFile, UINT32_MAX);
        ASSERT_NE(delayFile, UINT32_MAX);
        EXPECT_EQ(g_SourceRecords[0].file, mainFile);
        EXPECT_EQ(g_SourceRecords[0].line, lineOf(work_ + "MAIN.ASM", "JMP     start           ; the reset"));
        EXPECT_EQ(g_SourceRecords[16].file, mainFile);
        EXPECT_EQ(g_SourceRecords[16].line, lineOf(work_ + "MAIN.ASM", "start:"));
        EXPECT_EQ(g_SourceRecords[24].file, delayFile);
        EXPECT_EQ(g_SourceRecords[24].line, lineOf(work_ + "LIB/DELAY.ASM", "delay:"));
        const uint32_t counterLine = lineOf(work_ + "MAIN.ASM", "counter DS");
        ASSERT_NE(counterLine, 0u);
        for (uint32_t address = 0; address < kWordList.size(); ++address)
            EXPECT_FALSE(g_SourceRecords[address].file == mainFile && g_SourceRecords[address].line == counterLine)
                << address;
    };

    ASSERT_EQ(PrjOpenProjectFile(work_ + "DEMO.PRJ"), 1);
    ASSERT_TRUE(BuildRunCommand(kCmdBuildProject));
    ASSERT_EQ(g_LastBuildOk, 1) << Pane();
    const std::string mainAfter = ReadFileBytes(work_ + "MAIN.ASM");
    ASSERT_NE(mainAfter, mainBefore);
    EXPECT_NE(mainAfter.find("        CHIP    QL3P7077        ; every module names the project's chip\n"
                             "//{{QUELT_CODE_OPTION\n"),
              std::string::npos)
        << mainAfter;
    EXPECT_LT(lineOf(work_ + "MAIN.ASM", "JMP     start           ; the reset"),
              lineOf(work_ + "MAIN.ASM", "start:"));
    checkLines();
    EXPECT_EQ(ProgramFileCodeWords(ReadFileBytes(work_ + "DEMO.QL3"), kWordList.size()), kWordList);

    // The next build finds the module files newer than their sources and uses them: the lines stay true.
    AgeTree(program.folder(), std::chrono::hours(3));
    AgeTree(work_, std::chrono::hours(3));
    for (const char* made : {"OBJ/MAIN.LIB", "LIB/OBJ/DELAY.LIB", "DEMO.QL3"})
        fs::last_write_time(work_ + made, fs::file_time_type::clock::now() - std::chrono::hours(2));
    const auto mainTime = fs::last_write_time(work_ + "OBJ/MAIN.LIB");
    ASSERT_TRUE(BuildRunCommand(kCmdBuildProject));
    ASSERT_EQ(g_LastBuildOk, 1) << Pane();
    EXPECT_EQ(fs::last_write_time(work_ + "OBJ/MAIN.LIB"), mainTime);
    EXPECT_EQ(ReadFileBytes(work_ + "MAIN.ASM"), mainAfter);
    checkLines();
}

// A project build that stops at an item never leaves the "Success" of the build before it in the message file.
TEST_F(ProjectExample, AFailedItemLeavesNoEarlierSuccessInTheMessageFile)
{
    ASSERT_EQ(PrjOpenProjectFile(work_ + "DEMO.PRJ"), 1);
    BuildRunCommand(kCmdBuildRebuildAll);
    ASSERT_EQ(g_LastBuildOk, 1) << Pane();
    ASSERT_TRUE(ReadFileBytes(work_ + "DEMO.ERR").ends_with("\nSuccess"));
    for (const char* name : {"MAIN.ASM", "LIB/DELAY.ASM"}) {
        SCOPED_TRACE(name);
        const std::string source = ReadFileBytes(work_ + name);
        WriteFileBytes(work_ + name, source + "        NOSUCHWORD\n");
        ASSERT_EQ(PrjOpenProjectFile(work_ + "DEMO.PRJ"), 1);
        BuildRunCommand(kCmdBuildRebuildAll);
        EXPECT_EQ(g_LastBuildOk, 0) << Pane();
        const std::string err = ReadFileBytes(work_ + "DEMO.ERR");
        EXPECT_EQ(err.find("Success"), std::string::npos) << err;
        EXPECT_NE(err.find("error"), std::string::npos) << err;
        WriteFileBytes(work_ + name, source);
    }
    // Without REPORT the build writes no message file and removes the old one.
    g_Cfg.report = 0;
    WriteFileBytes(work_ + "DEMO.ERR", "old\nSuccess");
    ASSERT_EQ(PrjOpenProjectFile(work_ + "DEMO.PRJ"), 1);
    BuildRunCommand(kCmdBuildRebuildAll);
    EXPECT_FALSE(fs::exists(work_ + "DEMO.ERR"));
}

TEST_F(ProjectExample, AnExternThatNoModuleDefinesFailsTheLink)
{
    WriteFileBytes(work_ + "LIB/DELAY.ASM", "        CHIP    QL3P7077\ndelay2: RET\n");
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        g_Cfg.optimization = mode;
        ASSERT_EQ(PrjOpenProjectFile(work_ + "DEMO.PRJ"), 1);
        BuildRunCommand(kCmdBuildRebuildAll);
        EXPECT_EQ(g_LastBuildOk, 0) << Pane();
        EXPECT_NE(Pane().find("delay"), std::string::npos) << Pane();
    }
}

// A procedure declared by a prototype and called before its PROC, built as a project of that one source: the call
// stores its argument into the parameter's own cell, as the one-file build does. No .DATA: the data start is 0; the
// only global, Total, takes 0x00, so G = 1 and every procedure's RAM begins at 1 or above (Pulse, reached from the
// interrupt, at I = max(L, high water) = 1): len is 0x01. The words: JMP Start at 0; from ORG 8 PUSH 0x0400, the
// call MOV A,#2 0x2D02 / MOV len,A 0x1F01 / CALL Pulse 0xC00E, POP 0x0500, RETI 0x0F00; Pulse at 14: MOV A,len
// 0x1E01 and the RET of ENDP 0x0E00; Start at 16: MOV Total,A 0x1F00, then JMP Main 0x8011.
TEST_F(ProjectExample, ACallBeforeTheProcedureStoresIntoTheParametersOwnCell)
{
    WriteFileBytes(work_ + "PULSE.ASM", "\tCHIP QL3P7077\n"
                                        "void\tPulse(BYTE len)\n"
                                        "\tORG 0\n"
                                        "\tJMP Start\n"
                                        "\tORG 8\n"
                                        "Isr:\tPUSH\n"
                                        "\tPulse(#2)\n"
                                        "\tPOP\n"
                                        "\tRETI\n"
                                        "Pulse\tPROC\tlen\n"
                                        "\tMOV A, len\n"
                                        "\tENDP\n"
                                        "BYTE\tTotal\n"
                                        "Start:\tMOV Total, A\n"
                                        "Main:\tJMP Main\n");
    WriteFileBytes(work_ + "PULSE.PRJ", "[LINK]\nITEM_1=PULSE.ASM\n");
    const std::vector<uint16_t> expected = {0x0400, 0x2D02, 0x1F01, 0xC00E, 0x0500,
                                            0x0F00, 0x1E01, 0x0E00, 0x1F00, 0x8011};
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        g_Cfg.optimization = mode;
        ASSERT_EQ(PrjOpenProjectFile(work_ + "PULSE.PRJ"), 1);
        ASSERT_TRUE(BuildRunCommand(kCmdBuildRebuildAll));
        ASSERT_EQ(g_LastBuildOk, 1) << Pane();
        const std::vector<uint16_t> words = ProgramFileCodeWords(ReadFileBytes(g_LastImagePath), 18);
        ASSERT_EQ(words.size(), 18u);
        EXPECT_EQ(words[0], 0x8010);
        EXPECT_EQ(std::vector<uint16_t>(words.begin() + 8, words.end()), expected);
    }
}

}  // namespace
