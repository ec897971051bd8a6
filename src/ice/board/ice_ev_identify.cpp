// The board generation, found by spooling instructions to the evaluation chip: which of the registers 191 and 185
// take a write, and what registers 202 and 175 read, tell the generations apart.
#include "ice/board/ice_ev_identify.h"

#include <cstdlib>
#include <ctime>

#include "chip/chip_record.h"
#include "chip/inc_lookup.h"
#include "ice/base/ice_run_state.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/base/ice_host.h"
#include "ice/base/ice_report.h"
#include "ice/command/ice_t0_command.h"
#include "ice/board/ice_t0_spool.h"
#include "platform/app_popup.h"
#include "platform/message_box.h"

constinit IceEvBoardState g_IceEv;

namespace {

// Room for 256 pairs, each an address followed by its value.
constexpr int kRegisterValuesMax = 512;
constexpr int kFamily17RegisterOffset = 128;  // registers of 128 and above sit at index + 128 on the board

void SetAccumulator(int value)
{
    if (IceHost* host = IceCurrentHost())
        host->SetAccumulator(value);
}

int Read(int r) { return IceT0ReadRamBySpool(r); }
int Write(int r, int v) { return IceT0WriteRamBySpool(r, v); }

// The register is there when it takes the inverted value; a register that changed is restored.
bool RegisterTakesWrite(int r, int& before)
{
    before = Read(r);
    Write(r, ~before & 0xFF);
    // For example, a register reading 0x3C is written 0xC3; if it still reads 0x3C it took
    // nothing. A change in even one bit counts as taking the write.
    const int after = Read(r);
    if (after == before)
        return false;
    Write(r, before);
    return true;
}

// Step 4: the generation, and the build check for it.
int FindGeneration()
{
    int value = 0;
    // Register 191 takes no write on generations 1 to 3. Among those, 185 missing means 1, and
    // otherwise bit 4 of register 202 separates 2 from 3.
    if (!RegisterTakesWrite(191, value)) {
        if (!RegisterTakesWrite(185, value))
            g_IceEv.core = 1;
        else
            g_IceEv.core = (Read(202) & 0x10) ? 2 : 3;
        return IceEvCheckBuildVersion(0);
    }
    // With 191 present, register 175 counts down from 255 as the generation goes up from 4; any
    // value other than 255, 254 or 253 means 7.
    switch (Read(175)) {
    case 255:
        g_IceEv.core = 4;
        break;
    case 254:
        g_IceEv.core = 5;
        break;
    case 253:
        g_IceEv.core = 6;
        break;
    default:
        g_IceEv.core = 7;
        break;
    }
    if (!IceEvCheckBuildVersion(g_IceEv.core > 5 ? 1 : 0))
        return 0;
    // Set only for generations 4 and up, and only once the build check has passed.
    g_IceRun.controlFlags |= 1;
    return 1;
}

// Step 9: the register list, then every register's write mask (the mask value loaded only when it changes).
int SpoolRegisterImage(const int* writeMask, const int* values)
{
    // An address of 0 ends the list, so register 0 cannot be given a value this way.
    for (int i = 0; i + 1 < kRegisterValuesMax && values[i] != 0; i += 2) {
        const auto a = static_cast<uint16_t>(values[i] & 0xFF);
        const auto v = static_cast<uint16_t>(values[i + 1] & 0xFF);
        // The four words open the register's write mask fully with 0xFF, then load the value and
        // store it. This must come before the final masks below, which could block the store.
        if (!IceT0SpoolWords({static_cast<uint16_t>(kSpoolLoadImm + 0xFF), static_cast<uint16_t>(kSpoolSetMask + a),
                              static_cast<uint16_t>(kSpoolLoadImm + v), static_cast<uint16_t>(kSpoolStore + a)},
                             nullptr))
            return 0;
    }
    // No mask that gets this far is -1, so the first one is loaded in any case.
    int previous = -1;
    for (int j = 0; j < kIceRegisterMapSize; ++j) {
        const int mask = writeMask[j];
        if (mask == -1)
            continue;
        const auto setMask = static_cast<uint16_t>(kSpoolSetMask + j);
        // The accumulator keeps the last mask between spools. Masks 0xFF, 0xFF, 0x0F therefore
        // spool load and set, set alone, then load and set.
        const int ok = mask != previous
                           ? IceT0SpoolWords({static_cast<uint16_t>(kSpoolLoadImm + (mask & 0xFF)), setMask}, nullptr)
                           : IceT0SpoolWords({setMask}, nullptr);
        if (!ok)
            return 0;
        previous = mask;
    }
    return 1;
}

// Generation 7 gets the question marks; generation 4 gets a message box from the caller instead.
const char* ConnectPopup(int version)
{
    switch (version) {
    case 0:
        return "Connect to Q3555";
    case 1:
        return "Connect to Q3KB";
    case 2:
    case 3:
        return "Connect to Q3KC";
    case 5:
        return "Connect to Q3KD-1";
    case 6:
        return "Connect to Q3KD-2";
    default:
        return "Connect to ???";
    }
}

// Family 17 is set up by direct board writes, with no spooled test and no generation probe. The
// RAM gets random bytes first, so the register preset must follow or it would be overwritten.
int IdentifyFamily17()
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    for (int r = 0; r < static_cast<int>(ChipAttributes::RamSize); ++r) {
        // Index 127 stays at 127, while 128 goes to 256.
        const int at = r >= 128 ? r + kFamily17RegisterOffset : r;
        IceT0WriteBoardByte(static_cast<uint32_t>(at), std::rand() & 0xFF);
    }
    IceEvInitFamily17Registers();
    if (IceHost* host = IceCurrentHost())
        host->SetPc(g_IceEv.chip.pcStartsAt1 ? 1 : 0);
    g_IceT0Board.cachedPc = -1;
    // A count of 0 makes IcePassCounterDone take every stop.
    IceSetPassCounter(-1, 0);
    AppSetPopupText("The ICE recommend to run less than 8 MIPS !!");
    return 1;
}

}  // namespace

