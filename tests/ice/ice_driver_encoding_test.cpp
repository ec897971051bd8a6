// The batched transport's command buffer: what each sequence of port accesses hands to the device, byte by byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ice/port/ice_driver_port.h"
#include "ice/port/ice_ppdev.h"
#include "ice_port_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<Bytes>* g_Sent = nullptr;

void Observe(const uint8_t* bytes, int count) { g_Sent->emplace_back(bytes, bytes + count); }

struct Access {
    int slot;
    int port;
    uint32_t value;
};

class IceDriverEncodingTest : public IcePortTest {
protected:
    void SetUp() override
    {
        IcePortTest::SetUp();
        OpenPort();
        g_Sent = &sent;
        g_IceDriver.sendObserver = Observe;
    }
    void TearDown() override
    {
        g_IceDriver.sendObserver = nullptr;
        g_Sent = nullptr;
        IcePortTest::TearDown();
    }

    // Runs the accesses through the table, then its flush; the value of the last read.
    int Run(const std::vector<Access>& accesses)
    {
        int read = -1;
        for (const Access& a : accesses) {
            const auto port = static_cast<uint16_t>(a.port);
            switch (a.slot) {
            case 0: read = g_IcePort.io.readByte(port); break;
            case 1: g_IcePort.io.writeByte(port, static_cast<uint8_t>(a.value)); break;
            case 2: read = g_IcePort.io.readByte2(port); break;
            case 3: g_IcePort.io.writeByte2(port, static_cast<uint8_t>(a.value)); break;
            case 4: g_IcePort.io.flush(); break;
            case 5: g_IcePort.io.writeWord(port, static_cast<uint16_t>(a.value)); break;
            case 6: g_IcePort.io.writeDword(port, a.value); break;
            default: ADD_FAILURE() << "no slot " << a.slot;
            }
        }
        g_IcePort.io.flush();
        return read;
    }

    std::vector<Bytes> sent;
};

// n byte writes of 0, 1, 2, ... to the data register.
std::vector<Access> EqualWrites(int n)
{
    std::vector<Access> accesses;
    for (int i = 0; i < n; ++i)
        accesses.push_back({3, 0x378, static_cast<uint32_t>(i & 0xFF)});
    return accesses;
}

