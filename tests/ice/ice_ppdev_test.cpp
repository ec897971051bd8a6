// The batched transport over the kernel's parallel-port device: which device serves a port, what each slot's access
// becomes on it, a send that fails, closing, and what the user is told when the port cannot be had.
#include <gtest/gtest.h>

#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "ice/port/ice_driver_port.h"
#include "ice/port/ice_port_system.h"
#include "ice/port/ice_ppdev.h"
#include "ice_port_fixture.h"

namespace {

using Calls = std::vector<std::string>;

// One call on the port table, with slots numbered as in ExpectTable. Reads ignore the value; flush
// and close ignore the port as well.
struct Access {
    int slot;
    int port;
    uint32_t value;
};

// Runs one access through its slot; the result of the slot.
int Do(const Access& a)
{
    const auto port = static_cast<uint16_t>(a.port);
    // The casts cut the value to the slot's width: byte writes keep the low 8 bits and the word
    // write the low 16.
    switch (a.slot) {
    case 0: return g_IcePort.io.readByte(port);
    case 1: return g_IcePort.io.writeByte(port, static_cast<uint8_t>(a.value));
    case 2: return g_IcePort.io.readByte2(port);
    case 3: return g_IcePort.io.writeByte2(port, static_cast<uint8_t>(a.value));
    case 4: return g_IcePort.io.flush();
    case 5: return g_IcePort.io.writeWord(port, static_cast<uint16_t>(a.value));
    case 6: return g_IcePort.io.writeDword(port, a.value);
    case 7: return g_IcePort.io.close();
    }
    return -1;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

using IcePpdevTest = IcePortTest;

// Twenty rounds of a write and a read follow the opening. Each read needs an answer from the
// device, so traffic really flows, yet the open and the claim must still be counted once.
TEST_F(IcePpdevTest, OpensTheDeviceWhoseBaseServesThePortAndClaimsItOnce)
{
    ASSERT_EQ(IceEnsurePortAccess(), 1);
    EXPECT_EQ(kernel.calls, (Calls{"open /dev/parport0", "PPCLAIM", "PPRCONTROL"}));
    ExpectTable(g_IcePort.io, {IceDriverReadByte, IceDriverWriteByte, IceDriverReadByte, IceDriverWriteByte,
                              IceDriverFlush, IceDriverWriteWord, IceDriverWriteDword, IceCloseDriverHandle});
    for (int i = 0; i < 20; ++i) {
        Do({3, 0x378, static_cast<uint32_t>(i)});
        Do({2, 0x379, 0});
    }
    EXPECT_EQ(std::count(kernel.calls.begin(), kernel.calls.end(), "PPCLAIM"), 1);
    EXPECT_EQ(std::count(kernel.calls.begin(), kernel.calls.end(), "open /dev/parport0"), 1);
    EXPECT_TRUE(boxes.empty());
}

// Writes are only queued, so each case ends with a flush before the calls are compared. The
// expected lists leave out the opening calls, which OpenPort has already cleared.
TEST_F(IcePpdevTest, EachAccessBecomesOneCallOnTheDevice)
{
    struct Case {
        const char* name;
        std::vector<Access> accesses;
        Calls calls;
        int lastResult;  // of the last access (-1: not checked)
    };
    // A control write is split in two: bit 5 selects the direction and the low four bits go to
    // PPWCONTROL. 0x24 gives direction 1 and 04; 0x2B gives direction 1 and 0B, and reads back as
    // the full 0x2B from the remembered value. EPP words go out low byte first, so 0x1234 is
    // written as 34 12.
    const std::vector<Case> cases = {
        {"data write, slot 1", {{1, 0x378, 0x55}}, {"PPWDATA 55"}, -1},
        {"data write, slot 3", {{3, 0x378, 0xAA}}, {"PPWDATA AA"}, -1},
        {"data read, slot 0: the loopback's lines", {{3, 0x378, 0x5A}, {0, 0x378, 0}},
         {"PPWDATA 5A", "PPRDATA"}, 0x5A},
        {"status read, slot 2: raw, bit 7 as the register shows it", {{2, 0x379, 0}}, {"PPRSTATUS"}, 0x87},
        {"the status register takes no writes", {{3, 0x379, 0x12}}, {}, -1},
        {"control write: the direction first, then bits 0-3", {{3, 0x37A, 0x0B}}, {"PPDATADIR 0", "PPWCONTROL 0B"}, -1},
        {"control write with bit 5: the data lines turn inwards", {{3, 0x37A, 0x24}},
         {"PPDATADIR 1", "PPWCONTROL 04"}, -1},
        {"the direction is set again only when it changes",
         {{3, 0x37A, 0x04}, {3, 0x37A, 0x05}, {3, 0x37A, 0x25}, {3, 0x37A, 0x21}},
         {"PPDATADIR 0", "PPWCONTROL 04", "PPWCONTROL 05", "PPDATADIR 1", "PPWCONTROL 05", "PPWCONTROL 01"}, -1},
        {"control read: the value last written, no call", {{3, 0x37A, 0x2B}, {2, 0x37A, 0}},
         {"PPDATADIR 1", "PPWCONTROL 0B"}, 0x2B},
        {"EPP data byte: EPP mode with fast writes once, then write()", {{3, 0x37C, 0x5A}, {1, 0x37C, 0xA5}},
         {"PPSETMODE EPP", "PPSETFLAGS FASTWRITE", "write 5A", "write A5"}, -1},
        {"EPP word, slot 5: one write of two bytes, low first", {{5, 0x37C, 0x1234}},
         {"PPSETMODE EPP", "PPSETFLAGS FASTWRITE", "write 34 12"}, -1},
        {"EPP double word, slot 6: one write of four bytes", {{6, 0x37C, 0x12345678}},
         {"PPSETMODE EPP", "PPSETFLAGS FASTWRITE", "write 78 56 34 12"}, -1},
        {"a run of EPP words: one write each", {{5, 0x37C, 0x1111}, {5, 0x37C, 0x2222}},
         {"PPSETMODE EPP", "PPSETFLAGS FASTWRITE", "write 11 11", "write 22 22"}, -1},
        {"EPP address write", {{3, 0x37B, 0x07}}, {"PPSETMODE EPP|ADDR", "PPSETFLAGS FASTWRITE", "write 07"}, -1},
        {"EPP data read", {{2, 0x37C, 0}}, {"PPSETMODE EPP", "PPSETFLAGS FASTWRITE", "read 1"}, 0xFF},
        {"the flush slot sends the writes pending", {{3, 0x378, 0x01}, {4, 0, 0}}, {"PPWDATA 01"}, 1},
    };
    // Set once for all cases; the status read must hand back 0x87 unchanged, with bit 7 not
    // inverted.
    board0.status = 0x87;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenPort();
        int result = -1;
        for (const Access& a : c.accesses)
            result = Do(a);
        g_IcePort.io.flush();
        EXPECT_EQ(kernel.calls, c.calls);
        // Only cases whose last access has a meaningful result give one; -1 skips the comparison.
        if (c.lastResult >= 0) {
            EXPECT_EQ(result, c.lastResult);
        }
        // Closing makes the next case start on a newly opened device. The direction and the EPP
        // mode are sent only when they change, so without this a case would miss the PPDATADIR or
        // PPSETMODE that it expects.
        g_IcePort.io.close();
    }
}

// The write queued for the old base has to reach its own device before that device is released;
// otherwise 0x11 would be lost or end up on the wrong port. The second write to 0x278 finds its
// device open and causes no reopening.
TEST_F(IcePpdevTest, ThePortsOfAnotherBaseReopenTheDeviceThatServesThemAfterSendingWhatIsPending)
{
    OpenPort();
    Do({3, 0x378, 0x11});
    Do({3, 0x278, 0x22});
    Do({3, 0x278, 0x44});
    Do({3, 0x3BC, 0x33});
    g_IcePort.io.flush();
    EXPECT_EQ(kernel.calls, (Calls{"PPWDATA 11", "PPRELEASE", "close",                                   //
                                   "open /dev/parport1", "PPCLAIM", "PPRCONTROL",                        //
                                   "PPWDATA 22", "PPWDATA 44", "PPRELEASE", "close",                     //
                                   "open /dev/parport2", "PPCLAIM", "PPRCONTROL", "PPWDATA 33"}));
    EXPECT_EQ(board0.data, 0x11);
    // The later of the two writes to 0x278 is the one left on the data lines.
    EXPECT_EQ(board1.data, 0x44);
}

// A port without a device reads 0 and takes nothing. Such an access must neither switch devices
// nor send the queue: 0x11 is still pending after all three and leaves together with 0x22, in
// order.
TEST_F(IcePpdevTest, APortNoDeviceServesIsSilentAndTheDeviceInUseStaysOpen)
{
    OpenPort();
    Do({3, 0x378, 0x11});
    // 0x77A: the extended control register of 0x378, which the kernel's device does not reach.
    EXPECT_EQ(Do({2, 0x77A, 0}), 0);
    EXPECT_EQ(Do({3, 0x77A, 0x34}), 0);
    // 0x380 is 0x378 + 8, the first address past the eight ports of that base.
    EXPECT_EQ(Do({2, 0x380, 0}), 0);
    EXPECT_TRUE(kernel.calls.empty());
    EXPECT_TRUE(IceDriverDeviceOpen());
    Do({3, 0x378, 0x22});
    g_IcePort.io.flush();
    EXPECT_EQ(kernel.calls, (Calls{"PPWDATA 11", "PPWDATA 22"}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(IcePpdevTest, TheLoopbackPortAnswersThroughTheDevice)
{
    ASSERT_EQ(IceEnsurePortAccess(), 1);
    IceSetPort(0x378);
    // Bit 5 is clear in 4, so the data lines drive outwards and the loopback can return what is
    // written.
    g_IcePort.io.writeByte2(static_cast<uint16_t>(g_IcePort.control), 4);
    // The two patterns are complements, so each data line is seen both high and low.
    for (uint8_t pattern : {0x55, 0xAA}) {
        g_IcePort.io.writeByte2(static_cast<uint16_t>(g_IcePort.data), pattern);
        EXPECT_EQ(g_IcePort.io.readByte2(static_cast<uint16_t>(g_IcePort.data)), pattern);
    }
    // Turned inwards, the data lines read the idle bus.
    g_IcePort.io.writeByte2(static_cast<uint16_t>(g_IcePort.control), 0x24);
    EXPECT_EQ(g_IcePort.io.readByte2(static_cast<uint16_t>(g_IcePort.data)), 0xFF);
    // The direction and the low bits reach the kernel as separate calls; the board shows them
    // joined again as 0x24.
    EXPECT_EQ(board0.control, 0x24);
}

// A failed send loses the link: the device closes, the user is told once which port and device failed and why, and
// nothing opens it again until the user's Reset selects the port anew.
TEST_F(IcePpdevTest, AFailedSendClosesTheDeviceTellsItsCauseOnceAndOnlyAResetOpensItAgain)
{
    OpenPort();
    board0.status = 0x87;
    // This write stays queued, so the failure strikes when the read below forces the queue out.
    Do({3, 0x378, 0x11});
    kernel.failTransfers = true;
    // The unsent buffer starts with 0x20 (the write's command): the read must not take it for a value.
    EXPECT_EQ(Do({2, 0x379, 0}), 0);
    // The send stops at the first failed transfer: there is a single EIO, and the read behind it
    // is not tried before the device is released and closed.
    EXPECT_EQ(kernel.calls, (Calls{"EIO", "PPRELEASE", "close"}));
    EXPECT_FALSE(IceDriverDeviceOpen());
    EXPECT_TRUE(IceLinkLost());
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "The parallel port 0x378 (/dev/parport0) failed: Input/output error (error 5).\n"
                         "Check the emulator's cable and power, then press Reset to connect again."}));
    EXPECT_EQ(boxTypes, (std::vector<unsigned>{kMbIconQuestion}));

    // Transfers would work again from here, yet accesses keep returning 0 without a call or a
    // second message, because the lost link is remembered.
    kernel.failTransfers = false;
    kernel.calls.clear();
    EXPECT_EQ(Do({3, 0x378, 0x22}), 0);
    EXPECT_EQ(Do({2, 0x379, 0}), 0);
    EXPECT_TRUE(kernel.calls.empty());
    EXPECT_EQ(boxes.size(), 1u);

    // The Reset: the connect forgets the lost link and selects the port again.
    g_IceLinkFault = IceLinkFaultState{};
    ASSERT_EQ(IceEnsurePortAccess(), 1);
    // The read returns the board's status again, and the write of 0x22 made while the link was
    // lost does not turn up among the calls.
    EXPECT_EQ(Do({2, 0x379, 0}), 0x87);
    EXPECT_EQ(kernel.calls, (Calls{"open /dev/parport0", "PPCLAIM", "PPRCONTROL", "PPRSTATUS"}));
}

// Close returns 1 when it had a device to close and 0 when there was none. The queued data and
// control writes go out in their order before the release.
TEST_F(IcePpdevTest, ClosingSendsThePendingWritesFirst)
{
    OpenPort();
    Do({3, 0x378, 0x11});
    Do({3, 0x37A, 0x04});
    EXPECT_TRUE(kernel.calls.empty());
    EXPECT_EQ(Do({7, 0, 0}), 1);
    EXPECT_EQ(kernel.calls, (Calls{"PPWDATA 11", "PPDATADIR 0", "PPWCONTROL 04", "PPRELEASE", "close"}));
    EXPECT_EQ(board0.data, 0x11);
    // Closed on purpose: nothing opens it again until the next port selection.
    kernel.calls.clear();
    EXPECT_EQ(Do({7, 0, 0}), 0);
    EXPECT_EQ(Do({3, 0x378, 0x22}), 0);
    EXPECT_EQ(Do({2, 0x379, 0}), 0);
    EXPECT_TRUE(kernel.calls.empty());
}

// Selecting the same port again keeps the device: only the queued write appears, with no release,
// open or claim. The buffer is left empty, with lastCommand at 0xFF.
TEST_F(IcePpdevTest, ANewPortSelectionSendsThePendingWritesFirst)
{
    OpenPort();
    Do({3, 0x378, 0x11});
    EXPECT_EQ(IceEnsurePortAccess(), 1);
    EXPECT_EQ(kernel.calls, (Calls{"PPWDATA 11"}));
    EXPECT_EQ(g_IceDriver.count, 0);
    EXPECT_EQ(g_IceDriver.lastCommand, 0xFF);
}

TEST_F(IcePpdevTest, TheDeviceAnswersTheIdentifyCommandAndRefusesWhatItCannotDecode)
{
    OpenPort();
    // The answer overwrites the command in place. One byte goes in and at least two come back, so
    // the buffer must be larger than the length passed.
    uint8_t probe[3] = {0xC0, 0, 0};
    EXPECT_EQ(IceDriverSend(probe, 1), 1);
    EXPECT_EQ(probe[0], 0x57);
    EXPECT_EQ(probe[1], 0x8D);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Each entry must be refused with -1. The word command 0x64 needs two data bytes and gets one;
    // the run counted 0x01 needs more than the two items that follow it.
    const std::vector<Case> broken = {
        {"an operation that does not exist", {0x40}},
        {"a run without its count", {0x30}},
        {"a write without its data", {0x20}},
        {"a run with fewer items than its count says", {0x30, 0x01, 0x11, 0x22}},
        {"a word cut short", {0x64, 0x34}},
        {"a run of reads", {0x11, 0x00}},
    };
    for (const Case& c : broken) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = c.bytes;
        // Adds two zero bytes behind the command, while the length passed below still counts only
        // the command itself. A decoder that read past that length would take the zeros for the
        // missing data and accept the broken command.
        bytes.resize(bytes.size() + 2);
        EXPECT_EQ(IceDriverSend(bytes.data(), static_cast<int>(c.bytes.size())), -1);
    }
}

