// The button presses of the Find and Replace dialogs as request flags (see edit_find.h), kept apart from the
// widgets: which press starts a new search, and what the Find dialog's result holds.
#pragma once

class EditFindPresses {
public:
    // Find Next: a dialog button's search with the options and the direction; a new search on the dialog's first
    // press, after a press that found nothing, and when the direction changed.
    int FindNextFlags(bool wholeWord, bool matchCase, bool down);
    // The last request found nothing: the next press starts again.
    void NothingFound() { m_first = true; }

private:
    bool m_first = true;
    bool m_down = true;
};

// The Find dialog's result after OK (MaskAll): 1 | 2 | match case 8 | whole word 4 | down 0x10.
int EditFindDialogResultFlags(bool matchCase, bool wholeWord, bool down);

class EditReplacePresses {
public:
    enum Button { FindNext, Replace, ReplaceAll };
    // Every press: from the Replace dialog, downwards, the options, Whole file as 0x20; a new search on the
    // dialog's first press and on Replace All.
    int Flags(Button button, bool wholeWord, bool matchCase, bool wholeFile);

private:
    bool m_first = true;
};
