/*
 * Reads chip description files from the USE_INC2 folder in two ways: line lookups, which return
 * the text, number or option field behind a key, and a forward reader, which finds a marked
 * section and takes hexadecimal numbers from it. A lookup that finds nothing in a chip's file goes
 * on to the file its INCLUDE line names. Both ways get their text through IncText, which keeps a
 * per-thread cache while a ChipIncTextScope lives. Section reading has a fixed order:
 * ChipOpenIncFile, ChipFindIncSection, then the numbers, as in ChipBuildIceRegisterMap.
 */
#include "chip/inc_lookup.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "chip/chip_record.h"
#include "chip/register_model.h"
#include "platform/ascii.h"
#include "platform/message_box.h"
#include "platform/paths.h"

namespace {

// A description that includes another, which includes another...: the walk ends after this many files, and a file
// met a second time ends it at once, so that descriptions that include each other cannot recurse without end.
constexpr int kIncludeDepthLimit = 8;
// A description larger than this is no description.
constexpr long kIncMaxBytes = 16L << 20;
// An option selector may choose among at most 2^8 values.
constexpr int kSelectorMaxBits = 8;

// A carriage return counts as a blank, so lines ending in CR LF parse like lines ending in LF.
// '\n' is left out because the lookups work line by line and must stop at it.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// The end of the text ends a word too. A '/' does not, so a key written directly against a //
// comment is no match, while one written against ';' is.
bool EndsWord(const std::string& t, size_t p)
{
    return p >= t.size() || IsBlank(t[p]) || t[p] == '\n' || t[p] == ',' || t[p] == ';';
}

std::string IncPath(const std::string& chip)
{
    return AppProgramFilePath("USE_INC2", chip, ".INC");
}

// The texts that the outermost ChipIncTextScope of the thread has read, by path.
using IncTexts = std::map<std::string, std::string>;
// Null while no scope is alive on this thread; the scope that set it owns the map.
thread_local IncTexts* t_incTexts = nullptr;

bool ReadIncFile(const std::string& path, std::string& text);

// The text of a description: the scope's copy, or the file read into `storage`; null when it cannot be read.
const std::string* IncText(const std::string& path, std::string& storage)
{
    // Without a scope the result points to the caller's `storage` and is valid only as long as
    // that string.
    if (!t_incTexts)
        return ReadIncFile(path, storage) ? &storage : nullptr;
    if (auto it = t_incTexts->find(path); it != t_incTexts->end())
        return &it->second;
    // A failed read is not remembered, so the next request for this path tries the file again.
    if (!ReadIncFile(path, storage))
        return nullptr;
    // Inserting into a std::map moves no existing element, so pointers handed out earlier stay
    // valid until the outermost scope ends.
    return &t_incTexts->emplace(path, std::move(storage)).first->second;
}

// Gives the caller a copy that outlives the scope; `text` keeps its old content on failure.
bool ReadIncText(const std::string& path, std::string& text)
{
    std::string storage;
    const std::string* found = IncText(path, storage);
    if (!found)
        return false;
    text = *found;
    return true;
}

// The whole file, or nothing when it cannot be read (or is no description by its size).
bool ReadIncFile(const std::string& path, std::string& text)
{
    std::FILE* f = AppOpenFileNoCase(path, "rb");
    if (!f)
        return false;
    text.clear();
    char buffer[4096];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        // Tested before the append, so the text may reach the limit but not pass it. After this
        // exit `text` holds the part read so far, and only the false result marks it as unusable.
        if (static_cast<long>(text.size() + n) > kIncMaxBytes) {
            ok = false;
            break;
        }
        text.append(buffer, n);
    }
    // fread returns 0 at the end of the file and on an error alike; without this test a partly
    // read file would pass for a whole one.
    if (std::ferror(f))
        ok = false;
    std::fclose(f);
    return ok;
}

