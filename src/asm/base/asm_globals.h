// The assembler's global state. The assembler is written as plain functions over these globals; each block
// below belongs to one cluster of behaviour, whose file defines how it changes. A cluster is one struct whose
// member initialisers are the state of a fresh build. All are defined in asm_globals.cpp (constant-initialised,
// so no start-up code runs for them); AsmResetBuildState (asm/asm_state.h) gives every cluster its fresh state.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// ---- the assembly request ------------------------------------------------------------------------------------
// What the build driver asks of an assembly and what the assembly answers back. The assembler owns the block and
// reads it; the build driver fills it before a target is assembled (and the linker while it links a module) and
// reads the answers afterwards. Plain fields: builds run on the user-interface thread only and never overlap.
struct AsmRequest {
    // The build's target (the project file while a project is open, else the source): the chip selection
    // publishes its file name.
    std::string targetPath;
    // Per-build bits: 0 re-run requested, 1 outputs suppressed (the emulator run of a repeated build), 2 no
    // code-option window, 3 the CHIP operand was `@SEARCH_ALL_CHIP`, 4 `MASK_TEST_CODE` seen; bits 5 and up count
    // the repeated runs. The chip description's lines and the chip selection set bits 0, 1, 3 and 4.
    uint32_t runFlags = 0;
    int listing = 0;               // produce the listing
    int cancelled = 0;             // the user broke the build off in the code-option dialog: no listing merge
    int libraryTarget = 0;         // a library module is being built: data labels take their library kinds
    int linkExpectMain = 0;        // the current item (or module file) is the project's main module
    int linkPlacementPending = 0;  // the code placement runs after the link step: code addresses stay open
    int linkStep = 0;              // the project's module files are being linked (no source is assembled)
    // The code-option step rewrote the source of the project's main module: the link writes the outputs.
    int optionSourceChanged = 0;
    // The rolling-code file NAME.INI beside the target: found at the start of the build (set by the build
    // driver), and kept at its end because a `.ROLLING_CODE` directive of this build wrote it (set by the
    // directive; the build driver clears it at each build).
    int iniFound = 0;
    int keepIni = 0;
    // The green-mode entries that the chip selection starts afresh. Without a project every selection starts a
    // new list; a project build collects the entries of all its sources (the items, then the link), so there the
    // list starts afresh only when a build asks for it, and the first selection withdraws the request.
    int projectOpen = 0;  // set by the build driver for each assembly: a project is open
    // Set by the Build command and at the start of every build with a project open; withdrawn by the chip
    // selection that honours it.
    int freshGreenEntries = 0;
};
extern AsmRequest g_AsmRequest;
constexpr uint32_t kBuildRunRerun = 1u << 0;
constexpr uint32_t kBuildRunNoOutputs = 1u << 1;
constexpr uint32_t kBuildRunNoOptionWindow = 1u << 2;
constexpr uint32_t kBuildRunSearchAllChip = 1u << 3;
constexpr uint32_t kBuildRunMaskTestCode = 1u << 4;
constexpr int kBuildRunCountShift = 5;

// ---- values and tokens ---------------------------------------------------------------------------------------
// Three 32-bit words: the head (kind in bits 24-31, flags in bits 16-23; flag bit 2 marks a value that is not
// final), the value, and a third word (a handler index for operators). Tokens, operands and directive arguments
// share this layout.
struct ExprValue {
    uint32_t head = 0;
    uint32_t value = 0;
    uint32_t third = 0;

    int Kind() const { return static_cast<int>(head >> 24); }
    void SetKind(int kind) { head = (head & 0x00FFFFFFu) | (static_cast<uint32_t>(kind & 0xFF) << 24); }
    uint32_t Flags() const { return (head >> 16) & 0xFF; }
};

// Token kinds that are not symbol kinds.
enum : int {
    kTokNumber = 0,
    kTokOperator = 1,
    kTokChar = 2,        // value = the character; 10 end of line, -1 (0xFFFFFFFF) end of input
    kTokUndefined = 40,  // an identifier without a definition
};

struct SymbolRecord;  // the symbol table's record

// ---- reader (input-source stack) ------------------------------------------------------------------------------
// Paths of the source files of the build, by file index (the index packed into positions).
extern std::vector<std::string> g_AsmSourceFiles;

