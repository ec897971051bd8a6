// The adapter's block commands: each sets its mode, puts its request, sends it, reads the answer and returns to
// mode 0 on every exit; and the open, which asks for the firmware or, for the About dialog, the version.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "chip/program_image.h"
#include "ice/base/ice_run_state.h"
#include "ice/board/ice_board_probe.h"
#include "ice/base/ice_dispatch.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/base/ice_progress.h"
#include "ice/base/ice_report.h"
#include "ice/base/ice_services.h"
#include "ice/command/ice_t0_command.h"
#include "ice/board/ice_t0_ram.h"
#include "ice/board/ice_t0_run_host.h"
#include "ice/board/ice_t0_spool.h"
#include "ice/board/ice_usb_adapter_modes.h"
#include "ice/usb/ice_usb_link.h"
#include "platform/message_box.h"
#include "platform/paths.h"

int IceFamilyHasTrace()
{
    // The range test comes first because the family is used as an index; a family outside the
    // table counts as having no trace.
    return g_Ice.family >= 0 && g_Ice.family < kIceFamilyCount &&
           (k_IceFamilyTable[g_Ice.family].flags & kIceFamilyTrace)
               ? 1
               : 0;
}
// IceAdapterReadStopCounters asks through this pointer, so another test can be put in its place;
// with a null pointer it reads no counters.
int (*g_IceHasTraceBuffer)() = IceFamilyHasTrace;

namespace {

// The largest configuration file the adapter streams.
constexpr long kFpgaFileMax = 746288;
constexpr int kFamily17 = 17;
// The board strap word of the adapters that answer the About dialog's version query.
constexpr uint32_t kVersionQueryStrap = 0x04200800;

// Sets a mode for one command and puts mode 0 back when the command ends, however it ends.
class ModeScope {
public:
    explicit ModeScope(int mode) { IceAdapterSetMode(mode); }
    ~ModeScope() { IceAdapterSetMode(kIceModePorts); }
    // A copy would put mode 0 back when it ended, in the middle of a command that the first scope
    // still covers.
    ModeScope(const ModeScope&) = delete;
    ModeScope& operator=(const ModeScope&) = delete;
};

void Put(int byte) { IceAdapterPutRawByte(static_cast<uint8_t>(byte & 0xFF)); }
void PutHighFirst(uint32_t value, int bytes)
{
    // The value 0x1234 in 2 bytes is sent as 0x12, 0x34. Spool words go the other way round,
    // through PutWordLowFirst.
    for (int i = bytes - 1; i >= 0; --i)
        Put(static_cast<int>(value >> (8 * i)));
}
void PutWordLowFirst(uint16_t word)
{
    Put(word & 0xFF);
    Put(word >> 8);
}

// A byte of a block read where it belongs; the PC's registers read the target's PC.
void StoreBlockByte(int first, int i, int byte, uint32_t* values, int valuesSize)
{
    const int address = first + i;
    if (address == kIceRegPcl)
        byte = ice_run::Pc() & 0xFF;
    else if (address == kIceRegPch)
        byte = (ice_run::Pc() >> 8) & 0xFF;
    // Below 0x8000 the array is treated as a memory image and indexed by address; from there up it
    // is indexed from the start of the block. Byte 6 of a block at 0x80 goes to values[0x86], and
    // byte 6 of one at 0x8000 to values[6]. Indexes outside the array are dropped.
    const int index = first < 0x8000 ? address : i;
    if (index >= 0 && index < valuesSize)
        values[index] = static_cast<uint32_t>(byte);
}

// The file's first `limit` bytes (all of a shorter one); false when it cannot be read.
bool ReadFileBytes(const std::string& file, long limit, std::vector<uint8_t>* bytes)
{
    AppFileBytes whole;
    if (!ReadWholeFileBytes(file, &whole))
        return false;
    const auto* first = reinterpret_cast<const uint8_t*>(whole.data());
    // A negative limit is raised to 0 before the conversion, which would otherwise turn it into a
    // huge size.
    const size_t count = std::min(whole.size(), static_cast<size_t>(std::max(0L, limit)));
    bytes->assign(first, first + count);
    return true;
}

int StreamFpgaFile(int mode, const std::string& file, long limit)
{
    if (!g_Ice.link.lptOverUsb)
        return 0;
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(file, std::min(limit, kFpgaFileMax), &bytes))
        return 0;
    return IceAdapterStreamFpga(mode, bytes);
}

}  // namespace

