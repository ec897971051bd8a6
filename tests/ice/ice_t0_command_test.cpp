// The command layer against the software board: the port trace of each primitive, the gate on the emulator type,
// the waits and their time-outs on the board's virtual clock, and the nibble reads.
#include <functional>
#include <string>

#include "ice/base/ice_run_state.h"
#include "ice/command/ice_t0_command.h"
#include "support/ice_loopback_port.h"
#include "ice_t0_fixture.h"

namespace {

// Drives the emulator's command layer against a software board and compares the recorded port
// accesses, return values and virtual time with fixed expectations. A table pairs calls with their
// access sequences and one test replays it; the other tests cover the gate on the emulator type,
// board addressing, the status waits and the nibble reads. They share the fixture's recorder: its
// access list is cleared where a trace must start afresh, and its model decides what answers on
// the port.
std::string Repeat(const std::string& words, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += words + " ";
    return out;
}

struct TraceCase {
    const char* name;
    // Held as a function so that the call happens after the loop has emptied the recorder and set
    // the family.
    std::function<void()> run;
    // D is a data byte, C a control code, both in hex, and S a status read. A command operand
    // equal to the byte before it is not written again, so the command 9 with operand 9 shows D09
    // once.
    std::string expected;
    int family17 = 0;
};

// The resync of an older board: three rounds, the first two followed by eight strobe sequences.
std::string ResyncTrace()
{
    // A round is 2 + 12 + 4 = 18 accesses and a strobe block 8 x 9 = 72, so the whole trace has 3
    // x 18 + 2 x 72 = 198.
    const std::string round = "D00 C5 " + Repeat("D00 D40", 6) + "D80 C7 C6 C4 ";
    const std::string strobes = Repeat("D00 C5 D00 D80 C7 C6 D00 D80 C4", 8);
    return round + strobes + round + strobes + round;
}

// Control codes run in the order 5, 7, 6, 4, and flag 0x1000 sends those still to come.
// Transact(7, 1, 0x1004) writes data 1 and code 7, reads four nibbles, selecting them with data 0
// to 3, then ends with C6 C4. A single nibble is read without a select byte.
const TraceCase kTraceCases[] = {
    {"command with one operand", [] { IceT0SendCommand(7, 0, -1, -1); }, "D07 C5 D00 C7 C6 C4"},
    {"operand equal to the command byte", [] { IceT0SendCommand(9, 9, -1, -1); }, "D09 C5 C7 C6 C4"},
    {"three operands, the last equal to the one before", [] { IceT0SendCommand(26, 0x80, 0x20, 0x20); },
     "D1A C5 D80 C7 D20 C6 C4"},
    {"two nibbles with the end strobe", [] { IceT0Transact(6, -1, 0x1002); }, "C6 D00 S D01 S C4"},
    {"plain step with data", [] { IceT0Transact(5, 9, 0); }, "D09 C5"},
    {"one nibble", [] { IceT0Transact(7, -1, 1); }, "C7 S"},
    {"end strobe after code 5", [] { IceT0Transact(5, 22, 0x1000); }, "D16 C5 C7 C6 C4"},
    {"end strobe after code 7 with four nibbles", [] { IceT0Transact(7, 1, 0x1004); },
     "D01 C7 D00 S D01 S D02 S D03 S C6 C4"},
    {"end strobe after code 4 adds nothing", [] { IceT0Transact(4, -1, 0x1000); }, "C4"},
    {"wait for a bit that is set at once", [] { IceT0Transact(4, -1, 0x8000); }, "C4 S"},
    {"low half of the address", [] { IceT0SetAddress16(0x1234); }, "D02 C5 C7 D34 C6 D12 C4"},
    {"whole address", [] { IceT0SetAddress32(0x12345678); },
     "D02 C5 C7 D78 C6 D56 C4 D03 C5 C7 D34 C6 D12 C4"},
    {"board byte write", [] { IceT0WriteBoardByte(0x10, 0x55); },
     "D02 C5 C7 D10 C6 D00 C4 D03 C5 C7 D00 C6 C4 D01 C5 D00 C7 D55 C6 C4"},
    {"board word read", [] { IceT0ReadBoardWord(0x10); },
     "D02 C5 C7 D10 C6 D00 C4 D03 C5 C7 D00 C6 C4 D01 C5 D01 C7 C6 D00 S D01 S D02 S D03 S C4"},
    {"configuration byte", [] { IceT0SendConfigByte(0xAB); }, "D12 C5 C7 DAB C6 C4"},
    {"clock pulses", [] { IceT0PulseClock(); }, Repeat("D00 D40", 6)},
    {"strobed word", [] { IceT0ReadWordStrobed(); }, "C5 S C7 S C6 S C4 S"},
    {"end of block, older board", [] { IceT0EndBlock(); }, "C5 " + Repeat("D00 D40", 6) + "C7 C6 C4"},
    {"end of block, family 17", [] { IceT0EndBlock(); }, "D05 C5 D5A C7 DA5 C6 DF0 C4", 1},
    {"resync, family 17", [] { IceT0Resync(); }, "D05 C5 D5A C7 DA5 C6 DF0 C4", 1},
    {"resync, older board", [] { IceT0Resync(); }, ResyncTrace()},
};

}  // namespace

