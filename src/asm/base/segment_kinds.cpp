/*
 * Tests the open segment against the kind a statement needs and reports a mismatch as an error.
 */
#include "asm/base/segment_kinds.h"

#include "asm/base/asm_globals.h"
#include "asm/base/report.h"

bool AsmRequireSegment(uint8_t kind)
{
    if (kind == kSegCode ? AsmInCodeSegment(g_Emit.segmentKind) : g_Emit.segmentKind == kind)
        return true;
    AsmErrorTextStop("The command only be accessed At .CODE segment !!!");
    return false;
}
