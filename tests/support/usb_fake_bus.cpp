/*
 * Stands in for libusb by filling the link's function table with functions that act on
 * UsbFakeDevice objects. A UsbFakeBus installs the table and sets g_Bus, through which the
 * functions find the plugged devices, so one bus at a time can be in use. The link lists, opens
 * and claims a device, then Transfer records OUT data, passes it to the device's OnWrite, and
 * serves IN reads from the answers queued there. Counters and flags on each device script its
 * failures and record what was done to it.
 */
#include "support/usb_fake_bus.h"

#include <algorithm>
#include <cstring>

namespace {

UsbFakeBus* g_Bus = nullptr;
int g_ContextTag = 0;

UsbFakeDevice* Dev(libusb_device* device) { return reinterpret_cast<UsbFakeDevice*>(device); }
// A handle is the address of a device's handleTag, compared but never read through. Only plugged
// devices are searched, so a handle whose device has left the bus gives null.
UsbFakeDevice* DevOf(libusb_device_handle* handle)
{
    for (UsbFakeDevice* d : g_Bus->devices)
        if (reinterpret_cast<libusb_device_handle*>(&d->handleTag) == handle)
            return d;
    return nullptr;
}

int Init(libusb_context** context)
{
    *context = reinterpret_cast<libusb_context*>(&g_ContextTag);
    ++g_Bus->contexts;
    return 0;
}
void Exit(libusb_context* context)
{
    // Only a real context was counted by Init, so a null one must not lower the count.
    if (context)
        --g_Bus->contexts;
}
ssize_t GetList(libusb_context*, libusb_device*** list)
{
    // One extra slot holds the closing null. Unplugged devices are left out, so the returned count
    // can be smaller than the number plugged.
    auto** out = new libusb_device*[g_Bus->devices.size() + 1];
    size_t n = 0;
    for (UsbFakeDevice* d : g_Bus->devices)
        if (!d->unplugged)
            out[n++] = reinterpret_cast<libusb_device*>(d);
    out[n] = nullptr;
    *list = out;
    return static_cast<ssize_t>(n);
}
void FreeList(libusb_device** list, int) { delete[] list; }
int GetDescriptor(libusb_device* device, libusb_device_descriptor* descriptor)
{
    *descriptor = {};
    descriptor->idVendor = Dev(device)->vendor;
    descriptor->idProduct = Dev(device)->product;
    return 0;
}
int Open(libusb_device* device, libusb_device_handle** handle)
{
    UsbFakeDevice* d = Dev(device);
    if (!d->accessible)
        return LIBUSB_ERROR_ACCESS;
    ++d->opens;
    *handle = reinterpret_cast<libusb_device_handle*>(&d->handleTag);
    return 0;
}
void Close(libusb_device_handle* handle)
{
    if (UsbFakeDevice* d = DevOf(handle))
        ++d->closes;
}
int GetConfig(libusb_device* device, libusb_config_descriptor** config)
{
    // The descriptors live in the device and are rebuilt on every call, which is why FreeConfig
    // has nothing to release. They stay valid as long as the device does.
    UsbFakeDevice* d = Dev(device);
    const uint8_t type = d->bulk ? LIBUSB_TRANSFER_TYPE_BULK : LIBUSB_TRANSFER_TYPE_INTERRUPT;
    // A control-type endpoint first, which the link must pass over.
    d->eps[0] = {};
    d->eps[0].bEndpointAddress = 0x83;
    d->eps[0].bmAttributes = LIBUSB_TRANSFER_TYPE_ISOCHRONOUS;
    d->eps[1] = {};
    d->eps[1].bEndpointAddress = 0x81;
    d->eps[1].bmAttributes = type;
    d->eps[2] = {};
    d->eps[2].bEndpointAddress = 0x02;
    d->eps[2].bmAttributes = type;
    d->alt = {};
    d->alt.bNumEndpoints = d->endpoints ? 3 : 0;
    d->alt.endpoint = d->eps;
    d->interface.altsetting = &d->alt;
    d->interface.num_altsetting = 1;
    d->config = {};
    d->config.bNumInterfaces = 1;
    d->config.interface = &d->interface;
    *config = &d->config;
    return 0;
}
void FreeConfig(libusb_config_descriptor*) {}
int DriverActive(libusb_device_handle* handle, int)
{
    UsbFakeDevice* d = DevOf(handle);
    return d && d->kernelDriver && !d->detached ? 1 : 0;
}
int Detach(libusb_device_handle* handle, int)
{
    if (UsbFakeDevice* d = DevOf(handle))
        d->detached = true;
    return 0;
}
int Claim(libusb_device_handle* handle, int)
{
    UsbFakeDevice* d = DevOf(handle);
    // A kernel driver blocks the claim until Detach has been called, so the link must detach
    // first.
    if (!d || !d->claimable || (d->kernelDriver && !d->detached))
        return LIBUSB_ERROR_BUSY;
    d->claimed = true;
    return 0;
}
int Release(libusb_device_handle* handle, int)
{
    if (UsbFakeDevice* d = DevOf(handle))
        d->claimed = false;
    return 0;
}
int Transfer(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data, int length, int* transferred,
             unsigned int timeout, bool bulk)
{
    UsbFakeDevice* d = DevOf(handle);
    *transferred = 0;
    // The transfer kind must match the device's endpoints: a bulk call on an interrupt device
    // fails, as does any transfer before the claim.
    if (!d || !d->claimed || d->bulk != bulk)
        return LIBUSB_ERROR_IO;
    // With transfersToUnplug at 2, two transfers pass and the third finds the device gone. The
    // count then rests at -1, while unplugged stays set.
    if (d->transfersToUnplug == 0)
        d->unplugged = true;
    if (d->transfersToUnplug >= 0)
        --d->transfersToUnplug;
    if (d->unplugged)
        return LIBUSB_ERROR_NO_DEVICE;
    d->lastTimeout = timeout;
    if (endpoint & LIBUSB_ENDPOINT_IN) {
        d->lastInEndpoint = endpoint;
        ++d->reads;
        if (d->readsToFail == 0 || d->answers.empty()) {
            // No real waiting happens; the test's clock jumps by the time-out, so the caller's
            // deadlines still expire.
            if (g_Bus->clockMs)
                *g_Bus->clockMs += timeout;
            return LIBUSB_ERROR_TIMEOUT;
        }
        if (d->readsToFail > 0)
            --d->readsToFail;
        const std::vector<uint8_t> answer = d->answers.front();
        d->answers.pop_front();
        // An answer is used up whole: a read shorter than it gets the first bytes, and the rest is
        // lost.
        const int n = std::min(length, static_cast<int>(answer.size()));
        std::memcpy(data, answer.data(), static_cast<size_t>(n));
        *transferred = n;
        return 0;
    }
    d->lastOutEndpoint = endpoint;
    // With writesToFail at 2, two writes are accepted and each later one fails; a failed write is
    // neither recorded nor passed to OnWrite.
    if (d->writesToFail == 0)
        return LIBUSB_ERROR_PIPE;
    if (d->writesToFail > 0)
        --d->writesToFail;
    std::vector<uint8_t> wire(data, data + length);
    d->written.push_back(wire);
    *transferred = length;
    // The model may queue its answers in here, so they are ready before the program's next read.
    d->OnWrite(wire);
    return 0;
}
int Interrupt(libusb_device_handle* h, unsigned char ep, unsigned char* data, int length, int* transferred,
              unsigned int timeout)
{
    return Transfer(h, ep, data, length, transferred, timeout, false);
}
int Bulk(libusb_device_handle* h, unsigned char ep, unsigned char* data, int length, int* transferred,
         unsigned int timeout)
{
    return Transfer(h, ep, data, length, transferred, timeout, true);
}
uint8_t Bus(libusb_device*) { return 1; }
uint8_t Address(libusb_device*) { return 7; }

}  // namespace

