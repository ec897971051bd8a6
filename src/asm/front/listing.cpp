#include "asm/front/listing.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "asm/base/asm_globals.h"
#include "asm/front/byte_scan.h"
#include "asm/front/cond_state.h"
#include "asm/base/messages.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/base/segment_kinds.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "platform/memory_pages.h"
#include "platform/file_errors.h"
#include "platform/paths.h"

namespace {

// The text of the listed lines, one line per listing record, each ended by a line end; it is merged with the
// records at the end of the build. NAME.LS0, the temporary listing, is opened beside the target when the listing
// starts (a folder that cannot take it means no listing) and is held until the end.
//
// The text is kept in memory, in blocks that never move, up to the amount a listing keeps there (s_textInMemory).
// Once the blocks hold that much and are full, they go into the temporary listing in order and are written again
// from the first; the merge reads the file back a part at a time, then the blocks. So a listing of any size uses
// no more than that amount of memory. Without the file (or once a write to it failed) the text grows in further
// blocks.
//
// A page of memory costs the most the first time the program writes to it: on this kind of machine even a page made
// present in advance costs some ten microseconds at its first write, against well under one for each page of a
// large page, and a round trip of the text through a file costs several times what large pages do. So the first
// block is small, of ordinary pages (a short listing writes to one of them and leaves the rest alone), and the
// blocks after it are large pages, made present whole.
size_t s_textInMemory = kListTextInMemory;
constexpr size_t kTextPage = 4096;
constexpr size_t kFirstTextBlock = 1u << 16;
constexpr size_t kTextBlock = kAppLargePageBytes;
// The part of the temporary listing that the merge reads back at a time.
constexpr size_t kFileChunk = 1u << 18;

class ListText {
public:
    ListText() = default;
    ListText(const ListText&) = delete;
    ListText& operator=(const ListText&) = delete;
    ~ListText() { Clear(); }

    // The file that takes the full blocks (not owned; null: all of the text stays in memory).
    void SetSpill(std::FILE* file)
    {
        spill_ = file;
        spillFailed_ = false;
    }

    void Append(const char* bytes, size_t n)
    {
        // Most appends are one line that fits the part of the block already present: a copy and nothing else.
        if (char* to = Room(n)) {
            std::memcpy(to, bytes, n);
            used_ += n;
            return;
        }
        AppendSlow(bytes, n);
    }
    // Where the next n bytes of the text go when the present part of the block has room for them (null: it has
    // not; Append makes the room). The caller may write all n bytes there and keeps those that Commit counts.
    char* Room(size_t n) const { return used_ <= roomEnd_ && n <= roomEnd_ - used_ ? at_ + used_ : nullptr; }
    void Commit(size_t n) { used_ += n; }
    // Appends across the end of the present part or of the block.
    [[gnu::noinline]] void AppendSlow(const char* bytes, size_t n)
    {
        while (n > 0) {
            if (blocks_.empty() || used_ >= blocks_[current_].size)
                NextBlock();
            TextBlock& block = blocks_[current_];
            const size_t k = std::min(n, block.size - used_);
            if (used_ + k > block.present) {
                // Only the first block is made present as the text reaches it: its first page by the writes, the
                // rest in one step.
                const size_t end = used_ + k <= kTextPage ? kTextPage : block.size;
                const size_t from = std::max(block.present, kTextPage);
                if (end > from)
                    AppPrefaultPages(block.data + from, end - from);
                block.present = end;
            }
            std::memcpy(block.data + used_, bytes, k);
            used_ += k;
            bytes += k;
            n -= k;
            roomEnd_ = block.present;
        }
    }
    // The bytes that went into the file, which come first, and the file.
    uint64_t Spilled() const { return spilled_; }
    std::FILE* SpillFile() const { return spill_; }
    // The number of blocks in memory that hold text after that in the file, and the text of block i of them.
    size_t Blocks() const { return blocks_.empty() ? 0 : current_ + 1 - inFile_; }
    std::string_view Block(size_t i) const
    {
        const size_t b = inFile_ + i;
        return {blocks_[b].data, b == current_ ? used_ : blocks_[b].used};
    }
    void Clear()
    {
        for (const TextBlock& block : blocks_)
            AppUnmapPages(block.data, block.mapped);
        blocks_.clear();
        current_ = 0;
        inFile_ = 0;
        inMemory_ = 0;
        at_ = nullptr;
        used_ = 0;
        roomEnd_ = 0;
        spilled_ = 0;
        spill_ = nullptr;
        spillFailed_ = false;
    }

private:
    struct TextBlock {
        char* data;
        size_t size;     // bytes it takes
        size_t mapped;   // bytes mapped for it
        size_t present;  // bytes made present
        size_t used;     // bytes of text, once it is not the current block
    };

