// The USB link through the libusb table: finding the device, claiming it, its endpoints, the two framings, the
// permission message, the log, and transfers that do not overlap.
#include <dlfcn.h>

#include <thread>

#include "ice_usb_fixture.h"

namespace {

using IceUsbLinkTest = IceUsbTest;

TEST_F(IceUsbLinkTest, OpensTheDeviceWithTheIdsAndClaimsInterfaceZero)
{
    UsbFakeDevice other(0x1111, 0x2222);
    UsbFakeDevice device(kTestVendor, 0x5500);
    device.kernelDriver = true;
    bus.Plug(&other);
    bus.Plug(&device);
    EXPECT_EQ(IceUsbLinkOpen(kTestVendor, 0x5501), kIceUsbOpenAbsent);
    EXPECT_EQ(bus.contexts, 0);
    EXPECT_FALSE(IceUsbLinkIsOpen());

    ASSERT_EQ(IceUsbLinkOpen(kTestVendor, 0x5500), kIceUsbOpened);
    EXPECT_TRUE(device.detached);
    EXPECT_TRUE(device.claimed);
    EXPECT_EQ(other.opens, 0);
    uint8_t report[65] = {};
    ASSERT_EQ(IceUsbLinkWrite(report, 65), 1);
    // The first interrupt endpoints of each direction; the isochronous one is passed over.
    EXPECT_EQ(device.lastOutEndpoint, 0x02);
    EXPECT_EQ(device.lastTimeout, 1000u);

    IceUsbLinkClose();
    EXPECT_FALSE(device.claimed);
    EXPECT_EQ(device.closes, 1);
    EXPECT_EQ(bus.contexts, 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(IceUsbLinkTest, TheReportIdStaysOffTheWireAndAnswersArePlacedFromByteOne)
{
    for (bool bulk : {false, true}) {
        UsbFakeDevice device(kTestVendor, 0x5500);
        device.bulk = bulk;
        bus.devices = {&device};
        ASSERT_EQ(IceUsbLinkOpen(kTestVendor, 0x5500), kIceUsbOpened);
        uint8_t report[65];
        for (int i = 0; i < 65; ++i)
            report[i] = static_cast<uint8_t>(i);
        ASSERT_EQ(IceUsbLinkWrite(report, 65), 1);
        ASSERT_EQ(device.written.size(), 1u);
        ASSERT_EQ(device.written[0].size(), 64u);
        EXPECT_EQ(device.written[0][0], 1);
        EXPECT_EQ(device.written[0][63], 64);
        // The 64-byte form goes out as it stands.
        ASSERT_EQ(IceUsbLinkWrite(report, 64), 1);
        EXPECT_EQ(device.written[1][0], 0);
        EXPECT_EQ(device.written[1][63], 63);

        std::vector<uint8_t> answer(64);
        for (int i = 0; i < 64; ++i)
            answer[static_cast<size_t>(i)] = static_cast<uint8_t>(0x80 + i);
        device.Answer(answer);
        device.Answer(answer);
        uint8_t in[65];
        std::fill(std::begin(in), std::end(in), 0xEE);
        ASSERT_EQ(IceUsbLinkRead(in, 65), 1);
        EXPECT_EQ(in[0], 0);
        EXPECT_EQ(in[1], 0x80);
        EXPECT_EQ(in[64], 0x80 + 63);
        EXPECT_EQ(device.lastInEndpoint, 0x81);
        // A 16-byte read takes the first 16 bytes of one transfer and touches nothing after them.
        std::fill(std::begin(in), std::end(in), 0xEE);
        ASSERT_EQ(IceUsbLinkRead(in, 16), 1);
        EXPECT_EQ(in[0], 0x80);
        EXPECT_EQ(in[15], 0x80 + 15);
        EXPECT_EQ(in[16], 0xEE);
        // Nothing to read: the transfer times out and the read fails.
        EXPECT_EQ(IceUsbLinkRead(in, 16), 0);
        IceUsbLinkClose();
    }
}

TEST_F(IceUsbLinkTest, ADeviceThatMayNotBeOpenedNamesItselfAndTheUdevRule)
{
    struct Case {
        bool accessible;
        bool claimable;
        const char* verb;
    } cases[] = {{false, true, "opened"}, {true, false, "claimed"}};
    for (const Case& c : cases) {
        UsbFakeDevice device(kTestVendor, 0x5600);
        device.accessible = c.accessible;
        device.claimable = c.claimable;
        bus.devices = {&device};
        boxes.clear();
        EXPECT_EQ(IceUsbLinkOpen(kTestVendor, 0x5600), kIceUsbOpenNoAccess);
        EXPECT_FALSE(IceUsbLinkIsOpen());
        EXPECT_EQ(bus.contexts, 0);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].type, static_cast<unsigned>(kMbIconQuestion));
        EXPECT_NE(boxes[0].text.find("1d57:5600"), std::string::npos) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find(std::string("cannot be ") + c.verb), std::string::npos) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find("60-k7asm-ice.rules"), std::string::npos) << boxes[0].text;
        EXPECT_EQ(device.claimed, false);
    }
}

