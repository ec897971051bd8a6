#include "platform/profile.h"

#include "platform/ascii.h"
#include "platform/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

#include <sys/stat.h>
#include <time.h>

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Writes of this process are read-modify-write cycles: one at a time.
std::mutex g_profileWriteMutex;

// The settings are read a key at a time, many keys from the same few files: the text of a file is kept with the
// identity and times of the file it came from, and read again as soon as any of them differs (a file replaced,
// written, resized, or its permissions changed). A file changed in the last few seconds is not kept: a file
// system's clock advances in steps (up to two seconds on some), and a second write within the step of the first
// could leave the size and times as they were. This process's own writes drop the copy outright.
struct CachedText {
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime = {};
    struct timespec ctime = {};
    std::string text;
};
std::mutex g_profileCacheMutex;
std::vector<CachedText> g_profileCache;  // a few files; the oldest entry makes room
constexpr std::size_t kProfileCacheFiles = 8;
constexpr time_t kSettledSeconds = 3;

bool SameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void ForgetProfileText(const std::string& file)
{
    std::lock_guard<std::mutex> lock(g_profileCacheMutex);
    std::erase_if(g_profileCache, [&](const CachedText& c) { return c.path == file; });
}

std::optional<std::string> BatchText(const std::string& file);

// The text of a settings file for reading, as ReadWholeFile gives it (inside a batch of the file, as the batch has
// made it so far).
std::optional<std::string> ReadProfileText(const std::string& file)
{
    if (std::optional<std::string> pending = BatchText(file))
        return pending;
    struct stat st;
    if (stat(AppNormalizePath(file).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return ReadWholeFile(file);  // what is wrong is for the reader to say
    auto matches = [&](const CachedText& c) {
        return c.path == file && c.dev == st.st_dev && c.ino == st.st_ino && c.size == st.st_size &&
               SameTime(c.mtime, st.st_mtim) && SameTime(c.ctime, st.st_ctim);
    };
    {
        std::lock_guard<std::mutex> lock(g_profileCacheMutex);
        for (const CachedText& c : g_profileCache)
            if (matches(c))
                return c.text;
    }
    std::optional<std::string> text = ReadWholeFile(file);
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    const bool settled = st.st_mtim.tv_sec + kSettledSeconds < now.tv_sec &&
                         st.st_ctim.tv_sec + kSettledSeconds < now.tv_sec;
    if (!text || !settled || text->size() != static_cast<std::size_t>(st.st_size))
        return text;  // changed lately, or while it was read: not kept
    std::lock_guard<std::mutex> lock(g_profileCacheMutex);
    std::erase_if(g_profileCache, [&](const CachedText& c) { return c.path == file; });
    if (g_profileCache.size() >= kProfileCacheFiles)
        g_profileCache.erase(g_profileCache.begin());
    g_profileCache.push_back(CachedText{file, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, *text});
    return text;
}

enum class LineKind { Blank, Comment, Section, Key };

struct LineInfo {
    LineKind kind = LineKind::Blank;
    std::string_view name;      // section or key name, trimmed
    std::string_view rawValue;  // key value, trimmed (quotes kept)
    bool hasValue = false;      // the key line holds a '='
};

LineInfo Classify(std::string_view line)
{
    LineInfo info;
    std::string_view t = AsciiTrim(line);
    if (t.empty())
        return info;
    if (t.front() == ';') {
        info.kind = LineKind::Comment;
        return info;
    }
    if (t.front() == '[') {
        std::size_t close = t.find(']');
        if (close != std::string_view::npos) {
            info.kind = LineKind::Section;
            info.name = AsciiTrim(t.substr(1, close - 1));
            return info;
        }
    }
    info.kind = LineKind::Key;
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) {
        info.name = t;
    } else {
        info.name = AsciiTrim(t.substr(0, eq));
        info.rawValue = AsciiTrim(t.substr(eq + 1));
        info.hasValue = true;
    }
    return info;
}

// A value enclosed in a pair of the same quotes loses them.
std::string_view Unquote(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// The lines of a file's bytes (line ends removed: LF, or CR LF); the byte-order mark is reported and skipped.
std::vector<std::string_view> SplitLines(std::string_view data, bool* bom = nullptr)
{
    bool hasBom = data.substr(0, kUtf8Bom.size()) == kUtf8Bom;
    if (hasBom)
        data.remove_prefix(kUtf8Bom.size());
    if (bom)
        *bom = hasBom;
    std::vector<std::string_view> lines;
    while (!data.empty()) {
        std::size_t nl = data.find('\n');
        std::string_view line = data.substr(0, nl);
        data = nl == std::string_view::npos ? std::string_view() : data.substr(nl + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
    }
    return lines;
}

// Calls fn(LineInfo) for each line of the first section of the name; fn returns false to stop. False when the
// section is not in the lines.
template <typename Lines, typename Fn>
bool ForEachInSection(const Lines& lines, std::string_view section, Fn fn)
{
    bool inSection = false;
    for (const auto& line : lines) {
        LineInfo info = Classify(line);
        if (info.kind == LineKind::Section) {
            if (inSection)
                return true;
            inSection = AsciiEqualNoCase(info.name, section);
            continue;
        }
        if (inSection && !fn(info))
            return true;
    }
    return inSection;
}

std::optional<std::string_view> FindValue(const std::vector<std::string_view>& lines, std::string_view section,
                                          std::string_view key)
{
    std::optional<std::string_view> found;
    ForEachInSection(lines, section, [&](const LineInfo& info) {
        if (info.kind == LineKind::Key && AsciiEqualNoCase(info.name, key)) {
            if (info.hasValue)
                found = Unquote(info.rawValue);
            return false;  // the first key of the name wins, even one without a value
        }
        return true;
    });
    return found;
}

std::string DefaultText(std::string_view def)
{
    while (!def.empty() && AsciiIsBlank(def.back()))
        def.remove_suffix(1);
    return std::string(def);
}

bool HasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// --- The write side: the file as editable lines ---------------------------------------------------------------------

struct EditableFile {
    bool bom = false;
    std::vector<std::string> lines;

    // [header, end) of the first section of the name from `from` on; header = npos when none.
    std::pair<std::size_t, std::size_t> FindSection(std::string_view section, std::size_t from = 0) const
    {
        std::size_t header = std::string::npos;
        for (std::size_t i = from; i < lines.size(); ++i) {
            LineInfo info = Classify(lines[i]);
            if (info.kind != LineKind::Section)
                continue;
            if (header != std::string::npos)
                return {header, i};
            if (AsciiEqualNoCase(info.name, section))
                header = i;
        }
        return {header, lines.size()};
    }

    // The index after the last non-blank line of a section's range.
    std::size_t EndOfContent(std::size_t header, std::size_t end) const
    {
        while (end > header + 1 && Classify(lines[end - 1]).kind == LineKind::Blank)
            --end;
        return end;
    }

    std::string Serialize() const
    {
        std::string out;
        if (bom)
            out += kUtf8Bom;
        for (const std::string& line : lines) {
            out += line;
            out += '\n';
        }
        return out;
    }
};

// Reads the file for an edit: a missing file is empty; a file that exists but cannot be read fails the edit (it
// must not be replaced by a file that holds only the new key).
bool LoadForEdit(const std::string& file, EditableFile* out)
{
    std::optional<std::string> data = ReadWholeFile(file);
    if (!data) {
        if (errno == ENOENT)
            return true;
        return false;
    }
    bool bom = false;
    for (std::string_view line : SplitLines(*data, &bom))
        out->lines.emplace_back(line);
    out->bom = bom;
    return true;
}

// The batch of this thread (ProfileBatch): the file's edited lines, held until Commit writes them at once.
struct BatchState {
    std::string file;
    EditableFile text;
    std::string loadedText;  // the lines as loaded: a batch whose edits cancel out writes nothing
    bool loaded = false;
    bool changed = false;
    bool failed = false;
};
thread_local BatchState* t_batch = nullptr;

BatchState* BatchOf(const std::string& file)
{
    return t_batch && t_batch->file == file ? t_batch : nullptr;
}

// A write refused before it reaches the file: inside a batch of the file it fails the batch.
bool Refuse(const std::string& file)
{
    if (BatchState* batch = BatchOf(file))
        batch->failed = true;
    return false;
}

// Applies an edit under the write lock: edit(EditableFile&) returns false to refuse, and sets changed. Inside a
// batch of the file the edit changes the batch's lines only; a refused edit fails the whole batch.
template <typename Edit>
bool EditProfile(const std::string& file, Edit edit)
{
    if (BatchState* batch = BatchOf(file)) {
        if (batch->failed)
            return false;
        if (!batch->loaded) {
            std::lock_guard<std::mutex> lock(g_profileWriteMutex);
            if (!LoadForEdit(file, &batch->text)) {
                batch->failed = true;
                return false;
            }
            batch->loaded = true;
            batch->loadedText = batch->text.Serialize();
        }
        // The batch's own lines take the edit: a refused edit fails the batch, whose lines are then never written.
        bool changed = false;
        if (!edit(batch->text, changed)) {
            batch->failed = true;
            return false;
        }
        if (changed)
            batch->changed = true;
        return true;
    }
    std::lock_guard<std::mutex> lock(g_profileWriteMutex);
    EditableFile f;
    if (!LoadForEdit(file, &f))
        return false;
    bool changed = false;
    if (!edit(f, changed))
        return false;
    if (!changed)
        return true;
    ForgetProfileText(file);
    const bool written = WriteFileAtomic(file, f.Serialize());
    ForgetProfileText(file);
    return written;
}

std::optional<std::string> BatchText(const std::string& file)
{
    // A failed batch writes nothing: its reads see the file as it stays.
    if (BatchState* batch = BatchOf(file); batch && batch->loaded && !batch->failed)
        return batch->text.Serialize();
    return std::nullopt;
}

bool ValidSection(std::string_view section)
{
    return !HasLineBreak(section) && section.find(']') == std::string_view::npos;
}

bool ValidKey(std::string_view key)
{
    return !key.empty() && !HasLineBreak(key) && key.find('=') == std::string_view::npos && key.front() != '[' &&
           key.front() != ';';
}

}  // namespace

// --- Reading --------------------------------------------------------------------------------------------------------

std::string ProfileGetString(const std::string& file, std::string_view section, std::string_view key,
                             std::string_view def)
{
    std::optional<std::string> data = ReadProfileText(file);
    if (!data)
        return DefaultText(def);
    std::vector<std::string_view> lines = SplitLines(*data);
    std::optional<std::string_view> value = FindValue(lines, AsciiTrim(section), AsciiTrim(key));
    return value ? std::string(*value) : DefaultText(def);
}

std::size_t ProfileGetStringBuf(const std::string& file, std::string_view section, std::string_view key,
                                std::string_view def, char* out, std::size_t size)
{
    if (!out || size == 0)
        return 0;
    std::string value = ProfileGetString(file, section, key, def);
    std::size_t n = value.size() < size - 1 ? value.size() : size - 1;
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return n;
}

int ProfileParseInt(std::string_view text)
{
    std::string_view t = AsciiTrim(text);
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    unsigned base = 10;
    if (t.size() >= 2 && t[0] == '0') {
        char p = AsciiToLower(t[1]);
        if (p == 'x')
            base = 16;
        else if (p == 'o')
            base = 8;
        else if (p == 'b')
            base = 2;
        if (base != 10)
            t.remove_prefix(2);
    }
    std::uint32_t value = 0;
    for (char c : t) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (AsciiToLower(c) >= 'a' && AsciiToLower(c) <= 'f')
            digit = static_cast<unsigned>(AsciiToLower(c) - 'a' + 10);
        else
            break;
        if (digit >= base)
            break;
        value = value * base + digit;
    }
    if (negative)
        value = 0u - value;
    return static_cast<int>(value);
}

int ProfileGetInt(const std::string& file, std::string_view section, std::string_view key, int def)
{
    std::string value = ProfileGetString(file, section, key, {});
    if (value.empty())
        return def;
    return ProfileParseInt(value);
}

std::vector<std::string> ProfileGetSectionKeys(const std::string& file, std::string_view section)
{
    std::vector<std::string> keys;
    std::optional<std::string> data = ReadProfileText(file);
    if (!data)
        return keys;
    std::vector<std::string_view> lines = SplitLines(*data);
    std::unordered_set<std::string> seen;
    ForEachInSection(lines, AsciiTrim(section), [&](const LineInfo& info) {
        if (info.kind == LineKind::Key && !info.name.empty() && seen.insert(AsciiUpper(info.name)).second)
            keys.emplace_back(info.name);
        return true;
    });
    return keys;
}

std::vector<std::string> ProfileGetSectionNames(const std::string& file)
{
    std::vector<std::string> names;
    std::optional<std::string> data = ReadProfileText(file);
    if (!data)
        return names;
    std::unordered_set<std::string> seen;
    for (std::string_view line : SplitLines(*data)) {
        LineInfo info = Classify(line);
        if (info.kind == LineKind::Section && seen.insert(AsciiUpper(info.name)).second)
            names.emplace_back(info.name);
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> ProfileGetSection(const std::string& file,
                                                                   std::string_view section)
{
    std::vector<std::pair<std::string, std::string>> entries;
    std::optional<std::string> data = ReadProfileText(file);
    if (!data)
        return entries;
    std::vector<std::string_view> lines = SplitLines(*data);
    ForEachInSection(lines, AsciiTrim(section), [&](const LineInfo& info) {
        if (info.kind == LineKind::Key && !info.name.empty())
            entries.emplace_back(std::string(info.name), std::string(info.rawValue));
        return true;
    });
    return entries;
}

// --- Writing --------------------------------------------------------------------------------------------------------

bool ProfileWriteString(const std::string& file, std::string_view section, const char* key, const char* value)
{
    std::string_view sec = AsciiTrim(section);
    if (!ValidSection(sec))
        return Refuse(file);

    if (!key) {
        // Delete every section of the name, with all its lines.
        return EditProfile(file, [&](EditableFile& f, bool& changed) {
            for (;;) {
                auto [header, end] = f.FindSection(sec);
                if (header == std::string::npos)
                    return true;
                f.lines.erase(f.lines.begin() + static_cast<std::ptrdiff_t>(header),
                              f.lines.begin() + static_cast<std::ptrdiff_t>(end));
                changed = true;
            }
        });
    }

    std::string_view k = AsciiTrim(key);
    if (!ValidKey(k))
        return Refuse(file);

    if (!value) {
        // Delete every line of the key in the section.
        return EditProfile(file, [&](EditableFile& f, bool& changed) {
            auto [header, end] = f.FindSection(sec);
            if (header == std::string::npos)
                return true;
            for (std::size_t i = end; i-- > header + 1;) {
                LineInfo info = Classify(f.lines[i]);
                if (info.kind == LineKind::Key && AsciiEqualNoCase(info.name, k)) {
                    f.lines.erase(f.lines.begin() + static_cast<std::ptrdiff_t>(i));
                    changed = true;
                }
            }
            return true;
        });
    }

    std::string_view v = AsciiTrim(value);
    if (HasLineBreak(v))
        return Refuse(file);

    return EditProfile(file, [&](EditableFile& f, bool& changed) {
        auto [header, end] = f.FindSection(sec);
        if (header == std::string::npos) {
            f.lines.push_back(std::string("[").append(sec).append("]"));
            f.lines.push_back(std::string(k) + "=" + std::string(v));
            changed = true;
            return true;
        }
        for (std::size_t i = header + 1; i < end; ++i) {
            LineInfo info = Classify(f.lines[i]);
            if (info.kind != LineKind::Key || !AsciiEqualNoCase(info.name, k))
                continue;
            if (info.hasValue && info.rawValue == v)
                return true;  // already holds this value
            f.lines[i] = std::string(info.name) + "=" + std::string(v);
            changed = true;
            return true;
        }
        std::size_t at = f.EndOfContent(header, end);
        f.lines.insert(f.lines.begin() + static_cast<std::ptrdiff_t>(at), std::string(k) + "=" + std::string(v));
        changed = true;
        return true;
    });
}

bool ProfileDeleteKey(const std::string& file, std::string_view section, std::string_view key)
{
    std::string k(key);
    return ProfileWriteString(file, section, k.c_str(), nullptr);
}

bool ProfileDeleteSection(const std::string& file, std::string_view section)
{
    return ProfileWriteString(file, section, nullptr, nullptr);
}

namespace {

// The lines of a section as they are stored: trimmed (or only their leading blanks dropped), empty ones left out;
// false for a line with a line break.
bool SectionBody(const std::vector<std::string>& lines, std::vector<std::string>& body,
                 ProfileLineEnds ends = ProfileLineEnds::kTrimmed)
{
    for (const std::string& line : lines) {
        if (HasLineBreak(line))
            return false;
        std::string_view t = AsciiTrim(line);
        if (t.empty())
            continue;
        if (ends == ProfileLineEnds::kTrailingBlanksKept)
            t = std::string_view(line).substr(static_cast<std::size_t>(t.data() - line.data()));
        body.emplace_back(t);
    }
    return true;
}

}  // namespace

bool ProfileRewriteSectionAtEnd(const std::string& file, std::string_view section,
                                const std::vector<std::string>& lines, ProfileLineEnds ends)
{
    std::string_view sec = AsciiTrim(section);
    std::vector<std::string> body;
    if (!ValidSection(sec) || !SectionBody(lines, body, ends))
        return Refuse(file);
    return EditProfile(file, [&](EditableFile& f, bool& changed) {
        const std::vector<std::string> before = f.lines;
        for (;;) {
            auto [header, end] = f.FindSection(sec);
            if (header == std::string::npos)
                break;
            f.lines.erase(f.lines.begin() + static_cast<std::ptrdiff_t>(header),
                          f.lines.begin() + static_cast<std::ptrdiff_t>(end));
        }
        if (!body.empty()) {
            f.lines.push_back(std::string("[").append(sec).append("]"));
            f.lines.insert(f.lines.end(), body.begin(), body.end());
        }
        changed = f.lines != before;
        return true;
    });
}

bool ProfileWriteSection(const std::string& file, std::string_view section, const std::vector<std::string>& lines)
{
    std::string_view sec = AsciiTrim(section);
    if (!ValidSection(sec))
        return Refuse(file);
    std::vector<std::string> body;
    if (!SectionBody(lines, body))
        return Refuse(file);
    return EditProfile(file, [&](EditableFile& f, bool& changed) {
        auto [header, end] = f.FindSection(sec);
        if (header == std::string::npos) {
            f.lines.push_back(std::string("[").append(sec).append("]"));
            f.lines.insert(f.lines.end(), body.begin(), body.end());
            changed = true;
            return true;
        }
        std::size_t contentEnd = f.EndOfContent(header, end);
        std::vector<std::string> old(f.lines.begin() + static_cast<std::ptrdiff_t>(header + 1),
                                     f.lines.begin() + static_cast<std::ptrdiff_t>(contentEnd));
        if (old == body)
            return true;
        f.lines.erase(f.lines.begin() + static_cast<std::ptrdiff_t>(header + 1),
                      f.lines.begin() + static_cast<std::ptrdiff_t>(contentEnd));
        f.lines.insert(f.lines.begin() + static_cast<std::ptrdiff_t>(header + 1), body.begin(), body.end());
        changed = true;
        return true;
    });
}

// --- Batches --------------------------------------------------------------------------------------------------------

ProfileBatch::ProfileBatch(std::string file) : m_state(nullptr)
{
    if (t_batch)
        return;  // an outer batch holds the writes already
    auto* state = new BatchState;
    state->file = std::move(file);
    t_batch = state;
    m_state = state;
}

ProfileBatch::~ProfileBatch()
{
    auto* state = static_cast<BatchState*>(m_state);
    if (!state)
        return;
    if (t_batch == state)
        t_batch = nullptr;
    delete state;
}

bool ProfileBatch::Commit()
{
    auto* state = static_cast<BatchState*>(m_state);
    if (!state)
        return true;  // nested: the outer batch writes
    if (t_batch != state)
        return !state->failed;
    t_batch = nullptr;
    if (state->failed)
        return false;
    if (!state->changed)
        return true;
    std::string text = state->text.Serialize();
    if (text == state->loadedText)
        return true;
    std::lock_guard<std::mutex> lock(g_profileWriteMutex);
    ForgetProfileText(state->file);
    const bool written = WriteFileAtomic(state->file, text);
    ForgetProfileText(state->file);
    if (!written)
        state->failed = true;
    return written;
}

// --- Values ---------------------------------------------------------------------------------------------------------

std::string ProfileQuotedValue(std::string_view value)
{
    value = value.substr(0, value.find_first_of("\r\n"));
    if (Unquote(value).size() != value.size())
        return value.front() + std::string(value) + value.back();  // one more pair of its own quotes
    const bool edgeBlank = !value.empty() && (AsciiIsBlank(value.front()) || AsciiIsBlank(value.back()));
    if (edgeBlank)
        return "\"" + std::string(value) + "\"";
    return std::string(value);
}

std::string ProfileBufferValue(std::string_view value, std::size_t size)
{
    // A CR inside a line ends the value too: a writer cannot store one (ProfileQuotedValue ends the value before
    // it), so a value read with one would not read back the same after a save.
    value = value.substr(0, value.find_first_of(std::string_view("\0\r", 2)));
    return std::string(value.substr(0, size > 0 ? size - 1 : 0));
}

namespace {
std::string LowerKey(std::string_view key)
{
    std::string lower(AsciiTrim(key));
    for (char& c : lower)
        c = AsciiToLower(c);
    return lower;
}
}  // namespace

ProfileSectionReader::ProfileSectionReader(const std::string& file, std::string_view section)
{
    std::optional<std::string> data = ReadProfileText(file);
    if (!data)
        return;
    std::vector<std::string_view> lines = SplitLines(*data);
    ForEachInSection(lines, AsciiTrim(section), [&](const LineInfo& info) {
        if (info.kind != LineKind::Key)
            return true;
        std::optional<std::string> value;
        if (info.hasValue)
            value = std::string(Unquote(info.rawValue));
        m_sorted.emplace_back(LowerKey(info.name), std::move(value));
        return true;
    });
    // The first key of a name wins: a stable sort keeps file order among equal names.
    std::stable_sort(m_sorted.begin(), m_sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::string ProfileSectionReader::Get(std::string_view key, std::string_view def) const
{
    const std::string lower = LowerKey(key);
    auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), lower,
                               [](const auto& entry, const std::string& k) { return entry.first < k; });
    if (it == m_sorted.end() || it->first != lower || !it->second)
        return DefaultText(def);
    return *it->second;
}