    // Moves on from the full current block (or to the first): to the next block when there is one already, else
    // the blocks go into the file when they hold all that the memory keeps, else a new block.
    void NextBlock()
    {
        if (!blocks_.empty()) {
            blocks_[current_].used = used_;
            if (current_ + 1 < blocks_.size()) {
                Enter(current_ + 1);
                return;
            }
            if (inMemory_ >= s_textInMemory && Spill())
                return;
        }
        TextBlock block{};
        if (blocks_.empty()) {
            block.size = block.mapped = kFirstTextBlock;
            block.data = static_cast<char*>(AppMapPages(block.mapped));
        } else {
            block.data = static_cast<char*>(AppMapLargePages(kTextBlock, &block.mapped));
            block.size = block.present = block.mapped;
        }
        if (block.data == nullptr)
            throw std::bad_alloc();
        blocks_.push_back(block);
        inMemory_ += block.size;
        Enter(blocks_.size() - 1);
    }
    void Enter(size_t i)
    {
        current_ = i;
        at_ = blocks_[i].data;
        used_ = 0;
        roomEnd_ = blocks_[i].present;
    }

    // Moves the text of the blocks into the file, in order, and starts again from the first block; false when
    // there is no file or a write failed. The blocks that went into the file before a failure are passed over from
    // then on (the file holds them, up to Spilled()), and the text grows from the failed one on.
    bool Spill()
    {
        if (spill_ == nullptr || spillFailed_)
            return false;
        for (size_t i = 0; i <= current_; ++i) {
            const TextBlock& block = blocks_[i];
            if (std::fwrite(block.data, 1, block.used, spill_) != block.used) {
                spillFailed_ = true;
                inFile_ = i;
                return false;
            }
            spilled_ += block.used;
        }
        Enter(0);
        return true;
    }

    std::vector<TextBlock> blocks_;
    size_t current_ = 0;   // the block the text goes into
    size_t inFile_ = 0;    // blocks before this one went into the file (after a failed write)
    size_t inMemory_ = 0;  // the bytes of all blocks
    char* at_ = nullptr;   // the current block's data
    size_t used_ = 0;      // bytes of text in the current block
    size_t roomEnd_ = 0;   // the present bytes of the current block
    std::FILE* spill_ = nullptr;
    bool spillFailed_ = false;
    uint64_t spilled_ = 0;
};

std::FILE* s_ls0 = nullptr;
ListText s_text;
uint32_t s_lineCount = 0;   // source lines in the text
bool s_lineStarted = false; // part of the current line is in the text already (an over-long line drained early)

void PutByte(uint8_t b)
{
    s_text.Append(reinterpret_cast<const char*>(&b), 1);
}

void PutBytes(const uint8_t* bytes, size_t n)
{
    s_text.Append(reinterpret_cast<const char*>(bytes), n);
}

void CloseTemp()
{
    if (s_ls0 != nullptr) {
        std::fclose(s_ls0);
        s_ls0 = nullptr;
    }
    s_text.Clear();
    s_lineCount = 0;
    s_lineStarted = false;
}

// Reads the text line by line: first the part in the file, a block at a time, then the blocks in memory.
class TextLines {
public:
    explicit TextLines(const ListText& text) : text_(text)
    {
        fileLeft_ = text.Spilled();
        if (fileLeft_ > 0 && (std::fflush(text.SpillFile()) != 0 || fseeko(text.SpillFile(), 0, SEEK_SET) != 0))
            failed_ = true;
    }
    // The next line without its line end; false when the text has no more (or could not be read: Failed()).
    bool Next(std::string_view& line)
    {
        std::string_view b;
        while (!failed_ && NextChunk(b)) {
            if (at_ >= b.size()) {
                Advance();
                continue;
            }
            const auto* from = reinterpret_cast<const uint8_t*>(b.data()) + at_;
            const uint32_t length = AsmBytesBefore<'\n'>(from, from + (b.size() - at_));
            const void* end = length < b.size() - at_ ? b.data() + at_ + length : nullptr;
            if (end != nullptr && spill_.empty()) {
                const size_t stop = static_cast<size_t>(static_cast<const char*>(end) - b.data());
                line = b.substr(at_, stop - at_);
                at_ = stop + 1;
                return true;
            }
            // A line that goes on into the next block is put together.
            const size_t stop = end ? static_cast<size_t>(static_cast<const char*>(end) - b.data()) : b.size();
            spill_.append(b.data() + at_, stop - at_);
            at_ = stop + (end ? 1 : 0);
            if (end != nullptr) {
                joined_.swap(spill_);
                spill_.clear();
                line = joined_;
                return true;
            }
        }
        if (failed_ || spill_.empty())
            return false;
        joined_.swap(spill_);
        spill_.clear();
        line = joined_;
        return true;
    }
    bool Failed() const { return failed_; }