int IceAdapterStreamFpga(int mode, const std::vector<uint8_t>& bytes)
{
    if (!g_Ice.link.lptOverUsb)
        return 0;
    const int total = static_cast<int>(std::min<size_t>(bytes.size(), static_cast<size_t>(kFpgaFileMax)));
    const char* text = mode == kIceModeIceFpga ? "Programming ICE FPGA" : "Programming EV FPGA";
    IceProgressScope progress(total, text, "Initial ICE");
    // A step every hundredth of the file, and at least every byte of a small one.
    const int step = std::max(1, total / 100);
    // Declared after the progress scope, so it ends first: the adapter is back in mode 0 before
    // the progress display closes.
    ModeScope scope(mode);
    for (int i = 0; i < total && g_Ice.link.alive; ++i) {
        IceAdapterPutRawByte(bytes[static_cast<size_t>(i)]);
        if ((i + 1) % step == 0)
            progress.Step(i + 1, nullptr);
    }
    // The flush sends what still waits in the packet. The link is tested after it, so a failure on
    // that last packet also gives 0.
    IceAdapterFlush();
    return g_Ice.link.alive ? 1 : 0;
}

namespace {

// A spool command's acknowledgement: a refusal ends the board's command cycle and is reported.
int CheckSpoolAnswer()
{
    if (!IceAdapterReadAnswer())
        return 0;
    if (g_IceAdapter.answer[0])
        return 1;
    // Mode 0 has to come first, because the closing transaction is an ordinary port command and
    // not spool data. A nonzero first byte means acceptance; the byte after it carries a result
    // that the callers pick up themselves.
    IceAdapterSetMode(kIceModePorts);
    IceT0Transact(kIceCtlOp2, kIceNoOperand, kIceTxEnd);
    IceReportLinkLost("CPU can't spool !!!");
    return 0;
}

bool SpoolsOverAdapter() { return IceAdapterSpools(); }

}  // namespace

// An adapter opened in the 65-byte form does not count as spooling, and IceT0Spool then falls back
// to single transactions.
bool IceAdapterSpools() { return g_Ice.link.lptOverUsb && !g_IceAdapter.quelt; }

int IceAdapterReadBlock(int address, int count, uint32_t* values, int valuesSize)
{
    if (!g_Ice.link.lptOverUsb || count <= 0 || !values)
        return 0;
    ModeScope scope(kIceModeReadBlock);
    if (g_IceAdapter.quelt) {
        // Here each 64 bytes need their own request with their own address. For 100 bytes there
        // are two requests, and the second answer supplies the last 36. When an answer fails, the
        // bytes stored before it stay in values.
        for (int done = 0; done < count; done += 64) {
            PutHighFirst(static_cast<uint32_t>(address + done), 2);
            IceAdapterFlush();
            if (!IceAdapterReadAnswer())
                return 0;
            for (int i = 0; i < 64 && done + i < count; ++i)
                StoreBlockByte(address, done + i, g_IceAdapter.answer[i], values, valuesSize);
        }
        return 1;
    }
    // The adapter answers in blocks of 16 bytes: enough blocks for every byte asked for, and only those stored.
    const int blocks = (count + 15) >> 4;
    PutHighFirst(static_cast<uint32_t>(address), 2);
    PutHighFirst(static_cast<uint32_t>(blocks), 2);
    IceAdapterFlush();
    for (int b = 0; b < blocks; ++b) {
        if (!IceAdapterReadAnswer())
            return 0;
        for (int i = 0; i < kIceAdapterAnswer64 && b * 16 + i < count; ++i)
            StoreBlockByte(address, b * 16 + i, g_IceAdapter.answer[i], values, valuesSize);
    }
    return 1;
}

int IceAdapterProgramIceFpga(const std::string& file, int count)
{
    return StreamFpgaFile(kIceModeIceFpga, file, count);
}

int IceAdapterProgramEvFpga(const std::string& file)
{
    return StreamFpgaFile(kIceModeEvFpga, file, kFpgaFileMax);
}

int IceAdapterTestLinkOverUsb()
{
    if (!g_Ice.link.lptOverUsb)
        return 0;
    ModeScope scope(kIceModeLinkTest);
    Put(16);
    Put(16);
    IceAdapterFlush();
    return IceAdapterReadAnswer() ? g_IceAdapter.answer[0] : 0;
}

