#include "editor/find_in_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "editor/edit_find.h"
#include "editor/find_match.h"
#include "editor/line_reader.h"
#include "editor/location_lists.h"
#include "editor/search_history.h"
#include "platform/ascii.h"
#include "platform/editor_services.h"

int g_FindFlags = 0;
std::string g_FindText;
int g_FindOccurrences = 0;
SharedFlag g_FindRunning{0};
int g_FindSubfolders = 0;
int g_FindOutputPane2 = 0;
void (*g_FindWaitPump)() = nullptr;

void FindInFilesPane::ResetLocations(int which) { OutResetFindLocations(which); }
int FindInFilesPane::AddLocation(const std::string& file, int line) { return OutAddFindLocation(file, line); }

namespace {

unsigned char Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// Equal to the folder, or below it.
bool IsInside(std::string_view folder, std::string_view other)
{
    if (AsciiEqualNoCase(folder, other))
        return true;
    return folder.size() > other.size() && folder[other.size()] == '/' &&
           AsciiEqualNoCase(folder.substr(0, other.size()), other);
}

bool GlobNoCase(std::string_view name, std::string_view pattern)
{
    // The classic two-pointer match with one backtrack point for the last '*'.
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' ||
                    Lower(static_cast<unsigned char>(pattern[p])) == Lower(static_cast<unsigned char>(name[n])))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

struct Entry {
    std::string name;
    bool folder;
};

// The entries of a folder without "." and "..", in name order ignoring case (the order is the pane's order).
std::vector<Entry> ReadFolder(const std::string& folder)
{
    std::vector<Entry> entries;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return entries;
    while (dirent* d = readdir(dir)) {
        std::string name = d->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        if (stat((folder + "/" + name).c_str(), &st) != 0)
            continue;
        entries.push_back({std::move(name), S_ISDIR(st.st_mode)});
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const auto less = [](char x, char y) {
            return Lower(static_cast<unsigned char>(x)) < Lower(static_cast<unsigned char>(y));
        };
        if (std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(), less))
            return true;
        if (std::lexicographical_compare(b.name.begin(), b.name.end(), a.name.begin(), a.name.end(), less))
            return false;
        return a.name < b.name;
    });
    return entries;
}

std::vector<std::string> SplitPatterns(const std::string& types)
{
    std::vector<std::string> patterns;
    size_t start = 0;
    for (;;) {
        const size_t semi = types.find(';', start);
        patterns.push_back(types.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
        if (semi == std::string::npos)
            return patterns;
        start = semi + 1;
    }
}

// The line as the pane shows it: each run of blanks (spaces and tabs) one space.
void AppendSquashed(std::string& out, const char* text, size_t length)
{
    bool blank = false;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t') {
            if (!blank)
                out += ' ';
            blank = true;
        } else {
            out += c;
            blank = false;
        }
    }
}

class Search {
public:
    Search(FindInFilesPane& pane, std::string types)
        : m_pane(pane), m_patterns(SplitPatterns(types)),
          m_options{(g_FindFlags & kFindFlagMatchCase) != 0, (g_FindFlags & kFindFlagWholeWord) != 0}
    {
    }

    void Folder(const std::string& folder, bool subfolders)
    {
        struct stat st {};
        if (!Running() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return;
        // A folder reached again (through a link) is searched once: a link loop cannot hang the search.
        if (!m_seen.insert({st.st_dev, st.st_ino}).second)
            return;
        const std::vector<Entry> entries = ReadFolder(folder);
        std::vector<bool> searched(entries.size(), false);
        for (const std::string& pattern : m_patterns) {
            for (size_t i = 0; i < entries.size() && Running(); ++i) {
                if (entries[i].folder || searched[i] || !EditMatchFilePattern(entries[i].name, pattern))
                    continue;
                searched[i] = true;
                File(folder + "/" + entries[i].name);
            }
        }
        if (!subfolders)
            return;
        for (const Entry& e : entries)
            if (e.folder && Running())
                Folder(folder + "/" + e.name, true);
    }

private:
    static bool Running() { return g_FindRunning.load() != 0; }

    void File(const std::string& path)
    {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file)
            return;
        m_path = &path;
        m_line = 0;
        EditReadFileLines(file, &Search::Line, this);
        std::fclose(file);
    }

    static void Line(const char* text, size_t length, void* user)
    {
        auto& self = *static_cast<Search*>(user);
        ++self.m_line;
        const std::string_view line(text, length);
        if (length < g_FindText.size() || !EditLineHasMatch(line, g_FindText, self.m_options))
            return;
        // Once asked to stop the search writes nothing but its closing line.
        if (!Running())
            return;
        ++g_FindOccurrences;
        if (!self.m_pane.AddLocation(*self.m_path, self.m_line))
            return;
        std::string out = *self.m_path + "(" + std::to_string(self.m_line) + "): ";
        AppendSquashed(out, text, length);
        self.m_pane.Send(self.m_line, out);
    }

    FindInFilesPane& m_pane;
    std::vector<std::string> m_patterns;
    EditMatchOptions m_options;
    std::set<std::pair<dev_t, ino_t>> m_seen;
    const std::string* m_path = nullptr;
    int m_line = 0;
};