    // The usual line: it lies whole in the part of the text at hand, within its first kQuickLine bytes, with
    // sixteen bytes to read from each place searched. Then it goes to `to` with its line end, sixteen bytes at a time
    // while its end is searched for, and the count of its bytes with the line end comes back (bytes beyond the line
    // end that go along are not counted). 0 for any other line, with nothing moved: Next takes it. `to` has room
    // for kQuickLine + 16 bytes.
    static constexpr size_t kQuickLine = 256;
    size_t TakeQuick(char* to)
    {
#if defined(__SSE2__)
        if (at_ > chunk_.size() || !spill_.empty())
            return 0;
        const char* const from = chunk_.data() + at_;
        const size_t left = std::min(chunk_.size() - at_, kQuickLine + 16);
        for (size_t k = 0; k + 16 <= left; k += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), v);
            if (const unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
                ends != 0) {
                const size_t n = k + static_cast<size_t>(std::countr_zero(ends)) + 1;
                at_ += n;
                return n;
            }
        }
#else
        (void)to;
#endif
        return 0;
    }

private:
    // The chunk the reading stands in: a block read from the file, or a block in memory. False at the end.
    bool FindChunk(std::string_view& chunk)
    {
        if (inFile_ || fileLeft_ > 0) {
            if (!inFile_) {
                const size_t want = static_cast<size_t>(std::min<uint64_t>(fileLeft_, kFileChunk));
                if (!read_.Reserve(want, 0)) {
                    failed_ = true;
                    return false;
                }
                // The read fills the block whole: its pages are made present in one step, not one fault at a time.
                // The same block takes every later read, and pages already present need no second step.
                if (read_.data() != readPresentIn_) {
                    readPresentIn_ = read_.data();
                    readPresent_ = 0;
                }
                if (want > readPresent_) {
                    AppPrefaultPages(read_.data() + readPresent_, want - readPresent_);
                    readPresent_ = want;
                }
                if (std::fread(read_.data(), 1, want, text_.SpillFile()) != want) {
                    failed_ = true;
                    return false;
                }
                fileLeft_ -= want;
                fileChunk_ = {read_.data(), want};
                inFile_ = true;
            }
            chunk = fileChunk_;
            return true;
        }
        if (block_ >= text_.Blocks())
            return false;
        chunk = text_.Block(block_);
        return true;
    }
    bool NextChunk(std::string_view& chunk)
    {
        if (!FindChunk(chunk))
            return false;
        chunk_ = chunk;
        return true;
    }
    // Done with the current chunk.
    void Advance()
    {
        if (inFile_)
            inFile_ = false;
        else
            ++block_;
        at_ = 0;
        chunk_ = {};
    }

    const ListText& text_;
    uint64_t fileLeft_ = 0;
    bool inFile_ = false;
    bool failed_ = false;
    std::string_view fileChunk_;
    AppFileBytes read_;
    const char* readPresentIn_ = nullptr;  // the buffer of read_ that readPresent_ counts for
    size_t readPresent_ = 0;               // its bytes whose pages are present
    size_t block_ = 0;
    size_t at_ = 0;
    std::string_view chunk_;  // the chunk that at_ counts in (empty: none yet)
    std::string spill_;
    std::string joined_;
};

// What the listing switches make of a finished line: its text, an empty line in its place, or nothing (a line
// dropped this way gets no record of its own).
enum class LineShow { Text, Empty, Drop };

LineShow ShowOfLine(bool hasRecords)
{
    // A line of a macro or loop body or of a substituted text: listed as a plain line only with .LISTMACROALL.
    if (g_Reader.inputFrameType != kFrameFile && g_ListMacroMode != kListMacroAll) {
        if (!hasRecords)
            return LineShow::Drop;
        return g_ListMacroMode == kListMacroNone ? LineShow::Empty : LineShow::Text;
    }
    // A conditional directive's line, or a line of a skipped branch: listed only with .LISTIF.
    if (g_Cond.listCondLine && g_ListIfMode != kListIfAll)
        return LineShow::Drop;
    return LineShow::Text;
}

// The word after a two-word jump or call shows no cycle text on a chip with a long ROM.
bool StartsTwoWordPair(uint16_t word)
{
    return (word & 0x8000) != 0 || word == 0x3C00 || word == 0x3D00;
}

// ---- the prefix of a listing line, formatted by hand ----------------------------------------------------------

// The prefix is written straight into the output block, which the caller keeps kPrefixRoom bytes ahead of it (the
// widest prefix has a 10-digit number and 8 hex digits).
constexpr size_t kPrefixRoom = 64;

