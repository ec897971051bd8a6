// The fixup kinds: what each kind's hook lets an operand record, what its check makes of an evaluated value, and
// what its apply routine does to the emitted words when the value arrives later. Expected words are worked out
// by hand from each kind's field layout and range rule.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/expr/expr_eval.h"
#include "asm/expr_fixture.h"
#include "asm/expr/fixup_kinds.h"
#include "asm/base/fixup_records.h"
#include "asm/base/ref_chains.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"

using namespace exprtest;

namespace {

// Exercises the fixup kinds at three depths: the routine tables, single checks and applies, and
// whole forward references that run through the evaluator and are patched when the symbol is
// defined. The helpers Check and Apply load the symbol's class and value into assembler globals,
// run one kind, and return the texts found in the build pane. Later tests evaluate an operand,
// store the word it gives, then define the symbol and compare the patched word. Everything works
// on shared global state, so the fixture sets that state before each test and puts the chip
// settings back afterwards.
constexpr int kNumber = 0;               // symbol kinds, as g_Patch.kind carries them
constexpr int kSysReg = kSymSysRegister;
constexpr int kCode = kSymCodeLabel;
constexpr int kData = kSymDataLabel;
// With this class a check sees only the operand's constant part, so tests that need the final
// address have to wait. For example kind 75 takes 0x7F at location 0x100 as the displacement
// itself and subtracts no location.
constexpr int kPending = kSymUndefined;
constexpr uint32_t kMinus = 0xFFFFFFFFu;  // -1, so that -n reads kMinus - n + 1

// Unsigned arithmetic wraps modulo 2^32, so Neg(128) is 0xFFFFFF80. Its low byte, 0x80, is what an
// 8-bit field is expected to hold.
uint32_t Neg(uint32_t n)
{
    return 0u - n;
}

// Gives each test a known chip, cleared code words and freshly registered kinds. The assembler's
// state is global, so a test that changes the linking flag, the encoder hook or an attribute row
// relies on TearDown here to undo it.
class FixupKindsTest : public ExprFixture {
protected:
    void SetUp() override
    {
        // The base class has to run first, because it registers its own routines. If
        // AsmInitFixupKinds ran before it, those routines would stay in the tables under test.
        ExprFixture::SetUp();
        // The symbol-table fixture registered test routines over two kinds; the real ones come back.
        AsmInitFixupKinds();
        // Also empties the list of values that chip fields have set aside. A leftover entry would
        // be released in the middle of another test.
        g_FixupKindState = FixupKindState{};
        // No encoder is installed by default. The one test that needs an encoder sets the hook
        // itself.
        g_ChipFieldHooks = AsmChipFieldHooks{};
        // The chip name and attributes are process-wide, so they are kept here and written back in
        // TearDown.
        savedChipName_ = g_CurrentChip.name;
        savedRam_ = ChipAttributes::RamSize;
        savedLcd_ = ChipAttributes::LcdSize;
        savedLcdStart_ = ChipAttributes::LcdStart;
        savedLcdGiven_ = ChipAttributes::LcdStartGiven;
        // With this chip a data word of kind 26 has 16 bits. The thirteen-bit test replaces the
        // name, and the limits change with it.
        g_CurrentChip.name = "QL3P7077";
        // Data addresses 0 to 0x1FF are therefore inside the RAM, and 0x200 is the first one that
        // the RAM fields refuse.
        ChipAttributes::RamSize = 0x200;
        ChipAttributes::LcdSize = 0x20;
        ChipAttributes::LcdStart = 0;
        // While this is 0 the LCD RAM is expected at 0xF00 to 0xF1F, whatever LcdStart holds.
        // Setting it to 1 makes LcdStart count.
        ChipAttributes::LcdStartGiven = 0;
        // Covers the low addresses that the tests patch, but not the end of the code space. The
        // tag 0xFFFF marks a word that has no tag yet, and a RAM field adds no high bits from it.
        for (uint32_t a = 0; a < 0x400; ++a) {
            g_CodeWords[a] = 0;
            g_WordTags[a] = 0xFFFF;
        }
        // The listing test uses records 4 and 5 and expects record 6 to stay 0, so these must
        // start out cleared.
        for (uint32_t i = 0; i < 16; ++i)
            g_ListRecords[i] = ListRecord{};
        // A record names its file by index into this list, so file 0 is MAIN.ASM and file 1 is
        // PART.INC.
        g_AsmSourceFiles = {"MAIN.ASM", "PART.INC"};
    }

    void TearDown() override
    {
        g_ChipFieldHooks = AsmChipFieldHooks{};
        g_FixupKindState = FixupKindState{};
        g_CurrentChip.name = savedChipName_;
        ChipAttributes::RamSize = savedRam_;
        ChipAttributes::LcdSize = savedLcd_;
        ChipAttributes::LcdStart = savedLcdStart_;
        ChipAttributes::LcdStartGiven = savedLcdGiven_;
        // Two tests overwrite rows of the suffix table. Without this reset their rows would still
        // be in force for whatever runs next in the process.
        AsmResetAttributeSuffixes();
        // The tests that switch linking on leave it on, so this is the place where it goes back to
        // 0. Left at 1, it would strip the position from later apply errors.
        g_FixupLinking = 0;
        g_Patch.kind = 0;
        ExprFixture::TearDown();
    }

    // Runs the check of `kind` on a value of symbol kind `patchKind` at location `lc`, under a recovery point of the
    // statement. Returns the messages; `value` is left as the check made it.
    std::vector<std::string> Check(int kind, uint32_t& value, int patchKind, uint32_t lc)
    {
        // The pane and the report are cleared for each call, so the texts returned belong to this
        // check alone even when a test calls it several times.
        ui.buildPane.clear();
        g_Report = ReportState{};
        g_Tok.token = ExprValue{};
        g_Tok.token.SetKind(kTokChar);
        g_Tok.token.value = 10;  // the statement's end: a recovering error has nothing left to skip
        // The check takes the class of the symbol from this global, not from the value it is
        // given. That is how the same number can pass as a code label and fail as a data label.
        g_Patch.kind = patchKind;
        // Relative, page and skip kinds measure from the location counter, so it has to be set
        // before the check runs.
        g_Emit.locationCounter = lc;
        ExprValue v;
        v.value = value;
        // An error in a check can abandon the statement, and the recovery point brings control
        // back here so that the messages can still be read. The inner expectation also fails for a
        // kind that has no check routine, so this helper suits only kinds for which ExpectsCheck
        // is true.
        AsmWithRecovery([&] { EXPECT_TRUE(AsmCallFixupCheck(kind, v)) << "kind " << kind << " has no check"; });
        // Copied back whether or not there was a message. After a refusal the value means nothing,
        // and callers compare it only when the returned list is empty.
        value = v.value;
        return PaneTexts();
    }

    // Applies a record of `kind` at `address` (line 12 of MAIN.ASM) with the value of a symbol of kind `patchKind`.
    std::vector<std::string> Apply(int kind, uint32_t address, int patchKind, uint32_t value, int32_t line = 12)
    {
        // Clears the pane first, so that tests may count its entries right after the call and find
        // only what this apply reported.
        ui.buildPane.clear();
        g_Report = ReportState{};
        FixupRecord r{};
        r.address = static_cast<int32_t>(address);
        // Without a listing index the apply changes code words only. The listing test builds its
        // record by hand because it needs an index.
        r.SetKindWord(kind, kNoListIndex);
        r.line = line;
        r.file = 0;
        // The symbol's class and value reach the apply routine through g_Patch, since the record
        // holds only the place and the kind. Each call therefore overwrites any value that an
        // earlier apply left there.
        g_Patch.kind = patchKind;
        g_Patch.value = static_cast<int32_t>(value);
        AsmApplyFixup(r);
        return PaneTexts();
    }

