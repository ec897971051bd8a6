// The listing. While the source is read, the reader copies the characters of every line into the line ring of the
// program image; at each line start AsmFlushListLine moves the finished line into the listing's text, one line per
// listing record. The emitters append the records (address, segment kind, code word) to the program image's record
// array. At the end of the build AsmFinishListFile merges every record's prefix (line number, address, code word,
// cycle count) with its line of the text into NAME.LST, in one pass. The text is kept in memory: the words of the
// records change until the end of the build (forward references are patched into them), so no line can be written
// before then, and reading a temporary file back would only cost time. Only a text larger than a listing keeps in
// memory (kListTextInMemory) passes through the temporary listing NAME.LS0, a block at a time.
//
// Lines of any length are carried whole: the text holds each source line as one line however long it is, so a
// long line never pushes its tail onto the records after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "asm/base/asm_globals.h"
#include "chip/program_image.h"

// Kinds of listing records. The record of a word takes the kind of the segment it was emitted in (kSegData,
// kSegConst, kSegCode or kSegRom of segment_directives.h); these are the records without a word.
enum : uint8_t {
    kListNoWord = 0,  // a line without a word: the listing address only
    kListValue = 7,   // a line that defines a value: " E" and the 32-bit value
};

// Appends a record {value, kind, word} at the record count (0x80000 at most). False, with the listing switched
// off (AsmListOverflow), when the array is full.
bool AsmListAddRecord(int32_t value, uint8_t kind, uint16_t word);
// Appends the record of a data word at the listing address, following the DB pairing of a data block: the second
// byte of a pair rewrites the record of the pair's word, and the line of the second DB gets an empty record.
void AsmListAppendRecord(uint16_t word);
// Called for the first DB of each pair in a data block: the pair's word will be listed at the current record
// count and placed at the location counter.
void AsmListMarkPairStart();
// The listing ran full: listing off (state 0); the first time in a target, Over_List (58) as a warning.
void AsmListOverflow();

// The listing switches: whether the lines of conditional directives and skipped branches are listed
// (.LISTIF/.NOLISTIF), and how the lines of macro and loop bodies are (.NOLISTMACRO/.LISTMACRO/.LISTMACROALL).
// Every listing start sets the defaults.
enum : int { kListIfTaken = 1, kListIfAll = 2 };
enum : int { kListMacroNone = 4, kListMacroCode = 5, kListMacroAll = 6 };
extern int g_ListIfMode;
extern int g_ListMacroMode;

// Opens the temporary listing NAME.LS0 beside the target when the build lists (`listing`: the build's g_AsmRequest.listing),
// switches the listing on and wires the line flush into the reader. Failure: "Cannot open List-Tmp file %s ..."
// through AsmOutputErrorf and no listing. Without listing: listing off, no file.
void AsmOpenListTemp(const std::string& target, bool listing);
// The most bytes of listed text that a listing keeps in memory; beyond them the text goes through NAME.LS0.
constexpr size_t kListTextInMemory = size_t{64} << 20;
// Sets that amount (kListTextInMemory unless set); a listing under way takes it at its next block of text. The
// first, small block of the text stays in memory whatever the amount.
void AsmListSetTextInMemory(size_t bytes);
// The reader's line flush (g_ReaderHooks.flushListLine): moves the finished line from the line ring into the text
// and keeps source lines and listing records one to one. Does nothing unless the listing is on. The switches
// decide what a line shows: a line of a macro or loop body (unless .LISTMACROALL) is left out when it made no
// word, else shown (.LISTMACRO) or shown empty (.NOLISTMACRO); a conditional directive's line and the lines of a
// skipped branch are left out unless .LISTIF.
void AsmFlushListLine();
// Whether the line flushes to come while the skipper passes over lines of a source file drop those lines, with no
// effect but to move the line ring past them: the flush is the listing's own, and either the copy does not run or
// the skipped lines are not listed (.LISTIF not given). Not while the listing starts at the next line end.
bool AsmListDropsPassedLines();
// Moves the part of an over-long current line that the ring holds into the text without ending the line.
void AsmDrainListLine();
// End of every build: unless the build was cancelled, merges the records and the text into NAME.LST, which
// replaces an older one only once it is complete. NAME.LS0 is closed and deleted in every case.
void AsmFinishListFile(const std::string& target);
// Writes `count` listing lines: record i's prefix with the line number i + 1, then the next whole line of `text`
// (an empty one when the text has no more). False when a write fails (the merge stops there).
bool AsmListMerge(std::FILE* lst, std::string_view text, uint32_t count);
// The cycle text of a code word: "1", "2" or "1+S".
const char* AsmListCycles(uint16_t word);

// True while NAME.LS0 is open.
bool AsmListTempOpen();

// ---- the line ring: the reader's copy of the current line ----------------------------------------------------------
// The reader appends every character it delivers to the line ring of the program image while the copy runs; the
// line flush (AsmFlushListLine) takes finished lines out. g_Reader.charListed (asm/front/reader.h) tells whether the last
// character went in.

