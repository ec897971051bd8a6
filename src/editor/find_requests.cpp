/*
 * Turns button presses of the two dialogs into request flag words. Each dialog has an object whose
 * m_first adds kFindRestart to its first press; the Find object also remembers the last direction.
 * The presses of one dialog must therefore go through the same object, in order.
 */
#include "editor/find_requests.h"

#include "editor/edit_find.h"

namespace {

int OptionFlags(bool wholeWord, bool matchCase)
{
    return (wholeWord ? kFindWholeWord : 0) | (matchCase ? kFindMatchCase : 0);
}

}  // namespace

int EditFindPresses::FindNextFlags(bool wholeWord, bool matchCase, bool down)
{
    int flags = kFindFromButton | OptionFlags(wholeWord, matchCase) | (down ? kFindDown : 0);
    // m_down still holds the previous press here, so it may be updated only after this test.
    if (m_first || down != m_down)
        flags |= kFindRestart;
    m_first = false;
    m_down = down;
    return flags;
}

int EditFindDialogResultFlags(bool matchCase, bool wholeWord, bool down)
{
    return kFindOk | kFindMarkAll | OptionFlags(wholeWord, matchCase) | (down ? kFindDown : 0);
}

int EditReplacePresses::Flags(Button button, bool wholeWord, bool matchCase, bool wholeFile)
{
    int flags = kFindReplaceDialog | kFindDown | OptionFlags(wholeWord, matchCase) | (wholeFile ? kFindFromButton : 0);
    if (m_first)
        flags |= kFindRestart;
    m_first = false;
    if (button == Replace)
        flags |= kFindReplaceOne;
    else if (button == ReplaceAll)
        flags |= kFindReplaceAll | kFindRestart;
    return flags;
}