int IceAdapterRamTest(int address, int length, int pattern, int* out1, int* out2, int* out3)
{
    if (!g_Ice.link.lptOverUsb)
        return 0;
    // With the family-17 run flag set, the test is refused unless the board itself is of family
    // 17.
    if (g_IceRun.family17 && g_Ice.family != kFamily17)
        return 0;
    ModeScope scope(kIceModeRamTest);
    Put(g_IceRun.family17);
    PutHighFirst(static_cast<uint32_t>(address), 3);
    PutHighFirst(static_cast<uint32_t>(length), 3);
    PutHighFirst(static_cast<uint32_t>(pattern), 2);
    IceAdapterFlush();
    if (!IceAdapterReadAnswer())
        return 0;
    const uint8_t* a = g_IceAdapter.answer;
    // The answer's numbers come high byte first, unlike the stop counters: 0x12, 0x34 gives 0x1234
    // in out1, and out2 takes three bytes. Null outputs are skipped.
    if (out1)
        *out1 = a[0] << 8 | a[1];
    if (out2)
        *out2 = a[2] << 16 | a[3] << 8 | a[4];
    if (out3)
        *out3 = a[5];
    return 1;
}

int IceAdapterReadStopCounters()
{
    if (!g_Ice.link.lptOverUsb || !g_IceHasTraceBuffer || !g_IceHasTraceBuffer() || g_Ice.Type() != kIcePrinterPort0)
        return 0;
    int count = 0;
    int ok = 0;
    {
        // The inner block ends the mode as soon as the answer has been read, before the counters
        // are worked out.
        ModeScope scope(kIceModeStopCounters);
        Put(4);
        IceAdapterFlush();
        ok = IceAdapterReadAnswer();
    }
    if (ok) {
        const uint8_t* a = g_IceAdapter.answer;
        count = a[0] | a[1] << 8;
        // With an empty count the pointer keeps its earlier value.
        if (count != 0)
            g_IceAdapter.stopCounters.tracePointer = a[2] | a[3] << 8;
        const uint32_t cycles = static_cast<uint32_t>(a[4]) | static_cast<uint32_t>(a[5]) << 8 |
                                static_cast<uint32_t>(a[6]) << 16 | static_cast<uint32_t>(a[7]) << 24;
        // Other families count in quarters of the stored unit, so 4000 is kept as 1000, while
        // family 17 is taken as it stands.
        g_IceAdapter.stopCounters.cycles = g_Ice.family == kFamily17 ? cycles : cycles / 4;
    }
    // A family-17 board counts one entry more than it holds; an empty count stays empty, never negative.
    g_IceAdapter.stopCounters.traceCount = g_Ice.family == kFamily17 ? std::max(0, count - 1) : count;
    return ok;
}

int IceAdapterCheckFirmware()
{
    if (!g_Ice.link.lptOverUsb)
        return 0;
    const int asked = g_IceAdapter.minFirmware;
    int version = 0;
    {
        // The scope covers just the exchange, so the adapter is back in mode 0 before a message
        // box can hold up the thread.
        ModeScope scope(kIceModeFirmware);
        Put(asked & 0xFF);
        Put(asked >> 8);
        IceAdapterFlush();
        if (!IceAdapterReadAnswer())
            return 0;
        version = g_IceAdapter.answer[0] | g_IceAdapter.answer[1] << 8;
    }
    // The minimum is replaced after the request, so the adapter was asked with the earlier value,
    // while the comparison and the message use 0x100.
    if (g_IceAdapter.quelt)
        g_IceAdapter.minFirmware = 0x100;
    if (version >= g_IceAdapter.minFirmware)
        return 1;
    char text[96];
    // The version is printed as hexadecimal digits: a minimum of 0x0203 appears as V2.03.
    std::snprintf(text, sizeof text, "Please upgrade USB ICE firmware version V%x.%02x !!",
                  g_IceAdapter.minFirmware >> 8, g_IceAdapter.minFirmware & 0xFF);
    IceMessageBox(text, kMbIconInformation);
    return 0;
}

int IceAdapterSpool(int* result)
{
    if (!SpoolsOverAdapter())
        return 0;
    // Spooled instructions can change any cell, so the cached RAM is dropped before they run.
    IceAdapterClearRamCache();
    ModeScope scope(kIceModeSpool);
    // The first byte tells the adapter whether a result is wanted, and the words follow without
    // the end mark. The list 0x2E34, 0x2FCE with a result is sent as FF 34 2E CE 2F.
    Put(result ? 0xFF : 0x00);
    for (int i = 0; i <= kIceSpoolListMax && g_IceT0Board.spoolList[i] != 0; ++i)
        PutWordLowFirst(g_IceT0Board.spoolList[i]);
    IceAdapterFlush();
    if (!CheckSpoolAnswer())
        return 0;
    if (result)
        *result = g_IceAdapter.answer[1];
    return 1;
}

