/*
 * Keeps the rows and names behind the debugger's watch, register and symbol pages, and rebuilds
 * the call stack at each stop. Names are the lasting data: a session start turns them into
 * WatchItems, and later refreshes resolve the same names again and compare. Rows and names are
 * separate vectors joined only by counting, the n-th row of depth 0 belonging to the n-th name, so
 * an edit has to change both. At a stop the scope is set first, then the stack is walked, the
 * watch entries are refreshed and the status text is built.
 */
#include "debugger/watch_lists.h"

#include <cstdio>

#include "asm/expr/symbol_query.h"
#include "asm/front/tokenizer.h"
#include "chip/program_image.h"
#include "debugger/auto_items.h"
#include "debugger/ice_trace.h"
#include "debugger/run_services.h"
#include "debugger/symbol_names.h"
#include "debugger/target_values.h"
#include "debugger/target_values_bar.h"
#include "ice/base/ice_services.h"
#include "platform/editor_services.h"
#include "platform/run_state.h"
#include "sim/sim_pacing.h"
#include "sim/sim_state.h"
#include "sim/sim_trace.h"

std::vector<std::string> g_WatchNames[kWatchPages];
std::vector<uint32_t> g_WatchAddresses[kWatchPages];
std::vector<WatchItem> g_WatchItems[kWatchPages];
uint8_t g_WatchDirty[kWatchPages];

// The letter after a comma is the display format, so A and PFLAG start in binary and the other
// registers in hexadecimal.
const char* const kDefaultRegisterLayout = "A,b PCL PCH PFLAG,b H L DP0X Y Z DP1X STKP\x01";
std::string g_RegisterLayout = kDefaultRegisterLayout;
std::vector<std::string> g_RegisterNames;
std::vector<uint32_t> g_RegisterAddresses;
std::vector<int> g_RegisterFormats;
std::vector<WatchItem> g_RegisterItems;
std::vector<std::string> g_RegisterItemNames;
uint8_t g_RegisterDirty = 0;
// Starts at 1 so that the first DbgRebuildRegisterItems builds the rows from the layout text. Once
// it is 0, rebuilds start from the existing rows and so keep what was changed in the grid.
int g_RegisterRebuild = 1;

std::vector<WatchItem> g_IoAllItems;
std::vector<std::string> g_IoAllNames;
std::vector<WatchItem> g_IoDataItems;
std::vector<std::string> g_IoDataNames;

std::vector<std::string> g_CallStackTexts;
std::vector<uint32_t> g_CallStackAddresses;
CallStackMarker g_CallStackMarker;

WatchListHooks g_WatchListHooks;

namespace {

// The pages that have no list of their own yet (the live locals of a scope are not rows).
std::vector<WatchItem> g_NoItems;
std::vector<std::string> g_NoNames;
std::vector<std::string> g_AutoNames;  // the Auto items have no names of their own

// Folds only ASCII letters; other bytes, those above 0x7F included, must match exactly.
bool SameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// A request for hexadecimal leaves the item's format alone, so a format chosen by the resolver
// survives; any other format overrides it.
WatchItem Resolved(const std::string& name, int format = kWfHex)
{
    WatchItem item = DbgResolveWatchName(name);
    if (format != kWfHex)
        item.SetFormat(format);
    return item;
}

// The rows after `row` that lie deeper than it (the rows opened under it) removed.
void RemoveOpenRows(std::vector<WatchItem>& items, std::size_t row)
{
    // The run ends at the first row that is not deeper than the starting one. With depths
    // 0,1,2,1,0 and row 0, end stops at 4 and rows 1 to 3 go. The row itself must exist and stays.
    std::size_t end = row + 1;
    while (end < items.size() && items[end].depth > items[row].depth)
        ++end;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(row + 1), items.begin() + static_cast<std::ptrdiff_t>(end));
}

// The extra characters let a name with a bit suffix, such as "PFLAG.2", stay one entry instead of
// splitting at the dot.
bool IsLayoutNameChar(unsigned char c)
{
    return (AsmCharClass(c) & (kCharLetter | kCharDigit | kCharQuote)) || c == '#' || c == '`' || c == '.' ||
           c == '$';
}

int LayoutFormat(unsigned char letter)
{
    switch (letter) {
    case 'D':
    case 'd': return kWfDecimal;
    case 'B':
    case 'b': return kWfBinary;
    case 'C':
    case 'c': return kWfChar;
    default: return kWfHex;
    }
}

