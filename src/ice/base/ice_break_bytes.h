// The break bytes that mark a code address's source record: whether a breakpoint stands there and which resource
// holds it. The breakpoint slots write them; the run routines of either target stop where one is set.
#pragma once

#include <cstdint>

enum IceBreakByte : uint8_t {
    kBreakByteCode = 3,           // code without a breakpoint
    kBreakByteRangeBase = 5,      // 5 + r: range slot r
    kBreakByteHwSlotBase = 69,    // 69 + s: single-address slot s
    kBreakByteSoftware = 77,      // software breakpoint
    kBreakByteCountedBase = 78,   // 78 + k: counted slot k (1 to 31)
};
