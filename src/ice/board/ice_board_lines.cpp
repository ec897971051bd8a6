#include "ice/board/ice_board_lines.h"

#include <cstdint>

#include "ice/port/ice_port_io.h"

void IceLineData(int byte)
{
    g_IcePortIo.writeByte2(static_cast<uint16_t>(g_IcePortData), static_cast<uint8_t>(byte));
}
void IceLineControl(int value)
{
    g_IcePortIo.writeByte2(static_cast<uint16_t>(g_IcePortControl), static_cast<uint8_t>(value));
}
int IceLineStatus() { return g_IcePortIo.readByte2(static_cast<uint16_t>(g_IcePortStatus)); }
void IceLineFlush() { g_IcePortIo.flush(); }
