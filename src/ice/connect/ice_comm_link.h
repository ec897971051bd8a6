// The bit-serial register link: a two-wire handshaked line protocol over the printer port's control and status
// lines, to the hardware in which the simulator mirrors most of its special registers. The host sends a 1 by
// toggling control bit 2 and a 0 by toggling control bit 1; the device acknowledges by toggling status bit 6
// (after a 1) or status bit 5 (after a 0). The device sends its bits back the same way: the host toggles control
// bit 1 as a request and reads which status line toggles (bit 5 a 0, bit 6 a 1). A byte is a start bit 0 and
// bits 7 to 0; the device knows the commands 0 (identify: four id bytes back), 1 (read: an index out, its value
// back) and 2 (write: an index and a value out). The link is up (g_CommLinkUp, platform/run_state.h) from a
// resynchronisation that the device answered until the next one that it does not.
#pragma once

#include <cstdint>

// Status bits of the link's two answer lines, and the limit of one wait for an edge.
enum : int { kCommLine0 = 0x20, kCommLine1 = 0x40, kCommLines = 0x60 };
inline constexpr int kCommEdgeTimeoutMs = 1500;

// The link's state besides g_CommLinkUp. A reset is an assignment of IceCommLink{}.
struct IceCommLink {
    // The last bit exchange succeeded; a failed one clears it. While clear, a bit send still toggles its control
    // line but waits for no answer, a byte send stops after its start bit and a byte receive does nothing.
    int healthy = 0;
    int statusShadow = 0;   // status bits 5 and 6 as last seen
    int controlShadow = 0;  // the control register as last written; bits 1 and 2 are the two lines
    int yield = 0;          // give up the time slice between status reads
    uint8_t ids[4] = {};    // the four id bytes of a connected device
};
extern IceCommLink g_CommLink;

// Toggles control bit 2 (bit nonzero) or bit 1 in the shadow and writes it to the control register.
void IceLptToggleControl(int bit);
// The status lines that changed (kCommLine0, kCommLine1 or both), or 0 after kCommEdgeTimeoutMs. The first
// reading of one wait in which both lines changed is passed over.
int IceCommWaitEdge();
void IceCommSendBit(int bit);
int IceCommReceiveBit();
// A start bit 0, then bits 7 down to 0, while the link stays healthy.
void IceCommSendByte(uint8_t value);
// Eight bits, each asked for by a toggle of control bit 1, while the link stays healthy; the bits received so far
// when it breaks.
uint8_t IceCommReceiveByte();
// Selects the printer port (the connect's port search) and takes the shadows from its registers; 0 after "Print
// port not detected !!!" when there is none.
int IceCommOpenPort();
// Opens the port and clocks 65 one-bits, each from a healthy state, and one more: the link is up when the last
// was acknowledged.
void IceCommResync();
// The simulator's RAM-image cell of a register (the low 14 bits of the index select it). With the link up the
// device's value is read into the cell first (command 1); a failed read leaves the cell, resynchronises and sets
// the run state (1 while the target is busy, else 2).
uint32_t* IceCommReadRegister(uint32_t index);
// With the link up: command 2 with the index and the cell's low byte, then the value read back into the cell.
// Null, and nothing sent, when the link is down.
uint32_t* IceCommWriteRegister(uint32_t index);
