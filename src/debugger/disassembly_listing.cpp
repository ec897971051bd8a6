/*
 * Turns per-address source records and the text of the source files into a flat vector of rows,
 * and turns one row into text when asked. The sources must be loaded before the rows are built,
 * because row building asks ListingLineText which lines exist and leaves out those without text.
 * Rows hold numbers, not text, so ListingRowText needs the same listing they were built from, and
 * for code it reads the image and the disassembler at that moment. The built flag of g_DisListing
 * makes further builds do nothing until DbgFreeListing resets it.
 */
#include "debugger/disassembly_listing.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>

#include "asm/base/asm_globals.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "debugger/disassembler.h"
#include "platform/paths.h"

DisassemblyListing g_DisListing;

namespace {

constexpr uint32_t kNoLine = 0xFFFFFFFFu;
constexpr uint32_t kNoLine2 = 0xFFFFFFFEu;

bool IsValidLine(uint32_t line) { return line != 0 && line != kNoLine && line != kNoLine2; }
bool IsEntirelyZero(const AddressSourceRecord& r) { return r.line == 0 && r.file == 0 && r.state == 0 && r.scope == 0; }
bool SameLine(const AddressSourceRecord& x, const AddressSourceRecord& y) { return x.line == y.line && x.file == y.file; }

// Stores offsets into the block, not copies. Blank lines are kept, but a line end that closes the
// text adds no extra line: "a", CR LF, CR LF, "b" gives lengths 1, 0 and 1.
void SplitLines(const std::vector<char>& block, size_t start, size_t size, std::vector<ListingLine>& lines)
{
    size_t p = start;
    const size_t end = start + size;
    while (p < end) {
        size_t q = p;
        while (q < end && block[q] != '\r' && block[q] != '\n')
            ++q;
        lines.push_back({static_cast<uint32_t>(p), static_cast<uint32_t>(q - p)});
        // CR LF counts as one line end. The bound on q + 1 keeps a CR that ends the file from
        // being paired with a byte beyond it.
        if (q < end)
            q += block[q] == '\r' && q + 1 < end && block[q + 1] == '\n' ? 2 : 1;
        p = q;
    }
}

// Cuts a run into rows of at most 16 words: 40 words from address 0 become rows at 0, 16 and 32
// with 16, 16 and 8 words.
void PushDataRows(std::vector<ListingRow>& rows, uint32_t first, uint32_t count)
{
    while (count > 0) {
        const uint32_t n = std::min<uint32_t>(count, kListingDataRowWords);
        rows.push_back({kListingData, 0, static_cast<uint16_t>(n), static_cast<int32_t>(first)});
        first += n;
        count -= n;
    }
}

// The files left for another one, with the next line to show in each, so that coming back continues there.
class FileRing {
public:
    void Save(int file, int next)
    {
        if (file < 0)
            return;
        for (Entry& e : m_entries)
            if (e.file == file) {
                e.next = next;
                return;
            }
        m_last = (m_last + 1) % kListingFileRing;
        m_entries[static_cast<size_t>(m_last)] = {file, next};
    }
    // The next line saved for the file, 1 when it is not remembered.
    int Resume(int file)
    {
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].file == file) {
                // Moves the insertion point to the resumed entry, so the next new file overwrites
                // the slot after it and not this one.
                m_last = static_cast<int>(i);
                return m_entries[i].next;
            }
        return 1;
    }

private:
    struct Entry {
        int file = -1;
        int next = 1;
    };
    std::array<Entry, kListingFileRing> m_entries{};
    // Starting on the last slot makes the first Save wrap round to slot 0.
    int m_last = kListingFileRing - 1;
};

}  // namespace