// The eight upper-case hexadecimal digits of n in the byte order of text (the first digit at the lowest address):
// every nibble is spread into a byte of its own, and the bytes become digits together.
inline uint64_t HexDigits(uint32_t n)
{
    uint64_t x = n;
    x = ((x & 0xFFFF0000ull) << 16) | (x & 0xFFFFull);
    x = ((x & 0x0000FF000000FF00ull) << 8) | (x & 0x000000FF000000FFull);
    x = ((x & 0x00F000F000F000F0ull) << 4) | (x & 0x000F000F000F000Full);
    // Each byte holds one nibble now, the first digit in the top byte; a nibble of 10 or more gets 7 more, to
    // reach 'A'.
    const uint64_t letters = ((x + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;
    x += 0x3030303030303030ull + letters * 7;
    if constexpr (std::endian::native == std::endian::little)
        x = __builtin_bswap64(x);
    return x;
}

class PrefixBuffer {
public:
    explicit PrefixBuffer(char* at) : at_(at) {}
    // " %5d" of the line number: its field written whole (sixteen bytes go, the field's own count is kept).
    void NumberField(const char* field, size_t width)
    {
        std::memcpy(at_, field, 16);
        at_ += width;
    }
    // "%0*X": the number in upper-case hexadecimal digits, zero-padded to `width` (all its digits when it has
    // more).
    void Hex(uint32_t n, int width)
    {
        if (width == 8 || (width > 0 && width < 8 && (n >> (4 * width)) == 0)) {
            // The usual case, a number that fits the width: exactly `width` digits, leading zeros included. The
            // digits of the number moved to the top of the 32 bits are all made at once (eight bytes written, of
            // which those beyond the width are written over by what follows).
            const uint64_t digits = HexDigits(n << (4 * (8 - width)));
            std::memcpy(at_, &digits, 8);
            at_ += width;
            return;
        }
        static constexpr char kHex[] = "0123456789ABCDEF";
        int count = 1;
        while (count < 8 && (n >> (4 * count)) != 0)
            ++count;
        for (int pad = width - count; pad > 0; --pad)
            *at_++ = '0';
        for (int i = count - 1; i >= 0; --i)
            *at_++ = kHex[(n >> (4 * i)) & 0xFu];
    }
    void Char(char c) { *at_++ = c; }
    // A text of known length (a literal: the copy is a few stores).
    void Text(std::string_view text)
    {
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }
    char* End() const { return at_; }

private:
    char* at_;
};

// The listing's line numbers run 1, 2, 3, ... one per record: the number is kept as its field in the prefix, " %5d"
// (a blank, then the digits right-aligned in five places, all of them when there are more), and counted up in place,
// which costs a digit or two a line where formatting each number anew would cost a division per digit.
class LineNumber {
public:
    // The field, FieldWidth() characters; sixteen bytes may be read from it.
    const char* Field() const { return text_ + kEnd - width_; }
    size_t FieldWidth() const { return width_; }
    void Next()
    {
        size_t i = kEnd - 1;
        while (text_[i] == '9')
            text_[i--] = '0';
        if (text_[i] != ' ') {
            ++text_[i];
            return;
        }
        // Every digit was a 9: one digit more (a 32-bit count has ten digits at most, and the blanks before the
        // digits are more than that).
        text_[i] = '1';
        width_ = std::max(width_, kEnd - i + 1);
    }

private:
    static constexpr size_t kEnd = 16;  // the digits end here; the bytes behind are only read along
    char text_[2 * kEnd] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', '1'};
    size_t width_ = 6;
};

// One listing line's prefix, by the record's kind:
//   0 " %5d  %06X             "    1 " %5d  %04X D             "    2 " %5d  %04X C             "
//   4 " %5d  %06X   %04X(%s)  " or, after a two-word jump on a long-ROM chip, " %5d  %06X   %04X  "
//   5 " %5d  %04X O   %04X      "  7 " %5d  E %08X         "
// Writes it at `out` and returns its end.
char* PutPrefix(char* out, const ListRecord& record, const LineNumber& number, bool* afterPair)
{
    const uint32_t value = static_cast<uint32_t>(record.value);
    if (record.kind != kSegCode)
        *afterPair = false;
    PrefixBuffer p(out);
    p.NumberField(number.Field(), number.FieldWidth());
    p.Text("  ");
    switch (record.kind) {
    case kSegData:
    case kSegConst:
        p.Hex(value, 4);
        if (record.kind == kSegData)
            p.Text(" D             ");
        else
            p.Text(" C             ");
        break;
    case kSegCode:
        p.Hex(value, 6);
        p.Text("   ");
        p.Hex(record.code, 4);
        if (*afterPair) {
            p.Text("  ");
            *afterPair = false;
        } else {
            p.Char('(');
            p.Text(AsmListCycles(record.code));
            p.Text(")  ");
            *afterPair = ChipAttributes::LongRomSize != 0 && StartsTwoWordPair(record.code);
        }
        break;
    case kSegRom:
        p.Hex(value, 4);
        p.Text(" O   ");
        p.Hex(record.code, 4);
        p.Text("      ");
        break;
    case kListValue:
        p.Text("E ");
        p.Hex(value, 8);
        p.Text("         ");
        break;
    default:  // kListNoWord
        p.Hex(value, 6);
        p.Text("             ");
        break;
    }
    return p.End();
}

// The prefix of the last line without a word, kept for the lines after it with the same record: all of it but the
// number field, which is written anew.
class RepeatedPrefix {
public:
    bool Fits(const ListRecord& record, const LineNumber& number) const
    {
        return size_ != 0 && record.kind == kListNoWord && record.value == value_ && number.FieldWidth() == width_;
    }
    char* Put(char* at, const LineNumber& number) const
    {
        // Copies of fixed size (the caller keeps kPrefixRoom bytes of room ahead): a few moves, where copies of the
        // parts' own sizes would be calls.
        std::memcpy(at, number.Field(), 16);
        std::memcpy(at + width_, tail_, sizeof tail_);
        return at + size_;
    }
    // Keeps the prefix just written at [begin, end) when its record has no word.
    void Keep(const ListRecord& record, const LineNumber& number, const char* begin, const char* end)
    {
        size_ = 0;
        width_ = number.FieldWidth();
        if (record.kind != kListNoWord || static_cast<size_t>(end - begin) > width_ + sizeof tail_)
            return;
        value_ = record.value;
        size_ = static_cast<size_t>(end - begin);
        std::memcpy(tail_, begin + width_, size_ - width_);
    }

private:
    char tail_[32] = {};  // the prefix behind the number field
    size_t size_ = 0;     // 0: nothing kept
    int32_t value_ = 0;
    size_t width_ = 0;
};

// The records fill front to back as the text does; the pages ahead of the last record are made present before the
// records reach them, a page of records at a time. The pages stay for the builds that follow. A short listing
// writes the first page of records alone; one that outgrows it has the rest of the first stretch made present in
// one step (beyond that, the pages ahead are kept present).
AppPagesAhead s_recordPages;
constexpr uint32_t kRecordsAhead = 4096 / sizeof(ListRecord);
constexpr uint32_t kRecordsInFirstStretch = kAppPagesAheadStretch / sizeof(ListRecord);
uint32_t s_recordsReady = 0;  // the records below this count have their pages present (kListRecordCount at most)
bool s_firstStretchPresent = false;  // the rest of the records' first stretch was made present

// Stores a record whose page is present; false, with nothing done, when there are no records or the page has not
// been asked for yet.
inline bool StoreReadyRecord(int32_t value, uint8_t kind, uint16_t word)
{
    const uint32_t count = g_Listing.recordCount;
    if (g_ListRecords == nullptr || count >= s_recordsReady)
        return false;
    ListRecord& r = g_ListRecords[count];
    g_Listing.recordCount = count + 1;
    r.value = value;
    r.kind = kind;
    r.spare = 0;
    r.code = word;
    return true;
}

// AddRecord's other cases: no records, a full array, or the next page of records to be made present.
[[gnu::noinline]] bool AddRecordSlow(int32_t value, uint8_t kind, uint16_t word)
{
    if (g_ListRecords == nullptr)
        return false;
    if (g_Listing.recordCount >= kListRecordCount) {
        AsmListOverflow();
        return false;
    }
    if (const uint32_t count = g_Listing.recordCount; count >= kRecordsAhead && !s_firstStretchPresent) {
        s_firstStretchPresent = true;
        if (count < kRecordsInFirstStretch)
            AppPrefaultPages(g_ListRecords + count, (kRecordsInFirstStretch - count) * sizeof(ListRecord));
    }
    s_recordsReady = std::min(g_Listing.recordCount + 1 + kRecordsAhead, kListRecordCount);
    s_recordPages.Keep(g_ListRecords, kListRecordCount * sizeof(ListRecord), s_recordsReady * sizeof(ListRecord));
    return StoreReadyRecord(value, kind, word);
}

// AsmListAddRecord's work.
inline bool AddRecord(int32_t value, uint8_t kind, uint16_t word)
{
    return StoreReadyRecord(value, kind, word) || AddRecordSlow(value, kind, word);
}

}  // namespace

// ---- records ------------------------------------------------------------------------------------------------------

bool AsmListAddRecord(int32_t value, uint8_t kind, uint16_t word)
{
    return AddRecord(value, kind, word);
}

void AsmListOverflow()
{
    AsmListSettle();
    g_Listing.state = 0;
    if (g_Emit.listOverflowReported)
        return;
    g_Emit.listOverflowReported = 1;
    AsmWarning(msg::Over_List);
}

void AsmListMarkPairStart()
{
    g_Emit.dbPair.record = g_Listing.recordCount;
    g_Emit.dbPair.address = g_Emit.locationCounter;
}

void AsmListAppendRecord(uint16_t word)
{
    if (g_Listing.recordCount >= kListRecordCount) {
        AsmListOverflow();
        return;
    }
    // Pairing applies to the paired DB statements of a data block only; the bookkeeping of a pair that is not
    // behind the current record (left over from elsewhere) is never followed.
    const bool paired = g_DataBlockOpen && g_Emit.dbPair.mode;
    const bool merging = paired && g_Emit.dbPair.merge && g_Emit.dbPair.record < g_Listing.recordCount &&
                         g_Emit.locationCounter > 0;
    uint32_t saved = 0;
    if (merging) {
        // The second byte rewrites the record of the pair's word, one address back.
        saved = g_Listing.recordCount;
        g_Listing.recordCount = g_Emit.dbPair.record;
        --g_Emit.locationCounter;
    } else if (paired && g_Emit.dbPair.index == 1) {
        AsmListMarkPairStart();
    }
    g_Emit.locationMark = g_Emit.locationCounter;
    AsmListAddRecord(static_cast<int32_t>(g_Emit.locationCounter), g_Emit.segmentKind, word);
    ++g_Emit.locationMark;
    if (merging) {
        // The line of the second DB gets a record of its own without a word.
        g_Listing.recordCount = saved;
        AsmListAddRecord(static_cast<int32_t>(g_Emit.locationMark), 0, 0);
        ++g_Emit.locationCounter;
        AsmListMarkPairStart();
    }
}

// ---- the temporary listing ------------------------------------------------------------------------------------------

void AsmListSetTextInMemory(size_t bytes)
{
    s_textInMemory = bytes;
}

bool AsmListTempOpen()
{
    return s_ls0 != nullptr;
}

int g_ListIfMode = kListIfTaken;
int g_ListMacroMode = kListMacroCode;

void AsmOpenListTemp(const std::string& target, bool listing)
{
    AsmListSettle();
    CloseTemp();  // a temporary listing left open by a build that never finished
    g_Listing.state = 0;
    g_ListIfMode = kListIfTaken;
    g_ListMacroMode = kListMacroCode;
    g_Cond.listCondLine = 0;
    s_recordsReady = 0;  // the record array may be another one, whose pages are to be made present anew
    s_firstStretchPresent = false;
    if (!listing)
        return;
    g_Listing.ringRead = 0;
    g_Listing.ringWrite = 0;
    g_ReaderHooks.flushListLine = AsmFlushListLine;
    g_ReaderHooks.drainListLine = AsmDrainListLine;
    // The temporary listing NAME.LS0 is a file without a name beside the target: a file or a link that has
    // that name is never truncated or followed, and a build that is killed leaves nothing behind.
    const std::string path = AppPathWithExt(target, "LS0");
    s_ls0 = AppOpenUnnamedTempFile(AppSplitPath(path).dir);
    if (s_ls0 == nullptr) {
        AsmOutputErrorf("Cannot open List-Tmp file %s ...", path.c_str());
        return;
    }
    // The text goes in and comes back a whole block at a time; a stream buffer would only split each block into
    // two system calls and copy it once more.
    std::setvbuf(s_ls0, nullptr, _IONBF, 0);
    s_text.SetSpill(s_ls0);
    g_Listing.state = 2;
}

namespace {

// The usual line: the ring holds it in one piece, [read, write) with room for whole sixteen-byte reads behind
// `write`, and (when it is `listed`) the text has room for all of the ring behind it. Then the bytes are searched
// for the line end (10 or 0xFF) sixteen at a time, and a listed line's bytes go into the text in the same step,
// with a line end 10 behind them. Bytes beyond the line end that go along are not counted in the text, and bytes
// beyond `write` (old lines) are kept out of the search; *readAt moves past the line end. False, with nothing
// changed, for any other line.
bool TakeLineAtOnce(uint32_t* readAt, uint32_t write, bool listed)
{
#if defined(__SSE2__)
    constexpr uint32_t kStep = 16;
    const uint32_t read = *readAt;
    if (write <= read || write + kStep > kLineRingSize)
        return false;
    char* const to = listed ? s_text.Room(kLineRingSize + kStep) : nullptr;
    if (listed && to == nullptr)
        return false;
    const uint8_t* const ring = g_LineRing;
    uint32_t at = read;
    for (;;) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ring + at));
        if (listed)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + (at - read)), v);
        unsigned ends = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(10)),
                                           _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xFF))))));
        const uint32_t left = write - at;
        if (left < kStep)
            ends &= (1u << left) - 1;
        if (ends != 0) {
            // The line end: taken out of the ring.
            at += static_cast<uint32_t>(std::countr_zero(ends));
            *readAt = at + 1;
            break;
        }
        if (left <= kStep) {
            // The ring holds no line end: the line so far.
            at = write;
            *readAt = write;
            break;
        }
        at += kStep;
    }
    if (listed) {
        to[at - read] = '\n';
        s_text.Commit(at - read + 1);
    }
    return true;
