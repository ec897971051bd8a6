// The link step: module files of a project read back into one image through the build driver, labels joined
// across modules, references patched as soon as their value is known, and the linker's messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/base/messages.h"
#include "asm/base/ref_chains.h"
#include "link_test_support.h"
#include "support/program_runner.h"

namespace linktest {
namespace {

using Lines = std::vector<std::string>;

// A program of three modules: A uses labels of B (defined after A) and of C (the last module), B uses A's label
// and C's, C uses B's. Within A a label is used before its definition.
const Lines kMainA = {
    "EXTERN FAR, LAST",
    "START: 0x1000 + FAR",
    "0x2000 + LOCALA",
    "LOCALA: 0x3000 + LAST",
    "0x0001 + START",
};
const Lines kModuleB = {
    "EXTERN START, LAST",
    "FAR: 0x4000 + START",
    "0x5000 + LAST",
    "0x6000 + FAR",
};
const Lines kModuleC = {
    "EXTERN FAR",
    "LAST: 0x7000 + FAR",
    "0x0000 + LAST",
};
// The two-module program: A and B without the third module's label.
const Lines kMainA2 = {
    "EXTERN FAR",
    "START: 0x1000 + FAR",
    "0x2000 + LOCALA",
    "LOCALA: 0x3000",
};
const Lines kModuleB2 = {
    "EXTERN START",
    "FAR: 0x4000 + START",
    "0x6000 + FAR",
};

struct Module {
    std::string name;
    Lines lines;
};

class LinkerTest : public LinkFixture {
protected:
    // The image of the one-file build of the modules' lines: the main source with the others included in order.
    std::vector<ImageWord> OneFileImage(const std::vector<Module>& modules)
    {
        BeginBuild();
        for (const Module& m : modules)
            AssembleLines(SourcePath(m.name), m.lines, false);
        EXPECT_EQ(g_Report.asmOutputValid, 1);
        return Image();
    }

    void BuildModules(const std::vector<Module>& modules)
    {
        for (std::size_t i = 0; i < modules.size(); ++i)
            BuildModule(modules[i].name, modules[i].lines, i == 0);
    }

    // The code words of the image from address 0.
    static std::vector<uint16_t> CodeWords(uint32_t size)
    {
        std::vector<uint16_t> words;
        for (uint32_t a = 0; a < size; ++a)
            words.push_back(static_cast<uint16_t>(ImgGetCodeWord(a)));
        return words;
    }

    // Each source assembled by itself as a project item (the first the main module), its result written as its
    // module file; relocatable in link mode 1.
    void AssembleModuleFiles(const std::vector<std::string>& names)
    {
        g_BuildWriteOutputs = 1;
        g_AsmRequest.libraryTarget = 1;
        for (const std::string& name : names) {
            g_AsmRequest.linkExpectMain = name == names.front() ? 1 : 0;
            g_AsmRequest.linkPlacementPending = g_LinkMode;
            g_TargetPath = SourcePath(name);
            EXPECT_EQ(BuildAssembleTarget(g_TargetPath), 1) << name << ::testing::PrintToString(PaneTexts());
            EXPECT_TRUE(fs::exists(ModulePath(name))) << name;
        }
        g_AsmRequest.libraryTarget = 0;
        g_BuildWriteOutputs = 0;
        g_AsmRequest.linkPlacementPending = 0;
    }

