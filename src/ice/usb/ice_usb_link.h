// Our USB link to the emulator hardware: a device found by vendor and product id, claimed on interface 0, and
// fixed-size reports written to and read from its first OUT and IN endpoints (interrupt or bulk), 1000 ms per
// transfer. The USB-to-printer-port adapter and the USB emulator both talk through it; they are never open together,
// so there is one link.
//
// Framing: a 65-byte buffer is a report whose byte 0 (the report id, 0 in all traffic) stays off the wire: bytes
// 1-64 go out, and a 65-byte read places the 64 bytes it gets from byte 1 on. Any other length is written as it
// stands, and a shorter read takes the first bytes of one 64-byte transfer.
//
// libusb is reached through the table g_IceLibUsb, which holds the library's own functions (the library is loaded
// at their first call); tests put a fake device behind it, so that everything here runs in them.
#pragma once

#include <libusb.h>

#include <cstdint>
#include <string>

struct IceLibUsbApi {
    int (*init)(libusb_context** context);
    void (*exit)(libusb_context* context);
    ssize_t (*getDeviceList)(libusb_context* context, libusb_device*** list);
    void (*freeDeviceList)(libusb_device** list, int unref);
    int (*getDeviceDescriptor)(libusb_device* device, libusb_device_descriptor* descriptor);
    int (*open)(libusb_device* device, libusb_device_handle** handle);
    void (*close)(libusb_device_handle* handle);
    int (*getActiveConfigDescriptor)(libusb_device* device, libusb_config_descriptor** config);
    void (*freeConfigDescriptor)(libusb_config_descriptor* config);
    int (*kernelDriverActive)(libusb_device_handle* handle, int interface);
    int (*detachKernelDriver)(libusb_device_handle* handle, int interface);
    int (*claimInterface)(libusb_device_handle* handle, int interface);
    int (*releaseInterface)(libusb_device_handle* handle, int interface);
    int (*interruptTransfer)(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data, int length,
                             int* transferred, unsigned int timeout);
    int (*bulkTransfer)(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data, int length,
                        int* transferred, unsigned int timeout);
    uint8_t (*getBusNumber)(libusb_device* device);
    uint8_t (*getDeviceAddress)(libusb_device* device);
};
// The library's own functions, each loading the library at its first call. Where it cannot be loaded there is no
// device: init fails.
extern const IceLibUsbApi k_IceLibUsbReal;
// The table in use (k_IceLibUsbReal unless a test installs a fake).
extern IceLibUsbApi g_IceLibUsb;

constexpr unsigned kIceUsbTimeoutMs = 1000;
constexpr int kIceUsbWireBytes = 64;
constexpr int kIceUsbReportBytes = 65;

// What an open found.
enum : int {
    kIceUsbOpenNoAccess = -1,  // the device is there but may not be opened (permissions): the user was told
    kIceUsbOpenAbsent = 0,     // no such device
    kIceUsbOpened = 1,
};

// Opens the first device with the ids (closing whatever the link had open), claims interface 0 (detaching a kernel
// driver that holds it) and finds its endpoints. A device that is present but cannot be opened or claimed shows a
// message naming it and the udev rule (AppMessageBox, question icon) and gives kIceUsbOpenNoAccess.
int IceUsbLinkOpen(uint16_t vendor, uint16_t product);
// Releases the interface and closes the device; nothing when none is open.
void IceUsbLinkClose();
bool IceUsbLinkIsOpen();
// One report out / in as framed above. 1 on success, 0 on failure (no device, a transfer error, a short write, a
// read that brought nothing). Transfers never overlap: a second caller waits for the first to finish.
int IceUsbLinkWrite(const uint8_t* buffer, int length);
int IceUsbLinkRead(uint8_t* buffer, int length);
// 1 while a transfer is under way on the device (asked from another thread than the one transferring).
int IceUsbLinkTransferInProgress();

// Why the last transfer failed: the device, where it sits and libusb's text of the error.
std::string IceUsbLinkFailureText();
// The checked transfers that the adapter and the USB emulator use: 0 at once while g_Ice.link.alive is clear; a
// failure reports "USB write error on transfer !!!" / "USB read error on transfer !!!" with its cause
// (IceReportLinkLost, question icon), clears g_Ice.link.alive and gives 0. 1 on success.
int IceUsbWrite(const uint8_t* buffer, int length);
int IceUsbRead(uint8_t* buffer, int length);

// When set, every transfer is written to standard error as one line ("usb out"/"usb in", the bytes in hex), so
// that a user with the hardware can check the framing. Read from K7ASM.IN2, section ICE, USB_LOG=YES at each open.
extern int g_IceUsbLinkLog;

// The USB device ids that the user configures (K7ASM.IN2, section ICE): the maker's vendor id (USB_VENDOR, a
// hexadecimal number; there is no default) and the one vendor:product pair of the 64-byte-form adapter
// (USB_ADAPTER, "vvvv:pppp" in hexadecimal). 0 when unset or unreadable.
int IceUsbVendorId();
// The adapter's pair, or false when unset.
bool IceUsbAdapterIds(uint16_t* vendor, uint16_t* product);

// The product ids of the maker's devices.
constexpr uint16_t kIceUsbEmulatorProduct = 0x5500;
constexpr uint16_t kIceUsbAdapterProduct = 0x5600;

