// Every group of fixup kinds across modules: a module uses S, which another module of the project defines, and the
// link patches the words with the value that the other module gives S, through the kind recorded in the module
// file. The result is the same as when the symbol is defined later in one source (tests/asm/fixup_directions_test),
// whichever module the project links first. The cases and their hand-derived words are in
// support/fixup_field_cases.h; those whose symbol is a label (the only symbols modules share) are linked here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/expr/fixup_kinds.h"
#include "asm/base/ref_chains.h"
#include "link_test_support.h"
#include "support/fixup_field_cases.h"
#include "support/param_names.h"

namespace linktest {
namespace {

using namespace fieldcases;

class FixupLink : public FieldCaseFixture<LinkFixture>, public ::testing::WithParamInterface<FieldCase> {
protected:
    void SetUp() override
    {
        FieldCaseFixture<LinkFixture>::SetUp();
        AsmInitFixupKinds();
        // RAM 0x180, which the selection makes 0x200 (the system-register page is skipped), and 32 cells of LCD
        // RAM at 0xF00; words 4-7 free for code, no reset jump required.
        WriteFileBytes(program + "USE_INC2/TESTCHIP.INC",
                       ".ASSEMBLY INC_VER 0x0101\n"
                       ".ASSEMBLY RAM_SIZE 0x180\n"
                       ".ASSEMBLY MASK_TEST_CODE 0, 0, 0, 0\n"
                       ".ASSEMBLY COMMAND ENABLE_ORG4_7\n"
                       ".ASSEMBLY LCD_SIZE 32, 8\n"
                       ".ASSEMBLY OTP_BODY_SIZE 0x1000\n"
                       ".ASSEMBLY USER_ROM_SIZE 0xFF0\n"
                       ".ASSEMBLY OPTION 0:39 Fix_Low\n"
                       ".ASSEMBLY OPTION 0FFh\n");
    }

    void TearDown() override
    {
        g_FixupKindState = FixupKindState{};
        FieldCaseFixture<LinkFixture>::TearDown();
    }

    // HIGH and LOW, which only the PIC-style instruction set registers.
    void InstallSelectKeywords()
    {
        rows_[0].InitTableHead(-2, -1, "SELECT", nullptr);
        rows_[1] = KeywordEntry::KeywordRow(kTokBuiltin, "HIGH", kBuiltinHigh, nullptr);
        rows_[2] = KeywordEntry::KeywordRow(kTokBuiltin, "LOW", kBuiltinLow, nullptr);
        rows_[3] = KeywordEntry::ClosingRow();
        AsmInstallKeywordTable(&rows_[0]);
    }

    // EXTERN: S is a label of this kind that another module defines.
    static void DeclareExternLabel(int kind)
    {
        SymbolRecord* s = FindOrNew("S");
        s->kind = static_cast<uint8_t>(kind);
        AsmSetSymbolChainValue(s, 0);
        s->flags |= kSymFlagDeclaredOnly;
        s->StampPosition();
        s->link = g_Pass.labelSymbols;
        g_Pass.labelSymbols = AsmSymbolOffset(s);
    }

    // Module A: the instruction that uses S, assembled while S is known only by its EXTERN declaration. Returns the
    // words as they are emitted (the operand's constant part); empty, with `refused` set, when the use itself is
    // refused.
    std::vector<uint16_t> BuildUser(const FieldCase& c, bool first, std::vector<std::string>& refused)
    {
        g_AsmRequest.libraryTarget = 1;
        g_AsmRequest.linkExpectMain = first ? 1 : 0;
        BeginBuild();
        InstallSelectKeywords();
        DeclareExternLabel(c.sym == Sym::Data ? kSymTypedDataLabel : kSymCodeLabel);
        const uint32_t file = AsmRegisterSourceFile(SourcePath("A"));
        const Encoded e = Encode(c, file);
        if (!e.texts.empty()) {
            refused = e.texts;
            g_AsmRequest.libraryTarget = 0;
            return {};
        }
        g_Emit.locationCounter = c.lc;
        g_Emit.operandHighPart = e.tag;
        g_Emit.codeFlag = 1;
        g_Emit.curPosState = 3;
        for (uint16_t word : e.words)
            AsmEmitCodeWord(word);
        EXPECT_EQ(g_Report.asmOutputValid, 1);
        EXPECT_TRUE(LinkWriteObjectFile(ModulePath("A")));
        g_AsmRequest.libraryTarget = 0;
        return e.words;
    }

