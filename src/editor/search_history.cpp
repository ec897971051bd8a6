/*
 * Keeps the five recent-string lists and moves them between memory and their sections of an ini
 * file. The dialogs' texts come in one at a time through Add or as a whole through Assign, and
 * both cut the list to its maximum. Load and Save number the keys from 1 in list order, so the
 * order on file is the order of recency. The two functions at the end run every list through
 * g_HistoryLists, so a list missing there is neither loaded nor saved.
 */
#include "editor/search_history.h"

#include <algorithm>

#include "platform/profile.h"

namespace {

// A value read from the file fits the 260-byte buffer its reader had: 259 characters and the terminator.
constexpr size_t kValueBuffer = 260;

std::string KeyOf(int index)
{
    return "STR_" + std::to_string(index);
}

}  // namespace

CHistoryList g_FindHistory(20, "EDIT_FIND");
CHistoryList g_ReplaceHistory(20, "EDIT_REPLACE");
CHistoryList g_FolderHistory(10, "EDIT_FOLDER");
CHistoryList g_TypeHistory(10, "EDIT_TYPE");
CHistoryList g_AddFolderHistory(10, "ADD_FOLDER");

CHistoryList* const g_HistoryLists[kMaxHistoryLists] = {&g_FindHistory, &g_ReplaceHistory, &g_FolderHistory,
                                                        &g_TypeHistory, &g_AddFolderHistory};
const int g_HistoryListCount = 5;

void CHistoryList::Add(const std::string& text)
{
    if (text.empty())
        return;
    // Erasing before inserting keeps a string from standing twice: adding B to A, B, C gives B, A,
    // C.
    std::erase(m_strings, text);
    m_strings.insert(m_strings.begin(), text);
    if (static_cast<int>(m_strings.size()) > m_maximum)
        m_strings.resize(static_cast<size_t>(std::max(0, m_maximum)));
}

void CHistoryList::Assign(const std::vector<std::string>& items)
{
    const size_t count = std::min(items.size(), static_cast<size_t>(std::max(0, m_maximum)));
    m_strings.assign(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(count));
}

void CHistoryList::Load(const std::string& iniPath)
{
    m_strings.clear();
    const ProfileSectionReader section(iniPath, m_section);
    for (int i = 1; i <= m_maximum; ++i) {
        std::string value = ProfileBufferValue(section.Get(KeyOf(i)), kValueBuffer);
        if (value.empty())
            break;
        m_strings.push_back(std::move(value));
    }
}

bool CHistoryList::Save(const std::string& iniPath) const
{
    // One write of the file; a text with blanks at its ends (a search for "x ") is quoted so that it reads back.
    ProfileBatch batch(iniPath);
    // Without the deletion, a list that got shorter would leave its old higher keys behind for
    // Load to read.
    bool ok = ProfileDeleteSection(iniPath, m_section);
    for (size_t i = 0; i < m_strings.size(); ++i)
        ok = ProfileWriteString(iniPath, m_section, KeyOf(static_cast<int>(i) + 1).c_str(),
                                ProfileQuotedValue(m_strings[i]).c_str()) &&
             ok;
    return batch.Commit() && ok;
}

void EditLoadHistoryLists(const std::string& iniPath)
{
    for (int i = 0; i < g_HistoryListCount; ++i)
        g_HistoryLists[i]->Load(iniPath);
}

bool EditSaveHistoryLists(const std::string& iniPath)
{
    bool ok = true;
    for (int i = 0; i < g_HistoryListCount; ++i)
        ok = g_HistoryLists[i]->Save(iniPath) && ok;
    return ok;
}
