/*
 * Turns an editor position into a code address by two linear searches: the path among the last
 * build's files gives a file index, and that index with a line number is then looked for in the
 * source record of each code address, lowest address first.
 */
#include "debugger/source_lines.h"

#include <algorithm>

#include "asm/base/asm_globals.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "platform/ascii.h"
#include "platform/paths.h"
#include "platform/run_state.h"

int DbgFileIndexOfPath(const char* path)
{
    if (!path || !g_DebugInfoLoaded.load())
        return -1;
    // Paths compare as the platform compares them: either separator, ASCII case.
    const std::string wanted = AppNormalizePath(path);
    for (size_t i = 0; i < g_AsmSourceFiles.size(); ++i)
        if (AsciiEqualNoCase(AppNormalizePath(g_AsmSourceFiles[i]), wanted))
            return static_cast<int>(i);
    return -1;
}

uint32_t DbgCodeScanLimit()
{
    uint32_t limit = g_Emit.highestEmitted;
    // A ROM size of 0 must not count as a bound, or the limit would be 0 and no line would ever be
    // found.
    if (ChipAttributes::RomSize)
        limit = std::min(limit, ChipAttributes::RomSize);
    return std::min(limit, kCodeAddressCount);
}

int DbgFindLineAddress(int file, int line)
{
    if (file < 0 || line == 0 || !g_SourceRecords)
        return -1;
    const uint32_t limit = DbgCodeScanLimit();
    for (uint32_t address = 0; address < limit; ++address) {
        const AddressSourceRecord& r = g_SourceRecords[address];
        if (r.file == static_cast<uint32_t>(file) && r.line == static_cast<uint32_t>(line))
            return static_cast<int>(address);
    }
    return -1;
}