    // Settings found at the start of SetUp, held until TearDown writes them back.
    std::string savedChipName_;
    uint32_t savedRam_ = 0, savedLcd_ = 0, savedLcdStart_ = 0;
    int32_t savedLcdGiven_ = 0;
};

// ---- registration -------------------------------------------------------------------------------------------------

enum HookRule { kHookOwn, kHookZero };

// Which kinds have which routines: the hook that decides whether a pending symbol may stand in the operand, and
// whether a check and an apply routine exist.
HookRule ExpectedHook(int kind)
{
    // These kinds store 0 as the reference mode, which makes a bare pending symbol an error where
    // it stands. Kinds 21 to 24 are among them although they have apply routines, because
    // HIGH(LATER) can still record kind 21 while a plain LATER used with kind 21 is refused.
    if (kind <= 4 || (kind >= 21 && kind <= 24) || (kind >= 30 && kind <= 45) || kind == 62 || kind == 107)
        return kHookZero;
    return kHookOwn;
}
// A kind without a check leaves the evaluated value untested. Kinds 19, 25, 68 and 69 are such
// cases, yet they have an apply routine and can still be patched later.
bool ExpectsCheck(int kind)
{
    // The multi-word fields (6-18) check their limit as soon as the value is known.
    return !(kind <= 5 || kind == 19 || kind == 25 || (kind >= 30 && kind <= 45) || kind == 62 || kind == 68 || kind == 69 ||
             kind == 106 || kind == 107);
}
bool ExpectsApply(int kind)
{
    // Kind 70 is the odd one here: it has a check but no apply routine, so its value can be tested
    // at once but a record of that kind can only end in an error.
    return !(kind <= 5 || kind == 70 || kind == 107);
}

TEST_F(FixupKindsTest, EveryKindHasTheRoutinesOfItsRow)
{
    // Walks the complete table, so a kind added to it has to be given its place in the three rule
    // functions above.
    for (int kind = 0; kind < kFixupKindCount; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        // Preset to something other than 0, so that a hook expected to store 0 must really write
        // it.
        g_Tok.refMode = 99;
        EXPECT_TRUE(AsmCallFixupHook(kind));
        EXPECT_EQ(g_Tok.refMode, ExpectedHook(kind) == kHookOwn ? kind : 0);
        // A null entry is how the table says that a kind lacks the routine.
        EXPECT_EQ(k_FixupKinds.check[kind] != nullptr, ExpectsCheck(kind));
        EXPECT_EQ(k_FixupKinds.apply[kind] != nullptr, ExpectsApply(kind));
    }
}

// SetUp depends on this behaviour, since it calls the initialiser again to replace routines that
// another fixture registered.
TEST_F(FixupKindsTest, InitPutsBackAReplacedRoutine)
{
    k_FixupKinds.apply[90] = nullptr;
    k_FixupKinds.check[113] = nullptr;
    AsmInitFixupKinds();
    EXPECT_NE(k_FixupKinds.apply[90], nullptr);
    EXPECT_NE(k_FixupKinds.check[113], nullptr);
}

// ---- checks -------------------------------------------------------------------------------------------------------

struct CheckCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    int kind;
    // Negative operands are written as their 32-bit two's complement, usually through Neg.
    uint32_t value;
    // One of the class constants at the top. Range and class rules both depend on it.
    int patchKind;
    uint32_t lc;        // the location counter
    uint32_t expected;  // the field value when no message
    int message;        // 0: none
};

class KindChecks : public FixupKindsTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(KindChecks, ConvertOrRefuse)
{
    const CheckCase& c = GetParam();
    uint32_t v = c.value;
    const std::vector<std::string> texts = Check(c.kind, v, c.patchKind, c.lc);
    if (c.message) {
        // Comparing the whole list also proves that a refused value is reported once and not
        // followed by a second message.
        EXPECT_EQ(texts, std::vector<std::string>{Text(c.message)});
        // An error has to mark the output as invalid as well as print a text.
        EXPECT_EQ(g_Report.asmOutputValid, 0);
    } else {
        EXPECT_TRUE(texts.empty()) << texts[0];
        EXPECT_EQ(v, c.expected);
    }
}

