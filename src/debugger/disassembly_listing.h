// The mixed listing of the Disassembly bar: the whole program image, each stretch of code after the source lines
// that produced it. It is built once from the image's source records and the sources of the last build, kept in
// memory, and the view paints the rows it shows from it.
//
// The sources are read whole, read-only (a missing or unreadable file contributes no lines: it is never created),
// into one block; each file keeps the start and length of every line in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct AddressSourceRecord;

enum ListingRowKind : uint8_t {
    kListingSource = 0,       // a: file index, b: line number (1-based)
    kListingInstruction = 1,  // a: words of the instruction, b: its code address
    kListingData = 2,         // a: words (1 to 16), b: the first code address
    kListingEmpty = 3,        // b: the first address of a run of empty words
    kListingOutside = 4,      // b: the first address of a run of words outside the source
    kListingFileHeader = 5,   // b: file index
};

struct ListingRow {
    uint8_t kind = 0;
    uint8_t reserved = 0;
    uint16_t a = 0;
    int32_t b = 0;
    bool operator==(const ListingRow&) const = default;
};

// A line of a source file: its offset in the source block and its length (without the line end).
struct ListingLine {
    uint32_t start = 0;
    uint32_t length = 0;
};

struct ListingFile {
    std::string path;
    size_t start = 0;  // of the file's text in the source block
    std::vector<ListingLine> lines;
};

struct DisassemblyListing {
    std::vector<char> source;  // every file one after the other, each followed by one spare byte
    std::vector<ListingFile> files;
    std::vector<ListingRow> rows;
    bool built = false;
};
extern DisassemblyListing g_DisListing;

// At most this many source lines of context before a stretch of code; the files whose place is remembered.
constexpr int kListingContextLines = 10;
constexpr int kListingFileRing = 32;
constexpr int kListingDataRowWords = 16;

// Reads the sources into the listing's block and splits their lines (CR, LF or CR LF). A file that cannot be read
// contributes no lines. False (and no files) when the block cannot be had.
bool DbgLoadListingSources(DisassemblyListing& listing, const std::vector<std::string>& paths);
// Makes the rows for the code addresses [0, end) from their source records.
void DbgBuildListingRows(DisassemblyListing& listing, const AddressSourceRecord* records, uint32_t end);

// The listing of the last build (its sources and the image's records up to the ROM size), when it is not built.
void DbgBuildListing();
void DbgFreeListing();

// The text of a source line (line 1 is the first); none for an invalid file, line 0 or a line past the end.
std::optional<std::string_view> DbgListingLineText(int file, int line);
std::optional<std::string_view> ListingLineText(const DisassemblyListing& listing, int file, int line);

// The text of a row as the view shows it. Code words come from the image (ImgGetCodeWord), instruction texts
// from the disassembler; a source row's tabs are expanded to stops of 8 columns, ending after the character that
// takes the text past 246 columns.
std::string ListingRowText(const DisassemblyListing& listing, const ListingRow& row, bool codeWords);

// The tab expansion of source rows.
constexpr int kListingTabStop = 8;
constexpr int kListingTextLimit = 246;
std::string ListingExpandTabs(std::string_view text);
