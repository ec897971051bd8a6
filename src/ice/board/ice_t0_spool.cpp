/*
 * Runs the words in g_IceT0Board.spoolList on the halted chip, as one block when the USB adapter
 * can spool and otherwise word by word in board transactions. IceT0SpoolWords overwrites that
 * shared list before running it, and the two byte accessors build on it, putting a bank select
 * ahead of every spooled access above 255.
 */
#include "ice/board/ice_t0_spool.h"

#include "ice/base/ice_report.h"
#include "ice/base/ice_services.h"
#include "ice/command/ice_t0_command.h"
#include "ice/board/ice_usb_adapter_modes.h"
#include "platform/message_box.h"

namespace {

constexpr int kSpoolFailedRead = 90;
constexpr int kRunControlCommand = 7;
constexpr int kSpoolStep = 3;

}  // namespace

int IceT0Spool(int* result)
{
    if (g_Ice.Type() != kIcePrinterPort0)
        return 0;
    if (IceAdapterSpools())
        return IceAdapterSpool(result);
    for (int i = 0; i <= kIceSpoolListMax && g_IceT0Board.spoolList[i] != 0; ++i) {
        IceT0SetAddress16(g_IceT0Board.spoolList[i]);
        IceT0Transact(kIceCtlCommand, kRunControlCommand, 0);
        if (!IceT0Transact(kIceCtlOp1, kSpoolStep, kIceTxWaitClear)) {
            // The command cycle is closed before the loss is reported, so the failed step does not
            // leave it open.
            IceT0Transact(kIceCtlOp2, kIceNoOperand, kIceTxEnd);
            // The board stopped answering: nothing it could be asked next in this connection would answer either.
            IceReportLinkLost("CPU can't spool !!!");
            return 0;
        }
        // The last word's closing transaction is left until after the loop, because that is the
        // one which can bring back the result. The test on i keeps i + 1 inside the array when the
        // list is full.
        const bool more = i < kIceSpoolListMax && g_IceT0Board.spoolList[i + 1] != 0;
        if (more)
            IceT0Transact(kIceCtlOp2, kIceNoOperand, kIceTxEnd);
    }
    if (result)
        *result = static_cast<int>(IceT0Transact(kIceCtlOp2, kIceNoOperand, kIceTxEnd | 2));
    else
        IceT0Transact(kIceCtlOp2, kIceNoOperand, kIceTxEnd);
    // A transfer that failed on the way has been reported; what it seemed to read is not the board's.
    return IceLinkLost() ? 0 : 1;
}

int IceT0SpoolWords(std::initializer_list<uint16_t> words, int* result)
{
    // The limit leaves room for the end mark. A 0 among the words would itself act as the end
    // mark, and the words after it would not run.
    if (words.size() > kIceSpoolListMax)
        return 0;
    int n = 0;
    for (uint16_t w : words)
        g_IceT0Board.spoolList[n++] = w;
    g_IceT0Board.spoolList[n] = 0;
    return IceT0Spool(result);
}

int IceT0ReadRamBySpool(int address)
{
    int value = 0;
    // Low addresses go through the adapter's RAM cache, which saves a transfer for neighbouring
    // cells. A spool through the adapter clears that cache, so a read after a write fetches the
    // cell anew.
    if (g_Ice.Type() == kIcePrinterPort0 && IceAdapterSpools() && address >= 0 && address < kIceAdapterRamCells)
        return IceAdapterReadRamCached(address, &value) ? value & 0xFF : kSpoolFailedRead;
    const auto low = static_cast<uint16_t>(address & 0xFF);
    const int ok = address < 0x100
                       ? IceT0SpoolWords({static_cast<uint16_t>(kSpoolLoad + low), kSpoolHandA}, &value)
                       : IceT0SpoolWords({static_cast<uint16_t>(kSpoolSelectBank + (address >> 8 & 0xFF)),
                                          static_cast<uint16_t>(kSpoolLoadBankRel | low), kSpoolHandA},
                                         &value);
    return ok ? value & 0xFF : kSpoolFailedRead;
}

int IceT0WriteRamBySpool(int address, int value)
{
    const auto low = static_cast<uint16_t>(address & 0xFF);
    const auto load = static_cast<uint16_t>(kSpoolLoadImm + (value & 0xFF));
    if (address < 0x100)
        return IceT0SpoolWords({load, static_cast<uint16_t>(kSpoolStore + low)}, nullptr);
    // Writing 0x5A to 0x1F0 spools 0x3701, 0x2D5A, 0x1FF0.
    return IceT0SpoolWords({static_cast<uint16_t>(kSpoolSelectBank + (address >> 8 & 0xFF)), load,
                            static_cast<uint16_t>(kSpoolStoreBankRel | low)},
                           nullptr);
}
