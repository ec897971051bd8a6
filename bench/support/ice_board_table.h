// The benchmarks' port table onto the tests' software board: every access of the link goes to g_BenchBoard.
#pragma once

#include <cstdint>

#include "ice/port/ice_port_io.h"
#include "support/ice_ev_board_model.h"

inline IceEvBoardModel* g_BenchBoard = nullptr;

inline int BenchBoardRead(uint16_t port) { return g_BenchBoard->Read(port); }
inline int BenchBoardWrite(uint16_t port, uint8_t value)
{
    g_BenchBoard->Write(port, value);
    return 1;
}
inline int BenchBoardWriteWord(uint16_t port, uint16_t value)
{
    g_BenchBoard->WriteWide(port, value, 2);
    return 1;
}
inline int BenchBoardWriteDword(uint16_t port, uint32_t value)
{
    g_BenchBoard->WriteWide(port, value, 4);
    return 1;
}
inline const IcePortIoTable kBenchBoardTable = {BenchBoardRead, BenchBoardWrite,     BenchBoardRead,       BenchBoardWrite,
                                                IcePortNoOp,    BenchBoardWriteWord, BenchBoardWriteDword, IcePortNoOp};