// Most limits are tested on both sides. Kind 75 at location 0x100 accepts 0x80, because 0x80 -
// 0x100 is -128 and gives the field 0x80, while one word further back is refused. Kind 64 at
// 0x10010 accepts 0x17FFF, which lies in the same 64K-word page with bit 15 clear, and keeps the
// low 15 bits, 0x7FFF. Kind 105 at 0x40 accepts 0x7F as a skip of 0x3F and refuses 0x80, a skip of
// 64. Wrapping kinds drop the high bits instead, so kind 98 turns 0x4005 into 5.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KindChecks,
    ::testing::Values(
        // byte and word selections
        CheckCase{"LowByte", 20, 0x1234, kNumber, 0, 0x34, 0},
        CheckCase{"HighByte", 21, 0x1234, kNumber, 0, 0x12, 0},
        CheckCase{"ThirdByte", 22, 0x123456, kNumber, 0, 0x12, 0},
        CheckCase{"LowWord", 23, 0x12345, kNumber, 0, 0x2345, 0},
        CheckCase{"HighWord", 24, 0x12345678, kNumber, 0, 0x1234, 0},
        // DW: the sign range of 16 bits
        CheckCase{"DwTop", 26, 0xFFFF, kNumber, 0, 0xFFFF, 0},
        CheckCase{"DwMinusOne", 26, kMinus, kNumber, 0, 0xFFFF, 0},
        CheckCase{"DwLowest", 26, Neg(0x8000), kNumber, 0, 0x8000, 0},
        CheckCase{"DwTooHigh", 26, 0x10000, kNumber, 0, 0, msg::Over_0x10000},
        CheckCase{"DwTooLow", 26, Neg(0x8001), kNumber, 0, 0, msg::Over_0x10000},
        // bytes: 0-255 and down to -128
        CheckCase{"ByteTop", 27, 0xFF, kNumber, 0, 0xFF, 0},
        CheckCase{"ByteLowest", 27, Neg(128), kNumber, 0, 0x80, 0},
        CheckCase{"ByteTooHigh", 27, 256, kNumber, 0, 0, msg::Over_0x100},
        CheckCase{"ByteTooLow", 27, Neg(129), kNumber, 0, 0, msg::Over_0x100},
        CheckCase{"ImmediateTop", 108, 0xFF, kNumber, 0, 0xFF, 0},
        CheckCase{"ImmediateLowest", 108, Neg(128), kNumber, 0, 0x80, 0},
        CheckCase{"ImmediateTooHigh", 108, 256, kNumber, 0, 0, msg::Over_0x100},
        CheckCase{"ImmediateTooLow", 108, Neg(129), kNumber, 0, 0, msg::Over_0x100},
        CheckCase{"DbLow", 133, 0xFF, kNumber, 0, 0xFF, 0},
        CheckCase{"DbHighTooHigh", 134, 0x100, kNumber, 0, 0, msg::Over_0x100},
        CheckCase{"DbPairLow", 135, Neg(1), kNumber, 0, 0xFF, 0},
        CheckCase{"DbPairHigh", 136, 0x7F, kNumber, 0, 0x7F, 0},
        // page bits and split words
        CheckCase{"PageBits", 28, 0x3FC00, kCode, 0, 0xF0, 0},
        CheckCase{"SplitWord", 29, 0xFFFF, kCode, 0, 0xFFFF, 0},
        CheckCase{"SplitWordNegative", 29, kMinus, kNumber, 0, 0xFFFF, 0},
        CheckCase{"SplitWordData", 29, 0x10, kData, 0, 0, msg::Symbol_Code},
        CheckCase{"SplitWordTooHigh", 29, 0x10000, kCode, 0, 0, msg::Over_Range},
        CheckCase{"NineBits", 63, 0x3FF, kNumber, 0, 0x1FF, 0},
        // a 15-bit address in the 64K-word page of the location counter
        CheckCase{"PageAddress", 64, 0x17FFF, kCode, 0x10010, 0x7FFF, 0},
        CheckCase{"PageAddressBit15", 64, 0x8000, kCode, 0x10, 0, msg::Over_Range},
        CheckCase{"PageAddressOtherPage", 64, 0x12345, kCode, 0x10, 0, msg::Over_Range},
        CheckCase{"PageAddressData", 64, 0x10, kData, 0x10, 0, msg::Symbol_Code},
        CheckCase{"PageAddressPending", 64, 0x8001, kPending, 0x10, 0x0001, 0},
        CheckCase{"WordAddressTop", 65, 0xFFFF, kCode, 0, 0xFFFF, 0},
        CheckCase{"WordAddressTooHigh", 65, 0x10000, kCode, 0, 0, msg::Over_Range},
        CheckCase{"LongAddressTop", 66, 0xFFFFFF, kCode, 0, 0xFFFFFF, 0},
        CheckCase{"LongAddressTooHigh", 66, 0x1000000, kCode, 0, 0, msg::Over_Range},
        CheckCase{"CarryAddress", 67, 0x12345, kCode, 0, 0x12345, 0},
        CheckCase{"CarryAddressData", 67, 0x10, kData, 0, 0, msg::Symbol_Code},
        CheckCase{"Signed16", 70, Neg(0x8000), kNumber, 0, 0x8000, 0},
        CheckCase{"Signed16TooHigh", 70, 0x10000, kNumber, 0, 0, msg::Over_Range},
        // relative fields: the distance from the location counter, signed
        CheckCase{"Relative8Ahead127", 75, 0x100 + 127, kCode, 0x100, 127, 0},
        CheckCase{"Relative8Ahead128", 75, 0x100 + 128, kCode, 0x100, 0, msg::Over_OJump},
        CheckCase{"Relative8Back128", 75, 0x100 - 128, kCode, 0x100, 0x80, 0},
        CheckCase{"Relative8Back129", 75, 0x100 - 129, kCode, 0x100, 0, msg::Over_OJump},
        CheckCase{"Relative8Data", 75, 0x101, kData, 0x100, 0, msg::Symbol_Code},
        CheckCase{"Relative8PendingConstant", 75, 0x7F, kPending, 0x100, 0x7F, 0},
        CheckCase{"Relative8PendingNegative", 75, Neg(2), kPending, 0x100, 0xFE, 0},
        CheckCase{"Relative8PendingTooFar", 75, 0x80, kPending, 0x100, 0, msg::Over_OJump},
        CheckCase{"Relative4", 71, 0x17, kNumber, 0x10, 7, 0},
        CheckCase{"Relative4TooFar", 71, 0x18, kNumber, 0x10, 0, msg::Over_OJump},
        CheckCase{"Relative16", 83, 0x10 + 0x7FFF, kCode, 0x10, 0x7FFF, 0},
        // code addresses with a range
        CheckCase{"Address8Top", 84, 0xFF, kCode, 0, 0xFF, 0},
        CheckCase{"Address8TooHigh", 84, 0x100, kCode, 0, 0, msg::Over_Range},
        CheckCase{"Address8Data", 84, 0x10, kData, 0, 0, msg::Symbol_Code},
        CheckCase{"Address14Top", 90, 0x3FFF, kCode, 0, 0x3FFF, 0},
        CheckCase{"Address14TooHigh", 90, 0x4000, kCode, 0, 0, msg::Over_Range},
        CheckCase{"Address14Pending", 90, 2, kPending, 0, 2, 0},
        CheckCase{"Address20Top", 96, 0xFFFFF, kCode, 0, 0xFFFFF, 0},
        CheckCase{"Address20TooHigh", 96, 0x100000, kCode, 0, 0, msg::Over_Range},
        // code addresses that wrap
        CheckCase{"Wrap14", 98, 0x4005, kCode, 0, 0x0005, 0},
        CheckCase{"Wrap14Data", 98, 0x10, kData, 0, 0, msg::Symbol_Code},
        CheckCase{"Wrap20", 104, 0x123456, kCode, 0, 0x23456, 0},
        // a forward skip inside 64 words
        CheckCase{"Skip63", 105, 0x7F, kCode, 0x40, 0x3F, 0},
        CheckCase{"Skip64", 105, 0x80, kCode, 0x40, 0, msg::Over_Range},
        CheckCase{"SkipBackward", 105, 0x3F, kCode, 0x40, 0, msg::Over_Range},
        CheckCase{"SkipPending", 105, 0x45, kPending, 0x40, 0x05, 0},
        // plain fields
        CheckCase{"Plain8", 113, 200, kNumber, 0, 200, 0},
        CheckCase{"Plain8TooHigh", 113, 256, kNumber, 0, 0, msg::Over_Range},
        CheckCase{"Plain8Lowest", 113, Neg(128), kNumber, 0, 0x80, 0},
        CheckCase{"Plain8TooLow", 113, Neg(129), kNumber, 0, 0, msg::Over_Range},
        CheckCase{"Plain4Top", 109, 15, kNumber, 0, 15, 0},
        CheckCase{"Plain4TooHigh", 109, 16, kNumber, 0, 0, msg::Over_Range},
        CheckCase{"Plain4Lowest", 109, Neg(8), kNumber, 0, 8, 0},
        CheckCase{"Plain15Top", 120, 0x7FFF, kNumber, 0, 0x7FFF, 0},
        CheckCase{"Plain15Lowest", 120, Neg(16384), kNumber, 0, 0x4000, 0},
        CheckCase{"Plain15TooHigh", 120, 0x8000, kNumber, 0, 0, msg::Over_Range},
        CheckCase{"Plain15TooLow", 120, Neg(16385), kNumber, 0, 0, msg::Over_Range},
        CheckCase{"Plain16Top", 121, 0xFFFF, kNumber, 0, 0xFFFF, 0},
        // RAM fields (RAM 0x200, LCD RAM 0xF00-0xF1F)
        CheckCase{"Ram8", 122, 0x1A3, kData, 0, 0xA3, 0},
        CheckCase{"Ram8SystemRegister", 122, 0x86, kSysReg, 0, 0x86, 0},
        CheckCase{"Ram8Code", 122, 0x10, kCode, 0, 0, msg::Symbol_Data},
        CheckCase{"Ram8BeyondRam", 122, 0x200, kData, 0, 0, msg::Over_Range},
        CheckCase{"Ram8Lcd", 122, 0xF1F, kData, 0, 0x1F, 0},
        CheckCase{"Ram8BeyondLcd", 122, 0xF20, kData, 0, 0, msg::Over_Range},
        CheckCase{"Ram16", 130, 0x1A3, kNumber, 0, 0x1A3, 0},
        // the chip's byte-operand rules
        CheckCase{"B0movE5", 131, 0xE5, kNumber, 0, 0xE5, 0},
        CheckCase{"B0movE6", 131, 0xE6, kNumber, 0, 0, msg::Bug_B0MOV_86},
        CheckCase{"B0movE7", 131, 0xE7, kNumber, 0, 0, msg::Bug_B0MOV_86},
        CheckCase{"B0movTooHigh", 131, 0x100, kNumber, 0, 0, msg::Over_Range},
        CheckCase{"B0movNegative", 131, Neg(128), kNumber, 0, 0x80, 0},
        CheckCase{"B0xch7F", 132, 0x7F, kNumber, 0, 0x7F, 0},
        CheckCase{"B0xch80", 132, 0x80, kNumber, 0, 0, msg::Bug_B0XCH_80FF}),
    [](const auto& info) { return std::string(info.param.name); });

// Kind 26 narrows to 13 bits for this chip, so the accepted range is -0x1000 to 0x1FFF and the
// message names 0x2000 instead of 0x10000.
TEST_F(FixupKindsTest, DataWordsOfTheThirteenBitChip)
{
    // The name is changed after the kinds were registered, so the limit must be looked up when the
    // check runs and not fixed at registration.
    g_CurrentChip.name = "QL3P70L86";
    struct {
        uint32_t value;
        uint32_t expected;
        int message;
    } const cases[] = {
        {0x1FFF, 0x1FFF, 0},
        {kMinus, 0x1FFF, 0},
        {Neg(0x1000), 0x1000, 0},
        {0x2000, 0, msg::Over_0x2000},
        {Neg(0x1001), 0, msg::Over_0x2000},
    };
    for (const auto& c : cases) {
        uint32_t v = c.value;
        const std::vector<std::string> texts = Check(26, v, kNumber, 0);
        if (c.message) {
            EXPECT_EQ(texts, std::vector<std::string>{Text(c.message)}) << std::hex << c.value;
        } else {
            EXPECT_TRUE(texts.empty()) << std::hex << c.value;
            // Negative values are cut to 13 bits: -1 becomes 0x1FFF, and -0x1000, which is
            // 0xFFFFF000, becomes 0x1000.
            EXPECT_EQ(v, c.expected);
        }
    }
}

