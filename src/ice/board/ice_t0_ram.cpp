/*
 * Serves single-byte accesses to the halted target by the first route that fits: the host's PC for
 * the PC registers, direct board access for family 17, and otherwise short instruction lists put
 * in g_IceT0Board.spoolList and run by IceT0Spool. PFLAG and RBANK are read from the copies in the
 * context, and a write to them is spooled and read back to refresh the copy. Bytes fetched from
 * the board also go into the RAM image, while writes leave that image alone.
 */
#include "ice/board/ice_t0_ram.h"

#include "chip/program_image.h"
#include "chip/register_model.h"
#include "ice/base/ice_run_state.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/base/ice_report.h"
#include "ice/command/ice_t0_command.h"
#include "ice/board/ice_t0_run_host.h"
#include "ice/board/ice_t0_spool.h"

constinit IceT0Board g_IceT0Board;

namespace {

// The old boards' evaluation chip needs a filler word (add 0 to A) after a load of A, and cannot take 0xAF as an
// operand: that value is loaded as 0xAE and the filler adds 1.
constexpr uint16_t kSpoolFiller = 0x1400;
constexpr uint16_t kSpoolFillerAf = 0x1401;
constexpr uint16_t kSpoolLoadPflag = 0x3600;

bool IsPcRegister(int address) { return address == kIceRegPcl || address == kIceRegPch; }

void SetRbank(int value)
{
    // The full byte is kept as RBANK, but the offset uses just the bits in the chip's mask: 0x13
    // with a mask of 0x0F gives an offset of 0x300.
    g_IceT0Board.context.rbank = value & 0xFF;
    g_IceT0Board.context.bankOffset =
        static_cast<int>((static_cast<uint32_t>(value) & g_ChipRegisterModel.ramBankMask) << 8);
}

int ReadFamily17(int address)
{
    const int value = IceT0ReadBoardWord(static_cast<uint32_t>(address)) & 0xFF;
    // The link is checked before the value is used, so a word from a broken transfer does not
    // reach the RAM image.
    if (IceLinkLost())
        return kIceReadFailed;
    IceT0KeepInImage(address, value);
    return value;
}

int WriteFamily17(int address, int value)
{
    IceT0WriteBoardByte(static_cast<uint32_t>(address), value & 0xFF);
    // RBANK is read back because the context holds what the chip accepted, which can differ from
    // what was written.
    if (address == kIceRegRbank)
        SetRbank(IceT0ReadBoardWord(kIceRegRbank) & 0xFF);
    return 1;
}

// The spool words that bring the address's bank into reach; none below 256 or when the bank is selected already.
int BankWords(int address, uint16_t* words)
{
    // selectedBank is left for the callers to update once the spool has succeeded. If it were set
    // here, a failed spool would make the next access skip a bank select that it still needs.
    if (address < 0x100 || g_IceT0Board.context.selectedBank == address >> 8)
        return 0;
    words[0] = static_cast<uint16_t>(kSpoolSelectBank + (address >> 8 & 0xFF));
    return 1;
}

}  // namespace

void IceT0KeepInImage(int address, int value)
{
    if (g_SimRam && address >= 0 && static_cast<uint32_t>(address) < kSimRamCells)
        g_SimRam[address] = static_cast<uint32_t>(value & 0xFF);
}

int IceT0ReadRamByte(int address)
{
    if (IsPcRegister(address)) {
        const int pc = ice_run::Pc();
        return address == kIceRegPcl ? pc & 0xFF : pc >> 8 & 0xFF;
    }
    if (g_IceRun.family17)
        return ReadFamily17(address);
    if (address == kIceRegPflag)
        return g_IceT0Board.context.pflag;
    if (address == kIceRegRbank)
        return g_IceT0Board.context.rbank;
    uint16_t words[4];
    int n = BankWords(address, words);
    // Reading 0x234 with another bank selected spools 0x3702, 0x1E34, 0x2FCE; reading 0x34 needs
    // just 0x2E34, 0x2FCE.
    words[n++] = static_cast<uint16_t>((address < 0x100 ? kSpoolLoad : kSpoolLoadBankRel) | (address & 0xFF));
    words[n++] = kSpoolHandA;
    for (int i = 0; i < n; ++i)
        g_IceT0Board.spoolList[i] = words[i];
    g_IceT0Board.spoolList[n] = 0;
    int value = 0;
    if (!IceT0Spool(&value))
        return kIceReadFailed;
    if (address >= 0x100)
        g_IceT0Board.context.selectedBank = address >> 8;
    value &= 0xFF;
    IceT0KeepInImage(address, value);
    return value;
}

int IceT0WriteRamByte(int address, int value)
{
    value &= 0xFF;
    if (IsPcRegister(address)) {
        ice_run::SetPcByte(address, value);
        return 1;
    }
    if (g_IceRun.family17)
        return WriteFamily17(address, value);
    int result = 0;
    if (address == kIceRegRbank) {
        if (!IceT0SpoolWords({static_cast<uint16_t>(kSpoolSelectBank + value),
                              static_cast<uint16_t>(kSpoolLoad + int{kIceRegRbank}), kSpoolHandA},
                             &result))
            return 0;
        SetRbank(result);
        // The bank is marked unknown so that the next access from 0x100 up selects its own again.
        // Those selects leave context.rbank alone, which keeps the target's value.
        g_IceT0Board.context.selectedBank = -1;
        return 1;
    }
    if (address == kIceRegPflag) {
        // PFLAG is loaded and read back in one spool, so the copy takes the bits the chip really
        // holds.
        if (!IceT0SpoolWords({static_cast<uint16_t>(kSpoolLoadPflag + value),
                              static_cast<uint16_t>(kSpoolLoad + int{kIceRegPflag}), kSpoolHandA},
                             &result))
            return 0;
        g_IceT0Board.context.pflag = result & 0xFF;
        return 1;
    }
    uint16_t words[5];
    int n = BankWords(address, words);
    // On an old board, writing 0xAF to 0x234 gives 0x3702, 0x2DAE, 0x1401, 0x1F34: the filler
    // turns 0xAE into 0xAF before the store. The longest list is these four words and fits the
    // array.
    if (g_IceEv.oldBoardBuild && value == kSpoolUnsafeOperand) {
        words[n++] = static_cast<uint16_t>(kSpoolLoadImm + value - 1);
        words[n++] = kSpoolFillerAf;
    } else {
        words[n++] = static_cast<uint16_t>(kSpoolLoadImm + value);
        if (g_IceEv.oldBoardBuild)
            words[n++] = kSpoolFiller;
    }
    words[n++] = static_cast<uint16_t>((address < 0x100 ? kSpoolStore : kSpoolStoreBankRel) | (address & 0xFF));
    for (int i = 0; i < n; ++i)
        g_IceT0Board.spoolList[i] = words[i];
    g_IceT0Board.spoolList[n] = 0;
    if (!IceT0Spool(nullptr))
        return 0;
    if (address >= 0x100)
        g_IceT0Board.context.selectedBank = address >> 8;
    return 1;
}
