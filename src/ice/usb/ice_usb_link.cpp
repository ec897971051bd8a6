/*
 * Loads libusb on demand, opens one USB device by its ids and moves reports to and from it. Calls
 * to the device go through the table g_IceLibUsb, whose default entries load the library at first
 * use. IceUsbLinkOpen fills g_Link with the context, handle and endpoints that the transfers then
 * use; g_TransferLock guards that record, and the functions named Locked expect it to be held.
 * IceUsbWrite and IceUsbRead sit on top: the first failure clears g_Ice.link.alive and is
 * reported, and later calls give 0 without reaching the device.
 */
#include "ice/usb/ice_usb_link.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "ice/base/ice_link_state.h"
#include "ice/base/ice_report.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "platform/settings_files.h"

namespace {

// libusb is loaded when the link first asks for it, not when the program starts: a build from the command line
// never talks to a device, and loading the library (and the device manager's library that it pulls in) was a
// good part of such a build's start. Once loaded the library stays for the life of the process.
struct LoadedLibUsb {
    IceLibUsbApi api{};
    const char* (*errorName)(int) = nullptr;
    const char* (*strError)(int) = nullptr;
    // True only when every function below was found, so one test covers all the pointers.
    bool loaded = false;
};

// F is deduced from the slot, so the address is cast to exactly the type that the table declares
// for it. A missing name gives false and ends the chain in Load.
template <typename F>
bool Resolve(void* library, const char* name, F* slot)
{
    *slot = reinterpret_cast<F>(dlsym(library, name));
    return *slot != nullptr;
}

LoadedLibUsb Load()
{
    LoadedLibUsb lib;
    // RTLD_NOW makes an unresolvable dependency fail here instead of in the middle of a later
    // call; RTLD_LOCAL keeps the library's symbols out of the lookup for other modules.
    void* h = dlopen("libusb-1.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr)
        return lib;
    IceLibUsbApi& a = lib.api;
    lib.loaded = Resolve(h, "libusb_init", &a.init) && Resolve(h, "libusb_exit", &a.exit) &&
                 Resolve(h, "libusb_get_device_list", &a.getDeviceList) &&
                 Resolve(h, "libusb_free_device_list", &a.freeDeviceList) &&
                 Resolve(h, "libusb_get_device_descriptor", &a.getDeviceDescriptor) &&
                 Resolve(h, "libusb_open", &a.open) && Resolve(h, "libusb_close", &a.close) &&
                 Resolve(h, "libusb_get_active_config_descriptor", &a.getActiveConfigDescriptor) &&
                 Resolve(h, "libusb_free_config_descriptor", &a.freeConfigDescriptor) &&
                 Resolve(h, "libusb_kernel_driver_active", &a.kernelDriverActive) &&
                 Resolve(h, "libusb_detach_kernel_driver", &a.detachKernelDriver) &&
                 Resolve(h, "libusb_claim_interface", &a.claimInterface) &&
                 Resolve(h, "libusb_release_interface", &a.releaseInterface) &&
                 Resolve(h, "libusb_interrupt_transfer", &a.interruptTransfer) &&
                 Resolve(h, "libusb_bulk_transfer", &a.bulkTransfer) &&
                 Resolve(h, "libusb_get_bus_number", &a.getBusNumber) &&
                 Resolve(h, "libusb_get_device_address", &a.getDeviceAddress) &&
                 Resolve(h, "libusb_error_name", &lib.errorName) && Resolve(h, "libusb_strerror", &lib.strError);
    // All or nothing: after one missing name the pointers already found would dangle once the
    // library is closed, so the whole record is emptied.
    if (!lib.loaded) {
        dlclose(h);
        lib = LoadedLibUsb{};
    }
    return lib;
}

const LoadedLibUsb& LibUsb()
{
    // A local static is initialised once, and threads arriving meanwhile wait for it. A failed
    // load is kept as well: it is not tried again during the run of the program.
    static const LoadedLibUsb lib = Load();
    return lib;
}

// The library's functions, each loading the library first. Without the library there is no device: the first
// call of a link, init, fails, and nothing else is called without a context that init gave.
int RealInit(libusb_context** context)
{
    // Any non-zero code makes OpenLocked report the device as absent, so a machine without the
    // library behaves like one without the device.
    return LibUsb().loaded ? LibUsb().api.init(context) : LIBUSB_ERROR_NOT_SUPPORTED;
}
void RealExit(libusb_context* context)
{
    if (LibUsb().loaded)
        LibUsb().api.exit(context);
}
ssize_t RealGetDeviceList(libusb_context* context, libusb_device*** list)
{
    return LibUsb().loaded ? LibUsb().api.getDeviceList(context, list)
                           : static_cast<ssize_t>(LIBUSB_ERROR_NOT_SUPPORTED);
}
void RealFreeDeviceList(libusb_device** list, int unref)
{
    if (LibUsb().loaded)
        LibUsb().api.freeDeviceList(list, unref);
}
int RealGetDeviceDescriptor(libusb_device* device, libusb_device_descriptor* descriptor)
{
    return LibUsb().loaded ? LibUsb().api.getDeviceDescriptor(device, descriptor) : LIBUSB_ERROR_NOT_SUPPORTED;
}
int RealOpen(libusb_device* device, libusb_device_handle** handle)
{
    return LibUsb().loaded ? LibUsb().api.open(device, handle) : LIBUSB_ERROR_NOT_SUPPORTED;
}
void RealClose(libusb_device_handle* handle)
{
    if (LibUsb().loaded)
        LibUsb().api.close(handle);
}
int RealGetActiveConfigDescriptor(libusb_device* device, libusb_config_descriptor** config)
{
    return LibUsb().loaded ? LibUsb().api.getActiveConfigDescriptor(device, config) : LIBUSB_ERROR_NOT_SUPPORTED;
}
void RealFreeConfigDescriptor(libusb_config_descriptor* config)
{
    if (LibUsb().loaded)
        LibUsb().api.freeConfigDescriptor(config);
}
int RealKernelDriverActive(libusb_device_handle* handle, int interface)
{
    // The error code differs from 1, the only value that OpenLocked takes as a driver holding the
    // interface.
    return LibUsb().loaded ? LibUsb().api.kernelDriverActive(handle, interface) : LIBUSB_ERROR_NOT_SUPPORTED;
}
int RealDetachKernelDriver(libusb_device_handle* handle, int interface)
{
    return LibUsb().loaded ? LibUsb().api.detachKernelDriver(handle, interface) : LIBUSB_ERROR_NOT_SUPPORTED;
}
int RealClaimInterface(libusb_device_handle* handle, int interface)
{
    return LibUsb().loaded ? LibUsb().api.claimInterface(handle, interface) : LIBUSB_ERROR_NOT_SUPPORTED;
}
int RealReleaseInterface(libusb_device_handle* handle, int interface)
{
    return LibUsb().loaded ? LibUsb().api.releaseInterface(handle, interface) : LIBUSB_ERROR_NOT_SUPPORTED;
}
int RealInterruptTransfer(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data, int length,
                          int* transferred, unsigned int timeout)
{
    return LibUsb().loaded ? LibUsb().api.interruptTransfer(handle, endpoint, data, length, transferred, timeout)
                           : LIBUSB_ERROR_NOT_SUPPORTED;
}
int RealBulkTransfer(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data, int length,
                     int* transferred, unsigned int timeout)
{
    return LibUsb().loaded ? LibUsb().api.bulkTransfer(handle, endpoint, data, length, transferred, timeout)
                           : LIBUSB_ERROR_NOT_SUPPORTED;
}
uint8_t RealGetBusNumber(libusb_device* device)
{
    return LibUsb().loaded ? LibUsb().api.getBusNumber(device) : 0;
}
uint8_t RealGetDeviceAddress(libusb_device* device)
{
    return LibUsb().loaded ? LibUsb().api.getDeviceAddress(device) : 0;
}

// libusb's names and texts of its error codes; the code as a number where the library cannot be loaded.
std::string ErrorName(int rc)
{
    // Names come from the real library even while g_IceLibUsb holds another table, so logging a
    // failed transfer can be what loads it.
    return LibUsb().loaded ? std::string(LibUsb().errorName(rc)) : "libusb error " + std::to_string(rc);
}
std::string ErrorText(int rc)
{
    return LibUsb().loaded ? std::string(LibUsb().strError(rc)) : "libusb error " + std::to_string(rc);
}

}  // namespace

// The entries are matched to IceLibUsbApi by position. Several neighbours share a signature (the
// four interface calls, the two transfers), so swapping them would still compile and call the
// wrong function.
const IceLibUsbApi k_IceLibUsbReal = {
    RealInit,
    RealExit,
    RealGetDeviceList,
    RealFreeDeviceList,
    RealGetDeviceDescriptor,
    RealOpen,
    RealClose,
    RealGetActiveConfigDescriptor,
    RealFreeConfigDescriptor,
    RealKernelDriverActive,
    RealDetachKernelDriver,
    RealClaimInterface,
    RealReleaseInterface,
    RealInterruptTransfer,
    RealBulkTransfer,
    RealGetBusNumber,
    RealGetDeviceAddress,
};
IceLibUsbApi g_IceLibUsb = k_IceLibUsbReal;
int g_IceUsbLinkLog = 0;

namespace {

// The address carries the direction bit as the descriptor gives it; interrupt selects the libusb
// call that Transfer makes.
struct Endpoint {
    uint8_t address = 0;
    bool interrupt = false;
    bool found = false;
};

// Owns the context and the handle, which CloseLocked gives back. A non-null handle is the test for
// an open link; the other fields are filled before it counts as open to anyone waiting for the
// lock.
struct Link {
    libusb_context* context = nullptr;
    libusb_device_handle* handle = nullptr;
    Endpoint out;
    Endpoint in;
    uint16_t vendor = 0;
    uint16_t product = 0;
    unsigned bus = 0;      // where the device sits, for the messages
    unsigned address = 0;
    int lastError = 0;     // the libusb error of the last transfer that failed (0: a short transfer)
};
Link g_Link;
// One transfer at a time: the run thread and the window thread both reach the device, never on purpose together.
std::mutex g_TransferLock;

std::string DeviceName(uint16_t vendor, uint16_t product)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%04x", vendor, product);
    return text;
}

// The message for a device that is there but cannot be used; shown once the link's lock is released, so that
// nothing the message box runs can wait on the lock the open holds.
std::string NoAccessText(uint16_t vendor, uint16_t product, libusb_device* device, const char* what)
{
    // The bus and address are asked from the device itself, so this must run before OpenLocked
    // frees the device list.
    char text[512];
    std::snprintf(text, sizeof text,
                  "The USB device %s (bus %03u, device %03u) is present but cannot be %s.\n"
                  "Install the udev rule data/udev/60-k7asm-ice.rules as README explains, then plug the device in "
                  "again.",
                  DeviceName(vendor, product).c_str(), g_IceLibUsb.getBusNumber(device),
                  g_IceLibUsb.getDeviceAddress(device), what);
    return text;
}

// The first OUT and the first IN endpoint of interface 0 whose transfer type is interrupt or bulk.
bool FindEndpoints(libusb_device* device)
{
    libusb_config_descriptor* config = nullptr;
    if (g_IceLibUsb.getActiveConfigDescriptor(device, &config) != 0 || !config)
        return false;
    // An earlier device with the same ids may have filled one slot before it was turned down; its
    // endpoint must not be paired with one of this device.
    g_Link.out = {};
    g_Link.in = {};
    if (config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0) {
        const libusb_interface_descriptor& alt = config->interface[0].altsetting[0];
        for (int i = 0; i < alt.bNumEndpoints; ++i) {
            const libusb_endpoint_descriptor& ep = alt.endpoint[i];
            const int type = ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK;
            if (type != LIBUSB_TRANSFER_TYPE_INTERRUPT && type != LIBUSB_TRANSFER_TYPE_BULK)
                continue;
            // The top bit of the address is the direction: 81 (hex) goes to the IN slot, 02 to the
            // OUT slot. A slot already found is kept, so the first match wins.
            Endpoint& slot = (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) ? g_Link.in : g_Link.out;
            if (!slot.found)
                slot = {ep.bEndpointAddress, type == LIBUSB_TRANSFER_TYPE_INTERRUPT, true};
        }
    }
    // The slots hold copies, so nothing points into the descriptor after it is freed.
    g_IceLibUsb.freeConfigDescriptor(config);
    return g_Link.out.found && g_Link.in.found;
}

void LogTransfer(const char* direction, const uint8_t* bytes, int count, int rc)
{
    if (!g_IceUsbLinkLog)
        return;
    // The line is built whole and written with one call, so that its bytes stay together on
    // standard error.
    std::string line = std::string("usb ") + direction;
    char hex[8];
    for (int i = 0; i < count; ++i) {
        std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
        line += hex;
    }
    if (rc != 0)
        line += " (" + ErrorName(rc) + ")";
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Transfers under way: read without the lock by a thread that only asks whether the device is busy.
std::atomic<int> g_TransfersUnderWay{0};

// The caller holds g_TransferLock, since the handle could otherwise be closed during the call. The
// call blocks for up to kIceUsbTimeoutMs; the counter around it covers only this time, not the
// wait for the lock.
int Transfer(const Endpoint& ep, uint8_t* data, int length, int* transferred)
{
    auto* call = ep.interrupt ? g_IceLibUsb.interruptTransfer : g_IceLibUsb.bulkTransfer;
    ++g_TransfersUnderWay;
    const int rc = call(g_Link.handle, ep.address, data, length, transferred, kIceUsbTimeoutMs);
    --g_TransfersUnderWay;
    return rc;
}

// Accepts what strtoul takes in base 16, so 5500 and 0x5500 mean the same. The whole text must be
// used up: a trailing blank fails, as do 0 and anything above FFFF, such as 12345. On failure
// *value is left alone.
bool ParseHex16(const std::string& text, uint16_t* value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 16);
    if (end == text.c_str() || *end != '\0' || v == 0 || v > 0xFFFF)
        return false;
    *value = static_cast<uint16_t>(v);
    return true;
}

}  // namespace