bool IsAsciiLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Walks the symbols from cursor 0 until next returns null. A name that does not resolve still gets
// its row, so items and names stay the same length and share indexes.
void FillSymbolPage(const char* (*next)(uint64_t*), std::vector<WatchItem>& items, std::vector<std::string>& names)
{
    items.clear();
    names.clear();
    uint64_t cursor = 0;
    while (const char* name = next(&cursor)) {
        names.emplace_back(name);
        items.push_back(DbgResolveWatchName(names.back()));
    }
}

void ShowMarkerChange()
{
    if (g_WatchListHooks.callStackMarkerChanged)
        g_WatchListHooks.callStackMarkerChanged();
}

}  // namespace

// ---- rows ---------------------------------------------------------------------------------------------------------

WatchRowList DbgWatchRowList(int pageKind)
{
    if (pageKind == 0)
        return {&g_AutoItems, &g_AutoNames, nullptr};
    // Each watch page has its own lists, while the four register kinds below share one set: a
    // change made through kind 8 shows in kinds 9 to 11 too.
    if (pageKind >= 4 && pageKind <= 7)
        return {&g_WatchItems[pageKind - 4], &g_WatchNames[pageKind - 4], &g_WatchDirty[pageKind - 4]};
    if (pageKind >= 8 && pageKind <= 11)
        return {&g_RegisterItems, &g_RegisterItemNames, &g_RegisterDirty};
    if (pageKind == 12)
        return {&g_IoAllItems, &g_IoAllNames, nullptr};
    if (pageKind >= 13 && pageKind <= 15)
        return {&g_IoDataItems, &g_IoDataNames, nullptr};
    // Kinds without lists get shared placeholder vectors rather than null pointers, so a caller
    // can use items and names without a test; only dirty may be null.
    return {&g_NoItems, &g_NoNames, nullptr};
}

const std::string* DbgWatchRowName(const WatchRowList& list, int row)
{
    if (!list.items || row < 0 || row >= static_cast<int>(list.items->size()) || (*list.items)[row].depth != 0)
        return nullptr;
    // Counts the entries above the row to find its name. With depths 0,1,1,0, row 3 has one entry
    // before it and takes names[1]. The pointer returned points into the vector, so it holds only
    // until the list changes.
    std::size_t name = 0;
    for (int i = 0; i < row; ++i)
        if ((*list.items)[i].depth == 0)
            ++name;
    return list.names && name < list.names->size() ? &(*list.names)[name] : nullptr;
}

// ---- watch pages ------------------------------------------------------------------------------------------------

void DbgSetWatchEntry(unsigned slot, const char* name, int value)
{
    // Slot 0x0002FFFF means page 2, append; 0x00020001 replaces entry 1 of page 2.
    const unsigned page = slot >> 16;
    const unsigned index = slot & 0xFFFF;
    if (page >= kWatchPages || !name)
        return;
    std::vector<std::string>& names = g_WatchNames[page];
    std::vector<uint32_t>& addresses = g_WatchAddresses[page];
    // DbgEditWatchEntry changes the names without touching the addresses, so the lengths may
    // differ here. Levelling them first puts the new address at the same index as its name.
    addresses.resize(names.size());
    if (index == 0xFFFF) {
        names.emplace_back(name);
        addresses.push_back(static_cast<uint32_t>(value));
    } else if (index < names.size()) {
        names[index] = name;
        addresses[index] = static_cast<uint32_t>(value);
    }
}

void DbgClearWatchLists()
{
    for (int k = 0; k < kWatchPages; ++k) {
        g_WatchNames[k].clear();
        g_WatchAddresses[k].clear();
        // The rows named the entries just removed: they go with them.
        g_WatchItems[k].clear();
    }
}

