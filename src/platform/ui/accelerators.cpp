/*
 * Maps a key press to a command number in two steps. ChooseAccelerator first picks a single table
 * from the state of the windows, then CommandFor searches that table alone. A key missing from the
 * chosen table is not looked up in the other one, so a shortcut that must work in both situations
 * needs an entry in both tables, as Ctrl+N and Ctrl+O have.
 */
#include "platform/ui/accelerators.h"

#include <Qt>

#include "platform/command_ids.h"

// Scans the entries in order and returns the first match, so a second entry with the same key and
// modifiers would never be reached.
int AccelTable::CommandFor(int key, unsigned modifiers) const
{
    // The modifiers must be equal, not merely contained: Ctrl+Shift+F11 arrives as 1 | 2 = 3 and
    // matches only the entry with 3, while Alt+F11 (4) matches none and gives 0. Any other bit
    // left in the argument would also prevent a match.
    for (const AccelEntry& e : entries)
        if (e.key == key && e.modifiers == modifiers)
            return e.command;
    // 0 means no match, so no entry can use 0 as its command.
    return 0;
}

const AccelTable& FrameAccelTable()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold it.
    static const AccelTable table{kAccelFrame,
                                  {
                                      {Qt::Key_N, kAccelCtrl, kCmdFileNew},
                                      {Qt::Key_O, kAccelCtrl, kCmdFileOpen},
                                      {Qt::Key_F4, kAccelCtrl, kCmdFileClose},
                                      {Qt::Key_F6, 0, kCmdNextPane},
                                      {Qt::Key_F6, kAccelShift, kCmdPrevPane},
                                  }};
    return table;
}

const AccelTable& EditorAccelTable()
{
    // Alt with the digits 0, 2 to 6 and 8 shows the bars; there is no Alt+7 although the View menu names it.
    static const AccelTable table{kAccelEditor,
                                  {
                                      {Qt::Key_0, kAccelAlt, kCmdViewWorkspace},
                                      {Qt::Key_2, kAccelAlt, kCmdViewOutput},
                                      {Qt::Key_3, kAccelAlt, kCmdViewWatch},
                                      {Qt::Key_4, kAccelAlt, kCmdViewVariables},
                                      {Qt::Key_5, kAccelAlt, kCmdViewRegisters},
                                      {Qt::Key_6, kAccelAlt, kCmdViewMemory},
                                      {Qt::Key_8, kAccelAlt, kCmdViewDisassembly},
                                      {Qt::Key_N, kAccelCtrl, kCmdFileNew},
                                      {Qt::Key_O, kAccelCtrl, kCmdFileOpen},
                                      {Qt::Key_P, kAccelCtrl, kCmdFilePrint},
                                      {Qt::Key_S, kAccelCtrl, kCmdFileSave},
                                      {Qt::Key_F10, 0, kCmdDebugStepOver},
                                      {Qt::Key_F10, kAccelCtrl, kCmdDebugRunToCursor},
                                      {Qt::Key_F11, 0, kCmdDebugStepInto},
                                      {Qt::Key_F11, kAccelShift, kCmdDebugStepOut},
                                      {Qt::Key_F11, kAccelCtrl | kAccelShift, kCmdTracePrevSingle},
                                      {Qt::Key_F12, 0, kCmdDebugPcToCursor},
                                      {Qt::Key_F3, kAccelCtrl, kCmdTraceNext},
                                      {Qt::Key_F3, kAccelCtrl | kAccelShift, kCmdTracePrev},
                                      {Qt::Key_F4, 0, kCmdNextError},
                                      {Qt::Key_F4, kAccelShift, kCmdPrevError},
                                      {Qt::Key_F5, 0, kCmdDebugGoOrBreak},
                                      {Qt::Key_F5, kAccelCtrl, kCmdDebugReset},
                                      {Qt::Key_F5, kAccelShift, kCmdDebugStopDebugging},
                                      {Qt::Key_F6, 0, kCmdNextPane},
                                      {Qt::Key_F6, kAccelCtrl, kCmdNextWindow},
                                      {Qt::Key_F6, kAccelShift, kCmdPrevPane},
                                      {Qt::Key_F7, 0, kCmdBuild},
                                      {Qt::Key_F8, 0, kCmdDownload},
                                      {Qt::Key_F9, 0, kCmdDebugToggleBreakpoint},
                                      {Qt::Key_F9, kAccelAlt, kCmdDebugBreakpoints},
                                      {Qt::Key_F9, kAccelCtrl | kAccelShift, kCmdDebugRemoveAllBreakpoints},
                                      {Qt::Key_Tab, kAccelCtrl, kCmdNextWindow},
                                  }};
    return table;
}

// The result refers to one of the arguments or to the static editor table; nothing is copied, so
// the tables passed in must outlive its use.
const AccelTable& ChooseAccelerator(const AccelTable* activeDocumentTable, bool dockedViewHasFocus,
                                    const AccelTable& frameTable)
{
    // Tested first, so a document's own table wins even while a docked view has the focus.
    if (activeDocumentTable)
        return *activeDocumentTable;
    if (dockedViewHasFocus)
        return EditorAccelTable();
    return frameTable;
}