int IceUsbVendorId()
{
    uint16_t vendor = 0;
    // ParseHex16 refuses 0, so a result of 0 can only mean that no usable id is configured.
    return ParseHex16(ProfileGetString(g_IdeIn2Path, "ICE", "USB_VENDOR"), &vendor) ? vendor : 0;
}

bool IceUsbAdapterIds(uint16_t* vendor, uint16_t* product)
{
    const std::string text = ProfileGetString(g_IdeIn2Path, "ICE", "USB_ADAPTER");
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    // Splits at the first colon; a second one stays in the product part and makes it fail. The
    // vendor may already be stored when the product fails, so neither value counts unless the
    // result is true.
    return ParseHex16(text.substr(0, colon), vendor) && ParseHex16(text.substr(colon + 1), product);
}

namespace {

// Closes the link; the caller holds g_TransferLock.
void CloseLocked()
{
    if (g_Link.handle) {
        g_IceLibUsb.releaseInterface(g_Link.handle, 0);
        g_IceLibUsb.close(g_Link.handle);
    }
    if (g_Link.context)
        g_IceLibUsb.exit(g_Link.context);
    g_Link = Link{};
}

// Opens the first device of the ids given that can be used; the caller holds g_TransferLock. A device that is
// there but cannot be opened or claimed leaves its message in *noAccess.
int OpenLocked(uint16_t vendor, uint16_t product, std::string* noAccess)
{
    // The link holds one device, so the old one goes first, even if the new one then cannot be
    // opened.
    CloseLocked();
    if (g_IceLibUsb.init(&g_Link.context) != 0) {
        g_Link = Link{};
        return kIceUsbOpenAbsent;
    }
    libusb_device** list = nullptr;
    // A negative count is an error code; the loop is then skipped and the result stays
    // kIceUsbOpenAbsent.
    const ssize_t count = g_IceLibUsb.getDeviceList(g_Link.context, &list);
    int result = kIceUsbOpenAbsent;
    for (ssize_t i = 0; i < count && list; ++i) {
        libusb_device_descriptor descriptor{};
        if (g_IceLibUsb.getDeviceDescriptor(list[i], &descriptor) != 0 || descriptor.idVendor != vendor ||
            descriptor.idProduct != product)
            continue;
        libusb_device_handle* handle = nullptr;
        const int rc = g_IceLibUsb.open(list[i], &handle);
        // The search ends at a matching device that refuses access; later ones with the same ids
        // are not tried, and the user is told about this one.
        if (rc != 0 || !handle) {
            *noAccess = NoAccessText(vendor, product, list[i], "opened");
            result = kIceUsbOpenNoAccess;
            break;
        }
        // Only 1 means that a kernel driver is active; an error counts as none. The detach result
        // is not tested, because a driver that still holds the interface makes the claim below
        // fail.
        if (g_IceLibUsb.kernelDriverActive(handle, 0) == 1)
            g_IceLibUsb.detachKernelDriver(handle, 0);
        if (g_IceLibUsb.claimInterface(handle, 0) != 0) {
            g_IceLibUsb.close(handle);
            *noAccess = NoAccessText(vendor, product, list[i], "claimed");
            result = kIceUsbOpenNoAccess;
            break;
        }
        if (!FindEndpoints(list[i])) {
            // Not a device that speaks in reports: it is not one of ours, whatever its ids say.
            g_IceLibUsb.releaseInterface(handle, 0);
            g_IceLibUsb.close(handle);
            continue;
        }
        // From here g_Link owns the handle. The exits above had to close it themselves, as
        // CloseLocked would not have known of it.
        g_Link.handle = handle;
        g_Link.vendor = vendor;
        g_Link.product = product;
        g_Link.bus = g_IceLibUsb.getBusNumber(list[i]);
        g_Link.address = g_IceLibUsb.getDeviceAddress(list[i]);
        result = kIceUsbOpened;
        break;
    }
    // The 1 drops the list's reference to each device; the opened one lives on through the
    // reference its handle holds.
    if (list)
        g_IceLibUsb.freeDeviceList(list, 1);
    // The context ends only after the list made from it is freed. Resetting g_Link also clears
    // endpoints left by a device that was turned down.
    if (result != kIceUsbOpened) {
        g_IceLibUsb.exit(g_Link.context);
        g_Link = Link{};
    }
    return result;
}

}  // namespace

