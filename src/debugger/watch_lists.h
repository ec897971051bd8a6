// The lists behind the Watch, Register and Variable pages: the names the user watches on four watch pages, the
// register layout that decides which registers the "Reg" page shows, the lists of every register and every data
// symbol ("All" and "DS"), and the call stack with the status text shown after each stop.
//
// A page's rows are WatchItems; an item of depth 0 is an entry that has a name of its own (typed, taken from the
// layout or from the symbol walk), kept in the page's name list in row order; deeper rows were opened under it.
// User-interface-thread state, like the value layer the rows read through.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "debugger/watch_items.h"

constexpr int kWatchPages = 4;
// The bar numbers of the pages' bars (as the View commands count them from 380).
enum : int { kBarWatch = 3, kBarVariable = 4, kBarRegister = 5 };

// Watch pages.
extern std::vector<std::string> g_WatchNames[kWatchPages];  // what the user typed, in page order; what is saved
extern std::vector<uint32_t> g_WatchAddresses[kWatchPages];  // beside the names; nothing reads them back
extern std::vector<WatchItem> g_WatchItems[kWatchPages];
// 0 saved; 2 changed in the grid.
extern uint8_t g_WatchDirty[kWatchPages];

// The register page.
extern std::string g_RegisterLayout;  // names with optional formats; lines separated by the byte 1
extern std::vector<std::string> g_RegisterNames;   // the layout's names that the symbol table knows
extern std::vector<uint32_t> g_RegisterAddresses;  // one per name
extern std::vector<int> g_RegisterFormats;         // one per name while the items are rebuilt, then emptied
extern std::vector<WatchItem> g_RegisterItems;
extern std::vector<std::string> g_RegisterItemNames;  // the names of the register page's entries, in row order
// 0 saved; 1 the layout text was edited as text; 2 the list was changed in the grid.
extern uint8_t g_RegisterDirty;
extern int g_RegisterRebuild;
// "A,b PCL PCH PFLAG,b H L DP0X Y Z DP1X STKP" and the separator byte.
extern const char* const kDefaultRegisterLayout;

// The symbol pages: every register symbol ("All") and every data symbol ("DS"), with their names.
extern std::vector<WatchItem> g_IoAllItems;
extern std::vector<std::string> g_IoAllNames;
extern std::vector<WatchItem> g_IoDataItems;
extern std::vector<std::string> g_IoDataNames;

// The call stack: entry 0 the PC, then one entry per return address.
extern std::vector<std::string> g_CallStackTexts;
extern std::vector<uint32_t> g_CallStackAddresses;
// The source position of the call-stack entry the user chose (file index, line); line 0 when none.
struct CallStackMarker {
    int file = 0;
    uint32_t line = 0;
};
extern CallStackMarker g_CallStackMarker;

// ---- the rows of a grid page ----------------------------------------------------------------------------------
// The lists of one page kind (0 Auto, 1-3 Local, 4-7 Watch 1-4, 8-11 Reg, 12 All, 13-15 DS): the rows, the names
// of its entries and its needs-saving byte (null for pages that are not saved).
struct WatchRowList {
    std::vector<WatchItem>* items = nullptr;
    std::vector<std::string>* names = nullptr;
    uint8_t* dirty = nullptr;
};
WatchRowList DbgWatchRowList(int pageKind);
// The name of an entry's row (depth 0): null for a row opened under an entry, past the end, or without a name.
const std::string* DbgWatchRowName(const WatchRowList& list, int row);

// ---- the watch pages --------------------------------------------------------------------------------------------
// slot = page << 16 | index: index 0xFFFF appends, another index replaces that existing entry. A page above 3
// does nothing. Neither the rows nor the dirty byte change; the name shows after the next session start.
void DbgSetWatchEntry(unsigned slot, const char* name, int value);
// Every watch page's names, addresses and rows emptied (a project closes).
void DbgClearWatchLists();
// An edit of a page's entries at a row: bar kBarRegister the register page, any other bar watch page `page`.
// insert: a new entry before the row's; otherwise the row's entry renamed (an empty text removes it). On the
// trailing row (row = the number of rows) a text is appended. 1 when something changed.
int DbgEditWatchEntry(int barNumber, int page, const char* text, int row, int insert);
// Session start: every watch page rebuilt from its names, the register items, the "All" and "DS" lists.
void DbgResolveWatchLists();
// After each stop: every entry resolved again; an entry that now stands for something else loses its open rows.
void DbgRefreshWatchEntries();

// ---- the register layout ------------------------------------------------------------------------------------
struct LayoutName {
    std::string name;
    int format = kWfHex;
};
// The names of a layout text and their formats (",D" decimal, ",B" binary, ",C" character, any other letter
// hexadecimal).
std::vector<LayoutName> DbgSplitRegisterLayout(const std::string& text);
void DbgParseRegisterLayout(int page);
void DbgRebuildRegisterItems();
void DbgResetRegisterLayout();
// "Register": the layout edited as text, one line per line of the layout. 1 when the user confirmed.
int DbgEditRegisterLayout(int page);
void DbgGetRegisterPageLists(int page, std::vector<std::string>* names, std::vector<uint32_t>* addresses);

// ---- call stack and status ------------------------------------------------------------------------------------
// After each stop: the call stack rebuilt (entry 0 scopes the Auto page), the watch entries refreshed and the
// status text given to the Debug pane.
void DbgRefreshCallStackAndStatus();
// The user chose a call-stack entry: its procedure scopes the Auto page and the editor shows its line, marked for
// entries other than 0.
void DbgSelectCallStackEntry(int index);
// The status text: cycles, simulated milliseconds (simulator only), cycles per second, and, with 4096 records or
// fewer, the trace position (position << 16 | count).
std::string DbgStatusText(bool emulator, uint32_t cycles, long milliseconds, long cyclesPerSecond, uint32_t trace);

// Services of the windows; each may be left null.
struct WatchListHooks {
    // The text prompt: 1 on OK with the text changed in place.
    int (*askString)(const std::string& caption, std::string& text, int requireText, int lines) = nullptr;
    // The Debug pane's text replaced.
    void (*setDebugPaneText)(const char* text) = nullptr;
    // The marked call-stack line changed: the editors repaint.
    void (*callStackMarkerChanged)() = nullptr;
};
extern WatchListHooks g_WatchListHooks;
// Fills the assembler's symbol search hook that appends a name to a watch page.
void DbgInstallWatchListHooks();
