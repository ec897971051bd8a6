// The USB-to-printer-port adapter: opening it in either form, the mode-0 port stream byte for byte, and the
// transfers' failures.
#include <cstdio>
#include <random>

#include "ice_usb_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class IceAdapterTest : public IceUsbTest {
protected:
    // One adapter of each form: (form65, model).
    UsbAdapterModel form64{kTestAdapterVendor, kTestAdapterProduct, false, nullptr};
    UsbAdapterModel form65{kTestVendor, kIceUsbAdapterProduct, true, nullptr};
};

TEST_F(IceAdapterTest, TheSixtyFourByteFormIsTriedFirstThenTheMakersProduct)
{
    struct Case {
        bool vendor, adapter;       // settings
        bool plug64, plug65;        // devices present
        int result, quelt;
    } cases[] = {
        {true, true, true, true, 1, 0},
        {true, true, false, true, 1, 1},
        {true, false, true, true, 1, 1},
        {false, true, true, true, 1, 0},
        // Without the vendor id no device of the maker is searched, even when one is there.
        {false, false, false, true, 0, 0},
        {true, true, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        ProfileWriteString(g_IdeIn2Path, "ICE", "USB_VENDOR", c.vendor ? "1d57" : "");
        ProfileWriteString(g_IdeIn2Path, "ICE", "USB_ADAPTER", c.adapter ? "04b4:1002" : "");
        bus.devices.clear();
        if (c.plug64)
            bus.Plug(&form64);
        if (c.plug65)
            bus.Plug(&form65);
        g_Ice.link.lptOverUsb = 0;
        g_Ice.link.alive = 0;
        EXPECT_EQ(IceOpenUsbAdapter(), c.result);
        EXPECT_EQ(g_IceAdapter.quelt, c.quelt);
        EXPECT_EQ(g_Ice.link.adapterOpened, c.result);
        EXPECT_EQ(g_Ice.search.detectedType, c.result ? 0 : -1);
        EXPECT_EQ(g_Ice.link.lptOverUsb, c.result);
        EXPECT_EQ(g_Ice.link.alive, c.result);
        if (c.result) {
            EXPECT_EQ(g_IcePort.io.readByte2, &IceAdapterReadByte);
            EXPECT_EQ(g_IcePort.io.writeByte, &IceAdapterWriteByte);
            EXPECT_EQ(g_IcePort.io.flush, &IceAdapterFlush);
            EXPECT_EQ(g_IcePort.base, 0x378);
            EXPECT_EQ(g_IcePort.control, 0x37A);
        }
    }
}

// The packet cases: what the same port accesses send in each form (the wire leaves the 65-byte form's report
// id off, so both forms put the same bytes on it).
TEST_F(IceAdapterTest, PortWritesBecomeRunsInBothForms)
{
    struct Case {
        const char* name;
        bool control;
        std::vector<int> values;
        Bytes wire;
    } cases[] = {
        {"three data writes", false, {0x11, 0x22, 0x33}, {0x06, 0x00, 0x09, 0x03, 0x11, 0x22, 0x33}},
        {"one data write", false, {0x11}, {0x03, 0x00, 0x01, 0x11}},
        {"five control writes", true, {1, 2, 3, 4, 5}, {0x06, 0x00, 0x0C, 0x05, 0x21, 0x43, 0x05}},
        {"three control writes", true, {1, 2, 3}, {0x04, 0x00, 0x14, 0x24, 0x34}},
        {"four control writes", true, {1, 2, 3, 4}, {0x05, 0x00, 0x0C, 0x04, 0x21, 0x43}},
        {"six control writes, high bits dropped", true, {0xF1, 2, 3, 4, 5, 6}, {0x06, 0x00, 0x0C, 0x06, 0x21, 0x43, 0x65}},
    };
    for (UsbAdapterModel* model : {&form64, &form65}) {
        OpenAdapter(*model);
        for (const Case& c : cases) {
            model->written.clear();
            for (int v : c.values)
                g_IcePort.io.writeByte2(c.control ? 0x37A : 0x378, static_cast<uint8_t>(v));
            EXPECT_TRUE(model->written.empty()) << c.name;
            g_IcePort.io.flush();
            ASSERT_EQ(model->written.size(), 1u) << c.name;
            EXPECT_EQ(model->written[0].size(), 64u);
            EXPECT_EQ(Sent(model->written[0]), c.wire) << c.name << " form65 " << model->form65;
            // The rest of the packet is zeros.
            for (size_t i = c.wire.size(); i < 64; ++i)
                ASSERT_EQ(model->written[0][i], 0) << c.name << " byte " << i;
        }
        IceUsbLinkClose();
    }
}

TEST_F(IceAdapterTest, AStatusReadSendsAtOnceAndOtherReadsStayOffTheLink)
{
    for (UsbAdapterModel* model : {&form64, &form65}) {
        OpenAdapter(*model);
        g_IcePort.io.writeByte2(0x378, 0x42);
        EXPECT_EQ(g_IcePort.io.readByte2(0x379), 0x9C);
        ASSERT_EQ(model->written.size(), 1u);
        EXPECT_EQ(Sent(model->written[0]), (Bytes{0x04, 0x00, 0x01, 0x42, 0x02}));
        // The data and control ports read 0 and send nothing; a header-only packet is never sent.
        EXPECT_EQ(g_IcePort.io.readByte2(0x378), 0);
        EXPECT_EQ(g_IcePort.io.readByte2(0x37A), 0);
        g_IcePort.io.flush();
        IceAdapterSetMode(kIceModeLinkTest);
        IceAdapterSetMode(kIceModePorts);
        g_IcePort.io.writeByte2(0x37B, 1);  // no register of the port: ignored
        g_IcePort.io.flush();
        EXPECT_EQ(model->written.size(), 1u);
        // A read that brings nothing answers 0 and kills the link, naming the device and the time-out.
        model->readsToFail = 0;
        EXPECT_EQ(g_IcePort.io.readByte2(0x379), 0);
        EXPECT_EQ(g_Ice.link.alive, 0);
        char device[64];
        std::snprintf(device, sizeof device, "%04x:%04x", model->vendor, model->product);
        EXPECT_EQ(boxes.back(),
                  (UsbBox{std::string("USB read error on transfer !!!\nThe USB device ") + device +
                              " (bus 001, device 007) failed: Operation timed out (LIBUSB_ERROR_TIMEOUT).\n"
                              "Check the emulator's cable and power, then press Reset to connect again.",
                          kMbIconQuestion}));
        boxes.clear();
        g_IceLinkFault = IceLinkFaultState{};
        model->readsToFail = -1;
        IceUsbLinkClose();
    }
}

// Any mix of port writes reaches the board in the same order, whatever runs, full packets and run limits the
// encoding made of it.
TEST_F(IceAdapterTest, EveryPortWriteArrivesInOrderWhateverTheRuns)
{
    std::mt19937 random(7);
    for (UsbAdapterModel* model : {&form64, &form65}) {
        OpenAdapter(*model);
        std::vector<std::string> expected;
        char text[8];
        auto write = [&](bool control, int v) {
            g_IcePort.io.writeByte2(control ? 0x37A : 0x378, static_cast<uint8_t>(v));
            std::snprintf(text, sizeof text, control ? "C%X" : "D%02X", control ? v & 0x0F : v);
            expected.push_back(text);
        };
        // Long runs of each kind (past the 255 limit of a run's count), then a random mix of short ones.
        for (int i = 0; i < 700; ++i)
            write(false, i & 0xFF);
        for (int i = 0; i < 600; ++i)
            write(true, i);
        for (int i = 0; i < 5000; ++i) {
            const bool control = random() % 2 == 0;
            const int length = 1 + static_cast<int>(random() % 9);
            for (int k = 0; k < length; ++k)
                write(control, static_cast<int>(random() % 256));
        }
        g_IcePort.io.flush();
        EXPECT_EQ(model->ports, expected) << "form65 " << model->form65;
        for (const Bytes& w : model->written) {
            ASSERT_LE(w[0], 63);
            ASSERT_GT(w[0], 1);
        }
        IceUsbLinkClose();
    }
}

TEST_F(IceAdapterTest, AFailedWriteEndsTheSessionAndLaterTransfersFailSilently)
{
    OpenAdapter(form64);
    form64.writesToFail = 0;
    g_IcePort.io.writeByte2(0x378, 1);
    g_IcePort.io.flush();
    EXPECT_EQ(boxes, (std::vector<UsbBox>{
                         {"USB write error on transfer !!!\nThe USB device 04b4:1002 (bus 001, device 007) failed: "
                          "Pipe error (LIBUSB_ERROR_PIPE).\n"
                          "Check the emulator's cable and power, then press Reset to connect again.",
                          kMbIconQuestion}}));
    EXPECT_EQ(Ended(), 1);
    EXPECT_EQ(g_Ice.link.alive, 0);
    form64.writesToFail = -1;
    g_IcePort.io.writeByte2(0x378, 1);
    g_IcePort.io.flush();
    EXPECT_EQ(g_IcePort.io.readByte2(0x379), 0);
    EXPECT_TRUE(form64.written.empty());
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(IceAdapterTest, TheFirmwareCheck)
{
    // The 64-byte form: a version below the minimum is refused with the minimum in the message.
    form64.firmware = 0x011F;
    Configure(true, true);
    bus.Plug(&form64);
    ASSERT_EQ(IceOpenUsbAdapter(), 1);  // the check's result does not change the open
    EXPECT_EQ(form64.firmwareAsked, (std::vector<int>{0x120}));
    EXPECT_EQ(boxes, (std::vector<UsbBox>{{"Please upgrade USB ICE firmware version V1.20 !!", kMbIconInformation}}));
    EXPECT_EQ(IceAdapterCheckFirmware(), 0);
    form64.firmware = 0x0120;
    EXPECT_EQ(IceAdapterCheckFirmware(), 1);
    EXPECT_EQ(g_IceAdapter.minFirmware, 0x120);
    // The request and the way back to mode 0.
    EXPECT_EQ(Sent(form64.written.back()), (Bytes{0x03, 0x09, 0x20, 0x01}));
    EXPECT_EQ(g_IceAdapter.mode, 0);
    IceUsbLinkClose();

    // The 65-byte form lowers the minimum to 0x100 for the rest of the run, after its first request.
    boxes.clear();
    form65.firmware = 0x0110;
    bus.devices = {&form65};
    ASSERT_EQ(IceOpenUsbAdapter(), 1);
    EXPECT_EQ(g_IceAdapter.minFirmware, 0x100);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(IceAdapterCheckFirmware(), 1);
    form65.firmware = 0x00FF;
    EXPECT_EQ(IceAdapterCheckFirmware(), 0);
    EXPECT_EQ(form65.firmwareAsked, (std::vector<int>{0x120, 0x100, 0x100}));
    EXPECT_EQ(boxes, (std::vector<UsbBox>{{"Please upgrade USB ICE firmware version V1.00 !!", kMbIconInformation}}));
}

TEST_F(IceAdapterTest, TheAboutDialogsVersionQueryEndsTheOpen)
{
    const uint32_t savedPattern = g_IceProbe.hwPattern;
    g_IceProbe.hwPattern = 0x04200800;
    g_Ice.link.versionQuery = 1;
    Configure(true, false);
    bus.Plug(&form65);
    EXPECT_EQ(IceOpenUsbAdapter(), 1);
    EXPECT_EQ(g_Ice.link.versionQueryDone, 1);
    EXPECT_EQ(g_IceAdapter.version, 0x0213);
    EXPECT_EQ(form65.modes, (std::vector<int>{20}));
    EXPECT_EQ(Sent(form65.written[0]), (Bytes{0x03, 20, 0x20, 0x01}));
    // A query that gets no answer fails the open.
    form65.readsToFail = 0;
    g_Ice.link.versionQueryDone = 0;
    EXPECT_EQ(IceOpenUsbAdapter(), 0);
    EXPECT_EQ(g_Ice.link.versionQueryDone, 0);
    EXPECT_EQ(g_IceAdapter.mode, 0);
    g_Ice.link.versionQuery = 0;
    g_IceProbe.hwPattern = savedPattern;
}

}  // namespace