TEST_F(IceDriverEncodingTest, EncodesAccessesIntoCommandsRunsAndData)
{
    struct Case {
        const char* name;
        std::vector<Access> accesses;
        std::vector<Bytes> sent;
    };
    // 258 equal writes: one run of 257 items (count 255), then a plain command with the 258th.
    Bytes run258 = {0x30, 0xFF};
    for (int i = 0; i < 257; ++i)
        run258.push_back(static_cast<uint8_t>(i));
    run258.insert(run258.end(), {0x20, 0x01});  // 257 & 0xFF
    const std::vector<Case> cases = {
        {"three data writes, a control write, then a status read: one send",
         {{3, 0x378, 0x11}, {3, 0x378, 0x22}, {3, 0x378, 0x33}, {3, 0x37A, 0x04}, {2, 0x379, 0}},
         {{0x30, 0x01, 0x11, 0x22, 0x33, 0x22, 0x04, 0x01}}},
        {"two equal writes open a run of count 0",
         {{1, 0x378, 0xA5}, {1, 0x378, 0x5A}},
         {{0x30, 0x00, 0xA5, 0x5A}}},
        {"writes to another port in between end the run",
         {{3, 0x378, 0x11}, {3, 0x37A, 0x22}, {3, 0x378, 0x33}},
         {{0x20, 0x11, 0x22, 0x22, 0x20, 0x33}}},
        {"258 equal writes", EqualWrites(258), {run258}},
        {"a word and then a byte to one port are two commands",
         {{5, 0x37C, 0x1234}, {3, 0x37C, 0x56}},
         {{0x64, 0x34, 0x12, 0x24, 0x56}}},
        {"equal word writes run, low byte first",
         {{5, 0x37C, 0x1234}, {5, 0x37C, 0x5678}, {5, 0x37C, 0x9ABC}},
         {{0x74, 0x01, 0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A}}},
        {"double words, low byte first",
         {{6, 0x37C, 0x12345678}, {6, 0x37C, 0x89ABCDEF}},
         {{0xB4, 0x00, 0x78, 0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89}}},
        {"a read is never part of a run and is sent at once",
         {{3, 0x378, 0x01}, {0, 0x378, 0}, {0, 0x378, 0}},
         {{0x20, 0x01, 0x00}, {0x00}}},
        {"an explicit flush sends what is pending; an empty flush sends nothing",
         {{3, 0x37A, 0x04}, {4, 0, 0}, {4, 0, 0}, {3, 0x37A, 0x04}},
         {{0x22, 0x04}, {0x22, 0x04}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        Run(c.accesses);
        EXPECT_EQ(sent, c.sent);
    }
}

TEST_F(IceDriverEncodingTest, AReadAnswersWithTheValueTheDeviceLeftInTheFirstByte)
{
    board0.status = 0x87;
    EXPECT_EQ(Run({{3, 0x378, 0x11}, {2, 0x379, 0}}), 0x87);
    board0.data = 0x3C;
    EXPECT_EQ(Run({{0, 0x378, 0}}), 0x3C);
}

TEST_F(IceDriverEncodingTest, SendsTheBufferOnceItHolds4080Bytes)
{
    // Alternating registers: two bytes per write, so the 2040th write fills 4080 bytes and sends them.
    std::vector<Access> accesses;
    for (int i = 0; i < 2041; ++i)
        accesses.push_back({3, i % 2 ? 0x37A : 0x378, static_cast<uint32_t>(i & 0xFF)});
    Run(accesses);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].size(), 4080u);
    EXPECT_EQ(sent[0][4078], 0x22);  // the 2040th write: control, offset 2
    EXPECT_EQ(sent[0][4079], 2039 & 0xFF);
    EXPECT_EQ(sent[1], (Bytes{0x20, 2040 & 0xFF}));
}

TEST_F(IceDriverEncodingTest, ARunThatReachesTheFlushMarkIsSentThereAndANewCommandFollows)
{
    // Double words to one port, 4 bytes an item. Three full runs of 257 take 3 x 1030 bytes; a fourth run of k items
    // ends at 3090 + 2 + 4k, which reaches 4080 at k = 247. After a send no run continues, so every buffer of
    // 1018 items is 4080 bytes; the last 964 items are three full runs and one of 193 (2 + 772 bytes).
    std::vector<Access> accesses;
    for (int i = 0; i < 3000; ++i)
        accesses.push_back({6, 0x37C, static_cast<uint32_t>(i)});
    Run(accesses);
    std::vector<size_t> sizes;
    for (const Bytes& b : sent)
        sizes.push_back(b.size());
    EXPECT_EQ(sizes, (std::vector<size_t>{4080, 4080, 3090 + 774}));
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1][0], 0xB4);  // the second buffer starts with a new command, not inside the old run
    EXPECT_EQ(sent[1][1], 0xFF);
}

TEST(IceDriverRange, CoversThePortsUpToTheNextMultipleOf16)
{
    struct Case {
        int port;
        int low;
        int end;
    };
    const Case cases[] = {
        {0x378, 0x378, 0x380}, {0x37A, 0x378, 0x380}, {0x37C, 0x37C, 0x380}, {0x3BC, 0x3BC, 0x3C0},
        {0x380, 0x380, 0x388}, {0x77A, 0x778, 0x780}, {0x278, 0x278, 0x280},
    };
    FakeParportKernel kernel;  // no ports: every opening fails, the range is stored all the same
    const MessageBoxHandler saved = SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) {
        return kIdOk;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        EXPECT_EQ(IceDriverOpenRange(c.port), 0);
        EXPECT_EQ(g_IceDriver.rangeLow, c.low);
        EXPECT_EQ(g_IceDriver.rangeEnd, c.end);
    }
    SetMessageBoxHandler(saved);
}

}  // namespace
