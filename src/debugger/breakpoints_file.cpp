// The breakpoints in the project file: the breakpoint files as the BREAKFILE item list (keys from ITEM_1), the rows
// as BREAKPOINT's keys from ITEM_0, "file_line_enabled_hardware_count_type" with the flags as signed one-bit
// values (-1 set, 0 clear).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "builder/build_globals.h"
#include "builder/project.h"
#include "debugger/breakpoints.h"
#include "platform/ascii.h"
#include "platform/profile.h"

namespace {

constexpr const char* kSectionFiles = "BREAKFILE";
constexpr const char* kSectionRows = "BREAKPOINT";
constexpr size_t kValueMax = 256;

// Six decimal numbers separated by '_'; false when any is missing or malformed.
bool ParseRow(const std::string& value, long (&n)[6])
{
    const char* p = value.c_str();
    for (int i = 0; i < 6; ++i) {
        char* end = nullptr;
        n[i] = std::strtol(p, &end, 10);
        if (end == p)
            return false;
        if (i < 5) {
            if (*end != '_')
                return false;
            p = end + 1;
        } else {
            p = end;
        }
    }
    return true;
}

void LoadRows(const std::string& iniPath)
{
    // The section is read once; its keys are then taken from ITEM_0 upward until the first missing or empty one.
    std::unordered_map<std::string, std::string> values;
    for (auto& [key, value] : ProfileGetSection(iniPath, kSectionRows)) {
        std::string lower = key;
        for (char& ch : lower)
            ch = AsciiToLower(ch);
        values.emplace(std::move(lower), std::move(value));
    }
    int row = 0;
    for (int n = 0; row < kBreakpointRows; ++n) {
        const auto found = values.find("item_" + std::to_string(n));
        if (found == values.end())
            break;
        std::string value = found->second;
        if (value.empty())
            break;
        if (value.size() > kValueMax)
            value.resize(kValueMax);
        long v[6];
        if (!ParseRow(value, v))
            continue;
        const long file = v[0], line = v[1], enabled = v[2], hardware = v[3], count = v[4], type = v[5];
        if (file < 0 || file >= static_cast<long>(g_BreakpointFiles.size()) || line <= 0 || line > 0xFFFFF)
            continue;
        if (type != kBreakSingle && type != kBreakCountTrigger)
            continue;
        if (count > kBreakpointCountMax || (type == kBreakCountTrigger && count < kBreakpointCountMin))
            continue;
        bool duplicate = false;
        for (int r = 0; r < row && !duplicate; ++r)
            duplicate = g_BreakpointTable[r].file == file && g_BreakpointTable[r].line == static_cast<uint32_t>(line);
        if (duplicate)
            continue;
        BreakpointEntry& e = g_BreakpointTable[row++];
        e.file = static_cast<int>(file);
        e.line = e.baseLine = static_cast<uint32_t>(line);
        e.enabled = (enabled & 1) != 0;
        e.hardware = (hardware & 1) != 0;
        e.type = static_cast<int>(type);
        e.slot = static_cast<int>(hardware & 0xFF);
        // A single break keeps the count it was saved with; one below 2 would never be shown by the dialog.
        e.count = count < kBreakpointCountMin ? kBreakpointCountMin : static_cast<int>(count);
    }
}

bool SaveRows(const std::string& iniPath)
{
    std::vector<std::string> lines;
    int n = 0;
    for (const BreakpointEntry& e : g_BreakpointTable) {
        if (e.line == 0)
            continue;
        char text[96];
        std::snprintf(text, sizeof text, "ITEM_%d=%d_%u_%d_%d_%d_%d", n++, e.file, e.line, e.enabled ? -1 : 0,
                      e.hardware ? -1 : 0, e.count, e.type);
        lines.emplace_back(text);
    }
    // One write replaces the section: a failed write leaves the saved rows as they were.
    return lines.empty() ? ProfileDeleteSection(iniPath, kSectionRows)
                         : ProfileWriteSection(iniPath, kSectionRows, lines);
}

}  // namespace

bool DbgLoadSaveBreakpoints(int load, const std::string& iniPath)
{
    if (!g_Project.open) {
        if (!load)
            DbgClearAllBreakpoints();
        return true;
    }
    if (load) {
        for (BreakpointEntry& e : g_BreakpointTable)
            e = BreakpointEntry{};
        PrjReadItemListFrom(iniPath, g_BreakpointFiles, kSectionFiles);
        if (g_BreakpointFiles.size() > kBreakpointFilesMax)
            g_BreakpointFiles.resize(kBreakpointFilesMax);
        g_BreakpointMarkersDirty = 0;
        LoadRows(iniPath);
        DbgBindBreakpointFileIndexes();
        return true;
    }
    // A file whose name the project file cannot hold is not written; its rows go with it, before the files are
    // numbered, so that every row written names the file it was set in.
    DbgCompactBreakpointFiles();
    bool dropped = false;
    for (const std::string& file : g_BreakpointFiles) {
        if (!file.empty() && PrjItemNameFits(file, iniPath))
            continue;
        const long index = &file - g_BreakpointFiles.data();
        for (BreakpointEntry& e : g_BreakpointTable)
            if (e.line != 0 && e.file == index)
                e = BreakpointEntry{};
        dropped = true;
    }
    if (dropped)
        DbgCompactBreakpointFiles();
    bool ok = PrjWriteItemListTo(iniPath, g_BreakpointFiles, kSectionFiles);
    ok = SaveRows(iniPath) && ok;
    DbgClearAllBreakpoints();
    return ok;
}