    std::vector<std::string> Names(const std::vector<Module>& modules)
    {
        std::vector<std::string> names;
        for (const Module& m : modules)
            names.push_back(m.name);
        return names;
    }
};

// ---- linking whole programs ---------------------------------------------------------------------------------------

TEST_F(LinkerTest, ProgramsOfTwoAndThreeModulesLinkToTheImageOfTheOneFileBuild)
{
    const std::vector<std::vector<Module>> programs = {
        {{"A", kMainA2}, {"B", kModuleB2}},
        {{"A", kMainA}, {"B", kModuleB}, {"C", kModuleC}},
    };
    for (const std::vector<Module>& modules : programs) {
        SCOPED_TRACE(modules.size());
        const std::vector<ImageWord> expected = OneFileImage(modules);
        ASSERT_FALSE(expected.empty());

        BuildModules(modules);
        ASSERT_EQ(LinkProject(Names(modules)), 1) << ::testing::PrintToString(PaneTexts());
        EXPECT_EQ(Image(), expected);
        // Each module gets a scope of its own: 1 for the first, 2 for the second ...
        uint32_t address = 0;
        for (std::size_t i = 0; i < modules.size(); ++i) {
            for (const std::string& line : modules[i].lines) {
                if (line.rfind("EXTERN", 0) == 0)
                    continue;
                EXPECT_EQ(ImgGetSourceRecord(address)->scope, i + 1) << address;
                ++address;
            }
        }
        EXPECT_EQ(g_LinkState.byteChainPool.length, modules.size() + 1);
        EXPECT_TRUE(PaneHas("Link ...")) << ::testing::PrintToString(PaneTexts());
    }
}

TEST_F(LinkerTest, TheLinkLineIsAnInformationalLineOfTheMessageFileToo)
{
    BuildModules({{"A", kMainA2}, {"B", kModuleB2}});
    g_Cfg.report = 1;
    ASSERT_EQ(LinkProject({"A", "B"}), 1) << ::testing::PrintToString(PaneTexts());
    g_Cfg.report = 0;
    const std::string err = ReadFileBytes(project + "PROG.ERR");
    EXPECT_EQ(err.rfind("Compile ...\nLink ...\n", 0), 0u) << err;
}

TEST_F(LinkerTest, TheLinkedWordsAreTheValuesOfTheLabelsOfOtherModules)
{
    // Spelled out for the three-module program: A at 0-3, B at 4-6, C at 7-8.
    BuildModules({{"A", kMainA}, {"B", kModuleB}, {"C", kModuleC}});
    ASSERT_EQ(LinkProject({"A", "B", "C"}), 1);
    const std::vector<uint16_t> expected = {
        0x1000 + 4,  // START: + FAR (B's first word)
        0x2000 + 2,  // + LOCALA
        0x3000 + 7,  // LOCALA: + LAST (C's first word)
        0x0001 + 0,  // + START
        0x4000 + 0,  // FAR: + START
        0x5000 + 7,  // + LAST
        0x6000 + 4,  // + FAR
        0x7000 + 4,  // LAST: + FAR
        0x0000 + 7,  // + LAST
    };
    std::vector<uint16_t> words;
    for (uint32_t a = 0; a < expected.size(); ++a)
        words.push_back(static_cast<uint16_t>(ImgGetCodeWord(a)));
    EXPECT_EQ(words, expected);
    EXPECT_EQ(g_ChipPostAssembly.usedSize, 9u);
    EXPECT_EQ(g_Emit.highestEmitted, 9u);
}

TEST_F(LinkerTest, AnAbsoluteItemContinuesWhereThePreviousItemEnded)
{
    BuildModule("A", kMainA2, true);
    const ModuleCounters endOfA = LinkCurrentCounters();
    EXPECT_EQ(endOfA.location, 3u);
    BuildModule("B", kModuleB2, false);
    EXPECT_EQ(g_LinkModuleStart, endOfA);
    // B's first word follows A's last.
    EXPECT_EQ(ImgGetCodeWord(3), 0x4000u);
    EXPECT_EQ(ImgGetSourceRecord(3)->line, 2u);

    // The first item of a build, and a relocatable item, start from 0 again.
    g_AsmRequest.libraryTarget = 1;
    g_AsmRequest.linkExpectMain = 1;
    BeginBuild();
    EXPECT_EQ(LinkCurrentCounters(), ModuleCounters{});
    BuildModule("A", kMainA2, true);
    g_LinkMode = 1;
    g_AsmRequest.libraryTarget = 1;
    g_AsmRequest.linkExpectMain = 0;
    BeginBuild();
    EXPECT_EQ(LinkCurrentCounters(), ModuleCounters{});
    g_AsmRequest.libraryTarget = 0;
}

TEST_F(LinkerTest, AnExternThatNoModuleDefinesIsReportedAtItsUse)
{
    BuildModules({{"A", kMainA2}});
    EXPECT_EQ(LinkProject({"A"}), 0);
    EXPECT_TRUE(PaneHas("\"FAR\" is Undefine !!!")) << ::testing::PrintToString(PaneTexts());
    // The word waits unpatched.
    EXPECT_EQ(ImgGetCodeWord(0), 0x1000u);
}

TEST_F(LinkerTest, ALabelDefinedInTwoModulesIsMessage225WithTheSecondModule)
{
    BuildModules({{"A", {"START: 0x0001"}}, {"B", {"START: 0x0002"}}});
    EXPECT_EQ(LinkProject({"A", "B"}), 0);
    const std::string text = "\"LABEL START\" already defined in " + ModulePath("B");
    EXPECT_TRUE(PaneHas(text)) << ::testing::PrintToString(PaneTexts());
    // Both declarations are named: the table's (A) and the module's (B).
    int seeLines = 0;
    for (const auto& loc : ui.buildPane)
        if (loc.text.find("START") != std::string::npos && loc.text != text)
            ++seeLines;
    EXPECT_EQ(seeLines, 2) << ::testing::PrintToString(PaneTexts());
    // The reading went on: B's word is in the image.
    EXPECT_EQ(ImgGetCodeWord(1), 2u);
}

TEST_F(LinkerTest, ALabelOfAnotherKindIsMessage224WithTheModulesKindWord)
{
    struct Case {
        Lines second;
        const char* kindWord;
    };
    const std::vector<Case> cases = {
        {{"START: 0x0001"}, "public LABEL"},
        {{"EXTERN START", "0x0001 + START"}, "extern LABEL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kindWord);
        // A defines START as a data label.
        BuildModules({{"A", {".DATA", "START:"}}, {"B", c.second}});
        EXPECT_EQ(LinkProject({"A", "B"}), 0);
        EXPECT_TRUE(PaneHas(ModulePath("B") + " : the " + c.kindWord + " symbol 'START' has other type ..."))
            << ::testing::PrintToString(PaneTexts());
        // B's references were passed over.
        EXPECT_EQ(ImgGetCodeWord(0), 1u);
    }
}

TEST_F(LinkerTest, TheChipOfEveryModuleMustBeTheProjectChip)
{
    BuildModule("A", {"0x0001"}, true);
    g_AsmRequest.libraryTarget = 1;
    g_AsmRequest.linkExpectMain = 0;
    BeginBuild("OTHERCHIP");
    AssembleLines(SourcePath("B"), {"0x0002"}, true);
    ASSERT_TRUE(LinkWriteObjectFile(ModulePath("B")));
    g_AsmRequest.libraryTarget = 0;
    BuildModule("C", {"0x0003"}, false);

    EXPECT_EQ(LinkProject({"A", "B", "C"}), 0);
    EXPECT_TRUE(PaneHas("Chip is different : TESTCHIP -> OTHERCHIP")) << ::testing::PrintToString(PaneTexts());
    // The link stopped: nothing of C was read.
    EXPECT_EQ(ImgGetCodeWord(2), 0u);
}

TEST_F(LinkerTest, AMissingModuleFileStopsTheLink)
{
    BuildModule("A", {"0x0001"}, true);
    EXPECT_EQ(LinkProject({"A", "B"}), 0);
    // The message names the module file and says why it cannot be read.
    const std::string text = k_Messages[msg::File_Null].text;
    const std::string why = "B.LIB): No such file or directory";
    bool said = false;
    for (const std::string& line : PaneTexts())
        said = said || (line.rfind(text + " Failed to open file (", 0) == 0 && line.size() > why.size() &&
                        line.compare(line.size() - why.size(), why.size(), why) == 0);
    EXPECT_TRUE(said) << ::testing::PrintToString(PaneTexts());
    EXPECT_EQ(g_Report.asmStopped, 1);
}

TEST_F(LinkerTest, ARelocatableLinkPlacesTheModulesAndPatchesWhatWaited)
{
    g_LinkMode = 1;
    BuildModules({{"A", {"EXTERN FAR", "0x1000 + FAR"}}, {"B", {"PUBLIC FAR", "FAR: 0x0002"}}});
    EXPECT_EQ(LinkProject({"A", "B"}), 1) << ::testing::PrintToString(PaneTexts());
    EXPECT_EQ(g_AsmRequest.linkPlacementPending, 0);
    // The separator words between the modules vanish: B's word follows A's, and FAR moved with it.
    EXPECT_EQ(ImgGetCodeWord(0), 0x1001u);
    EXPECT_EQ(ImgGetCodeWord(1), 2u);
    EXPECT_FALSE(ImgRecordIsEmpty(ImgGetSourceRecord(1)));
    EXPECT_TRUE(ImgRecordIsEmpty(ImgGetSourceRecord(2)));
    // The program ends after the last range's separator position.
    EXPECT_EQ(g_ChipPostAssembly.usedSize, 3u);
    SymbolRecord* far = Find("FAR");
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->kind, kSymCodeLabel);
    EXPECT_FALSE(far->flags & (kSymFlagDeclaredOnly | kSymFlagValueInChain));
    EXPECT_EQ(far->value, 1);
}

// ---- assembled sources ----------------------------------------------------------------------------------------

TEST_F(LinkerTest, InstructionModulesLinkToTheImageOfTheOneFileBuild)
{
    // The chip and its instruction set as we ship them, with words 4-7 free for the modules' code.
    ProgramFolderCopy shipped;
    shipped.FreeReservedWords("QL3P7077");
    AppSetProgramFolder(shipped.folder());
    const std::string main = "        CHIP    QL3P7077\n"
                             "start:  MOV     A, #5\n"
                             "        JMP     later\n"
                             "        NOP\n"
                             "later:  JMP     start\n";
    const std::string sub = "        CHIP    QL3P7077\n"
                            "idle:   MOV     A, #0x20\n"
                            "        JMP     idle\n";
    WriteFileBytes(SourcePath("MAIN"), main);
    WriteFileBytes(SourcePath("SUB"), sub);
    WriteFileBytes(SourcePath("ONE"), main + sub.substr(sub.find('\n') + 1));

    g_TargetPath = SourcePath("ONE");
    ASSERT_EQ(BuildAssembleTarget(g_TargetPath), 1) << ::testing::PrintToString(PaneLines());
    const uint32_t size = g_ChipPostAssembly.usedSize;
    ASSERT_EQ(size, 6u);
    const std::vector<uint16_t> expected = CodeWords(size);

    // Each source assembled by itself as a project item, its result written as its module file.
    AssembleModuleFiles({"MAIN", "SUB"});

    g_LinkProjectChip = "QL3P7077";
    ASSERT_EQ(LinkProject({"MAIN", "SUB"}), 1) << ::testing::PrintToString(PaneTexts());
    ASSERT_EQ(g_ChipPostAssembly.usedSize, size);
    EXPECT_EQ(CodeWords(size), expected);
    // The records name the lines as the files now hold them: the first build of a source without a code-option
    // block wrote one below its CHIP line.
    auto lineOf = [](const std::string& path, const std::string& start) {
        uint32_t number = 0;
        for (const std::string& line : TextLines(ReadFileBytes(path))) {
            ++number;
            if (line.rfind(start, 0) == 0)
                return number;
        }
        return 0u;
    };
    EXPECT_EQ(AsmSourcePath(ImgGetSourceRecord(0)->file), SourcePath("MAIN"));
    ASSERT_NE(lineOf(SourcePath("MAIN"), "later:"), 0u);
    EXPECT_EQ(ImgGetSourceRecord(3)->line, lineOf(SourcePath("MAIN"), "later:"));
    EXPECT_EQ(AsmSourcePath(ImgGetSourceRecord(4)->file), SourcePath("SUB"));
    EXPECT_EQ(ImgGetSourceRecord(4)->line, lineOf(SourcePath("SUB"), "idle:"));
}

// The LOCAL labels of a macro in a relocatable build: each expansion's labels go away at its end, and the uses that
// wait for them (forward and backward) are still patched at the labels' placed addresses.
TEST_F(LinkerTest, LocalLabelsOfARelocatableBuildLandWhereTheOneFileBuildPutsThem)
{
    ProgramFolderCopy shipped;
    shipped.FreeReservedWords("QL3P7077");
    AppSetProgramFolder(shipped.folder());
    const std::string main = "        CHIP    QL3P7077\n"
                             "Spin    MACRO\n"
                             "        LOCAL   again, done\n"
                             "again:  JMP     done\n"
                             "        JMP     again\n"
                             "done:   NOP\n"
                             "        ENDM\n"
                             "start:  Spin\n"
                             "        Spin\n"
                             "        JMP     start\n";
    const std::string sub = "        CHIP    QL3P7077\n"
                            "idle:   Twice\n"
                            "        JMP     idle\n";
    const std::string subMacro = "Twice   MACRO\n"
                                 "        LOCAL   back\n"
                                 "back:   NOP\n"
                                 "        JMP     back\n"
                                 "        ENDM\n";
    WriteFileBytes(SourcePath("MAIN"), main);
    WriteFileBytes(SourcePath("SUB"), sub.substr(0, sub.find('\n') + 1) + subMacro + sub.substr(sub.find('\n') + 1));
    WriteFileBytes(SourcePath("ONE"), main + subMacro + sub.substr(sub.find('\n') + 1));

    g_TargetPath = SourcePath("ONE");
    ASSERT_EQ(BuildAssembleTarget(g_TargetPath), 1) << ::testing::PrintToString(PaneLines());
    const uint32_t size = g_ChipPostAssembly.usedSize;
    ASSERT_EQ(size, 10u);
    const std::vector<uint16_t> expected = CodeWords(size);
    // JMP is 0x8000 | target: the first expansion at 0-2, the second at 3-5.
    EXPECT_EQ(expected[0], 0x8002);
    EXPECT_EQ(expected[1], 0x8000);
    EXPECT_EQ(expected[3], 0x8005);
    EXPECT_EQ(expected[4], 0x8003);

    g_LinkMode = 1;
    AssembleModuleFiles({"MAIN", "SUB"});

    g_LinkProjectChip = "QL3P7077";
    ASSERT_EQ(LinkProject({"MAIN", "SUB"}), 1) << ::testing::PrintToString(PaneTexts());
    EXPECT_EQ(CodeWords(size), expected);
}

}  // namespace
}  // namespace linktest