// A given start moves the LCD window and does not add a second one. With a size of 0x20 the window
// is now 0x300 to 0x31F.
TEST_F(FixupKindsTest, LcdRamPlacedElsewhere)
{
    ChipAttributes::LcdStartGiven = 1;
    ChipAttributes::LcdStart = 0x300;
    // The last address of the moved window. It lies beyond the RAM size of 0x200, so only the
    // window can admit it, and the field keeps its low byte, 0x1F.
    uint32_t inside = 0x31F;
    EXPECT_TRUE(Check(122, inside, kData, 0).empty());
    EXPECT_EQ(inside, 0x1Fu);
    // This address was valid while no start was given. It must now be refused.
    uint32_t usualWindow = 0xF00;
    EXPECT_EQ(Check(122, usualWindow, kData, 0), std::vector<std::string>{Text(msg::Over_Range)});
}

// ---- applies ------------------------------------------------------------------------------------------------------

struct ApplyCase {
    const char* name;
    int kind;
    // Where the record points. Relative and skip kinds also measure their distance from it.
    uint32_t address;
    // The words already emitted: opcode bits plus the operand's constant part. A shorter list
    // leaves the remaining words 0, so a write past the end of the field shows up in the
    // comparison.
    std::array<uint16_t, 4> before;
    int patchKind;
    uint32_t value;
    std::array<uint16_t, 4> after;  // ignored when a message is expected: the words stay as they were
    // The expected message, or 0 when the patch should succeed.
    int message;
};

class KindApplies : public FixupKindsTest, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(KindApplies, PatchTheFieldOrReportAtTheUse)
{
    const ApplyCase& c = GetParam();
    // Loads all four words for every kind, including those whose field takes only one, so that the
    // neighbours have known contents too.
    for (uint32_t i = 0; i < 4; ++i)
        g_CodeWords[c.address + i] = c.before[i];
    const std::vector<std::string> texts = Apply(c.kind, c.address, c.patchKind, c.value);
    std::array<uint16_t, 4> words{};
    for (uint32_t i = 0; i < 4; ++i)
        words[i] = g_CodeWords[c.address + i];
    // A failing case must leave even a two-word field untouched, so an apply routine has to finish
    // its tests before it writes the first word.
    if (c.message) {
        EXPECT_EQ(texts, std::vector<std::string>{Text(c.message)});
        ASSERT_EQ(ui.buildPane.size(), 1u);
        EXPECT_EQ(ui.buildPane[0].line, 12);  // the use's own line
        EXPECT_EQ(words, c.before) << "a failed apply leaves the words unchanged";
        // Tells the caller that the patch did not happen, separately from the message in the pane.
        EXPECT_EQ(g_Patch.failed, 1);
    } else {
        EXPECT_TRUE(texts.empty()) << texts[0];
        EXPECT_EQ(words, c.after);
    }
}

using W = std::array<uint16_t, 4>;