void IceUsbLinkClose()
{
    // Waits for a transfer under way, which can take up to its timeout, so the handle is not
    // closed beneath it.
    std::lock_guard<std::mutex> guard(g_TransferLock);
    CloseLocked();
}

bool IceUsbLinkIsOpen()
{
    std::lock_guard<std::mutex> guard(g_TransferLock);
    return g_Link.handle != nullptr;
}

int IceUsbLinkOpen(uint16_t vendor, uint16_t product)
{
    // Read at each open, so a changed setting takes effect with the next open and not before.
    g_IceUsbLinkLog = AppReadYesNo("ICE", "USB_LOG", g_IdeIn2Path, 0) ? 1 : 0;
    std::string noAccess;
    int result;
    {
        std::lock_guard<std::mutex> guard(g_TransferLock);
        result = OpenLocked(vendor, product, &noAccess);
    }
    // The text is filled exactly when the result is kIceUsbOpenNoAccess; an absent device gives no
    // message here.
    if (!noAccess.empty())
        IceMessageBox(noAccess, kMbIconQuestion);
    return result;
}

int IceUsbLinkWrite(const uint8_t* buffer, int length)
{
    if (!buffer || length <= 0)
        return 0;
    std::lock_guard<std::mutex> guard(g_TransferLock);
    if (!g_Link.handle)
        return 0;
    uint8_t wire[kIceUsbWireBytes] = {};
    // A length of 65 sends bytes 1 to 64 of the buffer; a length of 16 sends those 16 as they are.
    // Any other length above 64 is refused before anything is sent.
    const uint8_t* from = length == kIceUsbReportBytes ? buffer + 1 : buffer;
    const int count = length == kIceUsbReportBytes ? kIceUsbWireBytes : length;
    if (count > kIceUsbWireBytes)
        return 0;
    // libusb takes a pointer to writable bytes for both directions, so the caller's const buffer
    // is copied instead of cast.
    std::memcpy(wire, from, static_cast<size_t>(count));
    int transferred = 0;
    const int rc = Transfer(g_Link.out, wire, count, &transferred);
    LogTransfer("out", wire, count, rc);
    // A short transfer stores 0 here although the write fails; IceUsbLinkFailureText tells the two
    // causes apart by that.
    g_Link.lastError = rc;
    return rc == 0 && transferred == count ? 1 : 0;
}

