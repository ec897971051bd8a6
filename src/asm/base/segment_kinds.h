// The segment kinds and the test of the open segment, which the expression evaluator, the listing, emission and the
// declarations need without the segment directives themselves.
#pragma once

#include <cstdint>

// Segment kinds (g_Emit.segmentKind).
enum : uint8_t {
    kSegData = 1,
    kSegConst = 2,
    kSegCode = 4,
    kSegRom = 5,
};

inline bool AsmInCodeSegment(uint8_t kind) { return kind == kSegCode || kind == kSegRom; }

// Stops the assembly with "The command only be accessed At .CODE segment !!!" unless the open segment is `kind`;
// for kSegCode any code segment (.CODE or .ROM) will do. True when the segment takes the statement.
bool AsmRequireSegment(uint8_t kind);