// An apply adds the symbol's value to the constant already in the field and tests the sum.
// Address14WithConstant adds 0x123 to the 2 inside 0xC002 and gets 0xC125, with the opcode bits
// kept. Field6 splits 0x1234 into its low ten bits, 0x234, for the second word and 4 for bits 2 to
// 5 of the first, so 0x3C3 becomes 0x3D3. Field6Limit adds 0x3C01 to a stored 0x3FF, reaches
// 0x4000 and no longer fits 14 bits. Relative8WithField reads 0xFF as -1, so a distance of 127
// becomes 126, or 0x7E.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KindApplies,
    ::testing::Values(
        // multi-word fields of 10-bit and 12-bit words; bits above the word width become 0
        ApplyCase{"Field6", 6, 0x10, W{0xFC3, 0x000}, kCode, 0x1234, W{0x3D3, 0x234}, 0},
        ApplyCase{"Field6Limit", 6, 0x10, W{0x3C3, 0x3FF}, kCode, 0x3C01, W{}, msg::Jmp_Over},
        ApplyCase{"Field7", 7, 0x10, W{0x000, 0x000}, kCode, 0xFFFF, W{0x03F, 0x3FF}, 0},
        ApplyCase{"Field8", 8, 0x10, W{0x3F0, 0x001}, kCode, 0x3FFE, W{0x3FF, 0x3FF}, 0},
        ApplyCase{"Field9", 9, 0x10, W{0x000, 0x000, 0x000}, kCode, 0x3FFFF, W{0x00F, 0x00F, 0x3FF}, 0},
        ApplyCase{"Field10SkipsW1", 10, 0x10, W{0, 0xFFFF, 0, 0}, kCode, 0x3FFFF, W{0x00F, 0xFFFF, 0x00F, 0x3FF}, 0},
        ApplyCase{"Field10Limit", 10, 0x10, W{0, 0, 0, 0}, kCode, 0x40000, W{}, msg::Jmp_Over},
        // bits 0-3 of the sum have no place in kind 11 and are dropped
        ApplyCase{"Field11", 11, 0x10, W{0, 0}, kCode, 0x12345, W{0x008, 0x344}, 0},
        ApplyCase{"Field11Limit", 11, 0x10, W{0, 0}, kCode, 0x40000, W{}, msg::Play_Over},
        ApplyCase{"Field12", 12, 0x10, W{0, 0}, kCode, 0x7FFE0, W{0x00F, 0x3FF}, 0},
        ApplyCase{"Field13", 13, 0x10, W{0, 0, 0}, kCode, 0x1FFFE0, W{0x003, 0x00F, 0x3FF}, 0},
        ApplyCase{"Field13Limit", 13, 0x10, W{0, 0, 0}, kCode, 0x200000, W{}, msg::Play_Over},
        ApplyCase{"Field14", 14, 0x10, W{0x3FF, 0, 0}, kCode, 0x1234, W{0x3FF, 0x004, 0x234}, 0},
        ApplyCase{"Field15", 15, 0x10, W{0, 0, 0}, kCode, 0x1FFFF0, W{0x007, 0x00F, 0x3FF}, 0},
        ApplyCase{"Field16", 16, 0x10, W{0xF00F, 0}, kCode, 0x0234, W{0x00F, 0x234}, 0},
        ApplyCase{"Field16Limit", 16, 0x10, W{0xF00F, 0}, kCode, 0x1000, W{}, msg::Jmp_Over},
        ApplyCase{"Field17", 17, 0x10, W{0, 0}, kCode, 0x1FFFE0, W{0x00F, 0xFFF}, 0},
        ApplyCase{"Field18", 18, 0x10, W{0xABC, 0, 0}, kCode, 0xFFFF, W{0xABC, 0x00F, 0xFFF}, 0},
        // whole words and bytes
        ApplyCase{"Word19", 19, 0x10, W{0x1234}, kCode, 0x1111, W{0x2345}, 0},
        ApplyCase{"Word19Wraps", 19, 0x10, W{0xFFFF}, kNumber, 2, W{0x0001}, 0},
        ApplyCase{"LowByteWraps", 20, 0x10, W{0x12F0}, kNumber, 0x21, W{0x1211}, 0},
        ApplyCase{"HighByte", 21, 0x10, W{0x1200}, kNumber, 0x3456, W{0x1234}, 0},
        ApplyCase{"ThirdByte", 22, 0x10, W{0x1200}, kNumber, 0x560000, W{0x1256}, 0},
        ApplyCase{"LowWord", 23, 0x10, W{0x0001}, kNumber, 0x1234, W{0x1235}, 0},
        ApplyCase{"HighWord", 24, 0x10, W{0x0000}, kNumber, 0x12340000, W{0x1234}, 0},
        ApplyCase{"LongPair", 25, 0x10, W{0xFFFF, 0x0001}, kNumber, 1, W{0x0000, 0x0002}, 0},
        ApplyCase{"DataWord", 26, 0x10, W{0x0001}, kNumber, 0xFFFE, W{0xFFFF}, 0},
        ApplyCase{"DataWordTooHigh", 26, 0x10, W{0x0001}, kNumber, 0x10000, W{}, msg::Over_0x10000},
        ApplyCase{"Byte", 27, 0x10, W{0x1200}, kNumber, 0xFF, W{0x12FF}, 0},
        ApplyCase{"ByteTooHigh", 27, 0x10, W{0x1200}, kNumber, 0x100, W{}, msg::Over_0x100},
        ApplyCase{"Immediate", 108, 0x10, W{0x2D00}, kNumber, 0x7F, W{0x2D7F}, 0},
        ApplyCase{"ImmediateTooHigh", 108, 0x10, W{0x2D00}, kNumber, 0x100, W{}, msg::Over_0x100},
        ApplyCase{"DbLow", 133, 0x10, W{0x1200}, kNumber, 0x34, W{0x1234}, 0},
        ApplyCase{"DbHigh", 134, 0x10, W{0x0034}, kNumber, 0x12, W{0x1234}, 0},
        ApplyCase{"DbPairLow", 135, 0x10, W{0x1200}, kNumber, 0x34, W{0x1234}, 0},
        ApplyCase{"DbPairHigh", 136, 0x10, W{0x0034}, kNumber, 0x12, W{0x1234}, 0},
        ApplyCase{"DbPairHighTooHigh", 136, 0x10, W{0x0034}, kNumber, 0x100, W{}, msg::Over_0x100},
        ApplyCase{"PageBits", 28, 0x10, W{0x1200}, kCode, 0x3FC00, W{0x12F0}, 0},
        ApplyCase{"PageBitsData", 28, 0x10, W{0x1200}, kData, 0x3FC00, W{}, msg::Symbol_Code},
        ApplyCase{"SplitWord", 29, 0x10, W{0xAB12, 0xCD34}, kCode, 0x0101, W{0xAB13, 0xCD35}, 0},
        ApplyCase{"SplitWordTop", 29, 0x10, W{0xABFF, 0xCDFD}, kCode, 2, W{0xABFF, 0xCDFF}, 0},
        ApplyCase{"SplitWordOver", 29, 0x10, W{0xABFF, 0xCDFF}, kCode, 1, W{}, msg::Over_Range},
        ApplyCase{"SplitWordData", 29, 0x10, W{0xAB12, 0xCD34}, kData, 1, W{}, msg::Symbol_Predef},
        // code addresses
        ApplyCase{"NineBits", 63, 0x10, W{0xF000}, kCode, 0x1FF, W{0xF8FF}, 0},
        ApplyCase{"NineBitsWrap", 63, 0x10, W{0xF8FF}, kCode, 1, W{0xF000}, 0},
        ApplyCase{"PageAddress", 64, 0x10, W{0x8000}, kCode, 0x1234, W{0x9234}, 0},
        ApplyCase{"PageAddressNegativeField", 64, 0x10, W{0x4005}, kCode, 0x4000, W{0x0005}, 0},
        ApplyCase{"PageAddressBit15", 64, 0x10, W{0x8000}, kCode, 0x8000, W{}, msg::Jmp_Over},
        ApplyCase{"PageAddressOtherPage", 64, 0x10, W{0x8000}, kCode, 0x10005, W{}, msg::Jmp_Over},
        ApplyCase{"PageAddressSumBelowZero", 64, 0x10, W{0x7FFF}, kCode, 0, W{}, msg::Jmp_Over},
        ApplyCase{"WordAddress", 65, 0x10, W{0x0010}, kCode, 0xFFEF, W{0xFFFF}, 0},
        ApplyCase{"WordAddressOver", 65, 0x10, W{0x0010}, kCode, 0xFFF0, W{}, msg::Jmp_Over},
        ApplyCase{"WordAddressData", 65, 0x10, W{0x0010}, kData, 1, W{}, msg::Symbol_Code},
        ApplyCase{"LongAddress", 66, 0x10, W{0xAB00, 0xFFFF}, kCode, 1, W{0xAB01, 0x0000}, 0},
        ApplyCase{"LongAddressOver", 66, 0x10, W{0xABFF, 0xFFFF}, kCode, 1, W{}, msg::Jmp_Over},
        ApplyCase{"CarryAddress", 67, 0x10, W{0x7FFF, 0x0000}, kCode, 1, W{0x8000, 0x0001}, 0},
        ApplyCase{"CarryAddressFromW1", 67, 0x10, W{0x0000, 0x0001}, kCode, 0, W{0x8000, 0x0001}, 0},
        ApplyCase{"BitNumberShift8", 68, 0x10, W{0xC800}, kNumber, 3u << 16, W{0xCB00}, 0},
        ApplyCase{"BitNumberShift9", 68, 0x10, W{0xD000}, kNumber, 3u << 16, W{0xD600}, 0},
        ApplyCase{"BitNumberShift5", 68, 0x10, W{0x0123, 0x0414}, kNumber, 3u << 16, W{0x0163, 0x0414}, 0},
        ApplyCase{"BitNumberPlain", 68, 0x10, W{0x4000}, kNumber, 3u << 16, W{0x4003}, 0},
        ApplyCase{"Bit17", 69, 0x10, W{0x0000}, kNumber, 1u << 17, W{0x0100}, 0},
        ApplyCase{"Bit16Ignored", 69, 0x10, W{0x0000}, kNumber, 1u << 16, W{0x0000}, 0},
        // relative fields: the distance from the record's address, added to the signed field
        ApplyCase{"Relative8Ahead127", 75, 0x100, W{0x1100}, kCode, 0x17F, W{0x117F}, 0},
        ApplyCase{"Relative8Ahead128", 75, 0x100, W{0x1100}, kCode, 0x180, W{}, msg::Over_OJump},
        ApplyCase{"Relative8Back128", 75, 0x100, W{0x1100}, kCode, 0x80, W{0x1180}, 0},
        ApplyCase{"Relative8WithField", 75, 0x100, W{0x11FF}, kCode, 0x17F, W{0x117E}, 0},
        ApplyCase{"Relative8SumTooFar", 75, 0x100, W{0x1101}, kCode, 0x17F, W{}, msg::Over_OJump},
        ApplyCase{"Relative8Data", 75, 0x100, W{0x1100}, kData, 0x101, W{}, msg::Symbol_Code},
        // one- and two-word code addresses with a range
        ApplyCase{"Address9", 85, 0x10, W{0x0000}, kCode, 0x1FF, W{0x01FF}, 0},
        ApplyCase{"Address9TooHigh", 85, 0x10, W{0x0000}, kCode, 0x200, W{}, msg::Jmp_Over},
        ApplyCase{"Address14", 90, 0x10, W{0x8000}, kCode, 0x123, W{0x8123}, 0},
        ApplyCase{"Address14WithConstant", 90, 0x10, W{0xC002}, kCode, 0x123, W{0xC125}, 0},
        ApplyCase{"Address14TooHigh", 90, 0x10, W{0x8000}, kCode, 0x4000, W{}, msg::Jmp_Over},
        ApplyCase{"Address14Data", 90, 0x10, W{0x8000}, kData, 0x10, W{}, msg::Symbol_Code},
        ApplyCase{"Address16", 92, 0x10, W{0xAB00, 0x1234}, kCode, 0x100, W{0xAB00, 0x1334}, 0},
        ApplyCase{"Address16TooHigh", 92, 0x10, W{0xAB00, 0x1234}, kCode, 0xEDCC, W{}, msg::Jmp_Over},
        ApplyCase{"Address20", 96, 0x10, W{0xAB00, 0x0000}, kCode, 0xFFFFF, W{0xAB0F, 0xFFFF}, 0},
        ApplyCase{"Address20TooHigh", 96, 0x10, W{0xAB00, 0x0000}, kCode, 0x100000, W{}, msg::Jmp_Over},
        // code addresses that wrap
        ApplyCase{"Wrap14", 98, 0x10, W{0x8000}, kCode, 0x4005, W{0x8005}, 0},
        ApplyCase{"Wrap15", 99, 0x10, W{0x8001}, kCode, 0x7FFF, W{0x8000}, 0},
        ApplyCase{"Wrap18", 102, 0x10, W{0xAB03, 0xFFFF}, kCode, 1, W{0xAB00, 0x0000}, 0},
        ApplyCase{"Wrap14Data", 98, 0x10, W{0x8000}, kData, 1, W{}, msg::Symbol_Code},
        // forward skips inside 64 words
        ApplyCase{"Skip", 105, 0x40, W{0x1000}, kCode, 0x7F, W{0x103F}, 0},
        ApplyCase{"SkipTooFar", 105, 0x40, W{0x1000}, kCode, 0x80, W{}, msg::Over_Range},
        ApplyCase{"SkipOfKind106", 106, 0x40, W{0x1000}, kCode, 0x41, W{0x1001}, 0},
        // plain fields
        ApplyCase{"Plain8", 113, 0x10, W{0x2D00}, kNumber, 200, W{0x2DC8}, 0},
        ApplyCase{"Plain8TooHigh", 113, 0x10, W{0x2D00}, kNumber, 300, W{}, msg::Over_Range},
        ApplyCase{"Plain8SumTooHigh", 113, 0x10, W{0x2D80}, kNumber, 0x80, W{}, msg::Over_Range},
        ApplyCase{"Plain15", 120, 0x10, W{0x8000}, kNumber, 0x7FFF, W{0xFFFF}, 0},
        // the chip's byte-operand rules
        ApplyCase{"B0movE5", 131, 0x10, W{0x3000}, kNumber, 0xE5, W{0x30E5}, 0},
        ApplyCase{"B0movE6", 131, 0x10, W{0x3000}, kNumber, 0xE6, W{}, msg::Bug_B0MOV_86},
        ApplyCase{"B0movSumTooHigh", 131, 0x10, W{0x3010}, kNumber, 0xF0, W{}, msg::Over_Range},
        ApplyCase{"B0xch", 132, 0x10, W{0x0200}, kNumber, 0x7F, W{0x027F}, 0},
        ApplyCase{"B0xch80", 132, 0x10, W{0x0200}, kNumber, 0x80, W{}, msg::Bug_B0XCH_80FF}),
    [](const auto& info) { return std::string(info.param.name); });