int IceUsbLinkRead(uint8_t* buffer, int length)
{
    // The upper limit keeps the copies below inside wire: a length of 65 takes 64 bytes from it,
    // any other at most 64.
    if (!buffer || length <= 0 || length > kIceUsbReportBytes)
        return 0;
    std::lock_guard<std::mutex> guard(g_TransferLock);
    if (!g_Link.handle)
        return 0;
    uint8_t wire[kIceUsbWireBytes] = {};
    int transferred = 0;
    // The full 64 bytes are asked for whatever the caller wants, since a device that sends more
    // than was asked for causes an overflow error.
    const int rc = Transfer(g_Link.in, wire, kIceUsbWireBytes, &transferred);
    LogTransfer("in", wire, rc == 0 ? transferred : 0, rc);
    g_Link.lastError = rc;
    // Any positive count is a success. Wire started as zeros, so after a transfer of 16 bytes a
    // caller asking for 64 gets 48 zeros behind them.
    if (rc != 0 || transferred <= 0)
        return 0;
    if (length == kIceUsbReportBytes) {
        buffer[0] = 0;
        std::memcpy(buffer + 1, wire, kIceUsbWireBytes);
    } else {
        std::memcpy(buffer, wire, static_cast<size_t>(length));
    }
    return 1;
}

