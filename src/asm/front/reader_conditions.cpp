/*
 * Keeps the open conditionals of the running context as a stack of 32-bit words whose top is
 * g_Reader.frameRecord itself, so the next frame's record lands right above them. Reads,
 * replacements and pops go through AsmCondDepth first, which keeps them off the context's bottom
 * word.
 */
#include "asm/front/reader.h"

#include <algorithm>

#include "asm/base/messages.h"
#include "asm/front/reader_internal.h"
#include "asm/base/report.h"

using namespace rdr;

bool AsmCondPushEntry(uint32_t entry)
{
    const uint32_t limit = std::min(g_Reader.frameAreaLimit, kFrameAreaSize);
    // Testing for a position past the limit first keeps the unsigned subtraction from wrapping.
    if (g_Reader.frameRecord > limit || limit - g_Reader.frameRecord < 4) {
        AsmFatal(msg::Over_Stack);
        return false;
    }
    Put32(g_Reader.frameRecord, entry);
    g_Reader.frameRecord += 4;
    return true;
}

uint32_t AsmCondDepth()
{
    const uint32_t bottom = CondBottom();
    if (g_Reader.frameRecord < bottom + 4)
        return 0;
    // With the bottom at 100 and frameRecord at 112, two entries are open, at 104 and 108.
    return (g_Reader.frameRecord - bottom - 4) / 4;
}

uint32_t AsmCondTopEntry()
{
    if (AsmCondDepth() == 0)
        return 0;
    return Get32(g_Reader.frameRecord - 4);
}

void AsmCondSetTopEntry(uint32_t entry)
{
    if (AsmCondDepth() != 0)
        Put32(g_Reader.frameRecord - 4, entry);
}

uint32_t AsmCondPopEntry()
{
    if (AsmCondDepth() == 0)
        return 0;
    g_Reader.frameRecord -= 4;
    // The popped word stays intact in the area until the next push overwrites it.
    return Get32(g_Reader.frameRecord);
}

void AsmCheckCondNesting()
{
    bool reported = false;
    auto report = [&](int id) {
        // Later blocks are still popped, but silently.
        if (!reported)
            AsmError(id);
        reported = true;
    };
    while (AsmCondDepth() != 0) {
        const uint32_t top = AsmCondTopEntry();
        if (top == 0)
            break;
        // States 9-14 take two entries off; if only one is open, the second pop does nothing.
        if (top >= 9 && top <= 14) {
            AsmCondPopEntry();
            AsmCondPopEntry();
            report(msg::Loss_ENDS);
        } else if (top < 9) {
            AsmCondPopEntry();
            report(msg::Loss_ENDIF);
        } else if (top == kCondDataBlockEntry) {
            AsmCondPopEntry();
            report(msg::Loss_DBE);
        } else {
            AsmCondSetTopEntry(0);
            report(msg::Loss_ENDIF);
            break;
        }
    }
    g_DataBlockOpen = 0;
}