// The instruction word has room for eight address bits only, so the rest go into the tag of the
// same word. Address 0x1A3 leaves 0xA3 in the word and 1 in the tag.
TEST_F(FixupKindsTest, RamFieldsCarryTheirHighBitsInTheWordTag)
{
    g_CodeWords[0x20] = 0x1E00;
    EXPECT_TRUE(Apply(122, 0x20, kData, 0x1A3).empty());
    EXPECT_EQ(g_CodeWords[0x20], 0x1EA3);
    EXPECT_EQ(g_WordTags[0x20], 1);

    // A tag already there counts as the field's high bits.
    g_CodeWords[0x21] = 0x1E00;
    g_WordTags[0x21] = 1;
    // The old tag and field together stand for 0x100. Adding 0x10 gives 0x110, which puts 0x10 in
    // the word and leaves the tag at 1.
    EXPECT_TRUE(Apply(122, 0x21, kNumber, 0x10).empty());
    EXPECT_EQ(g_CodeWords[0x21], 0x1E10);
    EXPECT_EQ(g_WordTags[0x21], 1);

    // Beyond the RAM: refused, word and tag as they were.
    g_CodeWords[0x22] = 0x1E00;
    EXPECT_EQ(Apply(122, 0x22, kData, 0x200), std::vector<std::string>{Text(msg::Over_Range)});
    EXPECT_EQ(g_CodeWords[0x22], 0x1E00);
    // Word and tag have to change together or not at all, so the range is tested before either is
    // written.
    EXPECT_EQ(g_WordTags[0x22], 0xFFFF);

    // A code label in a RAM field.
    EXPECT_EQ(Apply(122, 0x22, kCode, 0x10), std::vector<std::string>{Text(msg::Symbol_Data)});
    EXPECT_EQ(g_CodeWords[0x22], 0x1E00);
}

// ---- where apply errors are reported ------------------------------------------------------------------------------

TEST_F(FixupKindsTest, ApplyErrorsGoToTheUseOrWithoutPositionWhileLinking)
{
    // Assembling: at the record's line and file.
    FixupRecord r{};
    r.address = 0x10;
    r.SetKindWord(113, kNoListIndex);
    r.line = 7;
    r.file = 1;
    g_Patch.kind = kNumber;
    // Too large for the 8-bit field of kind 113, so both applies below fail with the same text and
    // differ only in its position.
    g_Patch.value = 300;
    AsmApplyFixup(r);
    ASSERT_EQ(ui.buildPane.size(), 1u);
    EXPECT_EQ(ui.buildPane[0].line, 7);
    EXPECT_EQ(ui.buildPane[0].file, "PART.INC");

    // Linking: the text alone.
    ui.buildPane.clear();
    g_FixupLinking = 1;
    AsmApplyFixup(r);
    ASSERT_EQ(ui.buildPane.size(), 1u);
    EXPECT_EQ(ui.buildPane[0].text, Text(msg::Over_Range));
    EXPECT_EQ(ui.buildPane[0].line, 0);
    EXPECT_EQ(ui.buildPane[0].file, "");
}

// Unlike kind 113, kinds 122, 131 and 132 report these messages by the record's own line: a
// positive line is used even while linking, and 0 or a negative one gives a message without
// position.
TEST_F(FixupKindsTest, SomeErrorsFollowTheRecordsLineEvenWhileLinking)
{
    struct {
        int kind;
        int patchKind;
        uint32_t value;
        int32_t line;
        int message;
        bool positioned;
    } const cases[] = {
        {122, kCode, 0x10, 9, msg::Symbol_Data, true},  // a real line: at it, although a module is being linked
        {122, kCode, 0x10, 0, msg::Symbol_Data, false},
        {122, kCode, 0x10, -1, msg::Symbol_Data, false},
        {131, kNumber, 0xE6, -2, msg::Bug_B0MOV_86, false},
        {131, kNumber, 0xE7, 4, msg::Bug_B0MOV_86, true},
        {132, kNumber, 0x90, 0, msg::Bug_B0XCH_80FF, false},
    };
    g_FixupLinking = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " line " + std::to_string(c.line));
        const std::vector<std::string> texts = Apply(c.kind, 0x10, c.patchKind, c.value, c.line);
        EXPECT_EQ(texts, std::vector<std::string>{Text(c.message)});
        ASSERT_EQ(ui.buildPane.size(), 1u);
        EXPECT_EQ(ui.buildPane[0].line, c.positioned ? c.line : 0);
    }
}

TEST_F(FixupKindsTest, AKindWithoutApplyRoutineIsAnErrorAtItsUse)
{
    // Kind 70 matters here because it does have a check, so only the apply step can reveal that it
    // cannot be patched.
    for (int kind : {5, 70, 107, 200}) {  // 200: beyond the table, as a damaged module file could hold
        SCOPED_TRACE("kind " + std::to_string(kind));
        g_CodeWords[0x10] = 0x2D00;
        const std::vector<std::string> texts = Apply(kind, 0x10, kCode, 0x12, 21);
        EXPECT_EQ(texts, std::vector<std::string>{Text(msg::Symbol_Predef)});
        ASSERT_EQ(ui.buildPane.size(), 1u);
        EXPECT_EQ(ui.buildPane[0].line, 21);
        EXPECT_EQ(g_Report.asmOutputValid, 0);
        EXPECT_EQ(g_Patch.failed, 1);
        // The code word keeps its opcode, since no routine ran that could have changed it.
        EXPECT_EQ(g_CodeWords[0x10], 0x2D00);
    }
}

TEST_F(FixupKindsTest, ARecordWhoseWordsLeaveTheCodeSpaceIsRefused)
{
    // A two-word field at the last address, and an address no image has: reported, nothing written elsewhere.
    const uint16_t last = g_CodeWords[kCodeAddressCount - 1];
    // Kind 25 patches two words, and the second would fall just past the image. Testing the first
    // address alone would let that write through, so the whole field has to fit.
    EXPECT_EQ(Apply(25, kCodeAddressCount - 1, kNumber, 1), std::vector<std::string>{Text(msg::Inter_Error)});
    EXPECT_EQ(g_CodeWords[kCodeAddressCount - 1], last);
    EXPECT_EQ(Apply(113, kCodeAddressCount, kNumber, 1), std::vector<std::string>{Text(msg::Inter_Error)});
    FixupRecord r{};
    // The address is a signed number, so the lower end needs its own case besides the upper one.
    r.address = -1;
    r.SetKindWord(90, kNoListIndex);
    r.line = 3;
    // Done by hand because this record goes straight to AsmApplyFixup and skips the clearing in
    // Apply.
    ui.buildPane.clear();
    g_Patch.kind = kCode;
    g_Patch.value = 1;
    AsmApplyFixup(r);
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{Text(msg::Inter_Error)});
}