    // Module B: defines S, a code label or a data label at its value.
    void BuildDefiner(const FieldCase& c, bool first)
    {
        g_AsmRequest.libraryTarget = 1;
        g_AsmRequest.linkExpectMain = first ? 1 : 0;
        BeginBuild();
        g_Reader.curFile = AsmRegisterSourceFile(SourcePath("B"));
        g_Reader.curLine = 1;
        g_Emit.segmentKind = c.sym == Sym::Data ? 1 : 4;
        g_Emit.locationCounter = c.value;
        AsmDefineLabel(FindOrNew("S"));
        g_Emit.segmentKind = 4;
        EXPECT_EQ(g_Report.asmOutputValid, 1);
        EXPECT_TRUE(LinkWriteObjectFile(ModulePath("B")));
        g_AsmRequest.libraryTarget = 0;
    }

    // The fixup kind the use records: the operand's own, or that of the byte it selects.
    static int RecordedKind(const FieldCase& c)
    {
        const std::string text = c.operand;
        if (text.rfind("HIGH(", 0) == 0)
            return 21;
        if (text.rfind("LOW(", 0) == 0)
            return 20;
        return c.kind;
    }

    std::vector<uint16_t> ImageWords(const FieldCase& c) const
    {
        std::vector<uint16_t> words;
        for (std::size_t i = 0; i < c.base.size(); ++i)
            words.push_back(static_cast<uint16_t>(ImgGetCodeWord(c.lc + static_cast<uint32_t>(i))));
        return words;
    }

    KeywordEntry rows_[4];
};

TEST_P(FixupLink, TheLinkPatchesTheUseWithTheOtherModulesLabel)
{
    const FieldCase& c = GetParam();
    for (const bool userFirst : {true, false}) {
        SCOPED_TRACE(userFirst ? "the using module first" : "the defining module first");
        std::vector<std::string> refused;
        std::vector<uint16_t> emitted;
        if (userFirst) {
            emitted = BuildUser(c, true, refused);
            BuildDefiner(c, false);
        } else {
            BuildDefiner(c, true);
            emitted = BuildUser(c, false, refused);
        }
        if (!refused.empty()) {
            // Refused at the use, as in one source.
            EXPECT_EQ(refused, std::vector<std::string>{Text(c.forward)});
            continue;
        }

        // The module file carries the reference with the kind's own number, after its address.
        const std::string bytes = ReadFileBytes(ModulePath("A"));
        const std::string entry = {static_cast<char>(c.lc & 0xFF), static_cast<char>(c.lc >> 8), 0, 0,
                                   static_cast<char>(RecordedKind(c)), static_cast<char>(0xF0),
                                   static_cast<char>(0xFF), static_cast<char>(0xFF)};
        EXPECT_NE(bytes.find(entry), std::string::npos) << "no reference of kind " << RecordedKind(c);

        const int ok = LinkProject(userFirst ? std::vector<std::string>{"A", "B"}
                                             : std::vector<std::string>{"B", "A"});
        if (c.forward) {
            EXPECT_EQ(ok, 0);
            EXPECT_TRUE(PaneHas(Text(c.forward))) << ::testing::PrintToString(PaneTexts());
            EXPECT_EQ(ImageWords(c), emitted) << "a refused value leaves the words as they were";
            continue;
        }
        EXPECT_EQ(ok, 1) << ::testing::PrintToString(PaneTexts());
        EXPECT_EQ(ImageWords(c), c.words);
        if (c.tag >= 0) {
            EXPECT_EQ(g_WordTags[c.lc], c.tag);
        }
    }
}

// The cases whose symbol is a label that a module can define at its value, on the default chip.
std::vector<FieldCase> Linkable(const std::vector<FieldCase>& all)
{
    std::vector<FieldCase> out;
    for (const FieldCase& c : all)
        if ((c.sym == Sym::Code || c.sym == Sym::Data) && c.value < 0x10000 && c.ram == 0x200 &&
            std::string(c.chip) == "QL3P7077")
            out.push_back(c);
    return out;
}

INSTANTIATE_TEST_SUITE_P(MultiWordFields, FixupLink, ::testing::ValuesIn(Linkable(MultiWordFieldCases())),
                         CaseNamed{});
INSTANTIATE_TEST_SUITE_P(ByteAndWordSelects, FixupLink, ::testing::ValuesIn(Linkable(SelectCases())), CaseNamed{});
INSTANTIATE_TEST_SUITE_P(DataWords, FixupLink, ::testing::ValuesIn(Linkable(DataWordCases())), CaseNamed{});
INSTANTIATE_TEST_SUITE_P(Immediates, FixupLink, ::testing::ValuesIn(Linkable(ImmediateCases())), CaseNamed{});
INSTANTIATE_TEST_SUITE_P(JumpAndCallTargets, FixupLink, ::testing::ValuesIn(Linkable(JumpCases())), CaseNamed{});
INSTANTIATE_TEST_SUITE_P(BitOperands, FixupLink, ::testing::ValuesIn(Linkable(BitOperandCases())), CaseNamed{});
INSTANTIATE_TEST_SUITE_P(RamOperands, FixupLink, ::testing::ValuesIn(Linkable(RamOperandCases())), CaseNamed{});

}  // namespace
}  // namespace linktest