bool DbgLoadListingSources(DisassemblyListing& listing, const std::vector<std::string>& paths)
{
    listing.source.clear();
    listing.files.clear();
    std::vector<std::optional<std::string>> texts;
    texts.reserve(paths.size());
    size_t total = 0;
    for (const std::string& path : paths) {
        texts.push_back(ReadWholeFile(path));
        // The spare byte is counted for unreadable files too. Sizes 5, unreadable and 3 give a
        // total of 11 and starts 0, 6 and 7.
        total += (texts.back() ? texts.back()->size() : 0) + 1;
    }
    try {
        listing.source.resize(total);
        listing.files.resize(paths.size());
    } catch (const std::bad_alloc&) {
        listing.source = {};
        listing.files = {};
        return false;
    }
    size_t at = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        ListingFile& file = listing.files[i];
        file.path = paths[i];
        file.start = at;
        const size_t size = texts[i] ? texts[i]->size() : 0;
        if (size)
            std::copy(texts[i]->begin(), texts[i]->end(), listing.source.begin() + static_cast<std::ptrdiff_t>(at));
        // Frees each text as soon as it is copied, so the sources are not all held twice until the
        // loop ends.
        texts[i].reset();
        SplitLines(listing.source, at, size, file.lines);
        at += size + 1;
    }
    return true;
}

// Each pass consumes one run of at least one address, which is what makes the loop end. The
// records array must hold at least `end` entries.
void DbgBuildListingRows(DisassemblyListing& listing, const AddressSourceRecord* records, uint32_t end)
{
    std::vector<ListingRow>& rows = listing.rows;
    rows.clear();
    FileRing ring;
    int currentFile = -1;
    // Held in 64 bits so that adding to or subtracting from a 32-bit line number cannot wrap.
    int64_t nextLine = 1;
    uint32_t address = 0;
    while (address < end) {
        const AddressSourceRecord& r = records[address];
        if (IsValidLine(r.line)) {
            const int file = r.file;
            const int64_t line = r.line;
            if (file != currentFile) {
                // The place in the old file must be saved before Resume replaces nextLine with the
                // place in the new one.
                ring.Save(currentFile, static_cast<int>(std::min<int64_t>(nextLine, INT32_MAX)));
                rows.push_back({kListingFileHeader, 0, 0, file});
                nextLine = ring.Resume(file);
                currentFile = file;
            }
            nextLine = std::max(nextLine, line - kListingContextLines);
            for (int64_t l = nextLine; l <= line; ++l)
                if (ListingLineText(listing, file, static_cast<int>(l)))
                    rows.push_back({kListingSource, 0, static_cast<uint16_t>(file), static_cast<int32_t>(l)});
            nextLine = std::max(nextLine, line + 1);
            if (r.state > 1) {
                // One row per instruction: its first word and the second words that follow it.
                do {
                    // Following words of state 2 belong to the instruction whatever their line.
                    // The cap keeps the count within the row's 16-bit field.
                    uint32_t words = 1;
                    while (address + words < end && words < 0xFFFF && records[address + words].state == 2)
                        ++words;
                    rows.push_back({kListingInstruction, 0, static_cast<uint16_t>(words), static_cast<int32_t>(address)});
                    address += words;
                } while (address < end && SameLine(records[address], r) && records[address].state > 1);
            } else {
                // The first word is taken without testing its state, so a word of state 0 with a
                // valid line is also listed as data and the address still advances.
                uint32_t n = 1;
                while (address + n < end && records[address + n].state == 1 && SameLine(records[address + n], r))
                    ++n;
                PushDataRows(rows, address, n);
                address += n;
            }
        } else if (r.line == 0 && r.state == 1) {
            uint32_t n = 1;
            while (address + n < end && records[address + n].line == 0 && records[address + n].state == 1)
                ++n;
            PushDataRows(rows, address, n);
            address += n;
        } else if (r.line == 0) {
            uint32_t n = 1;
            while (address + n < end && IsEntirelyZero(records[address + n]))
                ++n;
            // The whole run becomes one row that keeps just its first address.
            rows.push_back({kListingEmpty, 0, 0, static_cast<int32_t>(address)});
            address += n;
        } else {
            uint32_t n = 1;
            while (address + n < end && (records[address + n].line == kNoLine || records[address + n].line == kNoLine2))
                ++n;
            rows.push_back({kListingOutside, 0, 0, static_cast<int32_t>(address)});
            address += n;
        }
    }
}