#else
    (void)readAt;
    (void)write;
    (void)listed;
    return false;
#endif
}

// The end of every line flush: the listing's lines and records are kept one to one. A line without a word gets an
// empty record, and a line with several words gets an empty line for each record beyond its first.
[[gnu::noinline]] void MatchLinesAndRecords(LineShow show)
{
    while (show != LineShow::Drop && g_Listing.recordCount < s_lineCount)
        if (!AddRecord(static_cast<int32_t>(g_Emit.locationMark), 0, 0))
            return;
    for (; s_lineCount < g_Listing.recordCount; ++s_lineCount)
        PutByte('\n');
}

// The flush of any line that TakeLineAtOnce does not take: up to the first line end (10 or 0xFF), which is taken
// out of the ring as well; each contiguous part of the ring at once.
[[gnu::noinline]] void FlushLineInParts(uint32_t read, uint32_t write, LineShow show)
{
    bool endWritten = false;
    while (read != write) {
        const uint32_t stop = write > read ? write : static_cast<uint32_t>(kLineRingSize);
        const uint32_t at = read + AsmBytesBefore<10, 0xFF>(g_LineRing + read, g_LineRing + stop);
        // A line end of 10 goes into the text with the line, in the same step.
        const bool endsHere = at < stop;
        if (show == LineShow::Text) {
            const bool withEnd = endsHere && g_LineRing[at] == 10;
            PutBytes(g_LineRing + read, at - read + (withEnd ? 1 : 0));
            endWritten = withEnd;
        }
        if (endsHere) {
            read = (at + 1) % kLineRingSize;  // past the line end
            break;
        }
        read = at % kLineRingSize;
    }
    g_Listing.ringRead = read;
    if (show != LineShow::Drop) {
        if (!endWritten)
            PutByte('\n');
        ++s_lineCount;
    }
    MatchLinesAndRecords(show);
}

}  // namespace

