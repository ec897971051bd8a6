// The assembler's character reader and its stack of input frames.
//
// Every character the assembler reads comes through AsmReadChar, which leaves it in g_Reader.curChar: bytes as signed
// 8-bit values, every line end (CR, LF, CR LF) as 10, the end of input as -1. Behind it sits a stack of frames:
// source files (plain or protected), substituted texts, macro expansions and loop bodies. A frame ends by itself
// when its input is used up (files wait for their pass to pop them) and the frame below resumes exactly where it
// stopped. The reader counts lines, keeps the column, feeds the listing copy of the current line and serves
// characters given back by the tokenizer.
//
// The frame area (g_Reader.frameArea) is one static block. Each push writes the record of the context being
// suspended at g_Reader.frameRecord, then whatever belongs behind it (macro arguments, a copied REPEAT body, a
// file's saved state), then a zero word that is the bottom of the new context's conditional-nesting entries, which
// grow upward from there. Records refer to each other by offsets within the area. Every push, and every conditional
// entry, is checked against the area's end first: a push that does not fit is fatal (59 for files, 60 for texts, 61
// for macro and loop bodies, 59 for conditional entries) and leaves the stack as it was.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "asm/base/asm_globals.h"
#include "asm/front/byte_scan.h"
#include "asm/front/listing.h"

// Services of other parts of the assembler that the reader calls at fixed points. Each may be left null.
struct AsmReaderHooks {
    // Moves the finished source line from the line ring into the listing (the listing's line flush).
    void (*flushListLine)() = nullptr;
    // Moves the text of an over-long line read so far into the listing, so that the ring has room for the rest:
    // a listed line of any length is carried whole.
    void (*drainListLine)() = nullptr;
    // Releases the records of local-name list `list` (0 LOCAL names, 1 `@@.name` labels) that lie above
    // `boundary`, reporting what must be reported. The reader sets g_Reader.localLists.top[list] to `boundary`
    // afterwards.
    void (*dropLocals)(int list, uint32_t boundary) = nullptr;
    // Empties the per-pass lists of the macro and flow code (build reset).
    void (*resetLists)() = nullptr;
};
extern AsmReaderHooks g_ReaderHooks;

// Size of a record's fixed part; the record of a suspended macro or loop body also keeps its auxiliary word.
constexpr uint32_t kFrameRecordSize = 32;
constexpr uint32_t kFrameAuxSize = 8;

// ---- reading -----------------------------------------------------------------------------------------------------
// The reader's plain case, inside a line of a file whose bytes are buffered: the slow path would only count the
// column, copy the byte into the listing and deliver it. The reader sets g_Reader.plainRun at the end of a read
// when the next one is such a case as far as its own state goes (nothing given back or owed, a file frame, its
// line open, its buffer loaded), and clears it in every routine that changes that state. The byte itself and the
// listing state (which others set) are checked on every read. g_Reader.charListed tells whether the last
// character read went into the listing copy (the reader's own state; after a plain read, once AsmListSettle has
// made the copy that the read owes).
// The bytes that a file frame delivers as they are: all but the line ends and 0xFF.
extern const std::array<bool, 256> k_ReaderPlainByte;
void AsmReadCharSlow();

// The listing copy of the plain bytes read from fileBufferPos on: owed while the copy runs (the first of a run
// notes where the owed bytes begin); otherwise they do not go in, and what was owed before is made first.
inline void AsmOweListCopy()
{
    if (g_Listing.state == 2) {
        if (g_Reader.listFrom == kNoListPending)
            g_Reader.listFrom = g_Reader.fileBufferPos;
    } else {
        AsmListSettle();
        g_Reader.charListed = false;
    }
}

inline void AsmReadChar()
{
    if (g_Reader.plainRun && g_Reader.fileBufferPos < kFileBufferSize) {
        const uint8_t* b = g_Reader.fileBuffer + g_Reader.fileBufferPos;
        if (k_ReaderPlainByte[*b]) {
            AsmOweListCopy();
            ++g_Reader.fileBufferPos;
            ++g_Reader.column;
            g_Reader.curChar = static_cast<int8_t>(*b);
            return;
        }
    }
    AsmReadCharSlow();
}