// Input frame types (g_Reader.inputFrameType). 3 is reserved: nothing pushes it.
enum : uint8_t {
    kFrameFile = 0,        // source file
    kFrameCipherFile = 1,  // source file in the protected format
    kFrameText = 2,        // substituted text (EQU/TEXTEQU value, text macro)
    kFrameReserved = 3,
    kFrameMacro = 4,       // macro expansion
    kFrameLoop = 5,        // repeated body without parameters (#DEFINE replacement)
    kFrameRepeat = 6,      // REPEAT body
    kFrameFor = 7,         // FOR body
    kFrameForc = 8,        // FORC body
};
// The running frame's data pointer: the file of a file frame, else the text or body cursor.
struct FrameData {
    FILE* file = nullptr;
    const uint8_t* cursor = nullptr;
};
// The running frame's auxiliary word: a text pointer (argument being inserted, FOR value, FORC character) or the
// remaining REPEAT count.
struct FrameAux {
    const uint8_t* text = nullptr;
    uint32_t count = 0;
};
constexpr uint32_t kFrameAreaSize = 16352;
constexpr uint32_t kNoFrameRecord = 0xFFFF;
// The source file buffer: a line that runs over its end is read a character at a time, so it holds many lines.
constexpr uint32_t kFileBufferSize = 16384;
// ReaderState::listFrom when every byte read has its listing copy.
constexpr uint32_t kNoListPending = 0xFFFFFFFFu;

// The two local-name lists: [0] the LOCAL names of macro expansions and loop bodies, [1] the running file's
// `@@.name` labels. Their owners add records and keep the top markers; the reader keeps where each frame's and
// each file's part begins and has the part above released when the frame or file ends. The reader's reset assigns
// LocalLists{}.
struct LocalLists {
    uint32_t top[2] = {};
    uint32_t boundary[2] = {};   // where the running file's part of each list begins
    uint32_t frameBoundary = 0;  // where the running frame's LOCAL names begin
};
// The reader's state: the current character and position, the frame stack and the running frame, the file buffer
// and the line state. The initial values are those of a fresh build; the reader's reset sets most of it again
// (the frame stack, the line state, the local-name lists), the build reset the statement position.
struct ReaderState {
    int curChar = -1;        // the current character; -1 end of input, 10 end of line
    uint32_t curLine = 0;    // position of the current statement
    uint32_t curFile = 0;
    // The reader's plain case (see AsmReadChar in reader.h): set at the end of a read when the next one is plain
    // as far as the reader's own state goes, cleared by every routine that changes that state.
    bool plainRun = false;
    bool charListed = false;  // the last character read went into the listing copy (see AsmListSettle)
    // The plain reads leave their listing copy to be made in one piece: the bytes of the file buffer from here up
    // to fileBufferPos were read with the copy running and are not in it yet (kNoListPending: none). Everything
    // that looks at the copy or changes the buffer makes it first (AsmListSettle).
    uint32_t listFrom = kNoListPending;
    uint8_t frameArea[kFrameAreaSize] = {};  // frame records, conditional-nesting entries, arguments, loop bodies
    uint32_t frameAreaLimit = kFrameAreaSize;  // offset of the area's end
    uint32_t frameRecord = 4;  // offset where the running context's record goes when a child is pushed; the
                               // top of the running context's conditional-nesting entries
    uint32_t inputFrame = kNoFrameRecord;  // offset of the newest suspended record; kNoFrameRecord when none
    uint8_t inputFrameType = kFrameFile;
    FrameData frameData;
    FrameAux frameAux;
    uint32_t line = 0;               // line counter and file index of the running source
    uint32_t file = 0;
    uint32_t pendingOriginLine = 0;  // set just before a push: the child's first line (0: no own numbering)
    uint32_t pendingOriginFile = 0;
    uint8_t fileBuffer[kFileBufferSize + 1] = {};  // shared by all file frames; one sentinel position at the end
    uint32_t fileBufferPos = kFileBufferSize;
    uint32_t fileBufferCount = kFileBufferSize;  // bytes of the last fill
    FILE* cipherFile = nullptr;      // the protected file whose key is loaded
    uint8_t cipherKey[32] = {};
    std::vector<int> pushBack;       // characters given back, the next one last
    int lineOpen = 0;                // 0 right after a line end
    int lineStartPending = 0;
    int column = 0;
    LocalLists localLists;
    // Anonymous-label state of the running file: flags (bit 0 an `@@:` seen, bit 1 set by the flow compiler) and
    // the address of the last `@@:`. Saved and cleared when a file starts, restored when it ends.
    uint16_t anonLabelState = 0;
    uint32_t anonLabelAddress = 0;
};
extern ReaderState g_Reader;

// ---- listing copy -----------------------------------------------------------------------------------------------
struct ListingState {
    int state = 0;            // 0 no listing, 1 off, 2 on (the copy runs), 3 on from the next line
    uint32_t recordCount = 0;
    uint32_t ringRead = 0;    // indexes into g_LineRing: the listing takes lines from the read position,
    uint32_t ringWrite = 0;   // the reader appends at the write position
};
extern ListingState g_Listing;

// ---- conditional assembly -------------------------------------------------------------------------------------
extern int g_DataBlockOpen;        // 1 between DBS and DBE

