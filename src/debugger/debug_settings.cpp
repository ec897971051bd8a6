#include "debugger/debug_settings.h"

#include <algorithm>
#include <cstdio>

#include "debugger/watch_lists.h"
#include "platform/ascii.h"
#include "platform/profile.h"

int g_PrjIncludeSortByName = 0;
int g_PrjLibrarySortByName = 0;

namespace {

constexpr std::size_t kWatchNameChars = 260;
constexpr std::size_t kOrderValueChars = 20;

std::string WatchSection(int page)
{
    return "WATCH_" + std::to_string(page);
}

std::string VarKey(std::size_t index)
{
    return "VAR_" + std::to_string(index);
}

void LoadWatchPage(const std::string& file, int page)
{
    std::vector<std::string>& names = g_WatchNames[page];
    names.clear();
    g_WatchAddresses[page].clear();
    // The section is read once, not once per name: a page of many names loads in time linear in the file.
    const ProfileSectionReader section(file, WatchSection(page));
    for (std::size_t i = 0;; ++i) {
        std::string value = ProfileBufferValue(section.Get(VarKey(i)), kWatchNameChars);
        if (value.empty())
            break;
        names.push_back(std::move(value));
    }
    g_WatchDirty[page] = 0;
}

bool SaveWatchPage(const std::string& file, int page)
{
    const std::vector<std::string>& names = g_WatchNames[page];
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A name enclosed in a pair of quotes or with blanks at its ends would lose them when read back: it is
        // kept in one more pair.
        lines.push_back(VarKey(i) + "=" + ProfileQuotedValue(names[i]));
    }
    return ProfileRewriteSectionAtEnd(file, WatchSection(page), lines);
}

void LoadOrder(const std::string& file)
{
    // A previous project's flags do not carry over into this one.
    g_PrjIncludeSortByName = 0;
    g_PrjLibrarySortByName = 0;
    char value[kOrderValueChars + 1];
    ProfileGetStringBuf(file, "ORDER", "IncludeSortName", "", value, sizeof value);
    if (std::string(value) == "TRUE")
        g_PrjIncludeSortByName = 1;
    ProfileGetStringBuf(file, "ORDER", "LibrarySortName", "", value, sizeof value);
    if (std::string(value) == "TRUE")
        g_PrjLibrarySortByName = 1;
}

bool SaveOrder(const std::string& file)
{
    std::vector<std::string> lines;
    if (g_PrjIncludeSortByName)
        lines.emplace_back("IncludeSortName=TRUE");
    if (g_PrjLibrarySortByName)
        lines.emplace_back("LibrarySortName=TRUE");
    return ProfileRewriteSectionAtEnd(file, "ORDER", lines);
}

void LoadRegisterLayout(const std::string& file)
{
    // The whole section, however long: a layout cut short would be saved back cut.
    // Byte 1 separates the lines in memory; inside a line of the file it is no name character, so it reads as a
    // blank (else a save would split the line there and the next load would read other lines).
    // A lone CR inside a line reads as a blank too: a save would end the line there.
    auto asText = [](std::string text) {
        std::replace(text.begin(), text.end(), '\x01', ' ');
        std::replace(text.begin(), text.end(), '\r', ' ');
        return std::string(AsciiTrim(text));
    };
    std::string layout;
    for (const auto& [rawKey, rawValue] : ProfileGetSection(file, "REGISTER_0")) {
        std::string line = asText(rawKey);
        if (const std::string value = asText(rawValue); !value.empty())
            line += "=" + value;
        // With its bytes 1 read as blanks, a line that the file's rules would not read as a key line is none: a
        // blank key ("\x01=PCL" reads as " =PCL"), a section header ("\x01[WATCH_0]") or a comment ("\x01;x").
        // Kept, it would be saved as such a line, which the next load skips or takes as a section.
        if (line.empty() || line.front() == '=' || line.front() == ';' ||
            (line.front() == '[' && line.find(']') != std::string::npos))
            continue;
        layout += line;
        layout.push_back('\x01');
    }
    g_RegisterLayout = layout.empty() ? kDefaultRegisterLayout : layout;
    g_RegisterDirty = 0;
    g_RegisterRebuild = 1;
}

bool SaveRegisterLayout(const std::string& file)
{
    if (g_RegisterDirty == 0)
        return true;
    // A line break typed into the layout's text ends a line too (the file's lines cannot hold one).
    std::vector<std::string> lines;
    for (const std::string& line : DbgRegisterLayoutLines(g_RegisterDirty)) {
        std::size_t from = 0;
        for (std::size_t end; (end = line.find_first_of("\r\n", from)) != std::string::npos; from = end + 1)
            lines.push_back(line.substr(from, end - from));
        lines.push_back(line.substr(from));
    }
    // The short last line of a layout made from the grid ends in a blank, and keeps it in the file.
    return ProfileRewriteSectionAtEnd(file, "REGISTER_0", lines, ProfileLineEnds::kTrailingBlanksKept);
}

}  // namespace

std::vector<std::string> DbgRegisterLayoutLines(int dirty)
{
    std::vector<std::string> lines;
    if (dirty == 1) {
        std::string line;
        for (char c : g_RegisterLayout) {
            if (c == '\x01') {
                lines.push_back(line);
                line.clear();
            } else {
                line.push_back(c);
            }
        }
        if (!line.empty())
            lines.push_back(line);
    } else if (dirty == 2) {
        std::string line;
        int onLine = 0;
        std::size_t name = 0;
        for (const WatchItem& item : g_RegisterItems) {
            if (item.depth != 0)
                continue;
            if (name >= g_RegisterItemNames.size())
                break;
            line += g_RegisterItemNames[name++];
            switch (item.GetFormat()) {
            case kWfDecimal: line += ",d"; break;
            case kWfBinary: line += ",b"; break;
            case kWfChar: line += ",c"; break;
            default: break;
            }
            if (++onLine == 5) {
                lines.push_back(line);
                line.clear();
                onLine = 0;
            } else {
                line.push_back(' ');
            }
        }
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

bool DbgLoadSaveWatchSettings(int load, const std::string& file)
{
    bool ok = true;
    for (int page = 0; page < kWatchPages; ++page) {
        if (load)
            LoadWatchPage(file, page);
        else if (g_WatchDirty[page] != 0)
            ok = SaveWatchPage(file, page) && ok;
    }
    if (load) {
        LoadOrder(file);
        LoadRegisterLayout(file);
    } else {
        ok = SaveOrder(file) && ok;
        ok = SaveRegisterLayout(file) && ok;
    }
    return ok;
}