int IceAdapterSpoolWord(uint16_t word)
{
    if (!SpoolsOverAdapter())
        return 0;
    // The first word of a stream switches the mode and drops the cached RAM; later words find the
    // mode already set and just add to the packet.
    if (g_IceAdapter.mode != kIceModeSpoolStream) {
        IceAdapterClearRamCache();
        IceAdapterSetMode(kIceModeSpoolStream);
    }
    // Both bytes of a word travel in one packet: a packet that has no room for two more is sent first.
    if (g_IceAdapter.packet.fill + 2 > kIceAdapterBytes64 && !IceAdapterSpoolEnd())
        return 0;
    // IceAdapterSpoolEnd has gone back to mode 0 if it sent the packet above, so the stream is
    // opened again for this word.
    if (g_IceAdapter.mode != kIceModeSpoolStream)
        IceAdapterSetMode(kIceModeSpoolStream);
    g_IceAdapter.packet.bytes[g_IceAdapter.packet.fill++] = static_cast<uint8_t>(word & 0xFF);
    g_IceAdapter.packet.bytes[g_IceAdapter.packet.fill++] = static_cast<uint8_t>(word >> 8);
    // A 1 here can mean that the word is merely waiting in the packet. Its refusal then shows at a
    // later call, so every stream has to be closed with IceAdapterSpoolEnd and that result checked
    // too.
    if (g_IceAdapter.packet.fill < kIceAdapterBytes64)
        return 1;
    IceAdapterFlush();
    return CheckSpoolAnswer();
}

int IceAdapterSpoolEnd()
{
    if (!SpoolsOverAdapter())
        return 0;
    int ok = 1;
    // A fill of 2 or less counts as no words waiting; nothing is sent then and no answer is
    // expected.
    if (g_IceAdapter.mode == kIceModeSpoolStream && g_IceAdapter.packet.fill > 2) {
        IceAdapterFlush();
        ok = CheckSpoolAnswer();
    }
    IceAdapterSetMode(kIceModePorts);
    return ok;
}

int IceAdapterSpoolRegisters()
{
    if (!SpoolsOverAdapter())
        return 0;
    // The stream has 256 pairs that set a mask and 16 that store A at 0xF0 to 0xFF, 544 words in
    // all. Packets go out as they fill, and the closing call sends the rest.
    for (int i = 0; i <= 0xFF; ++i)
        if (!IceAdapterSpoolWord(static_cast<uint16_t>(kSpoolSetMask + i)) || !IceAdapterSpoolWord(kSpoolHandA))
            return 0;
    for (int j = 0xF0; j <= 0xFF; ++j)
        if (!IceAdapterSpoolWord(static_cast<uint16_t>(kSpoolStore + j)) || !IceAdapterSpoolWord(kSpoolHandA))
            return 0;
    return IceAdapterSpoolEnd();
}

int IceAdapterSpoolRamImage(const int* values, const int* pairs)
{
    if (!SpoolsOverAdapter())
        return 0;
    // The pairs are an address and a value, ended by an address of 0, so cell 0 cannot be given
    // here. Each mask is opened with 0xFF before the store: the pair 0x86, 0x10 spools 0x2DFF,
    // 0x0186, 0x2D10, 0x2F86. Both numbers must lie in 0 to 255, because they are added to the
    // instruction words unmasked.
    for (int k = 0; pairs && pairs[k] != 0; k += 2) {
        const int a = pairs[k];
        const int v = pairs[k + 1];
        if (!IceAdapterSpoolWord(static_cast<uint16_t>(kSpoolLoadImm + 0xFF)) ||
            !IceAdapterSpoolWord(static_cast<uint16_t>(kSpoolSetMask + a)) ||
            !IceAdapterSpoolWord(static_cast<uint16_t>(kSpoolLoadImm + v)) ||
            !IceAdapterSpoolWord(static_cast<uint16_t>(kSpoolStore + a)))
            return 0;
    }
    // These values go to the write masks, after the pairs, so a mask opened to 0xFF above ends
    // with its own entry unless that is -1. A still holds the last value, so equal neighbours
    // share one load: 5, 5, -1, 5 takes one load and three mask words. Starting at -1 makes the
    // first entry used load A.
    int previous = -1;
    for (int j = 0; values && j < 256; ++j) {
        const int v = values[j];
        if (v == -1)
            continue;
        if (v != previous && !IceAdapterSpoolWord(static_cast<uint16_t>(kSpoolLoadImm + (v & 0xFF))))
            return 0;
        previous = v;
        if (!IceAdapterSpoolWord(static_cast<uint16_t>(kSpoolSetMask + j)))
            return 0;
    }
    return IceAdapterSpoolEnd();
}