// ---- tokenizer ------------------------------------------------------------------------------------------------
// The code-option block of the source, as the comment skipper notes its marker comments.
enum : int {
    kCodeOptionBlockNone = 0,
    kCodeOptionBlockOpen = 2,    // after the start marker
    kCodeOptionBlockClosed = 3,  // after the end marker
};
struct CodeOptionBlock {
    int state = kCodeOptionBlockNone;
    uint32_t startLine = 0;  // the line and file of the start marker (0 = not seen)
    uint32_t startFile = 0;
    uint32_t endLine = 0;    // the line of the end marker (0 = not seen)
};
struct KeywordEntry;
// The current token and what the tokenizer knows around it. The initial values are those of a fresh build; the
// tokenizer's reset assigns TokenState{} but keeps the two scanner modes, which their callers set.
struct TokenState {
    ExprValue token;
    SymbolRecord* curSymbol = nullptr;
    int refMode = 0;        // scanner mode 0..4, or the fixup kind (5 and above) that a pending name records
    int unread = 0;
    int multiLineMode = 0;
    int bracketMode = 0;    // the tokenizer's bracket mode; 2 = inside a braced list
    // The keyword row behind a keyword token (null for any other token). curSymbol is the symbol record behind a
    // symbol token: a keyword row is not a record of the pool, so it is kept apart.
    KeywordEntry* curKeyword = nullptr;
    SymbolRecord* lastFoundSymbol = nullptr;  // the last symbol record an identifier resolved to (or created)
    int resolution = 0;     // how the last identifier resolved: 2 keyword, 3 new undefined symbol, 1 otherwise
    int afterBlank = 0;     // 1 when blanks preceded the token
    uint16_t curProcScope = 0;  // scope number of the open PROC; 0 when none
    CodeOptionBlock codeOptionBlock;
    // The PCL and PCH register addresses that the chip description declares (0 until declared).
    int pclAddress = 0;
    int pchAddress = 0;
    int hashDefineSeen = 0;  // "#define" was read: the definition flag of the hash directives
};
extern TokenState g_Tok;
// Where names, numbers, words and string literals are collected: 20 bytes above g_RecordCursor, where the name
// of the next symbol record goes.
extern char* g_NameStart;

// ---- expressions ----------------------------------------------------------------------------------------------
struct SymbolHead;
// What the evaluator leaves about the last expression. The initial values are those of a fresh build; the
// evaluator's reset assigns ExprState{} but keeps the register tracking, which the build reset clears itself.
struct ExprState {
    int recoveryMode = 0;  // not 0 while an expression is evaluated under its own recovery point
    // Set while an operand may name a register; set by the register-tracking apply when a patched word carries a
    // word tag, which turns a register definition into a data label.
    int trackRegister = 0;
    SymbolHead* namedRegister = nullptr;  // the register named in the operand while tracking was on (or null)
    int undefinedCount = 0;     // pending symbols met in the expression being evaluated
    int pending = 0;            // the expression ended on a pending operand with no '+' or '-' after it
    uint32_t lastOperandValue = 0;  // the value of the last operand (for bit operands the register address)
    int codeLabelUsed = 0;      // a code label or @SYS occurred in the last expression
    uint32_t lastDollarValue = 0;   // the location counter at the last use of '$'
};
extern ExprState g_Expr;
extern uint32_t g_GlobalIntRegister; // @SET_GLOBAL_INT's register: starts at 0, never reset
// Set while a module file is being linked: fixup errors are then reported without a source position and the
// listing is not refreshed.
extern int g_FixupLinking;

// ---- code emission --------------------------------------------------------------------------------------------
// DB pairing inside a DBS ... DBE block. The emitter's reset assigns DbPairState{}.
struct DbPairState {
    int mode = 0;          // the current DB pairs its byte with a neighbouring DB
    int index = 0;         // which half of the word the next paired byte fills: 0 low, 1 high
    int merge = 0;         // set while a pair's second byte is emitted
    uint32_t record = 0;   // where the word that holds a pair's first byte was listed
    uint32_t address = 0;  // and placed
    uint32_t count = 0;    // DB statements met inside data blocks; each odd one starts a pair
};
// Where the next word goes and what the emitter knows of the words before it. The initial values are the state
// of a fresh build; the emitter's reset and the build reset set most of it, but not all at once (see emit.h).
struct EmitState {
    uint32_t locationCounter = 0;  // the address of the next word
    // The code flag: 1 while a statement emits instruction words (set by the statement routine, cleared when data
    // words are emitted). A "$" suffix is allowed by its row for instruction operands or for data by it.
    int codeFlag = 0;
    // What the last emitted word was: 1 an ordinary word, 2 a conditional skip that needs a following word, 3 an
    // unconditional jump. The encoders, the label definitions and the structured-flow compiler keep it current.
    int lastEmitState = 1;
    // Segment state that the emitter reads; the segment directives change it.
    uint8_t segmentKind = 4;       // 1 .DATA, 2 .CONST, 4 .CODE, 5 .ROM; 4 after the build reset
    // The saved positions of the code segment (.CODE and .ROM) and of the data segment. Module files carry them; a
    // module of an absolute project build starts at the previous module's (the build reset sets them).
    uint32_t codeSegPos = 0;
    uint32_t dataSegPos = 0;
    uint32_t locationMark = 0;     // the listing address: the address shown for the next listing record
    // The state byte that a code word's source record takes: 3 the first word of an instruction, 2 its second word.
    uint8_t curPosState = 3;
    uint16_t operandHighPart = 0xFFFF;  // the pending word tag; 0xFFFF = none (stored with the next word, then reset)
    uint16_t operandFieldValue = 0;  // the last code word emitted (the bit-operand routines also leave theirs here)
    uint16_t word = 0;             // the word being emitted (still the first byte of a DB pair until it merges)
    uint32_t highestEmitted = 0;   // one past the highest address that received an instruction word
    int overflowReported = 0;      // an address-range overflow was reported in this target: no more words stored
    int overwriteReported = 0;     // an overwrite was reported (once per build; ORG clears it)
    int listOverflowReported = 0;  // the listing ran full in this target
    DbPairState dbPair;
};
extern EmitState g_Emit;