void AsmFlushListLine()
{
    AsmListSettle();
    if (g_Listing.state != 2 || g_LineRing == nullptr)
        return;
    // The ring holds the finished line with its line end, and already the first character of the next line.
    uint32_t read = g_Listing.ringRead % kLineRingSize;
    const uint32_t write = g_Listing.ringWrite % kLineRingSize;
    if (read == write)
        return;
    // A line whose first part already went out (an over-long line) is finished as it stands.
    LineShow show = LineShow::Text;
    if (!s_lineStarted)
        show = ShowOfLine(g_Listing.recordCount > s_lineCount);
    s_lineStarted = false;
    if (!g_Cond.skipActive)
        g_Cond.listCondLine = 0;
    // The usual line, listed or dropped, is taken here; the calls this needs come last, so that the usual case
    // makes none.
    if (show == LineShow::Empty || !TakeLineAtOnce(&read, write, show == LineShow::Text))
        return FlushLineInParts(read, write, show);
    g_Listing.ringRead = read;
    if (show == LineShow::Text) {
        ++s_lineCount;
        if (g_Listing.recordCount == s_lineCount)
            return;
        // A listed line without a word gets its empty record.
        if (g_Listing.recordCount + 1 == s_lineCount &&
            StoreReadyRecord(static_cast<int32_t>(g_Emit.locationMark), kListNoWord, 0))
            return;
    } else if (s_lineCount >= g_Listing.recordCount) {
        return;
    }
    MatchLinesAndRecords(show);
}

