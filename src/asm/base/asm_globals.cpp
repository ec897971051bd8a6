#include "asm/base/asm_globals.h"

AsmRequest g_AsmRequest;  // not constinit: its std::string has no constant default constructor under every compiler

// reader
std::vector<std::string> g_AsmSourceFiles;
constinit ReaderState g_Reader;

// listing copy
constinit ListingState g_Listing;

// conditional assembly
int g_DataBlockOpen = 0;

// tokenizer
constinit TokenState g_Tok;
char* g_NameStart = nullptr;

// expressions
constinit ExprState g_Expr;
uint32_t g_GlobalIntRegister = 0;
int g_FixupLinking = 0;

// code emission
constinit EmitState g_Emit;

// storage: string pool, symbol table, reference chains
uint8_t* g_RecordCursor = nullptr;
uint8_t* g_StringPoolLimit = nullptr;
constinit PatchState g_Patch;
SymbolRecord* g_PendingLabel = nullptr;
SymbolRecord* g_LabelByAddress[kLabelByAddressCount];
uint32_t g_DataSymbols = 0;
std::vector<std::string> g_BinIncludeFiles;
std::string g_ReassemblyTarget;
std::vector<SimCommandEntry> g_SimCommandList;

// assembly pass and statement routine
AsmStatementRoutine g_IdeStatementHandler = nullptr;
constinit PassState g_Pass;