// From p: blanks, line ends and comments skipped; the first significant character (or the end).
size_t SkipInsignificant(const std::string& t, size_t p)
{
    while (p < t.size()) {
        const char c = t[p];
        if (IsBlank(c) || c == '\n') {
            ++p;
        } else if (c == ';' || (c == '/' && p + 1 < t.size() && t[p + 1] == '/')) {
            const size_t eol = t.find('\n', p);
            p = eol == std::string::npos ? t.size() : eol;
        } else if (c == '/' && p + 1 < t.size() && t[p + 1] == '*') {
            const size_t end = t.find("*/", p + 2);
            // A block comment that is not closed runs to the end of the text.
            p = end == std::string::npos ? t.size() : end + 2;
        } else {
            break;
        }
    }
    return p;
}

size_t SkipBlanks(const std::string& t, size_t p)
{
    while (p < t.size() && IsBlank(t[p]))
        ++p;
    return p;
}

// The word at p when it matches (ASCII case ignored) and ends there: the position after it; npos otherwise.
size_t MatchWord(const std::string& t, size_t p, const char* word)
{
    size_t q = p;
    for (const char* w = word; *w; ++w, ++q)
        if (q >= t.size() || AsciiToUpper(t[q]) != AsciiToUpper(*w))
            return std::string::npos;
    // Without the word-end test the key "ROM" would also match a line that starts with "ROMSIZE".
    return EndsWord(t, q) ? q : std::string::npos;
}

bool AtComment(const std::string& t, size_t p)
{
    return p < t.size() &&
           (t[p] == ';' || (t[p] == '/' && p + 1 < t.size() && (t[p + 1] == '/' || t[p + 1] == '*')));
}

bool AtLineEnd(const std::string& t, size_t p)
{
    return p >= t.size() || t[p] == '\n';
}

// Trailing blanks and comments stay in the result; callers that do not want them use
// WithoutComment.
std::string RestOfLine(const std::string& t, size_t p)
{
    size_t eol = t.find('\n', p);
    if (eol == std::string::npos)
        eol = t.size();
    // SkipBlanks may have moved p past the '\r' already; comparing with p keeps the end from
    // falling before the start.
    if (eol > p && t[eol - 1] == '\r')
        --eol;
    return t.substr(p, eol > p ? eol - p : 0);
}

// The text up to a comment, without the blanks around it.
std::string WithoutComment(const std::string& value)
{
    size_t end = 0;
    while (end < value.size() && !AtComment(value, end))
        ++end;
    size_t start = 0;
    while (start < end && IsBlank(value[start]))
        ++start;
    while (end > start && IsBlank(value[end - 1]))
        --end;
    return value.substr(start, end - start);
}

// The bit mask that covers the positions of `count` values: 2 values give 1, 3 or 4 give 3, 5 to 8
// give 7, more give 15. A single value still gets 1, so the mask of a matched option is not zero.
uint32_t FieldMask(int count)
{
    if (count <= 1)
        return static_cast<uint32_t>(count < 0 ? 0 : count);
    if (count == 2)
        return 1;
    if (count <= 4)
        return 3;
    if (count <= 8)
        return 7;
    return 15;
}

// The option-field scan of a line whose key and name matched (p after them): "<bit> <option> <values...>".
bool ScanOptionField(const std::string& t, size_t p, const char* option, const char* value, uint32_t& field)
{
    p = SkipBlanks(t, p);
    uint32_t bit = 0;
    while (p < t.size() && t[p] >= '0' && t[p] <= '9') {
        // Cut to 16 bits at each digit, so a long number cannot overflow. A line without digits
        // here leaves the bit at 0.
        bit = (bit * 10 + static_cast<uint32_t>(t[p] - '0')) & 0xFFFF;
        ++p;
    }
    p = SkipBlanks(t, p);
    p = MatchWord(t, p, option);
    if (p == std::string::npos)
        return false;
    int count = 0;
    int position = -1;
    for (;;) {
        p = SkipBlanks(t, p);
        if (AtLineEnd(t, p) || AtComment(t, p))
            break;
        // The scan goes on after a match because the mask depends on the number of all values in
        // the line. If the value is listed twice, the later position wins.
        if (MatchWord(t, p, value) != std::string::npos)
            position = count;
        ++count;
        while (!EndsWord(t, p))
            ++p;
        if (p < t.size() && t[p] == ',')
            ++p;
    }
    if (position < 0)
        return false;
    // Position in bits 16 to 23, mask in bits 8 to 15, bit number in bits 0 to 7. For bit 12 and
    // the third of four values: position 2, mask 3, field 0x02030C.
    field = (static_cast<uint32_t>(position) & 0xFF) << 16 | (FieldMask(count) & 0xFF) << 8 | (bit & 0xFF);
    return true;
}

