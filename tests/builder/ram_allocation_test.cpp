// The RAM allocation by call tree at the end of a build: one-file builds of QL3P7077 sources whose procedures,
// parameters, local and global variables get their addresses by the allocation's rules, and the call graph that
// the call-depth analysis hands over (interrupt marks, extra call edges). Expected addresses are worked out by
// hand from the rules in each case's comment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/pass/assembly_pass.h"
#include "asm/decl/procedures.h"
#include "asm/directives/segment_directives.h"
#include "asm/base/symbols.h"
#include "asm/expr/user_types.h"
#include "builder/build_driver.h"
#include "builder/ram_allocation.h"
#include "link_test_support.h"
#include "support/param_names.h"
#include "support/program_runner.h"

namespace {

using linktest::LinkFixture;

// The address a variable got: the value of the newest symbol of that name and kind.
int32_t AddressOf(const char* name, int kind)
{
    const SymbolRecord* s = AsmFindSymbolIf(name, [kind](const SymbolRecord& r) { return r.kind == kind; });
    return s != nullptr ? (s->value & 0xFFFF) : -1;
}

class RamAllocationTest : public LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        shipped_.FreeReservedWords("QL3P7077");
        shipped_.FreeReservedWords("QL3P7688");
        AppSetProgramFolder(shipped_.folder());
        g_Project.open = 0;
    }

    // Builds the lines after a CHIP line as a one-file build; returns the build's result.
    int Build(const std::string& body, const std::string& chip = "QL3P7077")
    {
        WriteFileBytes(SourcePath("ONE"), "        CHIP    " + chip + "\n" + body);
        g_TargetPath = SourcePath("ONE");
        return BuildAssembleTarget(g_TargetPath);
    }

    bool PaneHas(const std::string& text) const
    {
        for (const std::string& t : PaneTexts())
            if (t.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    ProgramFolderCopy shipped_;
};

struct AllocationCase {
    const char* name;
    const char* body;
    std::vector<std::pair<const char*, int32_t>> params;  // parameter (kind 87) and its address
    std::vector<const char*> messages;                    // Build-pane texts that must appear
    std::vector<const char*> absent;                      // texts that must not appear
};
std::ostream& operator<<(std::ostream& os, const AllocationCase& c) { return os << c.name; }

class AllocationCases : public RamAllocationTest, public ::testing::WithParamInterface<AllocationCase> {};

TEST_P(AllocationCases, PlaceTheVariables)
{
    const AllocationCase& c = GetParam();
    ASSERT_EQ(Build(c.body), 1) << ::testing::PrintToString(PaneTexts());
    for (const auto& [name, address] : c.params)
        EXPECT_EQ(AddressOf(name, kSymProcParam), address) << name;
    for (const char* text : c.messages)
        EXPECT_TRUE(PaneHas(text)) << text << ::testing::PrintToString(PaneTexts());
    for (const char* text : c.absent)
        EXPECT_FALSE(PaneHas(text)) << text << ::testing::PrintToString(PaneTexts());
}

INSTANTIATE_TEST_SUITE_P(
    Rules, AllocationCases,
    ::testing::Values(
        // Nothing used: no "Use" line at all.
        AllocationCase{"NoVariables", "        NOP\n", {}, {}, {"Use global", "Use local", "Use interrupt"}},
        // A and B do not call each other: both bases are the data start 0x40 (after a 0x40-byte .DATA block).
        // The local area is 0x40 to 0x40. (The code keeps clear of word 8, the interrupt entry: code there would
        // be traced as the interrupt routine, and a procedure it calls would get the interrupt area.)
        AllocationCase{"ProceduresThatNeverMeetShareRam",
                       "        .DATA\nBUF     DS      0x40\n        .CODE\n        JMP     start\n        ORG     10H\n"
                       "A1      PROC    p\n        MOV A, p\n        ENDP\n"
                       "B1      PROC    q\n        MOV A, q\n        ENDP\n"
                       "start:  A1(#1)\n        B1(#2)\n",
                       {{"p", 0x40}, {"q", 0x40}},
                       {"Use local variable from 0x0040 to 0x0040 .."},
                       {"Use global"}},
        // A calls B; B's parameter comes first (0), A's base lies above B's end: 1.
        AllocationCase{"ACallerLiesAboveItsCallee",
                       "B2      PROC    w\n        MOV A, w\n        ENDP\n"
                       "A2      PROC    p\n        B2(p)\n        ENDP\n"
                       "        A2(#1)\n",
                       {{"p", 1}, {"w", 0}},
                       {"Use local variable from 0x0000 to 0x0001 .."},
                       {}},
        // Globals first, newest first: g2 (a WORD, 0-1) was declared last, g1 then gets 2. The procedure's base
        // is above them: 3.
        AllocationCase{"GlobalsComeFirst",
                       "BYTE    g1\nWORD    g2\nF3      PROC    p\n        MOV A, p\n        ENDP\n"
                       "        F3(#1)\n        MOV A, g1\n        MOV A, g2\n",
                       {{"p", 3}},
                       {"Use global variable from 0x0000 to 0x0002 ..", "Use local variable from 0x0003 to 0x0003 .."},
                       {}},
        // An unused global is bypassed.
        AllocationCase{"AnUnusedGlobalIsBypassed",
                       "BYTE    spare\nF4      PROC    p\n        MOV A, p\n        ENDP\n        F4(#1)\n",
                       {{"p", 0}},
                       {"spare not be used, and be bypass", "Use local variable from 0x0000 to 0x0000 .."},
                       {"Use global"}}),
    CaseNamed());

// User RAM ends at 0x7F, where the system registers begin: a typed variable may fill it up to there, but not run
// on into the registers (54 at its declaration, as DS gives in the data segment).
TEST_F(RamAllocationTest, AVariableMayNotRunFromUserRamIntoTheRegisters)
{
    ASSERT_EQ(Build("        .DATA\n        ORG     0x40\n        .CODE\nBYTE    fit[0x40]\n        MOV A, fit\n"), 1)
        << ::testing::PrintToString(PaneTexts());
    EXPECT_EQ(AddressOf("fit", kSymTypedVariable), 0x40);
    EXPECT_TRUE(PaneHas("Use global variable from 0x0040 to 0x007F .."));

    EXPECT_EQ(Build("        .DATA\n        ORG     0x40\n        .CODE\nBYTE    mid[0x50]\n        MOV A, mid\n"), 0);
    EXPECT_TRUE(PaneHas("Over RAM bank limit !!!")) << ::testing::PrintToString(PaneTexts());
}

// A procedure's own local variables lie just below its base, its parameters from the base up.
TEST_F(RamAllocationTest, LocalsLieBelowTheBaseAndParametersAbove)
{
    // F's frame holds a WORD and a BYTE (offsets 2 and 3), so its base is 3: w at 3 - 2 = 1, b at 0, p at 3.
    ASSERT_EQ(Build("F5      PROC    p\nWORD    w\nBYTE    b\n        MOV A, p\n        MOV A, w\n"
                    "        MOV A, b\n        ENDP\n        F5(#1)\n"),
              1)
        << ::testing::PrintToString(PaneTexts());
    EXPECT_EQ(AddressOf("p", kSymProcParam), 3);
    EXPECT_EQ(AddressOf("w", kSymProcLocal), 1);
    EXPECT_EQ(AddressOf("b", kSymProcLocal), 0);
}

// Two calls of g from f give g one caller record, which keeps the larger frame size of the two calls.
TEST_F(RamAllocationTest, TwoCallsFromOneCallerKeepOneRecordWithTheLargerFrame)
{
    ASSERT_EQ(Build("G6      PROC    q\n        MOV A, q\n        ENDP\n"
                    "F6      PROC\n        G6(#1)\nBYTE    late\n        MOV late, A\n        G6(#2)\n        ENDP\n"
                    "        F6()\n"),
              1)
        << ::testing::PrintToString(PaneTexts());
    SymbolRecord* g = AsmFindSymbolIf("G6", [](const SymbolRecord& r) { return AsmIsProcKind(r.kind); });
    ASSERT_NE(g, nullptr);
    std::vector<std::pair<uint16_t, uint16_t>> callers;
    for (uint32_t at = AsmProcBlockOf(g)->callers; at != 0;) {
        const auto* record = reinterpret_cast<const ProcCaller*>(AsmPoolPtr(at));
        callers.emplace_back(record->caller, record->frameSize);
        at = record->next;
    }
    // G6 is procedure 1, F6 procedure 2: one record of F6 with the frame of the second call (1 byte). q at 0;
    // F6's base = max(its frame 1, q's end 1 + the call's frame 1) = 2, late at 2 - 1 = 1.
    EXPECT_EQ(callers, (std::vector<std::pair<uint16_t, uint16_t>>{{2, 1}}));
    EXPECT_EQ(AddressOf("q", kSymProcParam), 0);
    EXPECT_EQ(AddressOf("late", kSymProcLocal), 1);
}

// The call-depth analysis numbers the procedures' entries, marks those reached from the interrupt routine and
// adds the call edges it finds; the allocation then runs on what it left.
class CallGraphHandOver : public RamAllocationTest {
protected:
    // Assembles the lines after a CHIP QL3P7077 line up to the allocation, which the test runs itself.
    void AssembleOnly(const std::string& body)
    {
        WriteFileBytes(SourcePath("ONE"), "        CHIP    QL3P7077\n" + body);
        g_TargetPath = SourcePath("ONE");
        BuildResetAssembler();
        BuildResetChipState();
        AsmAssembleFile(g_TargetPath.c_str(), kPassSource);
        AsmEmitProcCall(nullptr);
        AsmCloseSegment();
        ASSERT_EQ(g_Report.asmOutputValid, 1) << ::testing::PrintToString(PaneTexts());
    }

    std::vector<uint16_t> marks = std::vector<uint16_t>(0x1000, 0);
};

// M (procedure 1, at 0) and I (procedure 2, at 2) call nothing; I is reached from the interrupt. M's parameter is
// placed first at 0 (high water 1); the interrupt area starts at max(0, 1) = 1, where I's parameter goes.
TEST_F(CallGraphHandOver, InterruptProceduresGetTheirOwnAreaAboveTheMainProgram)
{
    AssembleOnly("M7      PROC    p\n        MOV A, p\n        ENDP\n"
                 "I7      PROC    q\n        MOV A, q\n        ENDP\n"
                 "        M7(#1)\n        I7(#2)\n");
    LinkMarkProcEntries(marks.data(), static_cast<uint32_t>(marks.size()));
    ASSERT_EQ(marks[0], 1);
    ASSERT_EQ(marks[2], 2);
    marks[2] |= kProcReachInterrupt;
    LinkBuildProcTable(marks.data(), static_cast<uint32_t>(marks.size()));
    LinkAllocateProcVariables(0);
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    EXPECT_EQ(AddressOf("p", kSymProcParam), 0);
    EXPECT_EQ(AddressOf("q", kSymProcParam), 1);
    EXPECT_TRUE(PaneHas("Use local variable from 0x0000 to 0x0000 .."));
    EXPECT_TRUE(PaneHas("Use interrupt variable from 0x0001 to 0x0001 .."));
}

// B (procedure 1) and A (procedure 2) both are called from the main code only; the analysis finds that A also
// calls B through a plain CALL. B's parameter goes first (0), and A's base lies above B's end (1).
TEST_F(CallGraphHandOver, ACallEdgeFromTheAnalysisOrdersTheProcedures)
{
    AssembleOnly("B9      PROC    q\n        MOV A, q\n        ENDP\n"
                 "A9      PROC    p\n        MOV A, p\n        CALL B9\n        ENDP\n"
                 "        A9(#1)\n        B9(#2)\n");
    LinkBuildProcTable();
    LinkAddProcCall(2, 1);
    LinkAddProcCall(2, 1);  // a second edge of the same pair changes nothing
    LinkAddProcCall(7, 1);  // no such procedure: ignored
    LinkAllocateProcVariables(0);
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    EXPECT_EQ(AddressOf("q", kSymProcParam), 0);
    EXPECT_EQ(AddressOf("p", kSymProcParam), 1);
}

// A calls B; B's parameter is a WORD (as a declaration from another module gives it; a PROC statement makes BYTE
// parameters only): it takes 0 and 1, and A's parameter lies above B's end, at 2.
TEST_F(CallGraphHandOver, ACallerLiesAboveTheEndOfAWordParameter)
{
    AssembleOnly("B13     PROC    w\n        MOV A, w\n        ENDP\n"
                 "A13     PROC    p\n        MOV A, p\n        B13(p)\n        ENDP\n"
                 "        A13(#1)\n");
    SymbolRecord* b = AsmFindSymbolIf("B13", [](const SymbolRecord& r) { return AsmIsProcKind(r.kind); });
    ASSERT_NE(b, nullptr);
    AsmProcFirstParam(AsmProcBlockOf(b))->typeCode = kTypeWord;
    LinkAllocateProcVariables(0);
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    EXPECT_EQ(AddressOf("w", kSymProcParam), 0);
    EXPECT_EQ(AddressOf("p", kSymProcParam), 2);
    EXPECT_TRUE(PaneHas("Use local variable from 0x0000 to 0x0002 .."));
}

// A procedure that nobody calls and that another module would define is reported and bypassed.
TEST_F(CallGraphHandOver, AnUnusedExternProcedureIsReported)
{
    AssembleOnly("EXTERN PROC Z9(BYTE)\n        NOP\n");
    LinkBuildProcTable();
    EXPECT_TRUE(PaneHas("Z9 not be used, and be bypass"));
}

// A RAM default above 0xFF (bank 1 of a chip with 512 bytes of RAM) cannot be put into the load word of a call:
// the call is an error, not a word that loads another cell.
TEST_F(RamAllocationTest, ADefaultAboveAByteIsAnErrorAtTheCall)
{
    EXPECT_EQ(Build("        .DATA\n        ORG     0x120\nRAMH    DS      1\n        .CODE\n"
                    "F10     PROC    p = RAMH\n        MOV A, p\n        ENDP\n        F10()\n",
                    "QL3P7688"),
              0);
    EXPECT_TRUE(PaneHas("The value must limit 0 - 0xFF !!!")) << ::testing::PrintToString(PaneTexts());
}

// A parameter that its procedure never reads gets no RAM: the calls' stores into it become NOPs.
TEST_F(RamAllocationTest, AParameterNeverReadIsBypassedAndItsStoresBecomeNops)
{
    // F11 at 0: MOV A,p; RET. The call at 2: MOV A,#1; MOV p,A; MOV A,#2; MOV r,A; CALL F11.
    ASSERT_EQ(Build("F11     PROC    p, r\n        MOV A, p\n        ENDP\n        F11(#1, #2)\n"), 1)
        << ::testing::PrintToString(PaneTexts());
    EXPECT_TRUE(PaneHas("r not be used, and be bypass"));
    EXPECT_EQ(AddressOf("p", kSymProcParam), 0);
    std::vector<uint16_t> words;
    for (uint32_t a = 0; a < 7; ++a)
        words.push_back(static_cast<uint16_t>(ImgGetCodeWord(a)));
    EXPECT_EQ(words, (std::vector<uint16_t>{0x1E00, 0x0E00, 0x2D01, 0x1F00, 0x2D02, 0x0000, 0xC000}));
}

// A parameter name so long that the record's one-byte step could not reach the next record is refused; the
// parameters after it keep records of their own.
TEST_F(RamAllocationTest, AParameterNameTooLongForItsRecordIsRefused)
{
    const std::string longName(240, 'q');
    EXPECT_EQ(Build("F13     PROC    " + longName + ", r\n        MOV A, r\n        ENDP\n        F13(#1, #2)\n"), 0);
    EXPECT_TRUE(PaneHas("The parameter name is too long")) << ::testing::PrintToString(PaneTexts());
}

// The records a procedure leaves for the module writer and the debugger, and the name of a start address.
TEST_F(RamAllocationTest, AProcedureKeepsItsRangeAndIsNamedByItsStartAddress)
{
    ASSERT_EQ(Build("F12     PROC    p\n        MOV A, p\n        ENDP\nL12:    NOP\n        F12(#1)\n"), 1)
        << ::testing::PrintToString(PaneTexts());
    SymbolRecord* f = AsmFindSymbolIf("F12", [](const SymbolRecord& r) { return AsmIsProcKind(r.kind); });
    ASSERT_NE(f, nullptr);
    const ProcBlock* block = AsmProcBlockOf(f);
    EXPECT_EQ(block->startAddress, 0);
    EXPECT_EQ(block->endAddress, 1);  // MOV A,p and the RET that ENDP added
    EXPECT_EQ(block->paramCount, 1);
    EXPECT_EQ(f->flags & kProcFlagCalled, kProcFlagCalled);
    EXPECT_EQ(AsmProcAtAddress(0), f);
    SymbolRecord* label = AsmProcAtAddress(2);
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->GetName(), "L12");
    EXPECT_EQ(AsmProcAtAddress(5), nullptr);
}

// A call loop: neither procedure gets RAM and the loop is an error naming both.
TEST_F(RamAllocationTest, ACallLoopIsAnError)
{
    EXPECT_EQ(Build("void    A8(BYTE x)\nvoid    B8(BYTE y)\n"
                    "A8      PROC    x\n        B8(x)\n        ENDP\n"
                    "B8      PROC    y\n        A8(y)\n        ENDP\n"
                    "        A8(#1)\n"),
              0);
    EXPECT_TRUE(PaneHas("Find loop call : A8 -> B8")) << ::testing::PrintToString(PaneTexts());
}

}  // namespace
