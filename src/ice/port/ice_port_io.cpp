/*
 * Puts one of two transports behind the port table: port instructions or the kernel's device.
 * IceDetectWindows9x decides first and records the choice in directIo; IceEnsurePortAccess then
 * follows that flag before the port is used. The last two functions prepare data bytes and code
 * words for the older emulator.
 */
#include "ice/port/ice_port_io.h"

#include "chip/program_image.h"
#include "ice/port/ice_driver_port.h"
#include "ice/port/ice_port_direct.h"
#include "platform/ide_settings.h"
#include "platform/settings_files.h"

namespace {

constexpr int kDefaultPort = 0x378;
constexpr int kSecondPort = 0x278;
constexpr int kMonoAdapterPort = 0x3BC;
constexpr uint16_t kSoftwareBreakWord = 0x0010;
constexpr uint8_t kLastPlainState = 3;  // source-record states above this are break marks

// The ports the program may select: the two standard ones, the monochrome adapter's and the user's own.
bool GrantCandidates()
{
    // Only the default port decides the outcome; a refusal of another leaves just that port
    // reading 0 and ignoring writes.
    if (!IceDirectGrant(kDefaultPort))
        return false;
    IceDirectGrant(kSecondPort);
    IceDirectGrant(kMonoAdapterPort);
    if (g_Cfg.addPort > 0)
        IceDirectGrant(g_Cfg.addPort);
    return true;
}

}  // namespace

// Flush and close do nothing because each instruction acts at once, with no buffer or device
// handle behind it.
constexpr IcePortIoTable k_IceDirectPortIo = {IceDirectReadByte, IceDirectWriteByte, IceDirectReadByte,
                                              IceDirectWriteByte, IcePortNoOp,       IceDirectWriteWord,
                                              IceDirectWriteDword, IcePortNoOp};
static_assert(IcePortState{}.base == kDefaultPort);

// Constant initialization fills the table before any dynamic initializer can call through it.
constinit IcePortState g_IcePort;

void IceSetPort(int base)
{
    g_IcePort.base = base;
    g_IcePort.data = base;
    g_IcePort.status = base + 1;
    g_IcePort.control = base + 2;
}

int IcePortNoOp() { return 0; }

int IceDetectWindows9x()
{
    g_IcePort.directIo = 0;
    if (!AppReadYesNo("ICE", "DIRECT_PORT_IO", g_IdeIn2Path, 0) || !GrantCandidates())
        return 0;
    g_IcePort.io = k_IceDirectPortIo;
    g_IcePort.directIo = 1;
    return 1;
}

int IceEnsurePortAccess()
{
    if (g_IcePort.directIo) {
        // The user's own port may have been set since start-up.
        if (g_Cfg.addPort > 0)
            IceDirectGrant(g_Cfg.addPort);
        return 1;
    }
    // The table changes only if the device opens; on failure the previous entries stay.
    return IceUseDriverPortIo();
}

void IceLptWriteDataMapped(uint8_t value)
{
    // For example, 0xC2 (bits 7, 6 and 1) becomes 0x02 | 0x08 | 0x10 = 0x1A.
    const unsigned v = value;
    const unsigned mapped = (v & 0x25)               // bits 0, 2 and 5 stay
                            | (v & 0x02) << 3        // bit 1 -> bit 4
                            | (v & 0x18) << 3        // bits 3, 4 -> bits 6, 7
                            | (v & 0x80) >> 6        // bit 7 -> bit 1
                            | (v & 0x40) >> 3;       // bit 6 -> bit 3
    g_IcePort.io.writeByte(static_cast<uint16_t>(g_IcePort.data), static_cast<uint8_t>(mapped));
}

uint16_t IceDownloadWordAt(uint32_t address)
{
    const AddressSourceRecord* record = ImgGetSourceRecord(address);
    // State 3 still loads the image's word, state 4 the break word.
    if (record->state > kLastPlainState || ImgRecordIsEmpty(record))
        return kSoftwareBreakWord;
    return static_cast<uint16_t>(ImgGetCodeWord(address));
}