// The pointers are borrowed and must stay valid during the lookup. A null name means that the key
// alone selects the line; the option scan needs both `option` and `value`, since MatchWord reads
// them unchecked.
struct LookupRequest {
    const char* key;
    const char* name;
    int index;
    const char* option = nullptr;  // the option-field scan
    const char* value = nullptr;
};

// One file's lookup; true when a line matched (the value or the field stored).
bool LookupInText(const std::string& t, const LookupRequest& r, std::string& out, uint32_t& field)
{
    size_t p = 0;
    for (;;) {
        p = SkipInsignificant(t, p);
        if (p >= t.size())
            return false;
        size_t eol = t.find('\n', p);
        if (eol == std::string::npos)
            eol = t.size();
        const size_t lineEnd = eol;
        size_t q = MatchWord(t, p, r.key);
        // Moved on before the tests, so that every `continue` below goes to the next line instead
        // of testing this one again.
        p = lineEnd;
        if (q == std::string::npos)
            continue;
        if (r.name) {
            q = SkipBlanks(t, q);
            if (AtLineEnd(t, q) || AtComment(t, q))
                continue;
            q = MatchWord(t, q, r.name);
            if (q == std::string::npos)
                continue;
        }
        if (r.index == kIncOptionScan) {
            if (ScanOptionField(t, q, r.option, r.value, field))
                return true;
            continue;
        }
        // The index must stand in the line in plain decimal without a leading zero: 12 matches
        // "12" but not "123", and 5 does not match "05". An index outside this range is not
        // compared at all.
        if (r.index >= 0 && r.index <= 99) {
            q = SkipBlanks(t, q);
            if (AtLineEnd(t, q))
                continue;
            if (r.index >= 10) {
                if (t[q] != static_cast<char>('0' + r.index / 10))
                    continue;
                ++q;
            }
            if (q >= t.size() || t[q] != static_cast<char>('0' + r.index % 10) || !EndsWord(t, q + 1))
                continue;
            ++q;
        }
        q = SkipBlanks(t, q);
        // The first matching line wins, even when nothing follows the key; `out` is then empty and
        // the result still true.
        out = RestOfLine(t, q);
        return true;
    }
}

// The chip named by a description's INCLUDE line (the file name without ".INC"), or empty.
std::string IncludedChip(const std::string& text)
{
    std::string value;
    uint32_t unused = 0;
    if (!LookupInText(text, LookupRequest{"INCLUDE", nullptr, kIncNoIndex}, value, unused))
        return {};
    value = WithoutComment(value);
    // "ABC.INC ; base" gives "ABC". A bare ".INC" or another extension counts as no include.
    if (value.size() <= 4 || !AsciiEqualNoCase(std::string_view(value).substr(value.size() - 4), ".INC"))
        return {};
    return value.substr(0, value.size() - 4);
}

// The lookup in the chip's description and, when it finds nothing, in the descriptions that INCLUDE names.
bool Lookup(const char* chip, const LookupRequest& r, std::string& out, uint32_t& field)
{
    std::set<std::string> visited;
    std::string current = chip ? chip : "";
    for (int depth = 0; depth < kIncludeDepthLimit && !current.empty(); ++depth) {
        // Names are compared in upper case because the files are found without regard to case;
        // "abc" and "ABC" are one file.
        if (!visited.insert(AsciiUpper(current)).second)
            return false;
        std::string storage;
        const std::string* found = IncText(IncPath(current), storage);
        if (!found)
            return false;
        const std::string& text = *found;
        if (LookupInText(text, r, out, field))
            return true;
        // A search for INCLUDE itself stays in the first file, since the line that would lead
        // onward is the very one not found.
        if (AsciiEqualNoCase(r.key, "INCLUDE"))
            return false;
        current = IncludedChip(text);
    }
    return false;
}