bool AsmListDropsPassedLines()
{
    AsmListSettle();
    if (g_Listing.state == 3)
        return false;
    if (!AsmListCopyRunning())
        return g_ReaderHooks.flushListLine == nullptr || g_ReaderHooks.flushListLine == AsmFlushListLine;
    return g_ReaderHooks.flushListLine == AsmFlushListLine && g_Cond.skipActive && g_Cond.listCondLine &&
           g_ListIfMode != kListIfAll && g_Reader.inputFrameType == kFrameFile;
}

void AsmDrainListLine()
{
    AsmListSettle();
    if (g_Listing.state != 2 || g_LineRing == nullptr)
        return;
    uint32_t read = g_Listing.ringRead % kLineRingSize;
    const uint32_t write = g_Listing.ringWrite % kLineRingSize;
    // Only text of the current line may go ahead of its flush: a pending line end means an earlier line is not
    // flushed yet, and its flush must come first.
    for (uint32_t p = read; p != write; p = (p + 1) % kLineRingSize)
        if (g_LineRing[p] == 10 || g_LineRing[p] == 0xFF)
            return;
    while (read != write) {
        PutByte(g_LineRing[read]);
        read = (read + 1) % kLineRingSize;
        s_lineStarted = true;
    }
    g_Listing.ringRead = read;
}

