// The E.V. board's generation, the chip check, the build check and the family-17 register preset, against the
// software board.
#include <string>

#include "chip/chip_record.h"
#include "chip/inc_lookup.h"
#include "ice/base/ice_run_state.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/board/ice_t0_spool.h"
#include "platform/app_popup.h"
#include "platform/profile.h"
#include "platform/settings_files.h"
#include "support/test_files.h"
#include "ice_t0_fixture.h"

namespace {

// The emulator's register map that the chip would give: three masks and one preset register.
void TestRegisterMap(int* writeMask, int* values, int capacity)
{
    // A mask of 0xFF is still an entry of its own: the spool test below expects 0x90 to be sent
    // with 0xFF, while registers the map doesn't name are not sent in that last pass. 0x80 and
    // 0x81 share a value on purpose, to show that a repeated mask is loaded once.
    writeMask[0x80] = 0x0F;
    writeMask[0x81] = 0x0F;
    writeMask[0x90] = 0xFF;
    writeMask[0x71] = 0xFE;
    // The list holds register and value pairs, here 0x12 for register 0x88, and the 0 after them
    // closes it. The three entries are written only when the caller has room for them all.
    if (capacity >= 3) {
        values[0] = 0x88;
        values[1] = 0x12;
        values[2] = 0;
    }
}

// Fixture for a named chip on family 1, whose identification goes through the spool; tests that
// set family 17 get the register preset instead. It saves the chip, map and settings globals it
// replaces and puts them back, so a test may change those freely. A test that changes other
// globals, such as the ISP flags, must restore them itself.
class IceEvTest : public IceT0Test {
protected:
    void SetUp() override
    {
        IceT0Test::SetUp();
        savedChip_ = g_CurrentChip.name;
        savedRam_ = ChipAttributes::RamSize;
        savedMap_ = g_IceRegisterMapHooks;
        savedModel_ = g_ChipAttributes.iceChipModel;
        savedIni_ = g_IdeIniPath;
        g_CurrentChip.name = "QL3TEST";
        // With no RAM size the family-17 preset has no range of registers to fill, so a test sees
        // just the registers it sets by name. The test of the full range sets 0x100 itself.
        ChipAttributes::RamSize = 0;
        g_IceRegisterMapHooks.builtinMap = TestRegisterMap;
        g_ChipAttributes.iceChipModel = 1;
        // The build check writes ICE_VERSION to this file, so it points into a temporary folder.
        // Tests can then compare the whole file, or show that no key was written.
        g_IdeIniPath = MakeTempDir() + "/K7ASM.INI";
        g_IceEv.chip = {};
        // Mode 1 keeps the chip check quiet for class 0: on boards of version 1 to 3 the matrix
        // below shows modes 0 and 2 bringing up the "Please update" box, which would disturb tests
        // that expect no box.
        g_IceEv.chip.iceMode = 1;
        g_IceEv.core = 0;
        g_IceRun.controlFlags = 0;
        g_IceEv.oldBoardBuild = 0;
        g_IceEv.boardValue = 0;
        g_Ice.family = 1;
        // Drops a popup left by an earlier test. Taking the text also empties it, so later
        // comparisons see just what this test caused.
        AppTakePopupText();
    }
    void TearDown() override
    {
        g_CurrentChip.name = savedChip_;
        ChipAttributes::RamSize = savedRam_;
        g_IceRegisterMapHooks = savedMap_;
        g_ChipAttributes.iceChipModel = savedModel_;
        g_IdeIniPath = savedIni_;
        g_IceEv.chip = {};
        IceT0Test::TearDown();
    }

