// The recent-string lists of the searches: the texts searched for and replaced with, and the folders and file
// types of Find in Files. They fill the dialogs' combo boxes, most recent first, and live in K7ASM.IN2 between
// runs, one section per list with keys STR_1, STR_2, ...
#pragma once

#include <string>
#include <vector>

class CHistoryList {
public:
    CHistoryList(int maximum, const char* section) : m_maximum(maximum), m_section(section) {}

    // Puts the text first (an equal string, compared exactly, leaves its old place) and drops the strings beyond
    // the maximum; an empty text changes nothing.
    void Add(const std::string& text);
    // Replaces the strings by the first `maximum` of `items` (a list box's items, in order).
    void Assign(const std::vector<std::string>& items);
    // Reads STR_1 up to STR_<maximum> of the section (each up to 259 characters) and stops at the first empty one.
    void Load(const std::string& iniPath);
    // Deletes the section, then writes the strings as STR_1, STR_2, ... in order. False when the file could not
    // be written.
    bool Save(const std::string& iniPath) const;

    const std::vector<std::string>& Strings() const { return m_strings; }
    int Maximum() const { return m_maximum; }
    const std::string& Section() const { return m_section; }
    void Clear() { m_strings.clear(); }

private:
    int m_maximum;
    std::string m_section;
    std::vector<std::string> m_strings;
};

extern CHistoryList g_FindHistory;       // EDIT_FIND, 20: texts searched for (Find, Replace, Find in Files)
extern CHistoryList g_ReplaceHistory;    // EDIT_REPLACE, 20: replacement texts
extern CHistoryList g_FolderHistory;     // EDIT_FOLDER, 10: Find in Files folders
extern CHistoryList g_TypeHistory;       // EDIT_TYPE, 10: Find in Files file-type lists
extern CHistoryList g_AddFolderHistory;  // ADD_FOLDER, 10: Find in Files additional folders

// Every list that is loaded and saved with the settings (at most 10), and their count.
constexpr int kMaxHistoryLists = 10;
extern CHistoryList* const g_HistoryLists[kMaxHistoryLists];
extern const int g_HistoryListCount;

// Load and Save for every list; the main frame calls them with the path of K7ASM.IN2 when it is created and when
// it is destroyed.
void EditLoadHistoryLists(const std::string& iniPath);
bool EditSaveHistoryLists(const std::string& iniPath);