// Finds the name belonging to the row, then appends, inserts, renames or removes in both lists
// together. The dirty byte is not set here; the result only tells the caller whether something
// changed.
int DbgEditWatchEntry(int barNumber, int page, const char* text, int row, int insert)
{
    std::vector<WatchItem>* itemsOf = nullptr;
    std::vector<std::string>* namesOf = nullptr;
    if (barNumber == kBarRegister) {
        itemsOf = &g_RegisterItems;
        namesOf = &g_RegisterItemNames;
    } else {
        if (page < 0 || page >= kWatchPages)
            return 0;
        itemsOf = &g_WatchItems[page];
        namesOf = &g_WatchNames[page];
    }
    std::vector<WatchItem>& items = *itemsOf;
    std::vector<std::string>& names = *namesOf;
    const std::string value = text ? text : "";
    if (row < 0)
        return 0;
    // The name that goes with each entry: the entries before the row.
    std::size_t cursor = 0;
    // Rows opened under an entry have no name, so the row number and the name index drift apart:
    // with depths 0,1,0, row 2 goes with name 1.
    const std::size_t count = items.size();
    const std::size_t at = static_cast<std::size_t>(row);
    for (std::size_t i = 0; i < at && i < count; ++i)
        if (items[i].depth == 0)
            ++cursor;
    if (at == count) {
        if (value.empty())
            return 0;
        // After the last entry's name: names appended since the session started stay behind the new one.
        names.insert(names.begin() + static_cast<std::ptrdiff_t>(std::min(cursor, names.size())), value);
        items.push_back(Resolved(value));
        return 1;
    }
    // Only entries can be edited: a row opened under one is refused, as is a position past the
    // trailing row.
    if (at > count || items[at].depth != 0)
        return 0;
    // There may be fewer names than entries; the clamp keeps the insert position below within the
    // vector.
    cursor = std::min(cursor, names.size());
    // The row at this position has depth 0, so a new entry lands behind all rows opened under the
    // entry before it and does not split them.
    if (insert) {
        names.insert(names.begin() + static_cast<std::ptrdiff_t>(cursor), value);
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), Resolved(value));
        return 1;
    }
    // Retyping the same name, even in another case, counts as no change, so the open rows and the
    // old spelling stay.
    if (cursor < names.size() && !value.empty() && SameText(names[cursor], value))
        return 0;
    // The open rows must go before their entry is removed or renamed; left in place, they would
    // appear to belong to the entry above or to the new name.
    RemoveOpenRows(items, at);
    if (value.empty()) {
        if (cursor < names.size())
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(cursor));
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
        return 1;
    }
    if (cursor < names.size())
        names[cursor] = value;
    else
        names.push_back(value);
    // The old row's format is read before the row is overwritten, so a renamed entry keeps its
    // display format.
    items[at] = Resolved(value, items[at].GetFormat());
    return 1;
}

// Rows are made afresh from the names alone, so open rows and formats chosen in the grid are lost
// on the watch pages. A name that does not resolve keeps its row as a not-found item, which lets a
// later refresh bring it to life.
void DbgResolveWatchLists()
{
    for (int k = 0; k < kWatchPages; ++k) {
        g_WatchAddresses[k].clear();
        g_WatchItems[k].clear();
        for (const std::string& name : g_WatchNames[k]) {
            g_WatchAddresses[k].push_back(static_cast<uint32_t>(AsmExprToTargetAddress(name.c_str())));
            g_WatchItems[k].push_back(Resolved(name));
        }
    }
    DbgRebuildRegisterItems();
    FillSymbolPage(DbgNextRegisterSymbolName, g_IoAllItems, g_IoAllNames);
    FillSymbolPage(DbgNextDataSymbolName, g_IoDataItems, g_IoDataNames);
}

void DbgRefreshWatchEntries()
{
    for (int k = 0; k < kWatchPages; ++k) {
        std::vector<WatchItem>& items = g_WatchItems[k];
        const std::vector<std::string>& names = g_WatchNames[k];
        std::size_t name = 0;
        for (std::size_t row = 0; row < items.size(); ++row) {
            if (items[row].depth != 0)
                continue;
            // Rows and names advance together, so without a name left there is nothing to resolve
            // the remaining rows from.
            if (name >= names.size())
                break;
            // Carrying the old format over keeps a format picked by the user from looking like a
            // difference in the comparison, which covers every field of the item.
            const WatchItem now = Resolved(names[name++], items[row].GetFormat());
            if (!(now == items[row])) {
                // Only rows behind this one are erased, so the index stays valid and the loop,
                // which reads the size again each time, goes on with the next entry.
                RemoveOpenRows(items, row);
                items[row] = now;
            }
        }
    }
}

// ---- register layout --------------------------------------------------------------------------------------------

std::vector<LayoutName> DbgSplitRegisterLayout(const std::string& text)
{
    // For "A,b PCL" the scan takes "A", sees the comma and a letter, stores binary, skips the
    // space and then takes "PCL" as hexadecimal.
    std::vector<LayoutName> out;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!IsLayoutNameChar(c)) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < n && IsLayoutNameChar(static_cast<unsigned char>(text[i])))
            ++i;
        LayoutName entry{text.substr(start, i - start), kWfHex};
        // Exactly one letter is taken as the format, so a separator should follow it; further
        // letters would start a new name. A comma with no letter behind it is skipped like other
        // separators.
        if (i + 1 < n && text[i] == ',' && IsAsciiLetter(static_cast<unsigned char>(text[i + 1]))) {
            entry.format = LayoutFormat(static_cast<unsigned char>(text[i + 1]));
            i += 2;
        }
        out.push_back(std::move(entry));
    }
    return out;
}