    // The words spooled after the generation probe: the register list, then the masks.
    std::vector<uint16_t> SpooledTail(size_t n) const
    {
        // Counted from the end because the number of words before the tail is not fixed here. The
        // caller must have at least n words spooled, or the start would lie before the vector.
        return std::vector<uint16_t>(board.spooled.end() - static_cast<long>(n), board.spooled.end());
    }

private:
    std::string savedChip_;
    uint32_t savedRam_ = 0;
    IceRegisterMapHooks savedMap_;
    int savedModel_ = 0;
    std::string savedIni_;
};

// One simulated board and the version expected for it. Register 191 is decisive: where it exists,
// 175 picks the version from 4 to 7; where it is missing, 185 separates version 1 from the next
// two, and 202 then tells 2 from 3.
struct GenerationCase {
    bool has191;
    bool has185;
    uint8_t reg202;
    uint8_t reg175;
    int version;
    const char* popup;    // the idle popup, or null
    const char* message;  // the message box, or null
};

// The version 4 row has both 191 and 185, which shows that 191 wins. In the rows with 191, the
// values 255, 254 and 253 of register 175 give 4, 5 and 6, and 0x10 stands for any other value,
// giving 7.
const GenerationCase kGenerations[] = {
    {false, false, 0x10, 0x00, 1, "Connect to Q3KB", nullptr},
    {false, true, 0x10, 0x00, 2, "Connect to Q3KC", nullptr},
    {false, true, 0xEF, 0x00, 3, "Connect to Q3KC", nullptr},
    {true, true, 0x00, 255, 4, nullptr, "The E.V. board of Q3KD is too older,\nplease update it !"},
    {true, false, 0x00, 254, 5, "Connect to Q3KD-1", nullptr},
    {true, false, 0x00, 253, 6, "Connect to Q3KD-2", nullptr},
    {true, false, 0x00, 0x10, 7, "Connect to ???", nullptr},
};

}  // namespace

TEST_F(IceEvTest, GenerationFromTheRegistersThatExist)
{
    for (const GenerationCase& c : kGenerations) {
        SCOPED_TRACE(testing::Message() << "version " << c.version);
        board.has191 = c.has191;
        board.has185 = c.has185;
        board.reg202 = c.reg202;
        board.reg175 = c.reg175;
        // All ones, so that each bit the identification clears is visible afterwards: 0xFF becomes
        // 0xC7 when bits 3 to 5 are cleared.
        board.ram[134] = 0xFF;
        board.ram[135] = 0xFF;
        // The two probed registers get different nonzero values, so a probe that fails to restore
        // one, or mixes them up, is noticed.
        board.ram[191] = 0x5A;
        board.ram[185] = 0xA5;
        boxes.clear();
        // Cleared for each row, so the flags checked at the end can't come from an earlier board.
        g_IceRun.controlFlags = 0;
        ASSERT_EQ(IceEvIdentifyBoard(), 1);
        EXPECT_EQ(g_IceEv.core, c.version);
        // A null popup is compared with the empty text. This also relies on the previous row
        // having taken its own popup, since version 4 follows a row that sets one.
        EXPECT_EQ(AppTakePopupText(), c.popup ? c.popup : "");
        if (c.message)
            EXPECT_EQ(boxes, (std::vector<ShownBox>{{c.message, 0x20}}));
        else
            EXPECT_TRUE(boxes.empty());
        // A probed register that took the inverted value got its old value back.
        EXPECT_EQ(board.ram[191], 0x5A);
        EXPECT_EQ(board.ram[185], 0xA5);
        // Register 134 keeps bits 0-2 and 6-7 on the newer boards; both are cleared on the older ones.
        EXPECT_EQ(board.ram[134], c.version > 3 ? 0xC7 : 0x00);
        EXPECT_EQ(board.ram[135], 0x00);
        // Newer boards: bit 0, and bit 1 because register 0x71's mask has bit 0 clear.
        EXPECT_EQ(g_IceRun.controlFlags, c.version > 3 ? 3 : 0);
    }
}

