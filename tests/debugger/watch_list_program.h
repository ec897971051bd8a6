// The small program of the watch list and grid tests: a three-byte array at 0x20 and a byte at 0x23 on the
// QL3P7077, and the lists put back as a program start finds them.
#pragma once

#include "debugger/debug_settings.h"
#include "debugger/watch_lists.h"

inline constexpr char kWatchListProgram[] = "        CHIP    QL3P7077\n"
                                            ".DATA\n"
                                            "        ORG     0x20\n"
                                            "buf     DS      3\n"
                                            "count   DS      1\n"
                                            ".CODE\n"
                                            "        ORG     0\n"
                                            "        JMP     start\n"
                                            "        ORG     8\n"
                                            "start:  MOV     A, #0x11\n"
                                            "        JMP     start\n";

inline void ClearWatchListsForTest()
{
    for (int k = 0; k < kWatchPages; ++k) {
        g_WatchNames[k].clear();
        g_WatchAddresses[k].clear();
        g_WatchItems[k].clear();
        g_WatchDirty[k] = 0;
    }
    g_RegisterLayout = kDefaultRegisterLayout;
    g_RegisterItems.clear();
    g_RegisterItemNames.clear();
    g_RegisterDirty = 0;
    g_RegisterRebuild = 1;
    g_PrjIncludeSortByName = g_PrjLibrarySortByName = 0;
}
