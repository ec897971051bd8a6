// The program image: the one place where the assembled program lives while the tool runs. One arena, reserved
// before anything else runs and kept until exit, holds the code words with their per-address source records and
// word tags, the page-used bitmap, the listing records, the assembler's string pool, the simulated data memory,
// the heads of the two name hashes and the listing line ring. Every part is reached through its own pointer.
#pragma once

#include <cstddef>
#include <cstdint>

// One arena of memory. Linux commits pages on first touch by itself, so the arena only maps the region; there is
// no fault handler to install.
class CCommitArena {
public:
    // Reserves `size` bytes, committed as they are touched (IsValid is false when the system refuses), placed so that
    // the byte `largePageBoundaryAt` bytes into the arena starts a large page.
    CCommitArena(int kind, size_t size, size_t largePageBoundaryAt = 0);
    virtual ~CCommitArena();
    CCommitArena(const CCommitArena&) = delete;
    CCommitArena& operator=(const CCommitArena&) = delete;

    uint8_t* GetBase() const { return base_; }
    size_t GetSize() const { return size_; }
    int GetKind() const { return kind_; }
    bool IsValid() const { return base_ != nullptr; }

    // The process-wide list of arenas, newest first.
    static CCommitArena* ListHead();
    CCommitArena* Next() const { return next_; }

private:
    CCommitArena* next_ = nullptr;
    uint8_t* base_ = nullptr;
    size_t size_ = 0;
    int kind_ = 0;
};

// One record per code address: the source line behind the word.
struct AddressSourceRecord {
    uint32_t line;     // 1-based; 0 none; 0xFFFFFFFF and 0xFFFFFFFE mark no line
    uint16_t file;     // index in g_AsmSourceFiles
    uint8_t state;     // 0 code word, 1 data word, 2 second word of an instruction, 3 instruction start, >3 break marks
    uint8_t scope;     // scope id of the code at this address; 0 none

    void Clear() { line = 0; file = 0; state = 0; scope = 0; }
    void SetPacked(uint32_t position) { file = static_cast<uint16_t>(position >> 20); line = position & 0xFFFFF; }
    void Set(uint32_t fileIndex, uint32_t lineNumber) { file = static_cast<uint16_t>(fileIndex); line = lineNumber; state = 3; }
    void InitNone(uint32_t stateArg) { line = 0xFFFFFFFFu; file = 0; state = static_cast<uint8_t>(stateArg); }
    bool IsMarked() const { return state > 1; }
    bool IsCodeLine() const { return state >= 3; }
    bool Equals(const AddressSourceRecord& o) const { return line == o.line && file == o.file; }
    bool SameCodeLine(const AddressSourceRecord& o) const { return Equals(o) && state >= 3; }
    bool IsSpecialLine() const { return line == 0xFFFFFFFFu || line == 0xFFFFFFFEu; }
    bool IsValidCodeLine() const { return line != 0 && !IsSpecialLine() && state >= 3; }
};
static_assert(sizeof(AddressSourceRecord) == 8);

// One listing line's record: the value (address, or a 32-bit value for kind 7), the segment kind at emission
// time (0 for a line without a word), and the code word.
struct ListRecord {
    int32_t value;
    uint8_t kind;
    uint8_t spare;
    uint16_t code;
};
static_assert(sizeof(ListRecord) == 8);

constexpr uint32_t kCodeAddressCount = 0x10000;
constexpr uint32_t kListRecordCount = 0x80000;
constexpr size_t kStringPoolSize = 0x800000;
constexpr uint32_t kSimRamCells = 16384;
constexpr uint32_t kNameHashBuckets = 1024;
constexpr size_t kLineRingSize = 1024;
constexpr size_t kProgramImageSize = 0xCD2420;  // the sum of the parts, in the order they are carved
// Where the arena's first large page begins: the first 64 KB of the listing records (some 8,000 listed lines) and,
// 4 MB further on, of the string pool lie before a boundary, with the page that their first 64 KB end in (those
// two parts start 32 bytes past a page, and the first 64 KB of each are made present in one step).
constexpr size_t kImageLargePageBoundary = 0xD1000;

// The pointers to the parts, valid once ImgAllocateImage has succeeded.
extern AddressSourceRecord* g_SourceRecords;
extern uint16_t* g_CodeWords;
extern uint32_t* g_PageBitmap;      // 8 words: bit n set = a data word was placed in page n
extern uint16_t* g_WordTags;        // 0xFFFF = no operand annotation
extern ListRecord* g_ListRecords;
extern uint8_t* g_StringPool;       // 8 MB bump pool of the assembler
extern uint32_t* g_SimRam;          // the simulated data memory, one 32-bit cell per data address
// The heads of the two name hashes: [0] symbols, [1] keywords; 1024 bucket heads each, kept as 32-bit offsets
// into the string pool (0 = empty bucket).
extern uint32_t* g_SymbolHash[2];
extern uint8_t* g_LineRing;         // the listing line ring
extern uint8_t* g_LineRingEnd;      // its last byte, which is the arena's last byte

// Reserves the arena and sets every part pointer. Runs at start-up before anything else (ChipInstall); may be
// called again (it does nothing once the image exists). Returns false when the arena cannot be reserved; the
// part pointers then stay null and ImgImageReady() tells the program to refuse to start.
bool ImgAllocateImage();
bool ImgImageReady();
void ImgReleaseImage();

// The record of a code address. For an address of 0x10000 or more: a static record that is cleared to empty on
// every such call (writes into it are lost).
AddressSourceRecord* ImgGetSourceRecord(uint32_t address);
// The code word of an address. An address of 0x10000 or more never reaches the neighbouring tables: the pointer
// form returns a static scratch word, cleared on every such call, and the value form returns 0.
uint16_t* ImgGetCodeWordPtr(uint32_t address);
uint32_t ImgGetCodeWord(uint32_t address);

bool ImgRecordIsEmpty(const AddressSourceRecord* record);
void ImgMarkRecordAssembled(AddressSourceRecord* record);

// Page bitmap: marks and tests the page of a code address.
void ImgMarkPageUsed(uint32_t address);
bool ImgIsPageUsed(uint32_t address);

// Zeroes n bytes of the program image's arena, or of a large zero-initialised global table (memory that no file
// backs). Of the whole pages of the range, those in memory are written and the others are given back to the system
// (they read as zeros again, and a page that was never touched costs nothing), so that clearing the large parts of
// the image costs a new build only what it used and leaves the pages it wrote present for the next; the bytes of
// partial pages at either end are written.
void ImgZeroArena(void* p, size_t n);

// Zeroes the 65,536 source records and the page bitmap of the program image and sets the first codeSize word tags
// to 0xFFFF (no annotation); a size beyond the image stops at its end.
void ImgClearImage(unsigned codeSize);