// The plain case in bulk, for the scanners' loops. AsmPlainRun gives the bytes that the next reads would deliver
// through the plain case, up to *end (each still to be checked against k_ReaderPlainByte), or null when the next
// read is not plain. AsmTakePlain(n) then delivers the first n of them, all plain bytes, as n calls of AsmReadChar
// would: the column moves on by n, the listing copy owes them, and the last of them becomes current.
inline const uint8_t* AsmPlainRun(const uint8_t** end)
{
    if (!g_Reader.plainRun || g_Reader.fileBufferPos >= kFileBufferSize)
        return nullptr;
    *end = g_Reader.fileBuffer + kFileBufferSize;
    return g_Reader.fileBuffer + g_Reader.fileBufferPos;
}

// AsmPlainRun for a scanner that reads at least one character next. The first character of a line is current
// with the flush of the finished line still owed: the next read makes it before it takes the line's second
// character, which keeps that read out of the plain case. AsmPlainRunAtLineStart makes that step of the read
// itself (the flush, the new line's position) when nothing else stands in the way, so that the rest of the line
// is read in the plain case as well; the caller's read then follows as that read would have.
const uint8_t* AsmPlainRunAtLineStart(const uint8_t** end);
inline const uint8_t* AsmPlainRunToRead(const uint8_t** end)
{
    if (const uint8_t* run = AsmPlainRun(end))
        return run;
    return g_Reader.lineStartPending ? AsmPlainRunAtLineStart(end) : nullptr;
}

inline void AsmTakePlain(uint32_t n)
{
    if (n == 0)
        return;
    AsmOweListCopy();
    g_Reader.fileBufferPos += n;
    g_Reader.column += static_cast<int>(n);
    g_Reader.curChar = static_cast<int8_t>(g_Reader.fileBuffer[g_Reader.fileBufferPos - 1]);
}

// The number of plain bytes at the start of [run, end): those up to the first line end (LF or CR) or 0xFF, the bytes
// that k_ReaderPlainByte calls plain.
inline uint32_t AsmPlainRunLength(const uint8_t* run, const uint8_t* end)
{
    return AsmBytesBefore<'\n', '\r', 0xFF>(run, end);
}

// The bytes that the reads after the current character take from the buffered source file, up to *end (each still
// to be checked against k_ReaderPlainByte; a line end or 0xFF there is read as the reader reads it), or null when
// the next read does not come from that buffer (a given-back or owed character, a text or body frame, a buffer to
// load). Unlike AsmPlainRun it also looks ahead at a line start. Nothing is read.
const uint8_t* AsmPeekBuffered(const uint8_t** end);

// Passes over whole lines of the buffered source file, as reading their characters would, while `lineIsInert` says
// that the next line, whose bytes begin at `line` (up to `end`, the end of the buffered bytes), may be passed over.
// It starts at the line whose first character is current (the caller has asked), with the line flush before it
// still to come, and stops at the first line it cannot take: that line's first character is current, as after the
// reads. It takes only lines that the listing drops (or a build without
// the listing copy) and that lie whole in the buffer with an LF end, no CR and no byte 0xFF, so that each costs a
// scan for its end and the check, not a read per character; the last line taken stays in the listing copy for
// its own flush. Returns the number of lines passed (0: nothing was read).
uint32_t AsmPassLines(bool (*lineIsInert)(const uint8_t* line, const uint8_t* end));

// Makes `text` the next input, then `terminator` (a blank when 0), then the present character; g_Reader.curChar becomes
// a blank. The text is copied. Given-back characters are not counted, not listed and leave the line state alone.
void AsmPushBackText(const char* text, int terminator);
// The next read gives c, the one after it the present character.
void AsmPushBackChar(int c);