namespace {

bool MergeLines(std::FILE* lst, TextLines& lines, uint32_t count)
{
    if (lst == nullptr || g_ListRecords == nullptr)
        return false;
    count = std::min(count, kListRecordCount);
    // The lines go out a large block at a time; a line longer than the block goes out on its own.
    constexpr size_t kBlock = 1u << 18;
    // The block is a file buffer: the memory of the sources just read serves again, without a fault per page.
    AppFileBytes block;
    if (!block.Reserve(kBlock, 0))
        throw std::bad_alloc();
    // The part of the block that the lines will fill (each line takes its prefix at least) is made present in one
    // step: a small listing leaves the rest of the block untouched.
    AppPrefaultPages(block.data(), std::min<size_t>(kBlock, static_cast<size_t>(count) * kPrefixRoom));
    char* const begin = block.data();
    char* const limit = begin + kBlock;
    char* at = begin;
    auto flush = [&]() {
        const size_t n = static_cast<size_t>(at - begin);
        at = begin;
        return n == 0 || std::fwrite(begin, 1, n, lst) == n;
    };
    bool afterPair = false;
    std::string_view line;
    LineNumber number;
    // Runs of lines without a word (comments, blank lines, declarations) share their record but for the line
    // number: the prefix of the last such line is copied and only its number is written anew.
    RepeatedPrefix repeated;
    // The room kept ahead for a prefix and a usual line (TextLines::TakeQuick).
    constexpr size_t kLineRoom = kPrefixRoom + TextLines::kQuickLine + 16;
    for (uint32_t i = 0; i < count; ++i, number.Next()) {
        if (static_cast<size_t>(limit - at) < kLineRoom && !flush())
            return false;
        const ListRecord& record = g_ListRecords[i];
        if (repeated.Fits(record, number)) {
            at = repeated.Put(at, number);
            afterPair = false;
        } else {
            char* const start = at;
            at = PutPrefix(at, record, number, &afterPair);
            repeated.Keep(record, number, start, at);
        }
        // The record's line: the next line of the text (none left: an empty one).
        if (const size_t n = lines.TakeQuick(at)) {
            at += n;
            continue;
        }
        if (!lines.Next(line))
            line = {};
        if (line.size() + 1 > static_cast<size_t>(limit - at)) {
            if (!flush())
                return false;
            if (line.size() + 1 > kBlock) {
                if (std::fwrite(line.data(), 1, line.size(), lst) != line.size())
                    return false;
                line = {};
            }
        }
        if (line.size() <= 32)
            AsmCopyFewBytes(reinterpret_cast<uint8_t*>(at), reinterpret_cast<const uint8_t*>(line.data()),
                            static_cast<uint32_t>(line.size()));
        else
            std::memcpy(at, line.data(), line.size());
        at += line.size();
        *at++ = '\n';
    }
    if (!flush() || lines.Failed())
        return false;
    return std::ferror(lst) == 0;
}

}  // namespace

bool AsmListMerge(std::FILE* lst, std::string_view text, uint32_t count)
{
    ListText whole;
    whole.Append(text.data(), text.size());
    TextLines lines(whole);
    return MergeLines(lst, lines, count);
}

void AsmFinishListFile(const std::string& target)
{
    AsmListSettle();
    if (s_ls0 != nullptr && !g_AsmRequest.cancelled) {
        const std::string lstPath = AppPathWithExt(target, "LST");
        AtomicFileWriter writer(lstPath, AtomicSync::kReplaceOnly);
        if (!writer.Open()) {
            AsmOutputErrorf("Cannot open List file %s (%s)", lstPath.c_str(),
                            AppFileErrorText(lstPath, writer.error()).c_str());
        } else {
            // The merge hands the stream whole blocks: each goes out in one system call, without another copy.
            std::setvbuf(writer.file(), nullptr, _IONBF, 0);
            if (TextLines lines(s_text);
                !MergeLines(writer.file(), lines, g_Listing.recordCount) || !writer.Commit()) {
                // A listing that could not be written whole leaves the old NAME.LST in place.
                const int error = writer.error() != 0 ? writer.error() : errno;
                writer.Abandon();
                AsmOutputErrorf("Cannot write List file %s (%s)", lstPath.c_str(),
                                AppFileErrorText(lstPath, error).c_str());
            }
        }
    }
    CloseTemp();
    g_Listing.state = 0;
    if (g_ReaderHooks.flushListLine == AsmFlushListLine)
        g_ReaderHooks.flushListLine = nullptr;
    if (g_ReaderHooks.drainListLine == AsmDrainListLine)
        g_ReaderHooks.drainListLine = nullptr;
}

const char* AsmListCycles(uint16_t word)
{
    switch (word >> 8) {
    case 0x0D: case 0x0E: case 0x0F: case 0x38: case 0x3C: case 0x3D: case 0x3F:
        return "2";
    case 0x06: case 0x07: case 0x15: case 0x16: case 0x25: case 0x26:
        return "1+S";
    default:
        break;
    }
    switch (word & 0xF800) {
    case 0x5000: case 0x5800: case 0x7000: case 0x7800:
        return "1+S";
    default:
        break;
    }
    if ((word & 0xFE00) == 0x3A00 || (word & 0xFE00) == 0x3C00)
        return "2";
    if ((word & 0xC000) == 0x8000 || (word & 0xC000) == 0xC000)
        return "2";
    return "1";
}