// Gives -1 for an empty text, which is also what a missing key leads to. "0x1F" and "1FH" give 31,
// "25" gives 25. Reading stops at the first character that is no digit, so text without a leading
// digit gives 0, and larger numbers wrap at 32 bits.
int ParseIncNumber(const std::string& text)
{
    const std::string v = WithoutComment(text);
    if (v.empty())
        return -1;
    uint32_t n = 0;
    auto hex = [&n](const std::string& digits) {
        for (char c : digits) {
            const char u = AsciiToUpper(c);
            if (u >= '0' && u <= '9')
                n = n << 4 | static_cast<uint32_t>(u - '0');
            else if (u >= 'A' && u <= 'F')
                n = n << 4 | static_cast<uint32_t>(u - 'A' + 10);
            else
                break;
        }
    };
    if (v.size() >= 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        hex(v.substr(2));
    } else if (v.back() == 'H' || v.back() == 'h') {
        // The closing H needs no removal: it is no hexadecimal digit and ends the loop.
        hex(v);
    } else {
        for (char c : v) {
            if (c < '0' || c > '9')
                break;
            n = n * 10 + static_cast<uint32_t>(c - '0');
        }
    }
    return static_cast<int>(n);
}

// Reads one hexadecimal number as the C library's %x (and %I64x) conversion does: blanks and line ends first, an
// optional sign and 0x prefix, at least one digit.
bool ReadHex(IncFile& f, uint64_t& value)
{
    const std::string& t = f.text;
    size_t p = f.pos;
    while (p < t.size() && (IsBlank(t[p]) || t[p] == '\n' || t[p] == '\f' || t[p] == '\v'))
        ++p;
    bool negative = false;
    if (p < t.size() && (t[p] == '-' || t[p] == '+')) {
        negative = t[p] == '-';
        ++p;
    }
    // The prefix is skipped only when a digit follows it; otherwise the 0 is read as the number
    // and the position stops at the x.
    if (p + 1 < t.size() && t[p] == '0' && (t[p + 1] == 'x' || t[p + 1] == 'X') && p + 2 < t.size() &&
        std::isxdigit(static_cast<unsigned char>(t[p + 2])))
        p += 2;
    uint64_t v = 0;
    size_t digits = 0;
    while (p < t.size() && std::isxdigit(static_cast<unsigned char>(t[p]))) {
        const char u = AsciiToUpper(t[p]);
        v = v << 4 | static_cast<uint64_t>(u <= '9' ? u - '0' : u - 'A' + 10);
        ++p;
        ++digits;
    }
    if (digits == 0)
        return false;
    // Stored only on success, so a failed read leaves the position where it was. Comments are not
    // skipped here: just whitespace may stand between the numbers of a section.
    f.pos = p;
    // Two's complement negation: "-1" becomes 64 one bits, the value that ends a selector list.
    value = negative ? ~v + 1 : v;
    return true;
}

// Keeps the low 32 bits, so "-1" and "FFFFFFFF" both arrive as -1.
bool ReadHex32(IncFile& f, int& value)
{
    uint64_t v = 0;
    if (!ReadHex(f, v))
        return false;
    value = static_cast<int>(static_cast<uint32_t>(v));
    return true;
}

constexpr const char* kSmovSection = "QUELT_SMOV_Q3KD";

// Returns 0, the failure result of ChipBuildIceRegisterMap, so that each error exit there is a
// single return.
int SmovError(const char* text)
{
    AppMessageBox(text, kMbIconQuestion);
    return 0;
}

}  // namespace

// builtinMap may be null; ChipBuildIceRegisterMap then fails without a message.
IceRegisterMapHooks g_IceRegisterMapHooks;

// `out` is written only when a line matched, so a caller can preset a default. The option scan is
// refused because this request carries no option or value to compare.
void ChipLookupIncKey(const char* chip, const char* key, const char* name, int index, std::string& out)
{
    if (!key || index == kIncOptionScan)
        return;
    uint32_t unused = 0;
    std::string value;
    if (Lookup(chip, LookupRequest{key, name, index}, value, unused))
        out = value;
}

int ChipLookupIncNumber(const char* chip, const char* key, const char* name, int index)
{
    std::string value;
    ChipLookupIncKey(chip, key, name, index, value);
    return ParseIncNumber(value);
}

