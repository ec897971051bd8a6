#include "ice/board/ice_board_probe.h"

#include <string>

#include "ice/board/ice_board_lines.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/base/ice_report.h"
#include "platform/message_box.h"
#include "platform/paths.h"

constinit IceBoardProbe g_IceProbe;

namespace {

// The three strap lines as t = bits 4-6 of the status, read with the given exclusive-or.
int StrapLines(int flip) { return ((IceLineStatus() ^ flip) >> 4) & 7; }

bool DataJtag() { return (g_IceProbe.wiring & kIceWiringDataJtag) != 0; }

// One JTAG clock with TMS and TDI; returns TDO (1 when status bit 7 reads 0).
int JtagClock(int tms, int tdi)
{
    const int levels = (tms ? 0 : 1) | (tdi ? 0 : 2);
    if (DataJtag()) {
        // Bits 3, 5 and 6 stay set; bit 2 is TCK.
        const int low = 0x68 | levels;
        IceLineData(low);
        IceLineData(low | 4);
        IceLineData(low);
    } else {
        IceLineData(0xFC | levels);
        IceLineControl(4);
        IceLineControl(0);
    }
    return (IceLineStatus() & 0x80) ? 0 : 1;
}

bool Bit(const uint32_t* words, int i) { return (words[i / 32] >> (i % 32) & 1) != 0; }

}  // namespace

uint32_t IceReadHwPattern()
{
    uint32_t pattern = 0;
    IceLineData(0x7F);
    IceLineControl(0);
    int t = StrapLines(0x80);
    pattern |= (t & 1 ? 0x02u : 0) | (t & 2 ? 0x08u : 0) | (t & 4 ? 0x20u : 0);
    IceLineData(0);
    t = StrapLines(0x70);
    pattern |= (t & 1 ? 0x01u : 0) | (t & 2 ? 0x04u : 0) | (t & 4 ? 0x10u : 0);
    for (uint32_t h = 1; h <= 64; h <<= 1) {
        IceLineData(static_cast<int>(h ^ 0x7F));
        t = StrapLines(0x80);
        if (t & 1)
            pattern |= h << 8;
        if (t & 2)
            pattern |= h << 16;
        if (t & 4)
            pattern |= h << 24;
    }
    g_IceProbe.hwPattern = pattern;
    if (pattern == kIceFloatingPattern)
        return pattern;
    // The first strap line answering every data line means that line never goes low: the inverter that drives
    // it is stuck high.
    if ((pattern & 0xFF00) == 0x7F00)
        IceMessageBox("HW0 fix high at U4.3 !!!", kMbIconQuestion);
    return pattern >> 8 & 0xFF;
}

void IceJtagClockTms()
{
    for (int i = 0; i < g_IceProbe.jtagCount; ++i)
        JtagClock(static_cast<int>(g_IceProbe.jtagTms >> i & 1), 0);
}

void IceJtagShift()
{
    const int count = g_IceProbe.jtagCount < kIceJtagWords * 32 ? g_IceProbe.jtagCount : kIceJtagWords * 32;
    for (uint32_t& w : g_IceProbe.jtagTdo)
        w = 0;
    for (int i = 0; i < count; ++i) {
        const int tdo = JtagClock(i == count - 1 ? 1 : 0, Bit(g_IceProbe.jtagTdi, i) ? 1 : 0);
        if (tdo)
            g_IceProbe.jtagTdo[i / 32] |= 1u << (i % 32);
    }
}

namespace {

void ClockTms(uint32_t pattern, int count)
{
    g_IceProbe.jtagTms = pattern;
    g_IceProbe.jtagCount = count;
    IceJtagClockTms();
}

// The TMS path into the shift state, the shift of g_IceProbe.jtagCount bits, and TMS 1, 0 back to idle.
void ScanWith(uint32_t entry, int entryBits)
{
    const int count = g_IceProbe.jtagCount;
    ClockTms(entry, entryBits);
    g_IceProbe.jtagCount = count;
    IceJtagShift();
    ClockTms(0x01, 2);
    g_IceProbe.jtagCount = count;
}

// A scan of `count` bits with every TDI word set to `tdi`; the first 32 bits of TDO.
uint32_t Scan(bool ir, int count, uint32_t tdi)
{
    for (uint32_t& w : g_IceProbe.jtagTdi)
        w = tdi;
    g_IceProbe.jtagCount = count;
    if (ir)
        IceJtagShiftIr();
    else
        IceJtagShiftDr();
    return g_IceProbe.jtagTdo[0];
}

}  // namespace

void IceJtagShiftIr() { ScanWith(0x06, 5); }  // TMS 0, 1, 1, 0, 0: to Shift-IR
void IceJtagShiftDr() { ScanWith(0x02, 4); }  // TMS 0, 1, 0, 0: to Shift-DR

int IceJtagIdentify(const EvKindEntry* table)
{
    for (int row = 0; table[row].kind != 0; ++row) {
        const EvKindEntry& k = table[row];
        if (!IceEvBoardCheck(row))
            continue;
        bool listed = false;
        for (const uint32_t* id = k.boardIds; id && *id; ++id)
            listed = listed || *id == g_IceProbe.hwPattern;
        if (!listed)
            continue;
        g_IceProbe.wiring = static_cast<int>(k.wiring);
        ClockTms(0xFFFF, 16);
        const int irBits = static_cast<int>(k.jtagIrLength);
        const uint32_t captured = Scan(true, irBits, k.firstInstruction);
        bool match = false;
        if ((captured & k.irCaptureMask) == k.irCapture) {
            if (k.kind == 2 && (captured & 4))
                return row;
            Scan(true, irBits, k.idcodeInstruction);
            const uint32_t idcode = Scan(false, static_cast<int>(k.idcodeBits), 0);
            match = (idcode & k.idcodeMask) == k.idcode;
        }
        if (match)
            return row;
        if (!g_Ice.link.versionQuery)
            IceMessageBox("Error JTAG value !!!", kMbIconQuestion);
        return -1;
    }
    return -1;
}