void DbgParseRegisterLayout(int page)
{
    g_RegisterNames.clear();
    g_RegisterAddresses.clear();
    g_RegisterFormats.clear();
    for (const LayoutName& entry : DbgSplitRegisterLayout(g_RegisterLayout)) {
        const int32_t address = AsmNameToTargetAddress(entry.name.c_str());
        // An unknown name is left out of all three lists, so that one index fits the name, its
        // address and its format.
        if (address == kNoTargetAddress)
            continue;
        g_RegisterNames.push_back(entry.name);
        g_RegisterAddresses.push_back(static_cast<uint32_t>(address));
        g_RegisterFormats.push_back(entry.format);
    }
}

// Works in two ways. With the rebuild flag set, the rows come from the layout text; otherwise the
// present entries are resolved again in their order, and their open rows are closed.
void DbgRebuildRegisterItems()
{
    if (g_RegisterRebuild) {
        g_RegisterRebuild = 0;
        DbgParseRegisterLayout(0);
        g_RegisterItems.clear();
        g_RegisterItemNames.clear();
        for (std::size_t i = 0; i < g_RegisterNames.size(); ++i) {
            WatchItem item = DbgResolveWatchName(g_RegisterNames[i]);
            // The layout's format applies only where the resolver left hexadecimal, so a format
            // the resolver chose itself wins.
            if (item.GetFormat() == kWfHex)
                item.SetFormat(g_RegisterFormats[i]);
            g_RegisterItems.push_back(item);
            g_RegisterItemNames.push_back(g_RegisterNames[i]);
        }
        // The rows carry their formats from here on, and the second way of rebuilding reads them
        // from there.
        g_RegisterFormats.clear();
        return;
    }
    std::vector<WatchItem> items;
    std::vector<std::string> names;
    std::size_t name = 0;
    for (const WatchItem& old : g_RegisterItems) {
        if (old.depth != 0)
            continue;
        if (name >= g_RegisterItemNames.size())
            break;
        const std::string& text = g_RegisterItemNames[name++];
        WatchItem item = Resolved(text, old.GetFormat());
        // Unlike the watch pages, this page drops an entry that no longer resolves, together with
        // its name. It returns only when the rows are built from a layout that names it.
        if (item.GetKind() == kWiNotFound)
            continue;
        items.push_back(item);
        names.push_back(text);
    }
    g_RegisterItems = std::move(items);
    g_RegisterItemNames = std::move(names);
}

void DbgResetRegisterLayout()
{
    g_RegisterLayout = kDefaultRegisterLayout;
    g_RegisterDirty = 2;
    // Must be set before the call below, which would otherwise resolve the old rows again instead
    // of reading the default layout.
    g_RegisterRebuild = 1;
    DbgRebuildRegisterItems();
}

int DbgEditRegisterLayout(int page)
{
    if (!g_WatchListHooks.askString)
        return 0;
    std::string text;
    // The prompt works with carriage return and line feed pairs, the layout with the byte 1: "A",
    // 1, "B" is shown as two lines and turned back below. Without a prompt hook, or when the user
    // cancels, the layout stays untouched.
    for (char c : g_RegisterLayout) {
        if (c == '\x01')
            text += "\r\n";
        else
            text.push_back(c);
    }
    if (!g_WatchListHooks.askString("Register", text, 0, 5))
        return 0;
    std::string layout;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            layout.push_back('\x01');
            ++i;  // the line feed after it
        } else if (text[i] == '\n') {
            layout.push_back('\x01');  // a line end typed without its carriage return
        } else {
            layout.push_back(text[i]);
        }
    }
    g_RegisterLayout = layout;
    g_RegisterDirty = 1;
    DbgParseRegisterLayout(page);
    return 1;
}

// Either output may be null. For a page other than 0 the outputs keep what they held, so the
// caller should not expect them emptied.
void DbgGetRegisterPageLists(int page, std::vector<std::string>* names, std::vector<uint32_t>* addresses)
{
    if (page != 0)
        return;
    if (names)
        *names = g_RegisterNames;
    if (addresses)
        *addresses = g_RegisterAddresses;
}

// ---- call stack and status --------------------------------------------------------------------------------------