TEST_F(IceEvTest, IdentificationSpoolsTheChecksMasksAndRegisterImage)
{
    // A recognisable value in A before the start. The first spooled word, 0x2FCE, hands it over
    // before 0x2D55 loads A with 0x55 and so overwrites it.
    board.a = 0x21;
    ASSERT_EQ(IceEvIdentifyBoard(), 1);
    const std::vector<uint16_t>& s = board.spooled;
    // Hand A over, the two data checks, then all ones into A.
    ASSERT_GE(s.size(), 7u + 512 + 32);
    EXPECT_EQ(std::vector<uint16_t>(s.begin(), s.begin() + 7),
              (std::vector<uint16_t>{0x2FCE, 0x2D55, 0x2FCE, 0x2DAA, 0x2FCE, 0x2DFF, 0x2FCE}));
    // A holds 0xFF here, so each word 0x0100 + j opens all bits in the mask of register j, and the
    // hand-over follows it. The 256 pairs fill indexes 7 to 518, which is why the next block
    // starts at 519.
    for (int j = 0; j < 256; ++j) {
        ASSERT_EQ(s[7 + 2 * j], 0x0100 + j);
        ASSERT_EQ(s[8 + 2 * j], 0x2FCE);
    }
    // Still with 0xFF in A, these words store it in registers 0xF0 to 0xFF. The last pair ends at
    // index 550, matching the minimum of 7 + 512 + 32 = 551 words asserted above.
    for (int j = 0; j < 16; ++j) {
        ASSERT_EQ(s[519 + 2 * j], 0x2FF0 + j);
        ASSERT_EQ(s[520 + 2 * j], 0x2FCE);
    }
    // The list pair, then the masks in address order, each mask value loaded only when it changes.
    EXPECT_EQ(SpooledTail(11), (std::vector<uint16_t>{0x2DFF, 0x0188, 0x2D12, 0x2F88, 0x2DFE, 0x0171, 0x2D0F, 0x0180,
                                                      0x0181, 0x2DFF, 0x0190}));
    // The software board carries out the spooled words, so these lines check their effect and not
    // just their encoding: 0x2D12 and 0x2F88 put 0x12 in register 0x88, while 0x2D0F and 0x0180
    // set the mask of 0x80 to 0x0F.
    EXPECT_EQ(board.ram[0x88], 0x12);
    EXPECT_EQ(board.writeMask[0x80], 0x0F);
    EXPECT_EQ(board.writeMask[0x71], 0xFE);
}

TEST_F(IceEvTest, AChipWithoutANameStopsAfterTheGeneration)
{
    // Success with version 1 shows that the generation was still probed. Register 134 keeping 0xFF
    // and the missing popup show that the later steps were not reached.
    g_CurrentChip.name.clear();
    board.ram[134] = 0xFF;
    ASSERT_EQ(IceEvIdentifyBoard(), 1);
    EXPECT_EQ(g_IceEv.core, 1);
    EXPECT_EQ(board.ram[134], 0xFF);
    EXPECT_EQ(AppTakePopupText(), "");
}

