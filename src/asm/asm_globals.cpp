/*
 * Defines the variables through which the assembler's functions share state, from the request and
 * the reader to the assembly pass. Plain numbers and pointers start at zero or null, strings and
 * vectors empty.
 */
#include "asm/asm_globals.h"

AsmRequest g_AsmRequest;
int g_BuildIniFound = 0;
int g_BuildKeepIni = 0;

// reader
std::vector<std::string> g_AsmSourceFiles;
ReaderState g_Reader;

// listing copy
ListingState g_Listing;

// conditional assembly
int g_DataBlockOpen = 0;

// tokenizer
ExprValue g_Token;
SymbolRecord* g_CurSymbol = nullptr;
int g_TokenRefMode = 0;
int g_TokenUnread = 0;
int g_MultiLineMode = 0;
int g_BracketMode = 0;
KeywordEntry* g_CurKeyword = nullptr;
SymbolRecord* g_LastFoundSymbol = nullptr;
int g_TokenResolution = 0;
int g_TokenAfterBlank = 0;
char* g_NameStart = nullptr;
uint16_t g_CurProcScope = 0;
CodeOptionBlock g_CodeOptionBlock;
int g_PclAddress = 0;
int g_PchAddress = 0;
int g_HashDefineSeen = 0;

// expressions
int g_RecoveryMode = 0;
int g_ExprTrackRegister = 0;
SymbolHead* g_ExprNamedRegister = nullptr;
int g_ExprUndefinedCount = 0;
int g_ExprPending = 0;
uint32_t g_LastOperandValue = 0;
int g_ExprCodeLabelUsed = 0;
uint32_t g_LastDollarValue = 0;
// Keeps its value across builds: the build reset leaves it alone.
uint32_t g_GlobalIntRegister = 0;
int g_FixupLinking = 0;

// code emission
EmitState g_Emit;

// storage: string pool, symbol table, reference chains
uint8_t* g_RecordCursor = nullptr;
// Lower end of the records that grow down from the pool's top; g_RecordCursor must not pass it.
uint8_t* g_StringPoolLimit = nullptr;
PatchState g_Patch;
SymbolRecord* g_PendingLabel = nullptr;
// Needs no initialiser: static storage starts every slot at null.
SymbolRecord* g_LabelByAddress[kLabelByAddressCount];
// A pool offset, not a pointer; 0 means an empty list.
uint32_t g_DataSymbols = 0;
std::vector<std::string> g_BinIncludeFiles;
std::string g_ReassemblyTarget;
std::vector<SimCommandEntry> g_SimCommandList;

// assembly pass and statement routine
AsmStatementRoutine g_IdeStatementHandler = nullptr;
int g_AsmPassMode = 0;
int g_AsmSourceSeen = 0;
int g_StatementEmpty = 0;
int g_StatementIsDbs = 0;
int g_StatementIsDb = 0;
uint32_t g_LabelSymbols = 0;
uint32_t g_LastLabelAddress = 0;
uint32_t g_LastShownLine = 0;
FILE* g_InternalFile = nullptr;