TEST_F(IceT0Test, EachPrimitiveWritesItsPortSequence)
{
    for (const TraceCase& c : kTraceCases) {
        SCOPED_TRACE(c.name);
        recorder.accesses.clear();
        g_IceRun.family17 = c.family17;
        c.run();
        EXPECT_EQ(Trace(), Words(c.expected));
    }
}

TEST_F(IceT0Test, NothingTouchesThePortUnlessTheTypeZeroEmulatorIsInUse)
{
    // A non-zero word at address 0 makes the 0 expected from IceT0ReadBoardWord(0) proof of the
    // gate, not of empty board memory.
    board.boardWords[0] = 0x1234;
    for (int type : {kIceNone, kIcePrinterPort1, kIceUsb}) {
        IceUseKind(type);
        IceT0SendCommand(7, 0, 1, 2);
        EXPECT_EQ(IceT0Transact(6, 1, 0x1004), 0u);
        EXPECT_EQ(IceT0ReadNibbles(4), 0);
        EXPECT_EQ(IceT0ReadStatus(), 0);
        EXPECT_EQ(IceT0ReadWordStrobed(), 0);
        EXPECT_EQ(IceT0WaitStatusSet(0x10, 1), 0);
        EXPECT_EQ(IceT0WaitStatusClear(0x20, 1), 0);
        IceT0SetAddress32(0x12345678);
        EXPECT_EQ(IceT0ReadBoardWord(0), 0);
        IceT0WriteBoardByte(1, 2);
        IceT0SendConfigByte(3);
        IceT0PulseClock();
        IceT0EndBlock();
        IceT0Resync();
        IceT0Control(5);
        IceT0Data(1);
        EXPECT_EQ(IceT0RawStatus(), 0);
        IceT0Flush();
        // The list is not cleared between types, so one access by any call above fails this check.
        EXPECT_TRUE(recorder.accesses.empty()) << "type " << type;
    }
}

TEST_F(IceT0Test, BoardWordAndByteReachTheBoardAddress)
{
    // The address has bits in both 16-bit halves; if the high half were lost, the read would go to
    // 0x8005 and miss the word.
    board.boardWords[0x00018005] = 0xBEEF;
    EXPECT_EQ(IceT0ReadBoardWord(0x00018005), 0xBEEF);
    IceT0WriteBoardByte(0x00028004, 0x5A);
    EXPECT_EQ(board.boardBytes.at(0x00028004), 0x5A);
}

