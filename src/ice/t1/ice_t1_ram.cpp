#include "ice/t1/ice_t1_ram.h"

#include "chip/program_image.h"
#include "ice/base/ice_link_state.h"
#include "ice/base/ice_dispatch.h"
#include "ice/base/ice_report.h"
#include "ice/board/ice_t0_ram.h"
#include "ice/board/ice_t0_run_host.h"
#include "ice/t1/ice_t1_port.h"
#include "ice/t1/ice_t1_run.h"

namespace {

// The bank of a banked address selected first when another one is.
bool SelectBankOf(int address)
{
    const int bank = address >> 8 & 0xFF;
    if (bank == g_IceT1.bankSelected)
        return true;
    if (!IceT1Spool(static_cast<uint16_t>(kT1SelectBank + bank)))
        return false;
    g_IceT1.bankSelected = bank;
    return true;
}

// A register written through A and read back into its cache (the bank or the flag register).
int WriteCachedRegister(uint16_t setWord, uint16_t loadWord, int& cache)
{
    if (!IceT1SpoolAll({setWord, loadWord, kT1StorePcl}) || !IceT1WaitSpoolDone())
        return 0;
    cache = IceT1ReadResult();
    return 1;
}

}  // namespace

int IceT1ReadRam(int address)
{
    switch (address) {
    case kIceRegPflag: return g_IceT1.flagsCache;
    case kIceRegRbank: return g_IceT1.bankCache;
    case kIceRegPcl: return ice_run::Pc() & 0xFF;
    case kIceRegPch: return ice_run::Pc() >> 8 & 0xFF;
    default: break;
    }
    bool loaded;
    if (address < 0x100)
        loaded = IceT1Spool(static_cast<uint16_t>(kT1LoadDirect + address));
    else
        loaded = SelectBankOf(address) && IceT1Spool(static_cast<uint16_t>(kT1LoadBanked + (address & 0xFF)));
    // A failed read is told as such: no stand-in value is taken for the target's byte.
    if (!loaded || !IceT1Spool(kT1StorePcl) || !IceT1WaitSpoolDone())
        return kIceReadFailed;
    const int value = IceT1ReadResult();
    IceT0KeepInImage(address, value);
    return value;
}

int IceT1WriteRam(int address, int value)
{
    value &= 0xFF;
    switch (address) {
    case kIceRegPcl:
    case kIceRegPch:
        ice_run::SetPcByte(address, value);
        return 1;
    case kIceRegRbank: {
        const int done = WriteCachedRegister(static_cast<uint16_t>(kT1SelectBank + value), kT1LoadBank,
                                             g_IceT1.bankCache);
        // Setting the bank register selects that bank: a banked access that follows must not take the old one
        // for still selected.
        if (done)
            g_IceT1.bankSelected = value;
        return done;
    }
    case kIceRegPflag:
        return WriteCachedRegister(static_cast<uint16_t>(kT1SetFlags + value), kT1LoadFlags, g_IceT1.flagsCache);
    default:
        break;
    }
    if (!IceT1Spool(static_cast<uint16_t>(kT1LoadValue + value)))
        return 0;
    if (address < 0x100)
        return IceT1Spool(static_cast<uint16_t>(kT1StoreDirect + address));
    return SelectBankOf(address) && IceT1Spool(static_cast<uint16_t>(kT1StoreBanked + (address & 0xFF))) ? 1 : 0;
}