int IceUsbLinkTransferInProgress()
{
    // Taking g_TransferLock here would make the caller wait for the very transfer it asks about.
    return g_TransfersUnderWay.load() != 0 ? 1 : 0;
}

std::string IceUsbLinkFailureText()
{
    // The mutex is not recursive, so this must not be called with the lock held; the checked
    // transfers call it after the link function has returned.
    std::lock_guard<std::mutex> guard(g_TransferLock);
    const std::string device = DeviceName(g_Link.vendor, g_Link.product);
    char text[256];
    if (!g_Link.handle)
        std::snprintf(text, sizeof text, "The USB device %s is not open.", device.c_str());
    else if (g_Link.lastError == 0)
        std::snprintf(text, sizeof text, "The USB device %s (bus %03u, device %03u) moved fewer bytes than asked.",
                      device.c_str(), g_Link.bus, g_Link.address);
    else  // libusb's own text of the error, which does not follow the locale
        std::snprintf(text, sizeof text, "The USB device %s (bus %03u, device %03u) failed: %s (%s).", device.c_str(),
                      g_Link.bus, g_Link.address, ErrorText(g_Link.lastError).c_str(),
                      ErrorName(g_Link.lastError).c_str());
    return text;
}

int IceUsbWrite(const uint8_t* buffer, int length)
{
    // Nothing in this code sets the flag again, an open included; until it is set elsewhere, each
    // checked transfer gives 0.
    if (!g_Ice.link.alive)
        return 0;
    if (IceUsbLinkWrite(buffer, length))
        return 1;
    // Cleared before the report, so a checked transfer attempted while the message is up returns
    // at once and does not report a second time. A buffer or length that IceUsbLinkWrite refuses
    // counts as a lost link too.
    g_Ice.link.alive = 0;
    IceReportLinkLost(IceLinkLostText("USB write error on transfer !!!", IceUsbLinkFailureText()));
    return 0;
}

int IceUsbRead(uint8_t* buffer, int length)
{
    if (!g_Ice.link.alive)
        return 0;
    if (IceUsbLinkRead(buffer, length))
        return 1;
    // The order is the same as in IceUsbWrite. Since both share the flag, a failed read also stops
    // every later write.
    g_Ice.link.alive = 0;
    IceReportLinkLost(IceLinkLostText("USB read error on transfer !!!", IceUsbLinkFailureText()));
    return 0;
}