UsbFakeDevice::UsbFakeDevice(uint16_t v, uint16_t p) : vendor(v), product(p) {}

UsbFakeDevice::~UsbFakeDevice()
{
    // Closing comes before leaving the bus, because the table's functions can find the device only
    // while it is listed.
    if (claimed)
        IceUsbLinkClose();
    if (g_Bus)
        std::erase(g_Bus->devices, this);
}

void UsbFakeDevice::Answer(std::vector<uint8_t> bytes)
{
    // Shorter answers are filled with zeros and longer ones cut, so each queued transfer has 64
    // bytes.
    bytes.resize(64, 0);
    answers.push_back(std::move(bytes));
}

UsbFakeBus::UsbFakeBus() : saved_(g_IceLibUsb)
{
    // The table is filled by position, so its order must follow the fields of IceLibUsbApi.
    g_Bus = this;
    g_IceLibUsb = IceLibUsbApi{Init,    Exit,    GetList, FreeList,  GetDescriptor, Open,      Close,     GetConfig,
                               FreeConfig, DriverActive, Detach, Claim, Release, Interrupt, Bulk, Bus, Address};
}

UsbFakeBus::~UsbFakeBus()
{
    // The link closes while the fake table and g_Bus are still in place; otherwise fake handles
    // would reach the restored functions.
    IceUsbLinkClose();
    g_IceLibUsb = saved_;
    g_Bus = nullptr;
}