TEST_F(IceT0Test, WaitsReturnAtOnceWhenTheBitIsAlreadyThere)
{
    // The idle board drives status bit 4 (halted) and nothing else.
    EXPECT_EQ(IceT0WaitStatusSet(0x10, 0), 1);
    EXPECT_EQ(IceT0WaitStatusClear(0x20, 0), 1);
    // One status read per wait: the bit is tested before any delay or second poll.
    EXPECT_EQ(Trace(), Words("S S"));
}

TEST_F(IceT0Test, AWaitWhoseBitNeverChangesTimesOut)
{
    struct Case {
        bool set;
        int mask;
        // Non-zero selects the 500 ms limit, 0 the 2000 ms one.
        int shortWait;
        double limitMs;
    };
    for (const Case& c : {Case{true, 0x20, 1, 500}, Case{true, 0x40, 0, 2000}, Case{false, 0x10, 1, 500},
                          Case{false, 0x10, 0, 2000}}) {
        SCOPED_TRACE(testing::Message() << (c.set ? "set " : "clear ") << c.limitMs);
        // The virtual clock runs on from case to case, so the wait is measured as a difference.
        const double start = board.ElapsedMs();
        const int result = c.set ? IceT0WaitStatusSet(c.mask, c.shortWait) : IceT0WaitStatusClear(c.mask, c.shortWait);
        const double waited = board.ElapsedMs() - start;
        EXPECT_EQ(result, 0);
        EXPECT_GT(waited, c.limitMs);
        // With the check above, a 500 ms wait must end after more than 500 and less than 502 ms.
        EXPECT_LT(waited, c.limitMs + 2);
    }
}

TEST_F(IceT0Test, TransactWaitsOnTheBitItsFlagsName)
{
    // 0x4001: wait for bit 5 clear (clear on the idle board); 0x8000: bit 4 set (set); 0x9002 with the end strobe:
    // bit 6 set, which never comes, after 2000 ms.
    EXPECT_EQ(IceT0Transact(4, -1, 0x4001), 1u);
    // With a wait flag the low digit picks the status bit instead of a nibble count: 0, 1 and 2
    // stand for bits 4, 5 and 6.
    EXPECT_EQ(IceT0Transact(4, -1, 0x8000), 1u);
    const double start = board.ElapsedMs();
    recorder.accesses.clear();
    EXPECT_EQ(IceT0Transact(6, -1, 0x9002), 0u);
    EXPECT_GT(board.ElapsedMs() - start, 2000);
    // The end strobe goes out even after a time-out, so the control lines still finish on code 4.
    EXPECT_EQ(Trace().back(), "C4");
}

TEST_F(IceT0Test, NibbleReadsCorrectTheInvertedLine)
{
    IceLoopbackPort port(0x378);
    recorder.model = &port;
    struct Case {
        uint8_t status;
        int count;
        int expected;
    };
    for (const Case& c : {Case{0x80, 4, 0}, Case{0x00, 4, 0x8888}, Case{0xF0, 2, 0x77}, Case{0x1F, 7, 0x9999999},
                          Case{0x80, 8, 0}}) {
        // The port answers with the same status at every read, so one digit repeats: 0xF0 has the
        // high nibble F, F XOR 8 is 7, and two reads give 0x77.
        port.status = c.status;
        EXPECT_EQ(IceT0ReadNibbles(c.count), c.expected) << std::hex << int(c.status);
    }
    port.status = 0x80;
    EXPECT_EQ(IceT0ReadStatus(), 0);
    port.status = 0x3F;
    // Status keeps the corrected nibble in the high half and drops the low four bits: 3 XOR 8 is
    // B, hence 0xB0, while the nibble read below returns plain 0xB.
    EXPECT_EQ(IceT0ReadStatus(), 0xB0);
    EXPECT_EQ(IceT0Transact(7, -1, 1), 0xBu);
    // The loopback port is a local of this test, so the recorder must not keep pointing at it once
    // the test ends.
    recorder.model = &board;
}