// ---- storage: string pool, symbol table, reference chains -----------------------------------------------------
// The upward cursor of the string pool: scanned names, string literals, symbol records and chain elements are
// carved here. A name being scanned sits 20 bytes above it, where a new record's name goes. It is always 4-byte
// aligned: move it only through the pool's carving routines.
extern uint8_t* g_RecordCursor;
// The lowest byte of the records that grow downward from the pool's top; the upward cursor never passes it.
extern uint8_t* g_StringPoolLimit;
// What the apply routines of the reference chains work with.
struct PatchState {
    // The kind of the last operand evaluated (40 when it held a pending symbol); while references are applied,
    // the kind of the symbol being defined. The fixup kinds test its class.
    int kind = 0;
    int32_t value = 0;  // the value the apply routines add into the patched field
    int failed = 0;     // an apply routine reported an error during the current chain walk
};
extern PatchState g_Patch;
extern SymbolRecord* g_PendingLabel;  // the symbol whose reference was recorded last
constexpr uint32_t kLabelByAddressCount = 0x4000;
// The first data or label symbol defined at each address below 0x4000.
extern SymbolRecord* g_LabelByAddress[kLabelByAddressCount];
extern uint32_t g_DataSymbols;        // head of the data-label list (pool offset of a symbol record, 0 = empty)
// Full paths of the files read by INCLUDEBIN and .WAV2PCM, without duplicates; a module file carries them.
extern std::vector<std::string> g_BinIncludeFiles;
// The follow-up source that the last `.REASSEMBLY` of the build named (its full path); empty when none.
extern std::string g_ReassemblyTarget;
// The simulator commands queued by the debug directives, in source order: the code address of the marker word,
// the command code and three texts. Module files carry them; the build reset empties the list.
struct SimCommandEntry {
    uint32_t address = 0;
    uint32_t code = 0;
    std::string text[3];
};
extern std::vector<SimCommandEntry> g_SimCommandList;

// ---- assembly pass and statement routine ----------------------------------------------------------------------
using AsmStatementRoutine = void (*)();
extern AsmStatementRoutine g_IdeStatementHandler;  // called once per statement by the pass loop
// The pass and the statement being assembled. The initial values are those of a fresh build; the pass reset
// assigns PassState{}.
struct PassState {
    int mode = 0;                  // the mode of the pass that starts next (AsmAssembleFile's mode)
    int sourceSeen = 0;            // a pass over a ".ASM" file began in this build: data blocks pair their DBs
    int statementEmpty = 0;        // per statement: blank, only a comment, or the end of the file
    int statementIsDbs = 0;        // per statement: its word was DBS
    int statementIsDb = 0;         // per statement: its word was DB
    uint32_t labelSymbols = 0;     // head of the label list (pool offset of a symbol record, 0 = empty)
    uint32_t lastLabelAddress = 0; // the location of the last label, for the flow compiler
    uint32_t lastShownLine = 0;    // the line last shown in the status window
    FILE* internalFile = nullptr;  // the open protected file that a pass without a path reads; the pass closes it
};
extern PassState g_Pass;

// True when the current token is the end of a line or the end of input.
inline bool AsmTokenIsLineEnd()
{
    return g_Tok.token.Kind() == kTokChar && (g_Tok.token.value == 10u || g_Tok.token.value == 0xFFFFFFFFu);
}
// True when the current token is the character c.
inline bool AsmTokenIsChar(int c)
{
    return g_Tok.token.Kind() == kTokChar && g_Tok.token.value == static_cast<uint32_t>(c);
}