// When loading fails, built stays false and the next call tries again. The rows are cleared
// because they would refer to files that are gone.
void DbgBuildListing()
{
    if (g_DisListing.built)
        return;
    if (!DbgLoadListingSources(g_DisListing, g_AsmSourceFiles)) {
        g_DisListing.rows.clear();
        return;
    }
    // Without source records the end is 0, so the null table is not read; the listing still counts
    // as built, with no rows.
    const uint32_t end = g_SourceRecords ? std::min(ChipAttributes::RomSize, kCodeAddressCount) : 0;
    DbgBuildListingRows(g_DisListing, g_SourceRecords, end);
    g_DisListing.built = true;
}

void DbgFreeListing()
{
    g_DisListing = DisassemblyListing{};
}

// The view points into listing.source, so it must not be used after the sources are reloaded or
// freed. A blank line gives an empty view, which differs from no value.
std::optional<std::string_view> ListingLineText(const DisassemblyListing& listing, int file, int line)
{
    if (file < 0 || static_cast<size_t>(file) >= listing.files.size() || line <= 0)
        return std::nullopt;
    const ListingFile& f = listing.files[static_cast<size_t>(file)];
    if (static_cast<size_t>(line) > f.lines.size())
        return std::nullopt;
    const ListingLine& l = f.lines[static_cast<size_t>(line - 1)];
    return std::string_view(listing.source.data() + l.start, l.length);
}

std::optional<std::string_view> DbgListingLineText(int file, int line)
{
    return ListingLineText(g_DisListing, file, line);
}

std::string ListingExpandTabs(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        // Fills up to the next multiple of 8 columns: after "ab" a tab adds 6 spaces, and at
        // column 8 it adds a full 8.
        if (c == '\t')
            out.append(kListingTabStop - out.size() % kListingTabStop, ' ');
        else
            out.push_back(c);
        if (out.size() > static_cast<size_t>(kListingTextLimit))
            break;
    }
    return out;
}

namespace {

std::string Hex(const char* format, uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string CodeWords(uint32_t address, int count)
{
    std::string words;
    for (int i = 0; i < count; ++i)
        words += Hex(i ? " %04X" : "%04X", ImgGetCodeWord(address + static_cast<uint32_t>(i)));
    return words;
}

}  // namespace

std::string ListingRowText(const DisassemblyListing& listing, const ListingRow& row, bool codeWords)
{
    const uint32_t address = static_cast<uint32_t>(row.b);
    switch (row.kind) {
    case kListingSource: {
        const std::optional<std::string_view> text = ListingLineText(listing, row.a, row.b);
        std::string line = std::to_string(row.b) + ":  ";
        if (text)
            line.append(*text);
        // Tabs are expanded after the number is put in front, so stops count from the start of the
        // row: after "7:  " a tab adds 4 spaces.
        return ListingExpandTabs(line);
    }
    case kListingInstruction: {
        // The disassembler gets a copy to advance, so `address` still names the row's first word.
        uint32_t cursor = address;
        std::string instruction;
        DbgDisassemble(&cursor, &instruction);
        std::string text = Hex("%08X", address);
        if (codeWords) {
            std::string words = CodeWords(address, row.a);
            // Two words take 9 characters, as in "1234 5678"; padding a single word to that width
            // keeps the instruction texts in one column.
            if (words.size() < 9)
                words.resize(9, ' ');
            text += "   " + words + "      ";
        } else {
            text += "     ";
        }
        return text + instruction;
    }
    case kListingData: return Hex("%08X", address) + "   " + CodeWords(address, row.a);
    case kListingEmpty: return Hex("%08X", address) + "   ????";
    case kListingOutside: return Hex("%08X", address) + "   ....";
    case kListingFileHeader:
        if (row.b >= 0 && static_cast<size_t>(row.b) < listing.files.size())
            return "--- " + listing.files[static_cast<size_t>(row.b)].path + " ---";
        return "---  ---";
    default: return std::string();
    }
}
