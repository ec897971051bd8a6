/*
 * Holds the build's message entries and the navigators that step through them. Recount takes a
 * snapshot of the list's size and kinds, and GotoCurrent tests that snapshot before it looks the
 * entry up in the list itself. After the list changes, a Recount or Refresh must therefore come
 * first, and SetCurrentEntry after it, because recounting also drops the position.
 */
#include "platform/error_list.h"

#include "platform/service_slot.h"

// The list must stay defined above the navigator: globals of one source file are constructed in
// order, and the navigator's constructor already counts the list.
CErrorList g_ErrorList;
CBuildErrorNavigator g_ErrorNavigator(g_ErrorList);

namespace {
ServiceSlot<ErrorNavigatorHost, ErrorNavigatorHost> g_hostSlot;
}

ErrorNavigatorHost* SetErrorNavigatorHost(ErrorNavigatorHost* host) { return g_hostSlot.Install(host); }
ErrorNavigatorHost& ErrorNavHost() { return g_hostSlot.Current(); }

// ---- the list -----------------------------------------------------------------------------------------------------

void CErrorList::AddTail(ErrorEntry entry)
{
    // Each entry has its own allocation, so a pointer from GetAt stays valid when the vector
    // grows, until the entry is removed.
    m_entries.push_back(std::make_unique<ErrorEntry>(std::move(entry)));
}

void CErrorList::RemoveAll()
{
    m_entries.clear();
}

ErrorEntry* CErrorList::GetAt(int index)
{
    // Negative indexes do occur: position 0 in a navigator asks for index -1.
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_entries[static_cast<std::size_t>(index)].get();
}

const ErrorEntry* CErrorList::GetAt(int index) const
{
    return const_cast<CErrorList*>(this)->GetAt(index);
}

// ---- the navigator ------------------------------------------------------------------------------------------------

void CErrorNavigator::Recount()
{
    m_errorCount = 0;
    m_warningCount = 0;
    m_currentEntry = 0;
    m_currentLine = 0;
    // Entries of other kinds count only here: kinds 1, 2, 2, 0 give four entries, one warning and
    // two errors.
    m_entryCount = m_list ? m_list->GetCount() : 0;
    for (int i = 0; i < m_entryCount; ++i) {
        const int kind = m_list->GetAt(i)->kind;
        if (kind == kErrorEntryWarning)
            ++m_warningCount;
        else if (kind == kErrorEntryError)
            ++m_errorCount;
    }
}

void CErrorNavigator::ClearAll()
{
    if (m_list)
        m_list->RemoveAll();
    Recount();
}

int CErrorNavigator::ForEachEntry(const ErrorEntryRoutine& routine) const
{
    int result = 0;
    if (!m_list)
        return result;
    for (int i = 0; i < m_list->GetCount(); ++i) {
        const ErrorEntry* entry = m_list->GetAt(i);
        // No result ends the walk early; results 1 then 0 return 0.
        result = routine(entry->file, entry->line);
    }
    return result;
}

void CErrorNavigator::Refresh()
{
    Recount();
    if (ErrorListWindow* window = Window())
        window->Invalidate(false);
}

const ErrorEntry* CErrorNavigator::CurrentEntryRecord() const
{
    // The current position is 1-based; 0 (nothing chosen yet) and a position past the list name no entry.
    return m_list ? m_list->GetAt(m_currentEntry - 1) : nullptr;
}

int CErrorNavigator::GotoCurrent()
{
    m_currentLine = 0;
    // This is the count of the last Recount, so entries added since then to an empty list are not
    // reached yet.
    if (m_entryCount == 0)
        return 0;
    const ErrorEntry* entry = CurrentEntryRecord();
    if (entry && entry->line != 0) {
        m_currentLine = entry->line;
        ShowLine(m_currentLine);
        ErrorNavHost().SetStatusText(entry->message);
    }
    return 1;
}

CBuildErrorNavigator::CBuildErrorNavigator(CErrorList& list)
{
    m_list = &list;
    // The base constructor has already run Recount, but without a list; this second run counts the
    // real entries.
    Recount();
}

int CBuildErrorNavigator::GotoCurrent()
{
    m_currentLine = 0;
    if (m_entryCount == 0)
        return 0;
    const ErrorEntry* entry = CurrentEntryRecord();
    if (entry && entry->line != 0) {
        m_currentFile = entry->file;
        m_currentLine = entry->line;
        ErrorNavHost().GotoBuildLocation(m_currentEntry);
        ErrorNavHost().SetStatusText(entry->message);
    }
    // The window is repainted even when the position named no entry or one without a line; only
    // the empty list returns before this.
    if (m_window)
        m_window->Invalidate(true);
    return 1;
}