// Checks the message's key parts and how far the opening got for each cause, then that a repeated
// attempt fails again without another message.
TEST_F(IcePpdevTest, TellsOncePerRunWhyThePortCannotBeUsed)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*setUp)(FakeParportKernel&);
        std::vector<std::string> told;  // parts of the message
        Calls calls;
    };
    // The calls show where each attempt ends. Without a matching base no device is opened at all;
    // a missing node or a refused permission ends at the open; a busy port is closed after the
    // failed claim, with no PPRELEASE, since it was never held.
    const std::vector<Case> cases = {
        {"no parallel port at all",
         [](FakeParportKernel& k) {
             // All three devices still exist but report a base that does not match, so the search
             // finds none for 0x378.
             for (int n = 0; n < 3; ++n)
                 k.port(n).base = 0x100;  // none serves 0x378
         },
         {"0x378", "parport_pc", "ppdev"}, {}},
        {"the port is there but not its device node",
         [](FakeParportKernel& k) { k.port(0).node = false; },
         {"/dev/parport0", "ppdev"}, {"open /dev/parport0"}},
        {"the user may not open the device",
         [](FakeParportKernel& k) { k.port(0).permitted = false; },
         {"/dev/parport0", "permission", "group", "lp"}, {"open /dev/parport0"}},
        {"another program holds the port",
         [](FakeParportKernel& k) { k.port(0).busy = true; },
         {"0x378", "/dev/parport0", "in use"}, {"open /dev/parport0", "PPCLAIM", "close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeParportKernel fresh;  // a run of its own: nothing told yet
        fresh.AddPort(0, 0x378);
        fresh.AddPort(1, 0x278);
        fresh.AddPort(2, 0x3BC);
        c.setUp(fresh);
        // The boxes belong to the fixture and would otherwise carry over from the previous case,
        // breaking the count of one.
        boxes.clear();
        boxTypes.clear();
        EXPECT_EQ(IceEnsurePortAccess(), 0);
        EXPECT_EQ(fresh.calls, c.calls);
        // Stops here if nothing was told, because the checks below index the first box.
        ASSERT_EQ(boxes.size(), 1u);
        for (const std::string& part : c.told)
            EXPECT_TRUE(Contains(boxes[0], part)) << boxes[0] << " should name " << part;
        EXPECT_EQ(boxTypes[0], unsigned{kMbIconQuestion});
        // The same reason is not told again in this run.
        EXPECT_EQ(IceEnsurePortAccess(), 0);
        EXPECT_EQ(boxes.size(), 1u);
    }
}

// The claim is made to block for real, and the call must come back by itself with -1 and EINTR
// once its limit has passed.
TEST_F(IcePpdevTest, AClaimThatBlocksIsCutShort)
{
    int pipeFds[2];
    // The write end has to stay open and unused until the claim returns. If it were closed, the
    // read would see the end of the pipe and return 0 at once instead of blocking.
    ASSERT_EQ(pipe(pipeFds), 0);
    kernel.port(0).busy = true;
    // The kernel would sleep until the port is free; here the claim sleeps in a read that nothing ever answers.
    kernel.onBusyClaim = [&pipeFds] {
        char c;
        return static_cast<int>(read(pipeFds[0], &c, 1));
    };
    const int fd = g_IcePortSystem.open("/dev/parport0", 0);
    ASSERT_GE(fd, 0);
    // Cleared so that an EINTR left by an earlier call cannot satisfy the check below.
    errno = 0;
    EXPECT_EQ(IceIoctlWithin(fd, PPCLAIM, nullptr, 50), -1);
    EXPECT_EQ(errno, EINTR);
    close(pipeFds[0]);
    close(pipeFds[1]);
}

// The file holds decimal numbers: 888 is 0x378, 632 is 0x278 and 956 is 0x3BC. Leading blanks are
// skipped and a missing line end is accepted. Text without a number, a letter before the digits,
// or a value above 16 bits such as 65536 gives -1, and so does a number too long for 64 bits.
TEST(IcePpdevBaseAddr, TakesTheFirstDecimalNumberOfTheKernelsFile)
{
    struct Case {
        const char* text;
        int base;
    };
    const Case cases[] = {
        {"888\t1912\n", 0x378}, {"632\t1656\n", 0x278}, {"956", 0x3BC}, {" 888 1912", 0x378},
        {"", -1}, {"\n", -1}, {"x888", -1}, {"65536\t0\n", -1}, {"99999999999999999999", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IcePpdevParseBaseAddr(c.text), c.base);
    }
}

}  // namespace
