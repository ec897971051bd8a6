// The USB emulator: the stream's reports, the request packets and register helpers byte for byte, the power check,
// the ROM download with its checksum, the break slots, and the stop analysis's questions.
#include <map>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "ice/connect/ice_connect.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/base/ice_paced_sleep.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice/usbice/ice_usb_ice.h"
#include "ice/usbice/ice_usb_ice_ops.h"
#include "ice/usbice/ice_usb_ice_run.h"
#include "ice_usb_fixture.h"
#include "support/usb_ice_model.h"

namespace {

using Bytes = std::vector<uint8_t>;


// A whole report: the bytes given, then zeros.
Bytes Report(Bytes bytes)
{
    bytes.resize(kIceUsbReport, 0);
    return bytes;
}
std::vector<Bytes> Reports(std::initializer_list<Bytes> list)
{
    std::vector<Bytes> out;
    for (const Bytes& b : list)
        out.push_back(Report(b));
    return out;
}

class IceUsbIceTest : public IceUsbTest {
protected:
    void SetUp() override
    {
        IceUsbTest::SetUp();
        ASSERT_TRUE(ImgImageReady() || ImgAllocateImage());
        Configure(true, false);
        bus.Plug(&ice);
        ASSERT_EQ(IceFindUsbIce(), 1);
        EXPECT_EQ(g_Ice.search.detectedType, kIceUsb);
        ice.reports.clear();
    }
    void TearDown() override
    {
        g_IceAttached = 0;
        IceUsbTest::TearDown();
    }