// Returns 1 when the board is ready and 0 on the first failed step. The steps build on each other:
// the accumulator is saved and the chip shown to run before registers are probed, and the
// generation must be known before the chip check and the register map use it.
int IceEvIdentifyBoard()
{
    IceEvTakeChipTraits();
    if (g_Ice.family == kIceFamily17)
        return IdentifyFamily17();

    g_IceEv.core = 1;
    int a = 0;
    // The accumulator is handed to the host now because the next spools overwrite it.
    if (!IceT0SpoolWords({kSpoolHandA}, &a))
        return 0;
    SetAccumulator(a);

    // 0x55 and 0xAA are complements, so each accumulator bit must read back once as 0 and once as
    // 1; a stuck bit fails one of the two.
    int r85 = 0;
    int r170 = 0;
    if (!IceT0SpoolWords({static_cast<uint16_t>(kSpoolLoadImm + 0x55), kSpoolHandA}, &r85) ||
        !IceT0SpoolWords({static_cast<uint16_t>(kSpoolLoadImm + 0xAA), kSpoolHandA}, &r170))
        return 0;
    if (r85 != 85 || r170 != 170) {
        IceReportError("The E.V. Chip run fail !!!", kMbIconQuestion);
        return 0;
    }

    // Every register fully writable, and registers 240-255 set, before the generation is probed.
    if (!IceT0SpoolWords({static_cast<uint16_t>(kSpoolLoadImm + 0xFF), kSpoolHandA}, nullptr))
        return 0;
    // The accumulator still holds the 0xFF loaded above, so each spool needs no load of its own;
    // the loop for 240-255 stores the same value.
    for (int j = 0; j < 256; ++j)
        if (!IceT0SpoolWords({static_cast<uint16_t>(kSpoolSetMask + j), kSpoolHandA}, nullptr))
            return 0;
    for (int j = 0xF0; j <= 0xFF; ++j)
        if (!IceT0SpoolWords({static_cast<uint16_t>(kSpoolStore + j), kSpoolHandA}, nullptr))
            return 0;

    if (!FindGeneration())
        return 0;
    // With no chip selected the board counts as connected, but the chip check and the register map
    // are left out.
    if (g_CurrentChip.name.empty())
        return 1;

    // The mask 0xC7 clears bits 3 to 5 and keeps the rest, so 0xFF becomes 0xC7; generations up to
    // 3 get the whole register cleared.
    Write(134, g_IceEv.core > 3 ? (Read(134) & 0xC7) : 0);
    Write(135, 0);

    int writeMask[kIceRegisterMapSize];
    int values[kRegisterValuesMax] = {};
    if (!IceEvCheckChipVersion() ||
        !ChipBuildIceRegisterMap(writeMask, values, kRegisterValuesMax, g_IceEv.core))
        return 0;
    // An entry of -1 means the map gives no mask for that register, so it is tested before bit 0
    // is looked at.
    if (g_IceEv.core > 3 && writeMask[0x71] != -1 && !(writeMask[0x71] & 1))
        g_IceRun.controlFlags |= 2;
    if (!SpoolRegisterImage(writeMask, values))
        return 0;

    if (g_IceEv.core == 4)
        IceMessageBox("The E.V. board of Q3KD is too older,\nplease update it !", kMbIconQuestion);
    else
        AppSetPopupText(ConnectPopup(g_IceEv.core));
    return 1;
}

// The general clears come first and the chip's own presets after them; in the other order the
// fills would wipe registers 198 to 229 back to 0.
void IceEvInitFamily17Registers()
{
    auto set = [](int r, int v) {
        const int at = r >= 128 ? r + kFamily17RegisterOffset : r;
        IceT0WriteBoardByte(static_cast<uint32_t>(at), v);
    };
    auto fill = [&set](int first, int last, int v) {
        for (int r = first; r <= last; ++r)
            set(r, v);
    };
    // This chip has a preset of its own and takes none of the general one below.
    if (g_CurrentChip.name == "QL3P70L86") {
        fill(50, 60, 0);
        set(62, 0);
        fill(38, 48, 255);
        return;
    }
    set(174, 0);
    fill(177, 180, 0);
    set(184, 0);
    set(191, 0);
    fill(192, 197, 0);
    if (!g_IceEv.chip.keep198)
        set(198, 0);
    fill(200, 201, 0);
    // For this chip only 208 is written, and 209 to 214 keep their contents.
    if (g_CurrentChip.name == "QL3P7296A")
        set(208, 2);
    else
        fill(208, 214, 0);
    fill(224, 230, 0);
    // Must follow the fill of 224 to 230, which has just cleared it; the same holds for 229 below.
    if (g_IceEv.chip.reg224Value)
        set(224, g_IceEv.chip.reg224Value);
    if (g_IceEv.chip.preset229)
        set(229, 16);
    set(233, 0);
    // Registers end at 255.
    if (g_IceEv.chip.altCore)
        fill(144, 176, 255);
    else
        fill(240, 255, 255);
}