// The listing keeps its own copy of each emitted word, so a patch that changed only the code words
// would leave the listing showing the old ones.
TEST_F(FixupKindsTest, PatchedWordsReachTheListing)
{
    // Must be switched back at the end of the test, because TearDown does not touch it.
    g_AsmRequest.listing = 1;
    // The pair is one 32-bit value with the low word first: 0x0001FFFF plus 1 is 0x00020000, so
    // the words become 0x0000 and 0x0002.
    g_CodeWords[0x10] = 0xFFFF;
    g_CodeWords[0x11] = 0x0001;
    g_ListRecords[4].code = 0xFFFF;
    g_ListRecords[5].code = 0x0001;
    FixupRecord r{};
    r.address = 0x10;
    // The index names the listing record of the first word, and the second word uses the record
    // after it.
    r.SetKindWord(25, 4);
    r.line = 3;
    g_Patch.kind = kNumber;
    g_Patch.value = 1;
    AsmApplyFixup(r);
    EXPECT_EQ(g_ListRecords[4].code, 0x0000);
    EXPECT_EQ(g_ListRecords[5].code, 0x0002);
    // The record after the pair stays as it was, which shows that only as many records change as
    // the kind has words.
    EXPECT_EQ(g_ListRecords[6].code, 0x0000);

    // Without a listing index the words change and no listing record does.
    r.SetKindWord(25, kNoListIndex);
    AsmApplyFixup(r);
    // The second apply adds 1 to the word 0x0000 left by the first, while listing record 4 keeps
    // that earlier value.
    EXPECT_EQ(g_CodeWords[0x10], 0x0001);
    EXPECT_EQ(g_ListRecords[4].code, 0x0000);
    g_AsmRequest.listing = 0;
}

// ---- attribute suffixes -------------------------------------------------------------------------------------------

TEST_F(FixupKindsTest, AttributeRowsPatchTheirFieldOrConvertTheValueForTheOperand)
{
    // A row holds its letter, a right shift, a set of accepted symbol classes and a mask. Here
    // 0x1234 is shifted by 8 and masked with 0xFF, which gives 0x12.
    k_AttributeSuffixes[0] = AttributeSuffix{'H', 8, 1 | 2 | 4 | 0x10 | 0x20, 0xFF};
    k_AttributeSuffixes[2] = AttributeSuffix{'P', 4, 1 | 4 | 0x10, 0x0F};  // no data labels
    k_AttributeSuffixes[3] = AttributeSuffix{'R', 0, 2 | 4 | 0x10, 0xFF};  // no code labels

    // Kind 30 + row patches the row's bits of the word with the converted value.
    g_CodeWords[0x10] = 0x2D01;
    // Kind 30 belongs to row 0. The converted 0x12 is added to the 1 already in the low byte, so
    // 0x2D01 becomes 0x2D13.
    EXPECT_TRUE(Apply(30, 0x10, kCode, 0x1234).empty());
    EXPECT_EQ(g_CodeWords[0x10], 0x2D13);

    // Kinds 38 + row, the operand's kind, 62: convert and remember, patch with the converted value, restore.
    g_CodeWords[0x11] = 0x2D00;
    // Sets g_Patch once and then applies the kinds in order, because each record works on the
    // value that the previous one left. The Apply helper would not do, since it reloads the
    // symbol's value before each record and would lose the conversion.
    const auto applyChain = [&](std::initializer_list<int> kinds) {
        g_Patch.kind = kCode;
        g_Patch.value = 0x1234;
        for (int kind : kinds) {
            FixupRecord r{};
            r.address = 0x11;
            r.SetKindWord(kind, kNoListIndex);
            r.line = 5;
            AsmApplyFixup(r);
        }
    };
    // Kind 38 turns 0x1234 into 0x12, kind 113 writes that into the word, and kind 62 brings
    // 0x1234 back. Without the conversion the value would be too large for the 8-bit field.
    applyChain({38, 113, 62});
    EXPECT_EQ(g_CodeWords[0x11], 0x2D12);
    EXPECT_EQ(g_Patch.value, 0x1234);  // the records after it see the symbol's own value again

    // The class tests of a row.
    EXPECT_EQ(Apply(32, 0x10, kData, 1), std::vector<std::string>{Text(msg::Symbol_Code)});
    EXPECT_EQ(Apply(43, 0x10, kCode, 1), std::vector<std::string>{Text(msg::Symbol_Data)});
    EXPECT_TRUE(Apply(33, 0x10, kNumber, 1).empty());
}

TEST_F(FixupKindsTest, ASuffixedForwardReferenceIsPatchedThroughTheRow)
{
    k_AttributeSuffixes[0] = AttributeSuffix{'H', 8, 1 | 2 | 4 | 0x10 | 0x20, 0xFF};
    struct {
        int kind;
        uint16_t opcode;
        // The kinds recorded for the symbol, in the order in which they are applied. The
        // conversion has to come before the operand's own kind, and the restore after it.
        std::vector<int> recorded;
        uint16_t word;
    } const cases[] = {
        // An 8-bit immediate takes the row's own kind, which patches the row's bits.
        {113, 0x2D00, {30}, 0x2D12},
        // Any other operand converts through the row, patches its own field, and restores the value.
        {90, 0x8000, {38, 90, 62}, 0x8012},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        // A new symbol table for each case makes LATER pending again. The keywords are installed
        // again after the reset, before the next operand is evaluated.
        AsmResetSymbolTable();
        InstallKeywords();
        g_Report = ReportState{};
        g_Emit.locationCounter = 0x30;
        const Eval e = Operand("LATER$H", c.kind);
        ASSERT_TRUE(e.texts.empty()) << e.texts[0];
        // Stands in for the instruction encoder: the evaluated value is the constant part, and it
        // has to be in the word before the definition adds the symbol's value.
        g_CodeWords[0x30] = static_cast<uint16_t>(c.opcode | e.value.value);
        SymbolRecord* later = Linked("LATER");
        ASSERT_NE(later, nullptr);
        // Checked before the symbol is defined, while its references are still waiting.
        EXPECT_EQ(ReferenceKinds(later), c.recorded);
        // The definition runs the whole recorded chain. The suffix selects 0x12 from 0x1234, so
        // opcode 0x8000 ends as 0x8012.
        AsmDefineSymbolValue(later, kSymCodeLabel, 0x1234);
        EXPECT_TRUE(PaneTexts().empty());
        EXPECT_EQ(g_CodeWords[0x30], c.word);
    }
}

// ---- forward references through the evaluator ---------------------------------------------------------------------

TEST_F(FixupKindsTest, ForwardReferencesArePatchedWhenTheSymbolIsDefined)
{
    struct {
        const char* operand;
        int kind;
        uint16_t opcode;
        int32_t value;  // LATER's definition
        uint16_t word;  // the patched word
        int message;
    } const cases[] = {
        {"LATER", 90, 0x8000, 0x123, 0x8123, 0},            // JMP: a 14-bit address
        {"LATER+2", 90, 0xC000, 0x123, 0xC125, 0},          // CALL with a constant part
        {"LATER", 113, 0x2D00, 200, 0x2DC8, 0},             // an 8-bit immediate
        {"LATER", 113, 0x2D00, 300, 0x2D00, msg::Over_Range},  // too big, reported at the use
        {"LATER", 85, 0x0000, 0x200, 0x0000, msg::Jmp_Over},   // a 9-bit code field
        {"HIGH(LATER)", 113, 0x2D00, 0x1234, 0x2D12, 0},    // patched through kind 21
        {"LOW(LATER)", 113, 0x2D00, 0x1234, 0x2D34, 0},     // and kind 20
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operand);
        AsmResetSymbolTable();
        InstallKeywords();
        g_Report = ReportState{};
        g_Emit.locationCounter = 0x40;
        const Eval e = Run(c.operand, [&c] {
            // The line current during evaluation is stored with the reference, and it is the one
            // expected for a later error.
            g_Reader.curLine = 12;
            return AsmEvalOperand(c.kind);
        });
        ASSERT_TRUE(e.texts.empty()) << e.texts[0];
        // For LATER+2 the word starts as 0xC002, and the definition then adds 0x123 to give
        // 0xC125.
        g_CodeWords[0x40] = static_cast<uint16_t>(c.opcode | e.value.value);
        SymbolRecord* later = Linked("LATER");
        ASSERT_NE(later, nullptr);
        ui.buildPane.clear();
        // Deliberately different from the line of the use, so a message reported at the wrong one
        // of the two would be noticed.
        g_Reader.curLine = 30;  // the definition's line
        AsmDefineSymbolValue(later, kSymCodeLabel, c.value);
        // Holds for refused values too, where the expected word is simply the opcode that was
        // there before.
        EXPECT_EQ(g_CodeWords[0x40], c.word);
        if (c.message) {
            ASSERT_FALSE(ui.buildPane.empty());
            EXPECT_EQ(ui.buildPane[0].text, Text(c.message));
            EXPECT_EQ(ui.buildPane[0].line, 12);
            EXPECT_EQ(g_Report.asmOutputValid, 0);
        } else {
            EXPECT_TRUE(PaneTexts().empty()) << PaneTexts()[0];
        }
    }
}