int IceAdapterReadRamCached(int address, int* out)
{
    if (!SpoolsOverAdapter() || address < 0 || address >= kIceAdapterRamCells)
        return 0;
    IceAdapterRamCache& cache = g_IceAdapter.ramCache;
    // A cell counts as cached only while its stamp equals the current generation, so the stored
    // bytes need not be wiped to become invalid.
    if (cache.stamp[address] != cache.generation) {
        ModeScope scope(kIceModeReadRamCached);
        PutHighFirst(static_cast<uint32_t>(address), 2);
        Put(cache.context);
        IceAdapterFlush();
        if (!CheckSpoolAnswer())
            return 0;
        // The byte returned here is sent back with the next uncached read, so it has to be kept
        // between calls.
        cache.context = g_IceAdapter.answer[1];
        // One answer fills 14 cells from the address on: a read of 0x20 also brings 0x21 to 0x2D,
        // and reading those next needs no transfer. The second test stops at the end of the cache.
        for (int k = 0; k < 14 && address + k < kIceAdapterRamCells; ++k) {
            cache.value[address + k] = g_IceAdapter.answer[2 + k];
            cache.stamp[address + k] = cache.generation;
        }
    }
    if (out)
        *out = cache.value[address];
    return 1;
}

int IceOpenUsbAdapter()
{
    // Cleared before the search, so that an open which finds no device does not leave the marks of
    // an earlier one.
    g_IceAdapter.quelt = 0;
    g_Ice.link.adapterOpened = 0;
    g_Ice.search.detectedType = -1;
    uint16_t vendor = 0;
    uint16_t product = 0;
    // The configured ids are tried first, and the 65-byte form only when they are missing or their
    // device does not open.
    bool opened = IceUsbAdapterIds(&vendor, &product) && IceUsbLinkOpen(vendor, product) == kIceUsbOpened;
    if (!opened) {
        // The 65-byte form is the maker's product; without a configured vendor id no device is searched.
        const int maker = IceUsbVendorId();
        opened = maker != 0 && IceUsbLinkOpen(static_cast<uint16_t>(maker), kIceUsbAdapterProduct) == kIceUsbOpened;
        // This has to be set before the firmware check below, which picks its minimum version by
        // it.
        g_IceAdapter.quelt = opened ? 1 : 0;
    }
    if (!opened)
        return 0;
    g_Ice.link.adapterOpened = 1;
    g_IceAdapter.mode = kIceModePorts;
    IceUseAdapterPortIo();
    g_Ice.search.detectedType = kIcePrinterPort0;
    g_Ice.link.lptOverUsb = 1;
    g_Ice.link.alive = 1;
    // For the version query the firmware check is passed over: the version is stored as read, with
    // no comparison and no upgrade message.
    if (g_Ice.link.versionQuery && g_IceProbe.hwPattern == kVersionQueryStrap && g_IceAdapter.quelt) {
        IceAdapterSetMode(kIceModeVersion);
        IceAdapterPutRawByte(static_cast<uint8_t>(g_IceAdapter.minFirmware & 0xFF));
        IceAdapterPutRawByte(static_cast<uint8_t>(g_IceAdapter.minFirmware >> 8));
        IceAdapterFlush();
        if (!IceAdapterReadAnswer()) {
            IceAdapterSetMode(kIceModePorts);
            return 0;
        }
        // The mode stays 20 until the next command sets another.
        g_IceAdapter.version = g_IceAdapter.answer[0] | g_IceAdapter.answer[1] << 8;
        g_Ice.link.versionQueryDone = 1;
        return 1;
    }
    // The result is not used: firmware that is too old brings up the message, but the adapter
    // still opens.
    IceAdapterCheckFirmware();
    return 1;
}

int IceAdapterReadRamBlock(int address, int count)
{
    // The RAM image is the target array, so for addresses below 0x8000 each byte lands in the cell
    // of its own address. The result is the count asked for, or 0 when the read failed or there is
    // no image.
    if (!g_SimRam || !IceAdapterReadBlock(address, count, g_SimRam, static_cast<int>(kSimRamCells)))
        return 0;
    return count;
}

void IceInstallUsbAdapter()
{
    g_IceUsbHooks.openAdapter = IceOpenUsbAdapter;
    // The flag is read at each call and not when the hook is installed, so the answer follows the
    // latest open.
    g_IceUsbHooks.adapterIs65Byte = [] { return g_IceAdapter.quelt; };
}
