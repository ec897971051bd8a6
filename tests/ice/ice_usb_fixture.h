// The USB tests' set-up: a fake USB bus in place of libusb, a settings file of their own (K7ASM.IN2 with the
// vendor id and the 64-byte adapter's pair), message boxes and ended sessions collected, and every flag of the USB
// link and the port table put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ice/board/ice_board_probe.h"
#include "ice/base/ice_dispatch.h"
#include "chip/chip_record.h"
#include "ice/base/ice_paced_sleep.h"
#include "ice/port/ice_port_io.h"
#include "ice/base/ice_report.h"
#include "ice/board/ice_usb_adapter_modes.h"
#include "ice/usbice/ice_usb_ice.h"
#include "ice/usb/ice_usb_link.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "platform/run_state.h"
#include "platform/settings_files.h"
#include "support/ice_test_host.h"
#include "support/test_files.h"
#include "support/usb_adapter_model.h"
#include "support/usb_fake_bus.h"

constexpr uint16_t kTestVendor = 0x1D57;
constexpr uint16_t kTestAdapterVendor = 0x04B4;
constexpr uint16_t kTestAdapterProduct = 0x1002;

struct UsbBox {
    std::string text;
    unsigned type;
    bool operator==(const UsbBox&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const UsbBox& box)
{
    return out << '"' << box.text << "\" type 0x" << std::hex << box.type << std::dec;
}

class IceUsbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_IceLinkFault = IceLinkFaultState{};
        savedIn2_ = g_IdeIn2Path;
        g_IdeIn2Path = MakeTempDir() + "/K7ASM.IN2";
        savedPort_ = g_IcePort;
        savedType_ = g_Ice.Type();
        g_TestHost = IceTestHost();
        savedHost_ = IceSetHost(&g_TestHost);
        savedBox_ = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned type) {
            boxes.push_back({text, type});
            return MessageBoxDefaultAnswer(type);
        });
        // The waits of the stop analysis and the runs pass on a clock of their own: no test waits for real.
        savedClock_ = g_IcePacedClock;
        g_IcePacedClock = {[] { return VirtualMs(); }, [] { return std::int64_t{1000}; },
                           [](int ms) { VirtualMs() += ms; }};
        savedUsbIce_ = g_IceUsb;
        g_IceUsb = IceUsbIceState{};
        savedRom_ = g_ChipRecord.romSize;
        savedChipId_ = ChipAttributes::ChipId;
        savedAdapter_ = g_IceAdapter;
        g_IceAdapter = IceAdapterState{};
        g_Ice.link.versionQuery = 0;
        g_Ice.link.versionQueryDone = 0;
    }
    void TearDown() override
    {
        IceUsbLinkClose();
        g_IcePacedClock = savedClock_;
        g_IceUsb = savedUsbIce_;
        g_ChipRecord.romSize = savedRom_;
        ChipAttributes::ChipId = savedChipId_;
        SetMessageBoxHandler(savedBox_);
        g_IdeIn2Path = savedIn2_;
        g_IcePort = savedPort_;
        IceUseKind(savedType_);
        IceSetHost(savedHost_);
        g_Ice.link.alive = 0;
        g_Ice.link.lptOverUsb = 0;
        g_Ice.link.usbLoaded = 0;
        g_Ice.link.adapterOpened = 0;
        g_IceAdapter = savedAdapter_;
        g_Ice.search.detectedType = -1;
        g_StopRequest = 0;
        g_IceLinkFault = IceLinkFaultState{};
    }
    // The target's PC as the link reads and sets it.
    static int& Pc() { return g_TestHost.pc; }
    static std::int64_t& VirtualMs()
    {
        static std::int64_t ms = 0;
        return ms;
    }
    static int& Ended() { return g_TestHost.ended; }
    void Configure(bool vendor, bool adapter)
    {
        if (vendor)
            ProfileWriteString(g_IdeIn2Path, "ICE", "USB_VENDOR", "1d57");
        if (adapter)
            ProfileWriteString(g_IdeIn2Path, "ICE", "USB_ADAPTER", "04b4:1002");
    }
    // Opens an adapter of the form given on the bus (the firmware check answered), and forgets what the open sent.
    void OpenAdapter(UsbAdapterModel& model)
    {
        Configure(true, !model.form65);
        bus.devices = {&model};
        ASSERT_EQ(IceOpenUsbAdapter(), 1);
        ASSERT_EQ(g_IceAdapter.quelt, model.form65 ? 1 : 0);
        model.written.clear();
        model.modes.clear();
        model.ports.clear();
    }

    UsbFakeBus bus;
    std::vector<UsbBox> boxes;

private:
    std::string savedIn2_;
    IcePortState savedPort_;
    int savedType_ = 0;
    IceHost* savedHost_ = nullptr;
    MessageBoxHandler savedBox_;
    IcePacedClock savedClock_{};
    IceUsbIceState savedUsbIce_;
    IceAdapterState savedAdapter_;
    uint32_t savedRom_ = 0;
    int32_t savedChipId_ = 0;
};

// The bytes on the wire of a packet up to its length byte's end (the zeros after it left off).
inline std::vector<uint8_t> Sent(const std::vector<uint8_t>& wire)
{
    return std::vector<uint8_t>(wire.begin(), wire.begin() + 1 + wire[0]);
}