// With a known value the selection is made during evaluation, so no symbol and no later patch is
// involved. The forward form of the same operators is covered by the table above.
TEST_F(FixupKindsTest, HighAndLowSelectTheirByte)
{
    EXPECT_EQ(Operand("HIGH(0x1234)", 113).value.value, 0x12u);
    EXPECT_EQ(Operand("LOW(0x1234)", 113).value.value, 0x34u);
}

TEST_F(FixupKindsTest, WidthSuffixesConvertThroughTheirKinds)
{
    // The value 300 is chosen to need nine bits, so it passes the widths 9 and 16 and fails 8.
    Define("NUM", kSymEqu, 300);
    Define("CODE", kSymCodeLabel, 0x123);
    struct {
        const char* operand;
        uint32_t value;
        int message;
    } const cases[] = {
        {"NUM$c16", 300, 0},                   // a plain field of 16 bits
        {"NUM$C9", 300, 0},
        {"NUM$c8", 0, msg::Over_Range},        // 300 does not fit 8 bits
        {"CODE$a12", 0x123, 0},                // a code address of 12 bits
        {"CODE$a8", 0, msg::Over_Range},
        {"NUM$d16", 300, 0},                   // a RAM field
        {"CODE$d8", 0, msg::Symbol_Data},
        {"CODE$o8", 0x03, 0},                  // relative to the location counter 0x120
        {"CODE$O4", 0x03, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operand);
        // The relative suffixes measure from here: CODE is at 0x123, so the distance is 3, which
        // fits both 8 and 4 bits.
        g_Emit.locationCounter = 0x120;
        // Kind 19 has no check of its own, so any refusal or conversion seen here comes from the
        // suffix.
        const Eval e = Operand(c.operand, 19);
        if (c.message) {
            ASSERT_FALSE(e.texts.empty());
            EXPECT_EQ(e.texts[0], Text(c.message));
        } else {
            EXPECT_TRUE(e.texts.empty()) << e.texts[0];
            EXPECT_EQ(e.value.value, c.value);
        }
    }
}

TEST_F(FixupKindsTest, AFieldWithoutAPatchRefusesAPendingSymbolAtOnce)
{
    // Kind 21's hook lets no pending symbol in: the use is reported where it stands.
    const Eval e = Operand("LATER", 21);
    // The message appears without the symbol ever being defined or the table being closed, since
    // nothing was recorded that a later definition could patch.
    EXPECT_EQ(e.texts, std::vector<std::string>{Undefined("LATER")});
}

// ---- chip-syntax fields -------------------------------------------------------------------------------------------

struct EncodeCall {
    // The kind counted from 46, so kind 46 gives 0 and kind 61 gives 15.
    int variant;
    uint32_t address;
    // Read from g_Patch while the encoder runs, because the hook receives only the variant and the
    // address.
    int32_t value;
    uint32_t line;
};
// The recording lives outside the fixture because the hook is a plain function without access to
// the test object. It outlasts a test, so a user has to clear it first.
std::vector<EncodeCall>& EncodeCalls()
{
    static std::vector<EncodeCall> calls;
    return calls;
}
// What the recording encoder answers: 0 for success, otherwise the id of the message to report.
int s_encodeResult = 0;
int RecordingEncode(int variant, uint32_t address)
{
    EncodeCalls().push_back({variant, address, g_Patch.value, 0});
    return s_encodeResult;
}

// A chip field's value is not placed by its check. It waits in a list until the statement ends,
// and the release either drops it or hands it to the chip's encoder.
TEST_F(FixupKindsTest, ChipFieldsSetTheirValuesAsideForTheEncoder)
{
    g_ChipFieldHooks.encode = RecordingEncode;
    EncodeCalls().clear();
    s_encodeResult = 0;

    // A value of 0 is left alone; any other is set aside and the field becomes 0.
    uint32_t zero = 0;
    // A mark that must survive the check, showing that a zero value sets up no reference at all.
    g_Tok.refMode = 7;
    EXPECT_TRUE(Check(50, zero, kNumber, 0x20).empty());
    EXPECT_TRUE(g_FixupKindState.statementLocalRefs.empty());
    EXPECT_EQ(g_Tok.refMode, 7);

    uint32_t v = 0x1234;
    EXPECT_TRUE(Check(50, v, kNumber, 0x20).empty());
    // The field reads 0 from here on, so the emitted word carries none of the value before the
    // encoder places it.
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(g_Tok.refMode, 50);
    ASSERT_EQ(g_FixupKindState.statementLocalRefs.size(), 1u);
    EXPECT_EQ(g_FixupKindState.statementLocalRefs[0].address, 0x20);
    EXPECT_EQ(g_FixupKindState.statementLocalRefs[0].Kind(), 50);
    // For these records the line slot holds the value that was set aside, not a source line.
    EXPECT_EQ(g_FixupKindState.statementLocalRefs[0].line, 0x1234);

    // Released without patching: dropped, the encoder never sees them.
    AsmReleasePendingReferences(0);
    // The list must be empty after either kind of release, or the value would be encoded with the
    // next statement.
    EXPECT_TRUE(g_FixupKindState.statementLocalRefs.empty());
    EXPECT_TRUE(EncodeCalls().empty());

    // Released with patching: the encoder gets the variant, the address and the value.
    v = 0x77;
    Check(61, v, kNumber, 0x21);
    g_Reader.curLine = 40;
    // The argument 1 asks for patching. The record's value is moved into g_Patch.value before the
    // encoder is called, and the recorded call below confirms it.
    AsmReleasePendingReferences(1);
    EXPECT_TRUE(g_FixupKindState.statementLocalRefs.empty());
    ASSERT_EQ(EncodeCalls().size(), 1u);
    // Kind 61 less 46 is variant 15.
    EXPECT_EQ(EncodeCalls()[0].variant, 15);
    EXPECT_EQ(EncodeCalls()[0].address, 0x21u);
    EXPECT_EQ(EncodeCalls()[0].value, 0x77);

    // A message id from the encoder is reported at the statement that set the value aside.
    s_encodeResult = msg::Over_Range;
    v = 1;
    Check(46, v, kNumber, 0x22);
    ui.buildPane.clear();
    // The message takes its line from the reader when the references are released, so this has to
    // be set before the release.
    g_Reader.curLine = 41;
    AsmReleasePendingReferences(1);
    ASSERT_EQ(ui.buildPane.size(), 1u);
    EXPECT_EQ(ui.buildPane[0].text, Text(msg::Over_Range));
    EXPECT_EQ(ui.buildPane[0].line, 41);
}

// SetUp leaves the encoder hook empty, so the value set aside is dropped at the release without a
// message and without touching the code word.
TEST_F(FixupKindsTest, ChipFieldsWithoutAnEncoderChangeNoWord)
{
    uint32_t v = 0x55;
    Check(47, v, kNumber, 0x30);
    // Written after the check, so any change seen at the end can only come from the release.
    g_CodeWords[0x30] = 0x1234;
    ui.buildPane.clear();
    AsmReleasePendingReferences(1);
    EXPECT_TRUE(PaneTexts().empty());
    EXPECT_EQ(g_CodeWords[0x30], 0x1234);
}

// The two helpers share the lower limit and differ at the top. For 8 bits the sign range runs from
// -128 to 255, and the signed range from -128 to 127. The byte and data fields above show the
// wider limits, and the relative fields show the narrower ones.
TEST_F(FixupKindsTest, RangeHelpers)
{
    EXPECT_TRUE(AsmInSignRange(0xFF, 8));
    EXPECT_FALSE(AsmInSignRange(0x100, 8));
    EXPECT_TRUE(AsmInSignRange(Neg(128), 8));
    EXPECT_FALSE(AsmInSignRange(Neg(129), 8));
    EXPECT_TRUE(AsmInSignedRange(127, 8));
    EXPECT_FALSE(AsmInSignedRange(128, 8));
    EXPECT_TRUE(AsmInSignedRange(Neg(128), 8));
    EXPECT_FALSE(AsmInSignedRange(Neg(129), 8));
}

}  // namespace
