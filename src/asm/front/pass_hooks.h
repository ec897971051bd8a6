// The kinds of source a pass reads, and the services through which the statement routine reaches the parts of
// the assembler that are built above it.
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