TEST_F(IceEvTest, FailuresOfTheChipAndTheSpool)
{
    // A chip that does not hand back the values it loaded.
    board.spoolHangs = true;
    EXPECT_EQ(IceEvIdentifyBoard(), 0);
    EXPECT_EQ(boxes, (std::vector<ShownBox>{{"CPU can't spool !!!", 0x20}}));
    // The register map cannot be built: the identification fails after the chip check.
    board.spoolHangs = false;
    boxes.clear();
    // Without a map source the result is 0 and no box appears, so the return value is the sole
    // sign of this failure.
    g_IceRegisterMapHooks.builtinMap = nullptr;
    EXPECT_EQ(IceEvIdentifyBoard(), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(IceEvTest, TheChipCheckMatrix)
{
    // A row gives the board version, the chip's class and mode, and the expected outcome. A
    // message does not imply failure: several rows warn and still return 1. Nor does failure
    // always end the session: on versions 4 and 7 an old chip is refused with the session left
    // running.
    struct Case {
        int version;
        int evClass;
        int iceMode;
        int result;
        const char* message;
        unsigned type;
        bool sessionEnded;
    };
    // Versions 2 and 3 mirror each other: class 3 on version 2 is told to enable the GREEN switch,
    // class 2 on version 3 to disable it, and each passes on the other version. Class 11 passes on
    // both, with a note on version 2.
    const Case cases[] = {
        {1, 0, 0, 1, "Please update E.V. board to Q3KD", 0x20, false},
        {3, 0, 2, 1, "Please update E.V. board to Q3KD", 0x20, false},
        {1, 0, 1, 1, nullptr, 0, false},
        {4, 0, 0, 1, nullptr, 0, false},
        {4, 2, 1, 0, "Please use old E.V. board (Q3KC) for old chip", 0x20, false},
        {7, 11, 1, 0, "Please use old E.V. board (Q3KC) for old chip", 0x20, false},
        {0, 2, 1, 0, "The E.V. Chip is too older !!!", 0x20, true},
        {1, 2, 1, 1, nullptr, 0, false},
        {1, 4, 1, 1, nullptr, 0, false},
        {1, 8, 1, 1, nullptr, 0, false},
        {1, 10, 1, 1, nullptr, 0, false},
        {1, 3, 1, 0, "Please use newer E.V. to emulate QL3TEST !!!", 0x20, true},
        {1, 9, 1, 0, "Please use newer E.V. to emulate QL3TEST !!!", 0x20, true},
        {1, 11, 1, 0, "Please use newer E.V. to emulate QL3TEST !!!", 0x20, true},
        {2, 2, 1, 1, nullptr, 0, false},
        {2, 6, 1, 1, nullptr, 0, false},
        {2, 11, 1, 1, "GREEN switch be disabled !!!", 0x40, false},
        {2, 3, 1, 0, "Please adjuest GREEN switch to enable !!!", 0x20, true},
        {2, 1, 1, 1, "Please use other E.V. to emulate QL3TEST !!!", 0x20, false},
        {2, 10, 1, 1, "Please use other E.V. to emulate QL3TEST !!!", 0x20, false},
        {3, 2, 1, 0, "Please adjuest GREEN switch to disable !!!", 0x20, true},
        {3, 7, 1, 0, "Please adjuest GREEN switch to disable !!!", 0x20, true},
        {3, 3, 1, 1, nullptr, 0, false},
        {3, 11, 1, 1, nullptr, 0, false},
        {3, 9, 1, 1, "Please use other E.V. to emulate QL3TEST !!!", 0x20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " class " << c.evClass);
        g_IceEv.core = c.version;
        g_IceEv.chip.evClass = c.evClass;
        g_IceEv.chip.iceMode = c.iceMode;
        boxes.clear();
        // Both marks are reset for each row, because a refusal that ends the session leaves them
        // at 1 and the next row would seem to have ended it too.
        g_TestHost.ended = 0;
        g_StopRequest = 0;
        EXPECT_EQ(IceEvCheckChipVersion(), c.result);
        if (c.message)
            EXPECT_EQ(boxes, (std::vector<ShownBox>{{c.message, c.type}}));
        else
            EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(g_TestHost.ended, c.sessionEnded ? 1 : 0);
        EXPECT_EQ(g_StopRequest.load(), c.sessionEnded ? 1 : 0);
    }
}

TEST_F(IceEvTest, ANewerBoardThenAnOlderOneAsksForOneRebuild)
{
    const std::vector<ShownBox> rebuild = {
        {"The Assembly is newer than ICE board,\n  please re-Assembly again !", 0x20}};
    // A build: its start notes the older boards, and it succeeds.
    IceEvNoteBuildStart();
    // The order matters: the note is made when the build starts, and success is recorded
    // afterwards. The check acts only while a successful build is recorded.
    g_TestHost.buildOk = 1;
    EXPECT_EQ(g_IceEv.oldBoardBuild, 1);
    // A board above version 5 clears the note silently.
    EXPECT_EQ(IceEvCheckBuildVersion(1), 1);
    EXPECT_EQ(g_IceEv.oldBoardBuild, 0);
    EXPECT_TRUE(boxes.empty());
    // An older board then asks for a rebuild, once.
    EXPECT_EQ(IceEvCheckBuildVersion(0), 0);
    // Version information now says older board: the build flag is cleared and the note set again.
    // With the flag at 0 the two later checks return 1 without a box, which is what limits the
    // request to one.
    EXPECT_EQ(boxes, rebuild);
    EXPECT_EQ(g_TestHost.buildOk, 0);
    EXPECT_EQ(g_IceEv.oldBoardBuild, 1);
    EXPECT_EQ(g_IceEv.boardValue, 0);
    EXPECT_EQ(ProfileGetString(g_IdeIniPath, "INI", "ICE_VERSION", "none"), "0");
    EXPECT_EQ(ReadFileBytes(g_IdeIniPath), "[INI]\nICE_VERSION=0\n");
    // Until the next build, identifications stay silent.
    EXPECT_EQ(IceEvCheckBuildVersion(0), 1);
    EXPECT_EQ(IceEvCheckBuildVersion(1), 1);
    EXPECT_EQ(boxes, rebuild);
}

TEST_F(IceEvTest, BuildCheckCases)
{
    // These are the silent combinations. Without a build the note stays as it was, even for a
    // newer board; after a build a newer board clears it. A build without the note on an older
    // board is left out, since that one asks for a rebuild and is tested above.
    struct Case {
        const char* name;
        int buildOk;
        int oldBoardBuild;
        int newBoard;
        int result;
        int oldBoardBuildAfter;
    };
    const Case cases[] = {
        {"no build", 0, 0, 0, 1, 0},
        {"no build, newer board", 0, 1, 1, 1, 1},
        {"right after a build, an older board", 1, 1, 0, 1, 1},
        {"right after a build, a newer board", 1, 1, 1, 1, 0},
        {"build for newer boards, a newer board", 1, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_TestHost.buildOk = c.buildOk;
        g_IceEv.oldBoardBuild = c.oldBoardBuild;
        EXPECT_EQ(IceEvCheckBuildVersion(c.newBoard), c.result);
        EXPECT_EQ(g_IceEv.oldBoardBuild, c.oldBoardBuildAfter);
        EXPECT_EQ(g_TestHost.buildOk, c.buildOk);
    }
    EXPECT_TRUE(boxes.empty());
    // "none" is the fallback for a missing key, so this shows that none of the silent cases wrote
    // the version to the settings file.
    EXPECT_EQ(ProfileGetString(g_IdeIniPath, "INI", "ICE_VERSION", "none"), "none");
}

TEST_F(IceEvTest, AnIdentificationThatNeedsARebuildFails)
{
    // A successful build without the note, met by the default software board, which identifies as
    // version 1. The build check then fails the identification after the version is stored but
    // before any connect popup is set.
    g_TestHost.buildOk = 1;
    g_IceEv.oldBoardBuild = 0;
    EXPECT_EQ(IceEvIdentifyBoard(), 0);
    EXPECT_EQ(g_IceEv.core, 1);
    EXPECT_EQ(g_TestHost.buildOk, 0);
    EXPECT_EQ(AppTakePopupText(), "");
}

TEST_F(IceEvTest, Family17PresetsEveryRegisterOnTheBoard)
{
    g_Ice.family = 17;
    ChipAttributes::RamSize = 0x100;
    // A nonzero start value, so that the 0 expected below must come from the preset.
    g_TestHost.pc = 77;
    ASSERT_EQ(IceEvIdentifyBoard(), 1);
    // Every register below the RAM size was written, those of 128 and above at index + 128.
    for (int r = 0; r < 0x100; ++r)
        EXPECT_TRUE(board.boardBytes.count(static_cast<uint32_t>(r < 128 ? r : r + 128))) << r;
    for (int r : {174, 177, 180, 184, 191, 192, 197, 198, 200, 201, 208, 214, 224, 230, 233})
        EXPECT_EQ(board.boardBytes.at(static_cast<uint32_t>(r + 128)), 0) << r;
    for (int r = 240; r <= 255; ++r)
        EXPECT_EQ(board.boardBytes.at(static_cast<uint32_t>(r + 128)), 255) << r;
    // Register 255 lands at 383, so an entry at 384 would mean that the loop ran one past the RAM
    // size.
    EXPECT_FALSE(board.boardBytes.count(256 + 128));  // no register 256
    EXPECT_TRUE(board.spooled.empty());
    EXPECT_EQ(g_TestHost.pc, 0);
    EXPECT_EQ(g_IceT0Board.cachedPc, -1);
    EXPECT_EQ(AppTakePopupText(), "The ICE recommend to run less than 8 MIPS !!");
}

TEST_F(IceEvTest, Family17PresetVariants)
{
    // RAM size is 0 here, so a register appears on the board only if the preset names it for this
    // chip or these traits. That is what makes the untouched list meaningful.
    struct Case {
        const char* chip;
        IceEvChipTraits traits;
        std::vector<std::pair<int, int>> written;  // (register, value) pairs expected
        std::vector<int> untouched;
        int pc;
    };
    // Traits that change the usual values: 198 is left alone, 224 gets 255, 229 gets 16 and the PC
    // starts at 1. The second set changes just 224, so its 0 in 198 and 229 shows the values used
    // without those traits.
    IceEvChipTraits keep{};
    keep.keep198 = 1;
    keep.reg224Value = 255;
    keep.preset229 = 1;
    keep.altCore = 1;
    keep.pcStartsAt1 = 1;
    IceEvChipTraits one{};
    one.reg224Value = 1;
    const Case cases[] = {
        {"QL3P70L86", {}, {{50, 0}, {60, 0}, {62, 0}, {38, 255}, {48, 255}}, {61, 174, 240}, 0},
        {"QL3P7296A", {}, {{208, 2}, {240, 255}}, {209, 214}, 0},
        {"QL3TEST", keep, {{224, 255}, {229, 16}, {144, 255}, {176, 255}, {174, 255}}, {198, 240, 255}, 1},
        {"QL3TEST", one, {{224, 1}, {229, 0}, {198, 0}}, {144}, 0},
    };
    g_Ice.family = 17;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip);
        g_CurrentChip.name = c.chip;
        g_IceEv.chip = c.traits;
        // Bytes from the previous chip would otherwise make an untouched register look written.
        board.boardBytes.clear();
        ASSERT_EQ(IceEvIdentifyBoard(), 1);
        for (auto [r, v] : c.written) {
            // The same shift as in the full preset: register 224 is looked up at 352, register 60
            // at 60.
            const auto at = static_cast<uint32_t>(r >= 128 ? r + 128 : r);
            ASSERT_TRUE(board.boardBytes.count(at)) << r;
            EXPECT_EQ(board.boardBytes.at(at), v) << r;
        }
        for (int r : c.untouched)
            EXPECT_FALSE(board.boardBytes.count(static_cast<uint32_t>(r >= 128 ? r + 128 : r))) << r;
        EXPECT_EQ(g_TestHost.pc, c.pc);
    }
}

TEST_F(IceEvTest, PassCounterSkipsTheStopCountTimes)
{
    EXPECT_EQ(IcePassCounterDone(), 1) << "no count set";
    IceSetPassCounter(0x20, 2);
    g_TestHost.pc = 0x21;
    EXPECT_EQ(IcePassCounterDone(), 1) << "another address";
    g_TestHost.pc = 0x20;
    // With a count of 2 the stop is skipped twice and taken the third time, then the count starts
    // over. The earlier call at 0x21 used up nothing, or the row would begin with a single 0.
    const int expected[] = {0, 0, 1, 0, 0, 1};
    for (int e : expected)
        EXPECT_EQ(IcePassCounterDone(), e);
    // A count of 0 switches the counter off, which also leaves it unset for whatever runs next.
    IceSetPassCounter(0x20, 0);
    EXPECT_EQ(IcePassCounterDone(), 1);
}

TEST_F(IceEvTest, AClass11ChipOnAVersion2BoardConnectsWithANote)
{
    // Register 185 present, 191 absent and 0x10 in 202 make this a version 2 board. The class 11
    // note is information only, so the connect popup still follows and the session goes on.
    board.has185 = true;
    board.reg202 = 0x10;
    g_IceEv.chip.evClass = 11;
    ASSERT_EQ(IceEvIdentifyBoard(), 1);
    EXPECT_EQ(g_IceEv.core, 2);
    EXPECT_EQ(boxes, (std::vector<ShownBox>{{"GREEN switch be disabled !!!", 0x40}}));
    EXPECT_EQ(AppTakePopupText(), "Connect to Q3KC");
    EXPECT_EQ(g_TestHost.ended, 0);
}

TEST_F(IceEvTest, TheEvChipMustHandBackWhatItLoaded)
{
    // A chip whose hand-over is stuck at one value fails the check of 85 and 170.
    board.stuckHandOver = 0x55;
    // 0x55 is 85, so a check of that value alone would pass; 170 is what exposes the stuck
    // hand-over. Unlike a refused build check, this failure ends the session.
    EXPECT_EQ(IceEvIdentifyBoard(), 0);
    EXPECT_EQ(boxes, (std::vector<ShownBox>{{"The E.V. Chip run fail !!!", 0x20}}));
    EXPECT_EQ(g_TestHost.ended, 1);
}

TEST_F(IceEvTest, IdentificationTakesTheRomWriteTraitsFromTheSelectedChip)
{
    // The fixture does not save these two flags, so the test keeps and restores them itself.
    const int32_t savedIsp = ChipAttributes::ENABLE_ISP;
    const int32_t savedIspYz = ChipAttributes::ENABLE_ISP_YZ;
    // The description's COMMAND words as the chip model holds them -> the traits the board layer then reads.
    // "ENABLE_ISP_YZ" always comes with "ENABLE_ISP" set; the last row is a chip model where only it is set.
    struct Case {
        int isp;
        int ispYz;
        int romWrites;
        int altMailbox;
    } const cases[] = {
        {0, 0, 0, 0},
        {1, 0, 1, 0},
        {1, 1, 1, 1},
        {0, 1, 0, 1},
    };
    // Family 1 goes through the spool and family 17 through the preset; both must take over the
    // traits.
    for (int family : {1, 17}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "family " << family << " isp " << c.isp << " yz " << c.ispYz);
            g_Ice.family = family;
            ChipAttributes::ENABLE_ISP = c.isp;
            ChipAttributes::ENABLE_ISP_YZ = c.ispYz;
            // What a previous chip left behind: the opposite of what this one asks for.
            g_IceEv.chip.romWrites = !c.romWrites;
            g_IceEv.chip.altRomMailbox = !c.altMailbox;
            // Traits that no description key carries stay as they are.
            g_IceEv.chip.keep198 = 1;
            g_IceEv.chip.stkpBit2Stuck = 1;
            // With no build recorded the build check stays silent, so it can't fail the
            // identification on this older board.
            g_TestHost.buildOk = 0;
            board.boardBytes.clear();
            ASSERT_EQ(IceEvIdentifyBoard(), 1);
            EXPECT_EQ(g_IceEv.chip.romWrites, c.romWrites);
            EXPECT_EQ(g_IceEv.chip.altRomMailbox, c.altMailbox);
            EXPECT_EQ(g_IceEv.chip.keep198, 1);
            EXPECT_EQ(g_IceEv.chip.iceMode, 1);
            EXPECT_EQ(g_IceEv.chip.stkpBit2Stuck, 1);
        }
    }
    ChipAttributes::ENABLE_ISP = savedIsp;
    ChipAttributes::ENABLE_ISP_YZ = savedIspYz;
}