// 0 means not found. It cannot be mistaken for a result, because the mask part of a found field is
// at least 1.
uint32_t ChipLookupIncOptionField(const char* chip, const char* key, const char* name, const char* option,
                                  const char* value)
{
    if (!key || !option || !value)
        return 0;
    std::string unused;
    uint32_t field = 0;
    LookupRequest r{key, name, kIncOptionScan};
    r.option = option;
    r.value = value;
    return Lookup(chip, r, unused, field) ? field : 0;
}

// Only the outermost scope of a thread creates the cache and records it in m_state; an inner one
// keeps null there. While the cache lives, changes to a file already read are not seen.
ChipIncTextScope::ChipIncTextScope() : m_state(nullptr)
{
    if (t_incTexts)
        return;  // an outer scope holds the texts already
    t_incTexts = new IncTexts;
    m_state = t_incTexts;
}

// An inner scope leaves the cache alone. The outermost one must end last and on the thread that
// created it, because the pointer cleared here is that of the current thread.
ChipIncTextScope::~ChipIncTextScope()
{
    if (!m_state)
        return;
    delete static_cast<IncTexts*>(m_state);
    t_incTexts = nullptr;
}

std::unique_ptr<IncFile> ChipOpenIncFile()
{
    auto f = std::make_unique<IncFile>();
    f->chip = g_CurrentChip.name;
    if (g_CurrentChip.name.empty() || !ReadIncText(IncPath(g_CurrentChip.name), f->text)) {
        AppMessageBox("Loss .INC file !!", kMbIconQuestion);
        return nullptr;
    }
    return f;
}

// Returns the line number of the marker, counted from 1, or 0 on failure. The search runs forward
// from the current position, so sections before it are not found in this file. `f` may come back
// holding the included file, and after a failed search it is null.
int ChipFindIncSection(std::unique_ptr<IncFile>& f, const char* name, bool quiet)
{
    if (!f || !name)
        return 0;
    const std::string marker = std::string("//{{") + name;
    bool included = false;
    for (;;) {
        const size_t at = f->text.find(marker, f->pos);
        if (at != std::string::npos) {
            int line = 1;
            for (size_t i = 0; i < at; ++i)
                line += f->text[i] == '\n';
            f->pos = at + marker.size();
            return line;
        }
        if (included)
            break;
        included = true;
        // Once: the file that the description's INCLUDE line names, from its start.
        const std::string next = IncludedChip(f->text);
        auto other = std::make_unique<IncFile>();
        other->chip = next;
        // A file that includes itself is turned down here. Unlike Lookup, this search follows one
        // INCLUDE line and no further.
        if (next.empty() || AsciiEqualNoCase(next, f->chip) || !ReadIncText(IncPath(next), other->text))
            break;
        f = std::move(other);
    }
    f.reset();
    if (quiet)
        return 0;
    char text[160];
    std::snprintf(text, sizeof text, "Loss %.120s from .INC !!", name);
    AppMessageBox(text, kMbIconQuestion);
    return 0;
}

// Three outcomes: 1 with `index` and `count` for a row, 0 with count 1 for the closing -1, and 0
// with count 0 for an unreadable or too wide selector. Callers must look at `count` to tell the
// end from an error.
int IncReadOptionSelector(IncFile& f, int& index, int& count)
{
    uint64_t s = 0;
    if (!ReadHex(f, s)) {
        count = 0;
        return 0;
    }
    // Must come before the bit count, which would reject 64 set bits. The end mark has to fill all
    // 64 bits: FFFFFFFF has 32 and is an error.
    if (s == ~uint64_t{0}) {
        count = 1;
        return 0;
    }
    int bits = 0;
    for (int n = 63; n >= 0; --n)
        bits += (s >> n) & 1;
    if (bits > kSelectorMaxBits) {
        count = 0;
        return 0;
    }
    // Each set bit doubles the number of values, and the highest one weighs most in the index.
    // With selector 6 and only bit 1 set in the code options, bit 2 adds 0 and bit 1 adds 1: index
    // 1 of 4. Selector 0 gives one value, taken under all options.
    count = 1;
    index = 0;
    for (int n = 63; n >= 0; --n) {
        if (!((s >> n) & 1))
            continue;
        count *= 2;
        index = index * 2 + static_cast<int>((g_CodeOptions.value >> n) & 1);
    }
    return 1;
}