std::vector<std::string> g_walkFolders;
size_t g_walkNext = 0;

std::thread g_searchThread;
std::mutex g_threadMutex;

}  // namespace

bool EditMatchFilePattern(std::string_view name, std::string_view pattern)
{
    if (pattern.empty())
        return false;
    if (pattern == "*.*" || GlobNoCase(name, pattern))
        return true;
    // "NAME.*" also takes the name without any dot.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
        return GlobNoCase(name, pattern.substr(0, pattern.size() - 2));
    return false;
}

std::vector<std::string> EditSearchFolders(const std::string& mainFolder, const std::vector<std::string>& additional,
                                           bool subfolders)
{
    const size_t count = std::min<size_t>(additional.size(), 32);
    std::vector<std::string> visited;
    for (size_t i = 0; i < count; ++i) {
        const std::string& folder = additional[i];
        bool skip = false;
        if (subfolders) {
            skip = !mainFolder.empty() && IsInside(folder, mainFolder);
            for (size_t j = 0; j < count && !skip; ++j)
                skip = j != i && !additional[j].empty() && IsInside(folder, additional[j]) &&
                       // Of two equal entries the first is visited.
                       !(AsciiEqualNoCase(folder, additional[j]) && i < j);
        } else {
            skip = AsciiEqualNoCase(folder, mainFolder);
            for (size_t j = i + 1; j < count && !skip; ++j)
                skip = AsciiEqualNoCase(folder, additional[j]);
        }
        if (!skip && !folder.empty())
            visited.push_back(folder);
    }
    std::vector<std::string> folders;
    bool mainSkipped = mainFolder.empty();
    if (subfolders)
        for (const std::string& folder : visited)
            mainSkipped = mainSkipped || IsInside(mainFolder, folder);
    if (!mainSkipped)
        folders.push_back(mainFolder);
    folders.insert(folders.end(), visited.begin(), visited.end());
    return folders;
}

bool EditNextSearchFolder(bool first, std::string& folder)
{
    if (first) {
        const auto& main = g_FolderHistory.Strings();
        g_walkFolders = EditSearchFolders(main.empty() ? std::string() : main.front(), g_AddFolderHistory.Strings(),
                                          (g_FindFlags & kFindFlagSubfolders) != 0);
        g_walkNext = 0;
    }
    if (g_walkNext >= g_walkFolders.size())
        return false;
    folder = g_walkFolders[g_walkNext++];
    return true;
}

void EditFindInFilesThreadProc(FindInFilesPane& pane, std::vector<std::string> folders, std::string types)
{
    pane.ResetLocations((g_FindFlags & kFindFlagPane2) ? 2 : 1);
    pane.Send(0, "Searching for '" + g_FindText + "' ...");
    Search search(pane, std::move(types));
    for (const std::string& folder : folders) {
        if (!g_FindRunning.load())
            break;
        search.Folder(folder, (g_FindFlags & kFindFlagSubfolders) != 0);
    }
    pane.ResetLocations(0);
    const bool completed = g_FindRunning.load() != 0;
    if (!completed)
        pane.Send(0, "Canceled");
    else if (g_FindOccurrences == 0)
        pane.Send(0, "Cannot find the string '" + g_FindText + "'.");
    else
        pane.Send(0, std::to_string(g_FindOccurrences) + " occurrence(s) have been found.");
    if (completed && g_FindOccurrences > 0)
        pane.GotoFirst();
    // Cleared before the event: a search started right after the event cannot be stopped by this one.
    g_FindRunning.store(0);
    if (g_FindDoneEvent)
        g_FindDoneEvent->Set();
}

void EditFindInFilesWait()
{
    if (g_FindRunning.load()) {
        g_FindRunning.store(0);
        if (g_FindDoneEvent) {
            while (!g_FindDoneEvent->Wait(g_FindWaitPump ? 10 : kWaitInfinite))
                g_FindWaitPump();
        }
    }
    std::thread finished;
    {
        std::lock_guard<std::mutex> lock(g_threadMutex);
        finished = std::move(g_searchThread);
    }
    // The thread's last step is setting the event: it ends at once.
    if (finished.joinable())
        finished.join();
}

void EditStartFindInFiles(int flags, const std::string& text, FindInFilesPane& pane, void (*saveAll)())
{
    EditFindInFilesWait();
    g_FindFlags = flags;
    g_FindText = text;
    g_FindOccurrences = 0;
    pane.Select((flags & kFindFlagPane2) ? 1 : 0);
    if (saveAll)
        saveAll();
    std::vector<std::string> folders;
    std::string folder;
    for (bool first = true; EditNextSearchFolder(first, folder); first = false)
        folders.push_back(folder);
    const auto& types = g_TypeHistory.Strings();
    std::string typeList = types.empty() ? std::string() : types.front();
    g_FindRunning.store(1);
    if (!g_FindDoneEvent)
        g_FindDoneEvent = new Event(true);
    g_FindDoneEvent->Reset();
    std::lock_guard<std::mutex> lock(g_threadMutex);
    g_searchThread = std::thread(EditFindInFilesThreadProc, std::ref(pane), std::move(folders), std::move(typeList));
}
