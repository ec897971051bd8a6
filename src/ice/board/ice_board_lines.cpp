/*
 * Each function narrows its int arguments to a 16-bit port address and an 8-bit value and makes
 * one g_IcePort.io call; flushing is left to the caller.
 */
#include "ice/board/ice_board_lines.h"

#include <cstdint>

#include "ice/port/ice_port_io.h"

void IceLineData(int byte)
{
    g_IcePort.io.writeByte2(static_cast<uint16_t>(g_IcePort.data), static_cast<uint8_t>(byte));
}
void IceLineControl(int value)
{
    g_IcePort.io.writeByte2(static_cast<uint16_t>(g_IcePort.control), static_cast<uint8_t>(value));
}
int IceLineStatus() { return g_IcePort.io.readByte2(static_cast<uint16_t>(g_IcePort.status)); }
void IceLineFlush() { g_IcePort.io.flush(); }