TEST_F(IceUsbLinkTest, ADeviceWithoutReportEndpointsIsNotOurs)
{
    UsbFakeDevice device(kTestVendor, 0x5500);
    device.endpoints = false;
    bus.Plug(&device);
    EXPECT_EQ(IceUsbLinkOpen(kTestVendor, 0x5500), kIceUsbOpenAbsent);
    EXPECT_FALSE(device.claimed);
    EXPECT_EQ(device.closes, 1);
}

TEST_F(IceUsbLinkTest, TheSettingLogsEveryTransferToStandardError)
{
    UsbFakeDevice device(kTestVendor, 0x5500);
    bus.Plug(&device);
    ProfileWriteString(g_IdeIn2Path, "ICE", "USB_LOG", "YES");
    ASSERT_EQ(IceUsbLinkOpen(kTestVendor, 0x5500), kIceUsbOpened);
    uint8_t report[65] = {0, 0x16, 0x01, 0x20};
    testing::internal::CaptureStderr();
    IceUsbLinkWrite(report, 65);
    device.Answer({0xAB});
    IceUsbLinkRead(report, 65);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.substr(0, 20), "usb out 16 01 20 00 ");
    EXPECT_NE(log.find("\nusb in AB 00"), std::string::npos) << log;

    // Without the setting nothing is written.
    ProfileWriteString(g_IdeIn2Path, "ICE", "USB_LOG", "NO");
    ASSERT_EQ(IceUsbLinkOpen(kTestVendor, 0x5500), kIceUsbOpened);
    testing::internal::CaptureStderr();
    IceUsbLinkWrite(report, 65);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(IceUsbLinkTest, TheDeviceIdsComeFromTheSettings)
{
    uint16_t v = 0;
    uint16_t p = 0;
    EXPECT_EQ(IceUsbVendorId(), 0);
    EXPECT_FALSE(IceUsbAdapterIds(&v, &p));
    struct Case {
        const char* vendor;
        int id;
    } vendors[] = {{"1d57", 0x1D57}, {"0x1D57", 0x1D57}, {"", 0}, {"xyz", 0}, {"12345", 0}, {"1d57x", 0}, {"0", 0}};
    for (const Case& c : vendors) {
        ProfileWriteString(g_IdeIn2Path, "ICE", "USB_VENDOR", c.vendor);
        EXPECT_EQ(IceUsbVendorId(), c.id) << c.vendor;
    }
    ProfileWriteString(g_IdeIn2Path, "ICE", "USB_ADAPTER", "04b4:1002");
    ASSERT_TRUE(IceUsbAdapterIds(&v, &p));
    EXPECT_EQ(v, 0x04B4);
    EXPECT_EQ(p, 0x1002);
    for (const char* bad : {"04b4", "04b4:", ":1002", "04b4-1002", "g4b4:1002"}) {
        ProfileWriteString(g_IdeIn2Path, "ICE", "USB_ADAPTER", bad);
        EXPECT_FALSE(IceUsbAdapterIds(&v, &p)) << bad;
    }
}

// The run thread and the window thread may both reach the device: every transfer completes whole, none fails.
TEST_F(IceUsbLinkTest, TransfersFromTwoThreadsWaitForEachOther)
{
    UsbFakeDevice device(kTestVendor, 0x5500);
    bus.Plug(&device);
    ASSERT_EQ(IceUsbLinkOpen(kTestVendor, 0x5500), kIceUsbOpened);
    constexpr int kEach = 200;
    int failures[2] = {};
    auto work = [&](int who) {
        uint8_t report[65] = {};
        report[1] = static_cast<uint8_t>(who);
        for (int i = 0; i < kEach; ++i)
            if (!IceUsbLinkWrite(report, 65))
                ++failures[who];
    };
    std::thread a(work, 0);
    std::thread b(work, 1);
    a.join();
    b.join();
    EXPECT_EQ(failures[0] + failures[1], 0);
    EXPECT_EQ(device.written.size(), 2u * kEach);
}

// The library's own table: the first open loads libusb (the program starts without it), and an id pair that no
// device has (vendor 0 is nobody's) finds nothing, whether or not the machine has a USB bus to look at.
TEST_F(IceUsbLinkTest, TheFirstOpenLoadsTheLibraryAndAnAbsentDeviceIsNotFound)
{
    const IceLibUsbApi fake = g_IceLibUsb;
    g_IceLibUsb = k_IceLibUsbReal;
    EXPECT_EQ(IceUsbLinkOpen(0x0000, 0x0000), kIceUsbOpenAbsent);
    EXPECT_FALSE(IceUsbLinkIsOpen());
    g_IceLibUsb = fake;
    void* loaded = dlopen("libusb-1.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(loaded, nullptr);
    if (loaded != nullptr)
        dlclose(loaded);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