std::string DbgStatusText(bool emulator, uint32_t cycles, long milliseconds, long cyclesPerSecond, uint32_t trace)
{
    // A trace word of 0x00050010 means position 5 of 16 records.
    const int position = static_cast<int>(trace >> 16);
    const int count = static_cast<int>(trace & 0xFFFF);
    char text[160];
    // A count above 4096 leaves out the trace line. In both branches the emulator's text has no
    // milliseconds line.
    if (count > 4096) {
        if (emulator)
            std::snprintf(text, sizeof text, "Cyc: %13X\nCyc/Sec: % 9ld", cycles, cyclesPerSecond);
        else
            std::snprintf(text, sizeof text, "Cyc: %13X\nmS:  % 13ld\nCyc/Sec: % 9ld", cycles, milliseconds,
                          cyclesPerSecond);
    } else if (emulator) {
        std::snprintf(text, sizeof text, "Cyc: %13X\nCyc/Sec: % 9ld\nTrace: % 5d/% 5d", cycles, cyclesPerSecond,
                      position, count);
    } else {
        std::snprintf(text, sizeof text, "Cyc: %13X\nmS:  % 13ld\nCyc/Sec: % 9ld\nTrace: % 5d/% 5d", cycles,
                      milliseconds, cyclesPerSecond, position, count);
    }
    return text;
}

void DbgRefreshCallStackAndStatus()
{
    g_CallStackTexts.clear();
    g_CallStackAddresses.clear();
    const uint32_t pc = g_SimCpu.pc;
    g_CallStackTexts.push_back(DbgProcNameAt(pc));
    g_CallStackAddresses.push_back(pc);
    // The scope is set to the procedure at the PC before the watch entries are resolved again
    // further down.
    DbgSetScope(DbgProcAt(pc), pc);
    int cursor = DbgStackTopAddress();
    // Each return address is one entry; the stack holds at most 128 pairs, so the walk always ends.
    for (int guard = 0; guard < 256; ++guard) {
        const int address = DbgNextStackEntry(&cursor);
        // A cursor of 0 marks the end of the stack. It is tested before the address is used, so
        // the result of that last call does not become an entry.
        if (cursor == 0)
            break;
        g_CallStackTexts.push_back(DbgProcNameAt(static_cast<uint32_t>(address)));
        g_CallStackAddresses.push_back(static_cast<uint32_t>(address));
    }
    // The marker belonged to an entry of the previous stack, so it is cleared and the editors are
    // told before the new state is shown.
    g_CallStackMarker = {};
    ShowMarkerChange();
    DbgRefreshWatchEntries();

    const bool emulator = g_IceAttached != 0;
    uint32_t trace = 0;
    // Position and count come from the emulator's trace when one is attached, otherwise from the
    // simulator's; both use the packed form DbgStatusText takes apart.
    if (emulator)
        trace = static_cast<uint32_t>(DbgIceTracePosition());
    else
        trace = SimTraceGetPosition();
    const uint32_t cycles = g_SimCpu.cycleCount;
    const std::string text = DbgStatusText(emulator, cycles, DbgSimulatedMilliseconds(), g_SimMeasuredRate.load(), trace);
    if (!g_Ice.search.preferUsb && g_WatchListHooks.setDebugPaneText)
        g_WatchListHooks.setDebugPaneText(text.c_str());
}

void DbgSelectCallStackEntry(int index)
{
    if (index < 0 || index >= static_cast<int>(g_CallStackAddresses.size()))
        return;
    const uint32_t address = g_CallStackAddresses[static_cast<std::size_t>(index)];
    // The scope follows the chosen entry even when its address has no source line to show.
    DbgSetScope(DbgProcAt(address), address);
    const AddressSourceRecord* record = ImgGetSourceRecord(address);
    // Without a usable source line the function stops here, and the earlier marker and the
    // editor's position remain.
    if (!record || record->line == 0 || record->IsSpecialLine())
        return;
    // Entry 0 is the PC itself, so choosing it removes the marker instead of setting one.
    if (index != 0)
        g_CallStackMarker = {record->file, record->line};
    else
        g_CallStackMarker = {};
    ShowMarkerChange();
    AppShowSourcePosition(record->line, record->file);
}

void DbgInstallWatchListHooks()
{
    g_QueryHooks.setWatchEntry = [](int page, const char* name, int32_t address) {
        // The low half 0xFFFF asks for an append, so page 2 becomes slot 0x0002FFFF. A negative
        // page ends up above the last watch page and is ignored by DbgSetWatchEntry.
        DbgSetWatchEntry(static_cast<unsigned>(page) << 16 | 0xFFFF, name, address);
    };
}
