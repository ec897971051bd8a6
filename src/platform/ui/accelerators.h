// The accelerator tables of the main window and the rule that picks the one in force.
#pragma once

#include <vector>

// Modifier bits of an accelerator key.
enum : unsigned { kAccelCtrl = 1, kAccelShift = 2, kAccelAlt = 4 };

struct AccelEntry {
    int key;             // a key code of the window system (Qt::Key)
    unsigned modifiers;  // kAccelCtrl | kAccelShift | kAccelAlt
    int command;
};

struct AccelTable {
    int id;  // the resource id: 159 the frame's own, 169 the editor's and the application's
    std::vector<AccelEntry> entries;

    // The command of a key, 0 when the table has none.
    int CommandFor(int key, unsigned modifiers) const;
};

enum : int { kAccelFrame = 159, kAccelEditor = 169 };

// Table 159, the frame's own (no document open): New, Open, Close, next and previous pane.
const AccelTable& FrameAccelTable();
// Table 169: the editor template's table, which the application also keeps for debug sessions.
const AccelTable& EditorAccelTable();

// The table in force: the active document's table when it has one; else the editor's table while a view docked
// in a bar has the keyboard focus; else the frame's current table.
const AccelTable& ChooseAccelerator(const AccelTable* activeDocumentTable, bool dockedViewHasFocus,
                                    const AccelTable& frameTable);
