// A recent-file list: the most recently used paths first, at most a fixed number, kept in a settings file under
// keys made from an entry format ("File%d", "Proj%d") with the numbers 1 to the list's size.
#pragma once

#include <string>
#include <vector>

class RecentFileList {
public:
    // size: the number of entries; section and entryFormat name the keys (the format holds one "%d").
    RecentFileList(int size, std::string section, std::string entryFormat);

    int Size() const { return m_size; }
    // The entries, most recent first; empty entries are unused places.
    const std::vector<std::string>& Entries() const { return m_entries; }
    const std::string& Entry(int index) const;
    int Count() const;  // entries in use (non-empty)

    // Puts the path at the top; an entry of the same path moves up instead of appearing twice; the last entry
    // falls off a full list. An empty path is not added.
    void Add(const std::string& path);
    // Removes entry `index` (0-based); the ones below it move up.
    void Remove(int index);

    // The key of entry `index` (0-based): the format with index + 1.
    std::string Key(int index) const;
    // Reads every entry from the file (a missing key is an empty entry; at most 259 characters each).
    void ReadList(const std::string& file);
    // With `clear`, first deletes the whole section; then writes every non-empty entry. false when a write failed.
    bool WriteList(const std::string& file, bool clear) const;

    // The text of a menu item for entry `index`: the path when it fits in `maxLength` characters; else the root,
    // "..." and as many of the last folders as fit ("/.../src/name.asm"); the name alone when even that is too
    // long.
    std::string MenuText(int index, int maxLength = 30) const;

private:
    int m_size;
    std::string m_section;
    std::string m_format;
    std::vector<std::string> m_entries;
};