// ---- frames ------------------------------------------------------------------------------------------------------
// With a file: saves the file-level state and pushes a file frame (protected format when `enciphered` is not 0);
// the file's first line is g_Reader.pendingOriginLine (0: the file does not count lines). With null: pops the innermost
// file frame (and any frame above it) and restores that state. Returns false when nothing was pushed or popped.
// The caller closes the file; popping never touches it, so it may be closed before or after the pop.
bool AsmPushOrPopFileFrame(int enciphered, FILE* file);
// Pushes a substituted text. When the listing copy runs and n is not -1, the n characters of the name that the
// text replaces are taken back out of the copy first. The text must stay valid while the frame runs.
// At the end of the text one read gives 0 and the next gives the character that was current at the push.
bool AsmPushTextFrame(int n, const char* text);
// General push of a text frame (type 2) or a macro or loop body (types 4-8); `data` is the body, which ends with
// two zero bytes (a single zero for REPEAT); a 0 followed by n (1-255) marks parameter n.
//  4, 5: `extraSize` bytes of arguments were placed at AsmFrameExtraOffset() (see AsmStoreFrameArguments).
//  6:    aux.count passes (0 pushes nothing); the body is copied into the frame area.
//  7:    aux.text is the first value text; the four bytes before each value text hold the string-pool offset of
//        the next value text (0: none; a link must lead forward in the pool).
//  8:    aux.text is the FORC string (one pass per character; an empty string pushes nothing).
bool AsmPushInputFrame(int type, const uint8_t* data, FrameAux aux, uint32_t extraSize = 0);
// Pushes a type-5 frame over `text` without arguments.
bool AsmPushLoopFrame(const uint8_t* text);
// Pops one frame and resumes the one below (type, data, auxiliary word, current character).
void AsmPopInputFrame();
// Ends the innermost running macro or loop body at once, as its normal end does (EXITM). False when the running
// frame is not a macro or loop body.
bool AsmPopMacroFrame();
// Makes an open file, positioned by the caller, the only input: a file frame at the stack base whose lines are
// numbered from `line` (in file g_Reader.curFile); listing copy off, the token an end of line, g_Reader.curChar a
// blank.
bool AsmBeginTextSource(FILE* file, uint32_t line);

// Where the pusher of a macro frame places its arguments: the offset behind the record the next push writes.
uint32_t AsmFrameExtraOffset();
// Bytes available there (what remains of the area less the next context's bottom word).
uint32_t AsmFrameExtraRoom();
// Lays out `count` argument texts at AsmFrameExtraOffset() as the macro frames read them: a u32 count, `count`
// u32 offsets of the texts within the frame area, then the texts, each ending in 0. On overflow reports 61
// (`Over_Buf2`) fatally and returns false; otherwise *extraSize is the size to pass to AsmPushInputFrame.
bool AsmStoreFrameArguments(const char* const* args, uint32_t count, uint32_t* extraSize);

// True when the running frame counts lines (its origin, kept in the record below it, is not 0).
bool AsmFrameCountsLines();

// ---- conditional-nesting entries of the running context ----------------------------------------------------------
// Pushes a 32-bit entry; when the area is full reports 59 (`Over_Stack`) fatally and returns false.
bool AsmCondPushEntry(uint32_t entry);
// The top entry (0 when none is open: the bottom).
uint32_t AsmCondTopEntry();
// Replaces the top entry (nothing when none is open).
void AsmCondSetTopEntry(uint32_t entry);
// Pops the top entry and returns it (0 and nothing popped when none is open).
uint32_t AsmCondPopEntry();
// Number of entries above the running context's bottom.
uint32_t AsmCondDepth();
// The entry of an open DBS block (the conditional states are 1-14).
constexpr uint32_t kCondDataBlockEntry = 15;
// At the end of a source: pops what it left open and reports the first open block (161, 302 or 157).
void AsmCheckCondNesting();

// ---- lifecycle -----------------------------------------------------------------------------------------------------
// The build reset of the input side.
void AsmResetInputState();
// Frees the file-level local-symbol lists.
void AsmFreeLocalSymbolLists();