    UsbIceModel ice{kTestVendor, kIceUsbEmulatorProduct};
};

TEST_F(IceUsbIceTest, SixtyFourQueuedBytesMakeOneReport)
{
    for (int i = 0; i < 63; ++i)
        IceUsbPutByte(static_cast<uint8_t>(i + 1));
    EXPECT_TRUE(ice.reports.empty());
    IceUsbPutByte(0x40);
    ASSERT_EQ(ice.reports.size(), 1u);
    ASSERT_EQ(ice.reports[0].size(), 65u);
    EXPECT_EQ(ice.reports[0][0], 0);
    EXPECT_EQ(ice.reports[0][1], 1);
    EXPECT_EQ(ice.reports[0][64], 0x40);
    // An empty report sends nothing.
    EXPECT_EQ(IceUsbFlushPacket(), 0);
    EXPECT_EQ(ice.reports.size(), 1u);
}

TEST_F(IceUsbIceTest, HalfModeSendsAtThirtyTwoBytesWithAZeroTail)
{
    g_IceUsb.chip.halfPacket = 1;
    for (int i = 0; i < 64; ++i)
        IceUsbPutByte(0xAA);
    IceUsbPutByte(0x55);
    IceUsbFlushPacket();
    ASSERT_EQ(ice.reports.size(), 3u);
    for (int r = 0; r < 2; ++r)
        for (int k = 1; k < 65; ++k)
            ASSERT_EQ(ice.reports[static_cast<size_t>(r)][static_cast<size_t>(k)], k <= 32 ? 0xAA : 0) << r << " " << k;
    // The last report carries one byte; the rest is zeros, not what the earlier reports held.
    EXPECT_EQ(ice.reports[2], Report({0, 0x55}));
    // The flag sends the next byte's report at once.
    g_IceUsb.flushNext = 1;
    IceUsbPutByte(0x11);
    EXPECT_EQ(ice.reports.size(), 4u);
    EXPECT_EQ(g_IceUsb.flushNext, 0);
}

TEST_F(IceUsbIceTest, AMemoryReadThroughTheRegisters)
{
    ice.memory[0x1234] = 0x9D;
    EXPECT_EQ(IceUsbReadMemory(0x1234), 0x9D);
    EXPECT_EQ(ice.reports, Reports({{0x00, 0x16, 0x01, 0x20, 0xA0},
                                              {0x00, 0x16, 0x02, 0x21, 0x12, 0x34},
                                              {0x00, 0x17, 0x01, 0x22},
                                              {0x00, 0x16, 0x01, 0x20, 0x00}}));
    // The read space clears bit 7.
    ice.reports.clear();
    g_IceUsb.readSpace = 1;
    IceUsbReadMemory(0x10);
    EXPECT_EQ(ice.reports[0], Report({0x00, 0x16, 0x01, 0x20, 0x20}));
    // A read that fails leaves register 32 as it was: the last write is not sent. The failed transfer is told once,
    // with its cause; the request's own "USB read data fail !!" would say the same again and is not shown.
    ice.reports.clear();
    ice.readsToFail = 0;
    EXPECT_EQ(IceUsbReadMemory(0x1234), -1);
    EXPECT_EQ(ice.reports.size(), 3u);
    EXPECT_EQ(boxes, (std::vector<UsbBox>{{"USB read error on transfer !!!\nThe USB device 1d57:5500 (bus 001, device "
                                           "007) failed: Operation timed out (LIBUSB_ERROR_TIMEOUT).\n"
                                           "Check the emulator's cable and power, then press Reset to connect again.",
                                           kMbIconQuestion}}));
}

TEST_F(IceUsbIceTest, AMemoryWriteAndQueuedBytesGoBeforeARequest)
{
    IceUsbWriteMemory(0x8004, 0x5A);
    EXPECT_EQ(ice.memory[0x8004], 0x5A);
    EXPECT_EQ(ice.reports, Reports({{0x00, 0x16, 0x01, 0x20, 0x80},
                                              {0x00, 0x16, 0x02, 0x21, 0x80, 0x04},
                                              {0x00, 0x16, 0x01, 0x22, 0x5A},
                                              {0x00, 0x16, 0x01, 0x20, 0x00}}));
    ice.reports.clear();
    IceUsbPutByte(0x1F);
    IceUsbPutByte(0x00);
    IceUsbSendCommand(96);
    EXPECT_EQ(ice.reports, Reports({{0x00, 0x1F}, {0x00, 0x60}}));
}

TEST_F(IceUsbIceTest, ThePcKeepsTheBitsOfItsHighMask)
{
    struct Case {
        int mask, pc, expected;
    } cases[] = {{0x3F, 0xFF34, 0x3F34}, {0x1F, 0xFF34, 0x1F34}, {0x01, 0x0312, 0x0112}, {0x07, 0x0512, 0x0512}};
    for (const Case& c : cases) {
        g_IceUsb.chip.pcHighMask = c.mask;
        ice.pc = c.pc;
        EXPECT_EQ(IceUsbReadPc(), c.expected) << std::hex << c.pc;
    }
}

TEST_F(IceUsbIceTest, ThePowerCheckWantsOnePointSixTwoVolts)
{
    struct Case {
        int word, ok;
    } cases[] = {{346, 1}, {345, 0}, {0, 0}, {703, 1}};
    for (const Case& c : cases) {
        ice.power = c.word;
        EXPECT_EQ(IceUsbPowerOk(), c.ok) << c.word;
    }
    EXPECT_EQ(ice.reports.back(), Report({0x00, 0x20, 0x00, 0x00, 0x00}));
}

class IceUsbDownloadTest : public IceUsbIceTest {
protected:
    void SetUp() override
    {
        IceUsbIceTest::SetUp();
        g_ChipRecord.romSize = 0x100;
        for (int i = 0; i < 0x100; ++i)
            g_CodeWords[i] = static_cast<uint16_t>(0x1234 + i * 0x0101);
        std::copy(g_CodeWords, g_CodeWords + 0x100, before_);
        ChipAttributes::ChipId = 0x2850;
        ice.evChipId = 0x2850;
    }
    // The 16-bit sum of the bytes of the words as sent.
    static int Sum(const std::vector<uint8_t>& bytes)
    {
        int s = 0;
        for (uint8_t b : bytes)
            s += b;
        return s & 0xFFFF;
    }
    uint16_t before_[0x100] = {};
};

TEST_F(IceUsbDownloadTest, TheWordsGoOutHighByteFirstWithTheOptionBitsPatched)
{
    ASSERT_EQ(IceUsbDownloadImage(), 1) << (boxes.empty() ? "" : boxes[0].text);
    EXPECT_EQ(g_IceAttached, 1);
    EXPECT_EQ(ice.romKey, 0xEB19);
    ASSERT_EQ(ice.rom.size(), 0x200u);
    for (int i = 0; i < 0x100; ++i) {
        uint16_t w = before_[i];
        if (i == 0x100 - 3)
            w = static_cast<uint16_t>((w & 0xFE00) | (0x1A5 & 0x1FF));
        ASSERT_EQ(ice.rom[static_cast<size_t>(2 * i)], w >> 8) << i;
        ASSERT_EQ(ice.rom[static_cast<size_t>(2 * i + 1)], w & 0xFF) << i;
    }
    // The option value with bit 15 went to register 15, high byte first.
    EXPECT_EQ(ice.registerWrites[15], (std::vector<int>{0x81}));
    // The image keeps its words: the patched word is put back as it was.
    EXPECT_TRUE(std::equal(before_, before_ + 0x100, g_CodeWords));
    // The requests in order: power, the identity and option queries, command 96, status, the transfer, power,
    // checksum, status.
    EXPECT_EQ(ice.requests, (std::vector<int>{32, 34, 74, 30, 96, 21, 24, 32, 76, 21}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(IceUsbDownloadTest, ChipIdsMatchOnTheirBitsFourToFifteen)
{
    struct Case {
        int ev, chip, ok;
        int optionBits;
    } cases[] = {
        {0x284F, 0x2840, 1, 10},  // the 0x2840 chips keep ten option bits
        {0x2851, 0x2850, 1, 9},
        {0x2860, 0x2850, 0, 0},
    };
    for (const Case& c : cases) {
        ice.evChipId = c.ev;
        ChipAttributes::ChipId = c.chip;
        ice.option = 0x3A5;
        g_IceAttached = 0;
        EXPECT_EQ(IceUsbDownloadImage(), c.ok) << std::hex << c.ev;
        EXPECT_EQ(g_IceAttached, c.ok);
        if (c.ok) {
            const size_t at = 2 * (0x100 - 3);
            const uint16_t sent = static_cast<uint16_t>(ice.rom[at] << 8 | ice.rom[at + 1]);
            const int mask = (1 << c.optionBits) - 1;
            EXPECT_EQ(sent & mask, 0x3A5 & mask);
            EXPECT_EQ(sent & ~mask & 0xFFFF, before_[0x100 - 3] & ~mask & 0xFFFF);
        }
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(IceUsbDownloadTest, AWrongChecksumLeavesTheEmulatorDetached)
{
    g_IceAttached = 1;
    ice.checksumError = 1;
    EXPECT_EQ(IceUsbDownloadImage(), 0);
    EXPECT_EQ(g_IceAttached, 0);
    EXPECT_EQ(boxes, (std::vector<UsbBox>{{"Verify ROM Code fail!!!", kMbIconQuestion}}));
    EXPECT_EQ(Ended(), 1);
}

TEST_F(IceUsbDownloadTest, NoPowerStopsBeforeTheTransfer)
{
    ice.power = 100;
    EXPECT_EQ(IceUsbDownloadImage(), 0);
    EXPECT_EQ(g_Ice.link.usbNoPower, 1);
    EXPECT_EQ(boxes, (std::vector<UsbBox>{{"Can not find ICE !\nCheck ICE Power or connection !", kMbIconInformation}}));
    EXPECT_EQ(ice.requests, (std::vector<int>{32}));
}

TEST_F(IceUsbDownloadTest, TheKeptStatusBitsOfThe2840Chips)
{
    ice.evChipId = 0x2841;
    ChipAttributes::ChipId = 0x2840;
    ice.status21 = 0x0E;
    ASSERT_EQ(IceUsbDownloadImage(), 1);
    EXPECT_EQ(g_IceUsb.keptStatus, 0x0C);
    EXPECT_EQ(g_IceUsb.optionPresent, 0);
    ice.status21 = 0x01;
    ASSERT_EQ(IceUsbDownloadImage(), 1);
    EXPECT_EQ(g_IceUsb.keptStatus, 0);
    EXPECT_EQ(g_IceUsb.optionPresent, 1);
}

TEST_F(IceUsbIceTest, BreakSlots)
{
    IceUsbProgramBreakSlot(3, 0x1234, 1);
    EXPECT_EQ(ice.reports, Reports({{0x00, 0x16, 0x03, 0x42, 0x01, 0x12, 0x34}}));
    // Slot 0 clears all seven, each in its own report; a slot above 7 does nothing.
    ice.reports.clear();
    IceUsbProgramBreakSlot(0, 0, 0);
    ASSERT_EQ(ice.reports.size(), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(ice.reports[static_cast<size_t>(i)], Report({0x00, 0x16, 0x03, static_cast<uint8_t>(0x40 | i)}));
    IceUsbProgramBreakSlot(8, 0x10, 1);
    EXPECT_EQ(ice.reports.size(), 7u);
    // The set-break entries use slot 1; the range's end is not programmed.
    ice.reports.clear();
    IceUsbSetRangeBreak(0x200, 0x240, 1);
    EXPECT_EQ(ice.reports[0], Report({0x00, 0x16, 0x03, 0x40, 0x01, 0x02, 0x00}));
}

TEST_F(IceUsbIceTest, The2840ChipsAllocateTheirSlots)
{
    g_IceUsb.evChipId = 0x2840;
    g_IceUsb.keptStatus = 0;
    ASSERT_TRUE(IceUsbSlotsAllocated());
    Pc() = 0x300;
    // Another address takes the first free slot; the PC's address the next one, which becomes the current slot.
    IceUsbProgramBreakSlot(2, 0x120, 1);
    IceUsbProgramBreakSlot(2, 0x300, 1);
    EXPECT_EQ(ice.slotAddress[0], 0x120);
    EXPECT_EQ(ice.slotAddress[1], 0x300);
    EXPECT_EQ(g_IceUsb.slots.current, 1);
    EXPECT_EQ(g_IceUsb.slots.slots[1].state, kIceUsbSlotUsed);
    // Freeing the PC's slot marks it free at the PC; setting the PC again takes that slot first.
    IceUsbProgramBreakSlot(2, 0x300, 0);
    EXPECT_EQ(g_IceUsb.slots.slots[1].state, kIceUsbSlotFreeAtPc);
    EXPECT_EQ(ice.slotEnable[1], 0);
    IceUsbProgramBreakSlot(5, 0x300, 1);
    EXPECT_EQ(ice.slotEnable[1], 1);
    // With the kept status bits the slot number is the layer's own.
    g_IceUsb.keptStatus = 4;
    IceUsbProgramBreakSlot(5, 0x444, 1);
    EXPECT_EQ(ice.slotAddress[4], 0x444);
}

TEST_F(IceUsbIceTest, TheStopQuestionsAnsweredYesAndNo)
{
    struct Case {
        int flags;
        int stkp;              // the chip's STKP bit 2 cannot be cleared
        int answer;            // kIdYes or kIdNo
        int result, stopRequest, collected, written8005;
        int ready;             // the session's ready flag afterwards (-1 untouched)
    } cases[] = {
        {0x01, 0, kIdYes, 1, 0, 1, 0x00, 1},
        {0x01, 0, kIdNo, 0, 1, 1, 0x00, 0},
        {0x02, 0, kIdYes, 1, 0, 2, 0x00, -1},
        {0x02, 0, kIdNo, 1, 0, 0, 0x00, -1},
        {0x03, 0, kIdYes, 1, 0, 3, 0x00, 1},
        // A stuck STKP bit 2 needs a reset on the chips that have it, and means nothing on the others.
        {0x04, 1, kIdYes, 0, 0, 4, 0x04, 0},
        {0x04, 0, kIdYes, 1, 0, 0, 0x04, -1},
    };
    for (const Case& c : cases) {
        g_IceUsb.chip.stkpBit2 = c.stkp;
        ice.memory[0x8005] = static_cast<uint8_t>(c.flags);
        ice.memory[0x8004] = 0xEE;
        ice.pc = 0x0123;
        ice.memory[0x8000] = 0x5A;
        g_StopRequest = 0;
        g_TestHost.ready = -1;  // untouched
        boxes.clear();
        const int answer = c.answer;
        const MessageBoxHandler saved = SetMessageBoxHandler(
            [&](const std::string& text, const std::string& caption, unsigned type) {
                boxes.push_back({caption + ": " + text.substr(0, 20), type});
                return answer;
            });
        EXPECT_EQ(IceUsbCheckStop(), c.result) << c.flags << " " << c.answer;
        SetMessageBoxHandler(saved);
        EXPECT_EQ(g_StopRequest, c.stopRequest) << c.flags;
        EXPECT_EQ(g_TestHost.ready, c.ready) << c.flags << " " << c.answer;
        EXPECT_EQ(g_IceUsb.resetRequest, c.ready == 0 ? 1 : 0) << c.flags;
        EXPECT_EQ(g_IceUsb.stopFlags, c.collected);
        EXPECT_EQ(ice.memory[0x8005], c.written8005);
        EXPECT_EQ(ice.memory[0x8004], c.collected ? c.collected : 0xEE);
        EXPECT_EQ(Pc(), 0x0123);
        const unsigned yesNo = kMbYesNo | kMbIconQuestion;
        std::vector<UsbBox> expected;
        if (c.flags & 1)
            expected.push_back({"Stack Message: Stack overflow/under", yesNo});
        if (c.flags & 2)
            expected.push_back({"Watch_Dog Message: Watch_Dog Overflow, ", yesNo});
        if ((c.flags & 4) && c.stkp)
            expected.push_back({g_MainCaption + ": The STKP bit2 of thi", kMbIconInformation});
        EXPECT_EQ(boxes, expected);
    }
}

TEST_F(IceUsbIceTest, ASleepingChipIsWokenUp)
{
    ice.regs[5] = 0x30;
    ice.memory[0x8005] = 0;
    // The model keeps register 5 as written: the wake-up's write with bits 4-5 cleared wakes it. The analysis waits
    // 25 ms before it looks, and 200 ms after the wake-up.
    const std::int64_t start = VirtualMs();
    EXPECT_EQ(IceUsbCheckStop(), 1);
    EXPECT_GE(VirtualMs() - start, 225);
    EXPECT_EQ(boxes, (std::vector<UsbBox>{{"The ICE will wake up the chip !!", kMbIconInformation}}));
    EXPECT_EQ(ice.registerWrites[4], (std::vector<int>{0x40, 0x00}));
    // A chip that never reports a stop: the user must wake it.
    boxes.clear();
    ice.regs[5] = 0;
    ice.status = 0;
    EXPECT_EQ(IceUsbCheckStop(), 0);
    EXPECT_EQ(boxes, (std::vector<UsbBox>{{"The uC has sleep, User must wakeup it.", kMbIconQuestion}}));
}

}  // namespace

namespace {

TEST_F(IceUsbDownloadTest, ATargetThatRewroteItsRomIsReadBackAndRestoredAtTheNextDownload)
{
    g_ChipRecord.romSize = 0x40;
    for (int i = 0; i < 0x40; ++i)
        ice.targetRom.push_back(static_cast<uint16_t>(0xA000 + i));
    std::copy(g_CodeWords, g_CodeWords + 0x10000, g_Ice.savedCodeImage);
    ice.memory[0x8005] = 0x10;
    ice.pc = 0x12;
    EXPECT_EQ(IceUsbCheckStop(), 1);
    EXPECT_EQ(g_IceUsb.romChanged, 1);
    // Two blocks of 32 words, the first with continuation 0; ROM read-back on and off around them.
    EXPECT_EQ(ice.readBackRequests, (std::vector<int>{0, 1}));
    EXPECT_EQ(ice.registerWrites[4], (std::vector<int>{0x08, 0x00}));
    for (int i = 0; i < 0x40; ++i) {
        uint16_t want = static_cast<uint16_t>(0xA000 + i);
        if (i >= 0x40 - 8 && i <= 0x40 - 5)
            want = 0;
        if (i == 0x40 - 3)
            want |= 0x1FF;
        ASSERT_EQ(g_CodeWords[i], want) << i;
    }
    EXPECT_EQ(ice.memory[0x8005], 0xEC);
    // The next download first puts the build's words back.
    ASSERT_EQ(IceUsbDownloadImage(), 1);
    EXPECT_EQ(g_IceUsb.romChanged, 0);
    EXPECT_TRUE(std::equal(before_, before_ + 0x40, g_CodeWords));
}

TEST_F(IceUsbDownloadTest, TheTrimWordsComeFromTheFirstAddressThatAnswers)
{
    g_IceUsb.chip.trim = 1;
    g_IceUsb.chip.trimAddress[0] = 0x10;
    g_IceUsb.chip.trimAddress[1] = 0x11;
    g_IceUsb.chip.trimAddress[2] = 0x12;
    g_IceUsb.chip.trimDefault = 0x5;
    g_IceUsb.chip.trimIndex[0] = 0x20;
    g_IceUsb.chip.trimMask[0] = 0x1F;
    g_IceUsb.chip.trimShift[0] = 4;
    g_IceUsb.chip.trimIndex[1] = 0x20;
    g_IceUsb.chip.trimMask[1] = 0x7;
    g_IceUsb.chip.trimShift[1] = 12;
    struct Case {
        std::map<int, int> words;
        int first;
    } cases[] = {{{{0x10, 0x0A}, {0x12, 0x3}}, 0x0A}, {{{0x11, 0x0B}, {0x12, 0x3}}, 0x0B}, {{{0x12, 0x3}}, 0x5}};
    for (const Case& c : cases) {
        ice.trimWords = c.words;
        ASSERT_EQ(IceUsbDownloadImage(), 1);
        const uint16_t sent = static_cast<uint16_t>(ice.rom[0x40] << 8 | ice.rom[0x41]);
        const uint16_t expected =
            static_cast<uint16_t>((before_[0x20] & ~(0x1F << 4) & ~(0x7 << 12)) | c.first << 4 | 0x3 << 12);
        EXPECT_EQ(sent, expected) << c.first;
        EXPECT_EQ(g_CodeWords[0x20], before_[0x20]);
    }
}

TEST_F(IceUsbDownloadTest, ThePathsWithUnknownKeysSayThatTheyAreNotSupported)
{
    for (int which = 0; which < 2; ++which) {
        g_IceUsb.chip = IceUsbChip{};
        if (which == 0)
            g_IceUsb.chip.halfPacket = 1;
        else
            g_IceUsb.chip.isQlfcta56 = true;
        boxes.clear();
        ice.requests.clear();
        EXPECT_EQ(IceUsbDownloadImage(), 0);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find("not supported"), std::string::npos);
        EXPECT_TRUE(ice.requests.empty());
    }
}

TEST_F(IceUsbIceTest, ABlockReadStoresOnlyWhatWasAskedInsideTheRamImage)
{
    for (int i = 0; i < 0x100; ++i)
        ice.memory[static_cast<size_t>(0x40 + i)] = static_cast<uint8_t>(i + 1);
    Pc() = 0x0ABC;
    std::vector<uint32_t> saved(g_SimRam, g_SimRam + kSimRamCells);
    std::fill(g_SimRam, g_SimRam + kSimRamCells, 0xEEEE);
    EXPECT_EQ(IceUsbReadRamBlock(0x40, 0x90), 0x90);
    EXPECT_EQ(g_SimRam[0x3F], 0xEEEEu);
    EXPECT_EQ(g_SimRam[0x40], 1u);
    EXPECT_EQ(g_SimRam[0xCE], 0xBCu);
    EXPECT_EQ(g_SimRam[0xCF], 0x0Au);
    EXPECT_EQ(g_SimRam[0xCD], static_cast<uint32_t>(0xCD - 0x40 + 1));
    EXPECT_EQ(g_SimRam[0x40 + 0x90], 0xEEEEu);
    // Near the end of the image nothing is stored past it.
    EXPECT_EQ(IceUsbReadRamBlock(static_cast<int>(kSimRamCells) - 4, 64), 64);
    std::copy(saved.begin(), saved.end(), g_SimRam);
}

TEST_F(IceUsbIceTest, AReopenThatFindsNothingEndsTheSession)
{
    g_DebugSessionOpen = 0;
    EXPECT_EQ(IceUsbReopen(), 0);
    EXPECT_TRUE(boxes.empty());
    g_DebugSessionOpen = 1;
    EXPECT_EQ(IceUsbReopen(), 1);
    bus.devices.clear();
    EXPECT_EQ(IceUsbReopen(), 0);
    EXPECT_EQ(boxes, (std::vector<UsbBox>{{"Please Connect USB ICE ,and Reset again !!!", kMbIconQuestion}}));
    EXPECT_EQ(g_DebugSessionOpen, 0);
    EXPECT_FALSE(IceUsbLinkIsOpen());
}

}  // namespace

namespace {

// The free run polls at 0, 2, 10 and 50 ms, then every 250 ms; every fourth slow poll follows the PC to a new source
// line; two polls in a row that see the target stopped end it.
TEST_F(IceUsbIceTest, TheFreeRunPollsAtGrowingIntervalsAndFollowsThePc)
{
    ASSERT_TRUE(ImgImageReady() || ImgAllocateImage());
    g_SourceRecords[0x20].Clear();
    g_SourceRecords[0x20].Set(1, 7);
    g_SourceRecords[0x20].state = 3;
    Pc() = 0x10;
    ice.pc = 0x20;
    ice.statusPollsStopped = 10;  // ten polls see it running
    const std::int64_t start = VirtualMs();
    EXPECT_EQ(IceUsbRun(), 1);
    // Ten running polls and the first stopped one wait 0 + 2 + 10 + 50 + 7 x 250 ms; the stop analysis 25 ms more.
    EXPECT_EQ(VirtualMs() - start, 2 + 10 + 50 + 7 * 250 + 25);
    EXPECT_EQ(g_TestHost.shownPcLines, 1);
    EXPECT_EQ(Pc(), 0x20);
    // The stop sets the run bits of register 2.
    EXPECT_EQ(ice.registerWrites[2].back() & 0xA0, 0xA0);
    g_SourceRecords[0x20].Clear();
}

}  // namespace

namespace {

// Step Over on an emulator that cannot be reached in the middle of the step still closes the run's frame and latches
// the stop.
TEST_F(IceUsbIceTest, StepOverThatLosesTheEmulatorEndsThroughItsFrame)
{
    ASSERT_TRUE(ImgImageReady() || ImgAllocateImage());
    g_DebugSessionOpen = 1;
    g_CodeWords[0x10] = 0x0000;  // no call
    Pc() = 0x10;
    ice.pc = 0x10;
    ice.powerScript = {700, 100};  // the command's check passes, the step's fails
    EXPECT_EQ(IceUsbStepOver(), 0);
    EXPECT_EQ(g_IceUsb.unreachable, 1);
    EXPECT_EQ(g_TestHost.runBegins, 1);
    EXPECT_EQ(g_TestHost.runEnds, 1);
    EXPECT_EQ(g_TestHost.latches, 1);
    g_DebugSessionOpen = 0;
}

}  // namespace