// Returns 1 on success and 0 on failure. A failure in the middle of the section leaves both arrays
// partly filled, so their content counts only after a 1.
int ChipBuildIceRegisterMap(int writeMask[kIceRegisterMapSize], int* values, int capacity, int boardType)
{
    for (int i = 0; i < kIceRegisterMapSize; ++i)
        writeMask[i] = -1;
    if (!values || capacity <= 0)
        return 0;
    if (g_ChipAttributes.iceChipModel != 0 || boardType < 4) {
        if (!g_IceRegisterMapHooks.builtinMap)
            return 0;
        g_IceRegisterMapHooks.builtinMap(writeMask, values, capacity);
        return 1;
    }

    std::unique_ptr<IncFile> f = ChipOpenIncFile();
    if (!f || ChipFindIncSection(f, kSmovSection) == 0)
        return 0;
    // The section starts with one mask for every register, in index order, without an end mark; a
    // missing number shifts all that follows.
    for (int i = 0; i < kIceRegisterMapSize; ++i) {
        if (!ReadHex32(*f, writeMask[i])) {
            char text[64];
            std::snprintf(text, sizeof text, "At QUELT_SMOV_XXX, Index 0x%X is error !!", static_cast<unsigned>(i));
            return SmovError(text);
        }
    }
    // The list keeps one entry for its closing 0.
    int n = 0;
    // The strict comparison reserves the last place: with capacity 4, three entries fit and the
    // closing 0 takes the fourth.
    auto room = [&n, capacity](int entries) { return n + entries < capacity; };
    for (;;) {
        int v = 0;
        // The end mark needs no room, so a list that fills the array exactly still ends without an
        // error.
        if (!ReadHex32(*f, v) || (v != -1 && !room(1)))
            return SmovError("At QUELT_SMOV_XXX, Type < RAM VAL > error !!");
        if (v == -1)
            break;
        values[n++] = v;
    }
    // <selector> <RAM address> <value 0> ... : the value the code options select.
    for (;;) {
        int index = 0;
        int count = 0;
        if (!IncReadOptionSelector(*f, index, count)) {
            if (count == 1)
                break;
            return SmovError("At QUELT_SMOV_XXX, Type < BIT RAM VAL .. >, BIT error !!");
        }
        int address = 0;
        if (!ReadHex32(*f, address) || !room(2))
            return SmovError("At QUELT_SMOV_XXX, Type < BIT RAM VAL .. >, RAM error !!");
        values[n++] = address;
        // All values of the row are read, though one is kept, so that the position reaches the
        // next row. A -1 among them means that the list ended before the row had its `count`
        // values.
        for (int k = 0; k < count; ++k) {
            int v = 0;
            if (!ReadHex32(*f, v) || v == -1)
                return SmovError("At QUELT_SMOV_XXX, Type < BIT RAM VAL .. >, VAL error !!");
            if (k == index)
                values[n++] = v;
        }
    }
    values[n++] = 0;
    // <selector> <register> <value 0> ... : the selected value joins the register's write mask.
    for (;;) {
        int index = 0;
        int count = 0;
        if (!IncReadOptionSelector(*f, index, count)) {
            if (count == 1)
                return 1;
            return SmovError("At QUELT_SMOV_XXX, Type < BIT SMOV VAL .. >, BIT error !!");
        }
        int reg = 0;
        // The range test comes before the register is used as an index into writeMask.
        if (!ReadHex32(*f, reg) || reg < 0 || reg >= kIceRegisterMapSize)
            return SmovError("At QUELT_SMOV_XXX, Type < BIT SMOV VAL .. >, SMOV error !!");
        for (int k = 0; k < count; ++k) {
            int v = 0;
            if (!ReadHex32(*f, v) || v == -1)
                return SmovError("At QUELT_SMOV_XXX, Type < BIT SMOV VAL .. >, VAL error !!");
            // The bits are added to the mask read at the start of the section: 0x10 joined with 3
            // gives 0x13. Rows for the same register add up, and no row can clear a bit.
            if (k == index)
                writeMask[reg] |= v;
        }
    }
}
