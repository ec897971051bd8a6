/*
 * Keeps a fixed number of path slots in memory, newest first, and copies them from and to numbered
 * keys of one profile section. The vector keeps its length for the life of the list: Add shifts
 * entries within it and Remove refills the end, so an unused slot is an empty string rather than a
 * missing element. Changes reach the file only through WriteList.
 */
#include "platform/recent_list.h"

#include <algorithm>
#include <cstdio>

#include "platform/profile.h"

RecentFileList::RecentFileList(int size, std::string section, std::string entryFormat)
    : m_size(size > 0 ? size : 0), m_section(std::move(section)), m_format(std::move(entryFormat)),
      m_entries(static_cast<std::size_t>(m_size))
{
}

const std::string& RecentFileList::Entry(int index) const
{
    static const std::string kNone;
    if (index < 0 || index >= m_size)
        return kNone;
    return m_entries[static_cast<std::size_t>(index)];
}

int RecentFileList::Count() const
{
    int n = 0;
    // Counts instead of stopping at the first empty entry, because ReadList can leave a gap where
    // a key is missing.
    for (const std::string& e : m_entries)
        n += e.empty() ? 0 : 1;
    return n;
}

void RecentFileList::Add(const std::string& path)
{
    // The size test also keeps size() - 1 below from wrapping on an empty vector.
    if (path.empty() || m_size == 0)
        return;
    // The place it leaves (or the last one) closes up; everything above moves down by one.
    std::size_t from = m_entries.size() - 1;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i] == path) {
            from = i;
            break;
        }
    }
    // Runs from the back so that each entry is moved before it is overwritten: adding c to a, b, c
    // gives c, a, b, while adding d gives d, a, b.
    for (std::size_t i = from; i > 0; --i)
        m_entries[i] = std::move(m_entries[i - 1]);
    m_entries[0] = path;
}

void RecentFileList::Remove(int index)
{
    if (index < 0 || index >= m_size)
        return;
    m_entries.erase(m_entries.begin() + index);
    m_entries.emplace_back();
}

std::string RecentFileList::Key(int index) const
{
    char buf[64];
    std::snprintf(buf, sizeof buf, m_format.c_str(), index + 1);
    return buf;
}

void RecentFileList::ReadList(const std::string& file)
{
    // The section read once for all its entries. Each entry as a C buffer of 260 bytes takes it: at most 259 bytes,
    // up to its first NUL byte.
    constexpr std::size_t kBuffer = 260;
    const ProfileSectionReader section(file, m_section);
    for (int i = 0; i < m_size; ++i) {
        std::string value = section.Get(Key(i));
        value.resize(std::min(value.size(), kBuffer - 1));
        // Without a NUL byte find gives npos, the largest size_t, so min leaves the value whole.
        value.resize(std::min(value.size(), value.find('\0')));
        m_entries[static_cast<std::size_t>(i)] = std::move(value);
    }
}

bool RecentFileList::WriteList(const std::string& file, bool clear) const
{
    bool ok = true;
    if (clear)
        ok = ProfileDeleteSection(file, m_section);
    for (int i = 0; i < m_size; ++i) {
        const std::string& entry = m_entries[static_cast<std::size_t>(i)];
        // Empty entries are skipped, not deleted, so without clear their old keys stay in the
        // file. A failed write does not stop the later ones.
        if (!entry.empty() && !ProfileWriteString(file, m_section, Key(i).c_str(), entry.c_str()))
            ok = false;
    }
    return ok;
}

std::string RecentFileList::MenuText(int index, int maxLength) const
{
    const std::string& path = Entry(index);
    const std::size_t max = maxLength > 0 ? static_cast<std::size_t>(maxLength) : 0;
    if (path.size() <= max)
        return path;
    const std::size_t lastSlash = path.find_last_of('/');
    const std::string name = lastSlash == std::string::npos ? path : path.substr(lastSlash + 1);
    if (lastSlash == std::string::npos)
        return name;
    const std::string root = path[0] == '/' ? "/" : "";
    std::string rest = path.substr(root.size());
    // Each round drops one leading folder. With a limit of 20, "/home/user/src/name.asm" (23)
    // first becomes "/.../user/src/name.asm" (22), then "/.../src/name.asm" (17), which fits.
    for (;;) {
        const std::size_t slash = rest.find('/');
        if (slash == std::string::npos)
            return name;  // only the name is left, and with the root and "..." it does not fit
        rest.erase(0, slash + 1);
        const std::string text = root + ".../" + rest;
        if (text.size() <= max)
            return text;
    }
}