// The plain reads put off their listing copy: they only note where in the file buffer the uncopied bytes begin
// (g_Reader.listFrom), so that a line's tokens cost one copy between two of the reader's other steps instead of a
// copy each. AsmListSettle makes the copy that is owed, as the reads would have made it (with the copy running, as
// it was when they read), and sets g_Reader.charListed. The listing's line ring and g_Reader.charListed are
// only looked at after it: every routine of the reader and of the line ring that looks at them, changes the file
// buffer or changes the frames calls it first.
void AsmListSettleSlow();
inline void AsmListSettle()
{
    if (g_Reader.listFrom != kNoListPending)
        AsmListSettleSlow();
}
// Before the reader changes its buffer or its frames: the owed copy is made and the plain run ends.
inline void AsmEndPlainRun()
{
    AsmListSettle();
    g_Reader.plainRun = false;
}

// Longest part of one source line that the listing copy keeps (the listing prints at most 512 bytes of a line).
constexpr uint32_t kListLineMax = 510;

// True while the listing is on and the ring exists (asked on every read that is not the plain case).
inline bool AsmListCopyRunning()
{
    return g_Listing.state == 2 && g_LineRing != nullptr;
}
// Characters of the unterminated line at the end of the line ring (the listing copy's own count).
extern uint32_t g_ListRingLineLength;
// AsmLineRingAppend's general case.
void AsmLineRingAppendSlow(int c);
// Appends one character to the copy of the current line. The ring never overruns the text that the listing has
// not taken yet: an over-long line is drained into the listing as it grows (when the listing takes it), else it
// keeps its first kListLineMax characters; its line end always goes in. Every line end and line start the reader
// delivers comes here, so a line with room in a ring with room is taken inline.
[[gnu::always_inline]] inline void AsmLineRingAppend(int c)
{
    constexpr uint32_t kRing = static_cast<uint32_t>(kLineRingSize);
    AsmListSettle();
    // The ring positions are kept below kRing by every routine that moves them; the ring has room for one more
    // character while the position behind the write position is not the read position.
    if (g_LineRing != nullptr && g_ListRingLineLength < kListLineMax) {
        const uint32_t write = g_Listing.ringWrite % kRing;
        const uint32_t next = (write + 1) % kRing;
        if (next != g_Listing.ringRead % kRing) {
            g_LineRing[write] = static_cast<uint8_t>(c);
            g_Listing.ringWrite = next;
            g_ListRingLineLength = (c == 10 || c == -1) ? 0 : g_ListRingLineLength + 1;
            g_Reader.charListed = true;
            return;
        }
    }
    AsmLineRingAppendSlow(c);
}
// Copies n bytes between buffers that do not overlap. Most copies the listing makes are the few bytes of one token,
// one run of blanks or one short line, which take two loads and two stores here instead of a call.
inline void AsmCopyFewBytes(uint8_t* to, const uint8_t* from, uint32_t n)
{
    if (n > 16 && n <= 32) {
        uint64_t head[2], tail[2];
        std::memcpy(head, from, 16);
        std::memcpy(tail, from + n - 16, 16);
        std::memcpy(to, head, 16);
        std::memcpy(to + n - 16, tail, 16);
    } else if (n >= 8 && n <= 16) {
        uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + n - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4 && n < 8) {
        uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + n - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + n - 4, &tail, 4);
    } else if (n < 4) {
        for (uint32_t i = 0; i < n; ++i)
            to[i] = from[i];
    } else {
        std::memcpy(to, from, n);
    }
}
// AsmListCopyPlain's general case: the ring wraps or is nearly full, or the line outgrows what the copy keeps.
void AsmListCopyPlainSlow(const uint8_t* bytes, uint32_t n);
// The listing copy of n plain bytes read, as the n reads would have made it (nothing when the copy does not run).
// The reader calls it for the bytes its plain reads owe, a line's worth or so at a time, so the common case (the
// bytes fit in the line's room and in the ring without wrapping) is taken here, in one copy.
inline void AsmListCopyPlain(const uint8_t* bytes, uint32_t n)
{
    AsmListSettle();
    if (g_Listing.state == 2 && g_LineRing != nullptr && n != 0 && g_ListRingLineLength + n <= kListLineMax) {
        constexpr uint32_t kRing = static_cast<uint32_t>(kLineRingSize);
        const uint32_t read = g_Listing.ringRead % kRing;
        const uint32_t write = g_Listing.ringWrite % kRing;
        const uint32_t used = (write + kRing - read) % kRing;
        if (used + n < kRing && write + n <= kRing) {
            AsmCopyFewBytes(g_LineRing + write, bytes, n);
            g_Listing.ringWrite = (write + n) % kRing;
            g_ListRingLineLength += n;
            g_Reader.charListed = true;
            return;
        }
    }
    AsmListCopyPlainSlow(bytes, n);
}
// Takes up to n characters back out of the copy of the current line.
void AsmListCopyTakeBack(uint32_t n);
// Starts the current line's copy again at the read position (what the listing has not taken is dropped).
void AsmLineRingRestart();
// Counts again the characters of the unterminated line at the ring's end (after the listing took text out).
void AsmLineRingRecount();
// The characters in the ring that the listing has not taken.
inline uint32_t AsmLineRingUsed()
{
    constexpr uint32_t kRing = static_cast<uint32_t>(kLineRingSize);
    AsmListSettle();
    return (g_Listing.ringWrite % kRing + kRing - g_Listing.ringRead % kRing) % kRing;
}
// Empties the ring (the build reset).
void AsmLineRingReset();
