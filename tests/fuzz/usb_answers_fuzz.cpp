// What a USB device answers, read by the adapter's block modes and by the USB emulator's memory reads, stop
// analysis and download. The input's first four bytes choose the packet form, an address and a count; the rest is
// cut into the 64-byte transfers the device answers with, in order (a read past them times out). Whatever the device
// answers, every read stores only the bytes it was asked for, inside the array it was given, and the link ends
// closed.
#include <libusb.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "fuzz_env.h"
#include "ice/connect/ice_connect.h"
#include "ice/base/ice_paced_sleep.h"
#include "ice/port/ice_port_io.h"
#include "ice/base/ice_report.h"
#include "ice/base/ice_services.h"
#include "ice/board/ice_usb_adapter_modes.h"
#include "ice/usbice/ice_usb_ice.h"
#include "ice/usbice/ice_usb_ice_ops.h"
#include "ice/usbice/ice_usb_ice_run.h"
#include "ice/usb/ice_usb_link.h"
#include "platform/profile.h"
#include "platform/run_state.h"
#include "platform/settings_files.h"

namespace {

std::string g_Answers;
size_t g_Next = 0;
char g_Device = 0;
char g_Handle = 0;
std::int64_t g_Ms = 0;

int Init(libusb_context** c)
{
    *c = reinterpret_cast<libusb_context*>(&g_Device);
    return 0;
}
void Exit(libusb_context*) {}
ssize_t List(libusb_context*, libusb_device*** list)
{
    *list = new libusb_device*[2]{reinterpret_cast<libusb_device*>(&g_Device), nullptr};
    return 1;
}
void FreeList(libusb_device** list, int) { delete[] list; }
// The device has whatever ids are asked for: the first one searched opens.
uint16_t g_AskedVendor = 0;
uint16_t g_AskedProduct = 0;
int Descriptor(libusb_device*, libusb_device_descriptor* d)
{
    *d = {};
    d->idVendor = g_AskedVendor;
    d->idProduct = g_AskedProduct;
    return 0;
}
int Open(libusb_device*, libusb_device_handle** h)
{
    *h = reinterpret_cast<libusb_device_handle*>(&g_Handle);
    return 0;
}
void Close(libusb_device_handle*) {}
libusb_endpoint_descriptor g_Eps[2];
libusb_interface_descriptor g_Alt;
libusb_interface g_Interface;
libusb_config_descriptor g_Config;
int Config(libusb_device*, libusb_config_descriptor** c)
{
    g_Eps[0] = {};
    g_Eps[0].bEndpointAddress = 0x81;
    g_Eps[0].bmAttributes = LIBUSB_TRANSFER_TYPE_INTERRUPT;
    g_Eps[1] = {};
    g_Eps[1].bEndpointAddress = 0x01;
    g_Eps[1].bmAttributes = LIBUSB_TRANSFER_TYPE_INTERRUPT;
    g_Alt = {};
    g_Alt.bNumEndpoints = 2;
    g_Alt.endpoint = g_Eps;
    g_Interface = {};
    g_Interface.altsetting = &g_Alt;
    g_Interface.num_altsetting = 1;
    g_Config = {};
    g_Config.bNumInterfaces = 1;
    g_Config.interface = &g_Interface;
    *c = &g_Config;
    return 0;
}
void FreeConfig(libusb_config_descriptor*) {}
int Zero(libusb_device_handle*, int) { return 0; }
int Transfer(libusb_device_handle*, unsigned char endpoint, unsigned char* data, int length, int* done, unsigned)
{
    *done = 0;
    if (!(endpoint & LIBUSB_ENDPOINT_IN)) {
        *done = length;
        return 0;
    }
    if (g_Next >= g_Answers.size())
        return LIBUSB_ERROR_TIMEOUT;
    const size_t n = std::min<size_t>(static_cast<size_t>(length), std::min<size_t>(64, g_Answers.size() - g_Next));
    std::copy_n(g_Answers.data() + g_Next, n, data);
    g_Next += 64;
    *done = static_cast<int>(n);
    return 0;
}
uint8_t Byte(libusb_device*) { return 1; }

// Fills the array with a mark, runs the read, and checks that only cells in [first, first + count) changed.
template <typename Read>
void CheckBounded(std::vector<uint32_t>& cells, int first, int count, Read read, const char* what)
{
    std::fill(cells.begin(), cells.end(), 0xA5A5A5A5u);
    read();
    for (size_t i = 0; i < cells.size(); ++i) {
        const bool inside = static_cast<int>(i) >= first && static_cast<int>(i) < first + count;
        FUZZ_CHECK(inside || cells[i] == 0xA5A5A5A5u, what);
        FUZZ_CHECK(!inside || cells[i] == 0xA5A5A5A5u || cells[i] <= 0xFF, what);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    fuzz::ClearBoxes();
    if (size < 4)
        return 0;
    if (!(ImgImageReady() || ImgAllocateImage()))
        return 0;
    const bool form65 = data[0] & 1;
    const int address = (data[1] << 8 | data[2]) & 0x3FFF;
    const int count = 1 + data[3];
    g_Answers.assign(reinterpret_cast<const char*>(data + 4), size - 4);
    g_Next = 0;

    const std::string savedIn2 = g_IdeIn2Path;
    g_IdeIn2Path = env.work + "K7ASM.IN2";
    ProfileWriteString(g_IdeIn2Path, "ICE", "USB_VENDOR", "1d57");
    ProfileWriteString(g_IdeIn2Path, "ICE", "USB_ADAPTER", form65 ? "" : "04b4:1002");
    const IceLibUsbApi savedApi = g_IceLibUsb;
    g_IceLibUsb = IceLibUsbApi{Init,  Exit,  List,     FreeList, Descriptor, Open, Close,    Config, FreeConfig,
                               Zero,  Zero,  Zero,     Zero,     Transfer,   Transfer, Byte, Byte};
    const IcePacedClock savedClock = g_IcePacedClock;
    g_IcePacedClock = {[] { return g_Ms; }, [] { return std::int64_t{1000}; }, [](int ms) { g_Ms += ms; }};
    const IcePortIoTable savedTable = g_IcePort.io;
    const int savedType = g_Ice.Type();
    const uint32_t savedRom = g_ChipRecord.romSize;
    g_IceLinkFault = IceLinkFaultState{};

    // The adapter: a block read into an array that ends right after the bytes asked for.
    g_AskedVendor = form65 ? 0x1D57 : 0x04B4;
    g_AskedProduct = form65 ? 0x5600 : 0x1002;
    if (IceOpenUsbAdapter()) {
        IceUseKind(kIcePrinterPort0);
        std::vector<uint32_t> cells(static_cast<size_t>(address + count + 8));
        CheckBounded(cells, address, count,
                     [&] { IceAdapterReadBlock(address, count, cells.data(), address + count); },
                     "the adapter's block read stores only what was asked");
        int value = -1;
        if (IceAdapterReadRamCached(address & 0xFFF, &value))
            FUZZ_CHECK(value >= 0 && value <= 0xFF, "a cached byte is a byte");
    }
    IceUsbLinkClose();

    // The USB emulator: a block read into the RAM image, a stop analysis and a small download.
    g_AskedVendor = 0x1D57;
    g_AskedProduct = 0x5500;
    g_Ice.link.alive = 1;
    g_IceLinkFault = IceLinkFaultState{};  // each phase starts on a live link, as after a connect
    if (IceFindUsbIce()) {
        IceUseKind(kIceUsb);
        std::vector<uint32_t> saved(g_SimRam, g_SimRam + kSimRamCells);
        std::vector<uint32_t> cells(kSimRamCells);
        CheckBounded(cells, address, count, [&] {
            std::copy(cells.begin(), cells.end(), g_SimRam);
            IceUsbReadRamBlock(address, count);
            std::copy(g_SimRam, g_SimRam + kSimRamCells, cells.begin());
        }, "the emulator's block read stores only what was asked");
        std::copy(saved.begin(), saved.end(), g_SimRam);
        g_ChipRecord.romSize = 0x40;
        IceUsbCheckStop();
        g_Ice.link.alive = 1;
        g_IceLinkFault = IceLinkFaultState{};
        IceUsbDownloadImage();
    }
    IceUsbLinkClose();
    FUZZ_CHECK(!IceUsbLinkIsOpen(), "the link ends closed");

    g_ChipRecord.romSize = savedRom;
    IceUseKind(savedType);
    g_IcePort.io = savedTable;
    g_IcePacedClock = savedClock;
    g_IceLibUsb = savedApi;
    g_IdeIn2Path = savedIn2;
    g_Ice.link.alive = 0;
    g_IceLinkFault = IceLinkFaultState{};
    g_Ice.link.lptOverUsb = 0;
    g_Ice.link.usbLoaded = 0;
    g_IceAttached = 0;
    g_IceUsb.romChanged = 0;
    g_StopRequest = 0;
    g_DebugSessionOpen = 0;
    return 0;
}
