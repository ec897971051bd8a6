// A fake USB bus behind the link's libusb table (g_IceLibUsb), so that the link's own code runs in tests: devices
// with their ids, one interface with an OUT and an IN endpoint, and what each device saw and answers. A device
// model overrides OnWrite to answer the reports it receives.
#pragma once

#include <libusb.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "ice/usb/ice_usb_link.h"

class UsbFakeDevice {
public:
    UsbFakeDevice(uint16_t vendor, uint16_t product);
    // A device still open closes the link, and leaves the bus.
    virtual ~UsbFakeDevice();
    UsbFakeDevice(const UsbFakeDevice&) = delete;
    UsbFakeDevice& operator=(const UsbFakeDevice&) = delete;

    // Called with every OUT transfer as it is on the wire.
    virtual void OnWrite(const std::vector<uint8_t>& wire) {}

    uint16_t vendor;
    uint16_t product;
    bool accessible = true;       // libusb_open succeeds
    bool claimable = true;        // interface 0 can be claimed
    bool kernelDriver = false;    // a kernel driver holds interface 0 until it is detached
    bool bulk = false;            // bulk endpoints instead of interrupt ones
    bool endpoints = true;        // the interface has its two endpoints
    int writesToFail = -1;        // after this many good OUT transfers every later one fails (-1 never)
    int readsToFail = -1;
    bool unplugged = false;       // pulled from the bus: not listed, and every transfer fails with NO_DEVICE
    int transfersToUnplug = -1;   // pulled after this many more transfers (-1 never)

    std::vector<std::vector<uint8_t>> written;   // every OUT transfer
    std::deque<std::vector<uint8_t>> answers;    // what the next IN transfers return (empty: the read times out)
    bool claimed = false;
    bool detached = false;
    int opens = 0;
    int closes = 0;
    int reads = 0;
    unsigned lastTimeout = 0;
    unsigned char lastOutEndpoint = 0;
    unsigned char lastInEndpoint = 0;

    // Queues one IN transfer of 64 bytes beginning with the bytes given.
    void Answer(std::vector<uint8_t> bytes);

    // The bus's view of the device.
    libusb_config_descriptor config{};
    libusb_interface interface{};
    libusb_interface_descriptor alt{};
    libusb_endpoint_descriptor eps[3]{};
    char handleTag = 0;
};

// Installs the fake table for its lifetime and puts the real one back afterwards.
class UsbFakeBus {
public:
    UsbFakeBus();
    ~UsbFakeBus();
    UsbFakeBus(const UsbFakeBus&) = delete;
    UsbFakeBus& operator=(const UsbFakeBus&) = delete;
    void Plug(UsbFakeDevice* device) { devices.push_back(device); }
    std::vector<UsbFakeDevice*> devices;
    int contexts = 0;   // libusb contexts open
    // A transfer that times out moves this clock (milliseconds) on by its time-out, as the real wait would take.
    std::int64_t* clockMs = nullptr;
private:
    IceLibUsbApi saved_;
};
