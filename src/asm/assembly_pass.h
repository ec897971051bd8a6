// The assembler's frame around its single pass: a source file is opened, pushed on the input stack and read
// statement by statement, each statement under a recovery point of its own, so that an error abandons only the
// statement it occurs in. The statement routine decides by the kind of a statement's first token what the
// statement is (a label, an assignment, a directive, a data definition, an instruction, a macro call ...) and
// hands it to the routine that carries it out. Included files and the chip description are assembled through the
// same two routines one level deeper.
//
// The pass's globals live in asm_globals.h (assembly pass block). Services of parts of the assembler that are
// built later are reached through g_PassHooks; a statement that needs a service that is not there yet gets a clear
// error instead of being dropped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct SymbolRecord;

// Modes of AsmAssembleFile.
enum : int {
    kPassSource = 0,              // the main source or an ordinary include
    kPassInternal = 1,            // the chip description and other internal sources
    kPassInternalNoPosition = 2,  // the same, started without a current position
    kPassProtected = 3,           // an internal source in the protected format
    kPassProtectedNoPosition = 4, // the same, started without a current position
};

// The recovery depth at which a source pass no longer starts (256 recovery points would be open).
constexpr int kPassDepthLimit = 255;
// Text substitutions (TEXTEQU names that start a statement) one statement may go through.
constexpr int kStatementSubstitutions = 20;
// The status window shows the line being read when it moved on by this many lines.
constexpr uint32_t kLineProgressStep = 500;
// The name under which the open protected file of a pass without a path is registered.
constexpr const char* kInternalFileName = "QuElT Internal File : ";

// Services that other parts of the assembler and the build provide to the pass. Each may be left null: the
// status-window calls are then skipped; any other statement that needs a missing service is reported as not
// supported yet and abandoned.
struct AsmPassHooks {
    // The scrambled-include decoder: when the text of the file at `path` holds a scrambled block, stores its plain
    // text in *plain and returns true; false when the file is to be read as it stands.
    bool (*decodeScrambled)(const std::string& path, std::string_view text, std::string* plain) = nullptr;
    // The build's status window: the file being read, and the line reached.
    void (*statusSetFile)(const char* path) = nullptr;
    void (*statusSetLine)(uint32_t line) = nullptr;
    // The syntax-driven instruction assembler: a statement that starts with an instruction of the chip's syntax
    // table, with a PROC parameter or local, or with an operator or punctuation character.
    void (*assembleInstruction)() = nullptr;
    // A macro call (the statement's first token is the macro).
    void (*expandMacro)(SymbolRecord* macro) = nullptr;
    // A variable declaration with a TYPEDEF type or a structure (the statement's first token is the type).
    void (*declareVariable)(SymbolRecord* type) = nullptr;
    // A call of a PROC with parameters.
    void (*emitProcCall)(SymbolRecord* proc) = nullptr;
    // "name:" while a PROC is open.
    void (*defineProcLocalLabel)(SymbolRecord* symbol) = nullptr;
    // True when the symbol is the LOCAL name of a macro expansion that the tokenizer has just created.
    bool (*isNewMacroLocal)(const SymbolRecord* symbol) = nullptr;
    // The extern check after "name DS n" for a declared data label: false when the sizes do not match.
    bool (*externSizeMatches)(SymbolRecord* symbol) = nullptr;
};
extern AsmPassHooks g_PassHooks;

// ---- the pass -------------------------------------------------------------------------------------------------
// Assembles one file from its own folder in the given mode (kPass...). A folder that cannot be entered or a file
// that cannot be opened is reported (AsmReportSourceNotFound) and fails the build.
void AsmAssembleFile(const char* path, int mode);
// One pass over a file: opens it (names are looked up without regard to case), registers it as a source file,
// pushes it on the input stack and runs g_IdeStatementHandler until the pass ends. Without a path it reads the
// open g_Pass.internalFile. Refused with Over_Stack (59) when 256 recovery points are open already.
void AsmAssembleSourcePass(const char* path);
// One statement.
void AsmProcessStatement();

// "name:" for a new name, and for a name that was only declared (PUBLIC, EXTERN).
void AsmDefineLabel(SymbolRecord* symbol);
void AsmRedefineDeclaredLabel(SymbolRecord* symbol);
// Puts a label at the head of the label list (g_Pass.labelSymbols), through the record's link field.
void AsmLinkIntoLabelList(SymbolRecord* symbol);
// Records the location counter as the last label's address and makes the last emission an ordinary word.
void AsmNoteLabelHere();
// Shows the line in the status window when it moved on by kLineProgressStep or more since the last one shown.
void AsmShowLineProgress(uint32_t line);

// A source that cannot be found: outside any recovery point the error line "Source File %s not found", else
// File_Null (68) at the current statement; either way the assembly stops. A reason (empty: none) is added as
// "Failed to open file (name): reason".
void AsmReportSourceNotFound(const char* name, const std::string& reason);

// The index of a source file in g_AsmSourceFiles, adding the path when it is not there yet (names compared
// without regard to case).
uint32_t AsmRegisterSourceFile(const std::string& path);

// True when the current token is '=' (the assignment operator).
bool AsmTokenIsAssign();
// The keyword row behind the current token, or null when the token is not a keyword.
struct KeywordEntry;
KeywordEntry* AsmTokenKeyword();

// The pass's part of the build reset.
void AsmResetAssemblyPass();
