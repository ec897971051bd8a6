#include "asm/pass/assembly_pass.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "asm/base/asm_globals.h"
#include "asm/pass/chip_post_pass.h"
#include "asm/directives/define_value.h"
#include "asm/front/file_names.h"
#include "asm/front/keyword_tables.h"
#include "asm/base/messages.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/base/segment_kinds.h"
#include "asm/base/source_text.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "asm/encode/syntax_asm.h"
#include "asm/expr/user_types.h"
#include "asm/front/tokenizer.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "platform/ascii.h"
#include "platform/message_format.h"
#include "platform/file_errors.h"
#include "platform/paths.h"

// Statements of the chip's instruction set go to the syntax-driven instruction assembler.
AsmPassHooks g_PassHooks{.assembleInstruction = AsmAssembleInstruction};

namespace {

// ---- tokens of the statement ---------------------------------------------------------------------------------

// The line-end value of a character token.
constexpr uint32_t kLineEndValue = 10;
constexpr uint32_t kEndOfInputValue = 0xFFFFFFFFu;

// The symbol record behind the current token, or null (a keyword, a number, an operator or a character).
SymbolRecord* TokenSymbol()
{
    const int kind = g_Tok.token.Kind();
    if (kind == kTokNumber || kind == kTokOperator || kind == kTokChar)
        return nullptr;
    if (g_Tok.curKeyword != nullptr && g_Tok.curSymbol == nullptr)
        return nullptr;
    return g_Tok.curSymbol;
}

bool KeywordNamed(const KeywordEntry* row, std::string_view name)
{
    return row != nullptr && row->name != nullptr && AsciiEqualNoCase(row->name, name);
}

// Makes the current token an end of line: what follows is read as the start of a new statement.
void SetLineEndToken()
{
    g_Tok.token = ExprValue{};
    g_Tok.token.SetKind(kTokChar);
    g_Tok.token.value = kLineEndValue;
}

// ---- messages --------------------------------------------------------------------------------------------------

void KeywordNotSupported(const char* what, const KeywordEntry* row)
{
    const char* name = (row != nullptr && row->name != nullptr) ? row->name : "?";
    NotSupported(std::string("The ") + what + " '" + name + "'");
}

// The statement must end here: the current token is the end of the line or of the input.
void RequireEndOfStatement()
{
    if (!AsmTokenIsLineEnd())
        AsmErrorSkipStatement(msg::Detrop_Char);
}

// ---- handlers --------------------------------------------------------------------------------------------------

// Runs the routine of a definition (kind 6) or data definition (kind 8) with the statement's label.
void RunLabelRoutine(const KeywordEntry* row, SymbolRecord* label)
{
    const KeywordLabelRoutine routine = AsmKeywordLabelRoutine(row);
    if (routine == nullptr) {
        KeywordNotSupported("directive", row);
        return;
    }
    routine(label);
}

void RunDirective(const KeywordEntry* row)
{
    const KeywordRoutine routine = AsmKeywordRoutine(row);
    if (routine == nullptr) {
        KeywordNotSupported("directive", row);
        return;
    }
    routine();
    if (g_Tok.unread)
        return;
    RequireEndOfStatement();
}

void AssembleInstruction()
{
    if (g_PassHooks.assembleInstruction == nullptr) {
        NotSupported("Assembling this instruction statement");
        return;
    }
    g_PassHooks.assembleInstruction();
}

void DeclareVariable(SymbolRecord* type)
{
    if (g_PassHooks.declareVariable == nullptr) {
        NotSupported("A variable declaration");
        return;
    }
    g_PassHooks.declareVariable(type);
}

// ---- statement forms -------------------------------------------------------------------------------------------

// A name that is not defined yet starts the statement.
void StatementAfterNewName(SymbolRecord* symbol)
{
    AsmScanToken();
    if (AsmTokenIsChar(':')) {
        // The statement ends at the colon; the rest of the line is the next statement.
        AsmDefineLabel(symbol);
        SetLineEndToken();
        return;
    }
    if (AsmTokenIsAssign()) {
        AsmDefineAssignment(symbol);
        RequireEndOfStatement();
        return;
    }
    const KeywordEntry* row = AsmTokenKeyword();
    if (row != nullptr && (row->kind == kKwDefinition || row->kind == kKwData)) {
        RunLabelRoutine(row, symbol);
        RequireEndOfStatement();
        return;
    }
    AsmErrorRecover(msg::Unknow_Command);
}

// A symbol that is defined already starts the statement (kinds 30, 32, 64, 66, 70, 80, 82, 84).
void StatementAfterDefinedSymbol(SymbolRecord* symbol)
{
    if (g_Tok.token.Kind() == symbol->kind) {
        // Only a name that PUBLIC or EXTERN declared may be defined now.
        if (!(symbol->flags & kSymFlagDeclaredOnly)) {
            AsmReportSymbolError(msg::Symbol_Redef2, symbol);
            return;
        }
        AsmScanToken();
        if (AsmTokenIsChar(':')) {
            // As for a new name, the rest of the line is the next statement.
            AsmRedefineDeclaredLabel(symbol);
            SetLineEndToken();
            return;
        }
        if (AsmTokenIsAssign()) {
            AsmErrorSkipStatement(msg::Symbol_Code);
            return;
        }
        const KeywordEntry* row = AsmTokenKeyword();
        if (row != nullptr && row->kind == kKwDefinition && KeywordNamed(row, "EQU")) {
            RunLabelRoutine(row, symbol);
            symbol->flags &= static_cast<uint8_t>(~(kSymFlagDeclaredOnly | kSymFlagValueInChain));
            RequireEndOfStatement();
            return;
        }
        AsmErrorRecover(msg::Symbol_Code);
        return;
    }
    // The symbol is the '=' form of its kind: it may be assigned again.
    AsmScanToken();
    if (AsmTokenIsAssign()) {
        AsmDefineAssignment(symbol);
    } else {
        const KeywordEntry* row = AsmTokenKeyword();
        if (row != nullptr && row->kind == kKwDefinition && row->value == kDefFollowsAssignForm)
            RunLabelRoutine(row, symbol);
        else {
            AsmErrorRecover(msg::Miss_equ);
            return;
        }
    }
    RequireEndOfStatement();
}

// A data label or typed variable starts the statement (kinds 68, 89, 91, 98).
void StatementAfterDataSymbol(SymbolRecord* symbol)
{
    if (g_Emit.segmentKind != kSegData) {
        AssembleInstruction();
        return;
    }
    if (!(symbol->flags & kSymFlagDeclaredOnly)) {
        AsmErrorAbort(msg::Symbol_Redef);
        return;
    }
    // A declared data label is given its room with DS.
    AsmScanToken();
    const KeywordEntry* row = AsmTokenKeyword();
    if (row == nullptr || row->kind != kKwData || !KeywordNamed(row, "DS")) {
        AsmErrorRecover(msg::Syntax_Error);
        return;
    }
    // DS puts the label on the data-symbol list through the link field that the typed-data list uses: a typed
    // variable leaves that list first. Only a typed variable has a declared size for the extern check.
    const bool typed = symbol->kind == kSymTypedVariable || symbol->kind == kSymTypedLibVariable;
    if (typed)
        AsmUnlinkTypedData(symbol);
    RunLabelRoutine(row, symbol);
    if (typed && g_PassHooks.externSizeMatches != nullptr && !g_PassHooks.externSizeMatches(symbol))
        AsmErrorWithText(msg::SymName_BadType, symbol->GetName());
    RequireEndOfStatement();
}

// A data definition word starts the statement.
void DataStatement(const KeywordEntry* row)
{
    if (g_Pass.sourceSeen && g_DataBlockOpen && KeywordNamed(row, "DB")) {
        // Inside a data block DB statements pair their bytes: each odd one starts the word of a pair.
        ++g_Emit.dbPair.count;
        if (g_Emit.dbPair.count & 1) {
            g_Emit.dbPair.record = g_Listing.recordCount;
            g_Emit.dbPair.address = g_Emit.locationCounter;
        }
        g_Emit.dbPair.mode = 1;
        g_Pass.statementIsDb = 1;
    }
    RunLabelRoutine(row, nullptr);
    RequireEndOfStatement();
}

// The word after the blanks behind the current token, read as raw characters (a DBCS lead byte takes its trail
// byte along).
std::string ReadRawWord()
{
    std::string word;
    for (;;) {
        const int c = g_Reader.curChar;
        if (c == -1)
            break;
        const int cls = AsmCharClass(c);
        if (cls & kCharDbcsLead) {
            word += static_cast<char>(c);
            AsmReadChar();
            if (g_Reader.curChar == -1 || g_Reader.curChar == 10)
                break;
            word += static_cast<char>(g_Reader.curChar);
            AsmReadChar();
            continue;
        }
        if (!(cls & (kCharDigit | kCharLetter)))
            break;
        word += static_cast<char>(c);
        AsmReadChar();
    }
    return word;
}

// Copies a text into the string pool, where it stays valid for the rest of the build (a text frame reads it in
// place). Null when the pool is full (reported).
const char* PoolCopy(const std::string& text)
{
    uint8_t* p = AsmPoolAlloc(text.size() + 1);
    if (p == nullptr)
        return nullptr;
    std::memcpy(p, text.data(), text.size());
    p[text.size()] = 0;
    return reinterpret_cast<const char*>(p);
}

// A TEXTEQU name starts the statement. Returns true when the statement restarts on substituted text.
bool TextSymbolStatement(SymbolRecord* symbol)
{
    const char* text = g_TokenizerHooks.textOf != nullptr ? g_TokenizerHooks.textOf(symbol) : nullptr;
    if (text == nullptr) {
        NotSupported("Text substitution");
        return false;
    }
    const size_t nameLength = std::strlen(symbol->GetName());
    if (g_Reader.curChar == ':') {
        // "name:" with a text name: the text replaces the name and the statement starts again.
        return AsmPushTextFrame(static_cast<int>(nameLength), text);
    }
    std::string blanks;
    while (g_Reader.curChar == ' ' || g_Reader.curChar == '\t') {
        blanks += static_cast<char>(g_Reader.curChar);
        AsmReadChar();
    }
    const std::string word = ReadRawWord();
    if (AsciiEqualNoCase(word, "TEXTEQU") || AsciiEqualNoCase(word, "CATSTR") || AsciiEqualNoCase(word, "SUBSTR")) {
        // The text symbol is given a new text.
        const KeywordEntry* row = AsmFindKeyword(word.c_str());
        if (row == nullptr || row->kind != kKwDefinition) {
            NotSupported("The directive '" + word + "'");
            return false;
        }
        RunLabelRoutine(row, symbol);
        RequireEndOfStatement();
        return false;
    }
    // Anything else: the text stands in for the name, followed by what was read after it.
    const char* pushed = PoolCopy(std::string(text) + blanks + word);
    if (pushed == nullptr)
        return false;
    return AsmPushTextFrame(static_cast<int>(nameLength + blanks.size() + word.size()), pushed);
}

// A deleted name starts the statement (the tokenizer reports it in the statement-head scan): it can be given a
// text or a macro again.
void StatementAfterDeletedName(SymbolRecord* symbol)
{
    AsmScanToken();
    const KeywordEntry* row = AsmTokenKeyword();
    const bool redefines = row != nullptr && row->kind == kKwDefinition &&
                           (KeywordNamed(row, "TEXTEQU") || KeywordNamed(row, "CATSTR") ||
                            KeywordNamed(row, "SUBSTR") || KeywordNamed(row, "MACRO") || KeywordNamed(row, "EXPAND"));
    if (!redefines) {
        AsmErrorAbort(msg::Syntax_Error);
        return;
    }
    RunLabelRoutine(row, symbol);
    RequireEndOfStatement();
}

// A structure or union name starts the statement.
void StructureStatement(SymbolRecord* structure)
{
    if (structure->flags & kSymFlagDeclaredOnly) {
        // Only declared: the variable cannot be made.
        std::string word;
        if (AsmScanName(kScanRawWord) && g_NameStart != nullptr)
            word = g_NameStart;
        AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::Struct_Fmt1, word.c_str(),
                   structure->GetName());
    } else {
        DeclareVariable(structure);
    }
    RequireEndOfStatement();
}

// The statement by the kind of its first token. Returns true when the statement restarts (text substitution).
bool DispatchStatement()
{
    const int kind = g_Tok.token.Kind();
    KeywordEntry* row = AsmTokenKeyword();
    SymbolRecord* symbol = TokenSymbol();

    switch (kind) {
    case kTokUndefined:
        if (symbol == nullptr)
            break;
        StatementAfterNewName(symbol);
        return false;

    case kKwInstruction: {
        const KeywordRoutine encoder = row != nullptr ? row->handler.routine : nullptr;
        if (encoder == nullptr) {
            KeywordNotSupported("instruction", row);
            return false;
        }
        encoder();
        RequireEndOfStatement();
        return false;
    }

    case kSymAlias:  // instruction of the chip's syntax table
        AssembleInstruction();
        return false;

    case kKwDirective:
    case kKwTypeWord:
        if (row == nullptr)
            break;
        if (KeywordNamed(row, "DBS"))
            g_Pass.statementIsDbs = 1;
        RunDirective(row);
        return false;

    case kKwData:
        if (row == nullptr)
            break;
        DataStatement(row);
        return false;

    case kKwStatement:
        if (row == nullptr)
            break;
        if (const KeywordRoutine routine = AsmKeywordRoutine(row))
            routine();
        else
            KeywordNotSupported("directive", row);
        return false;

    case kSymMacro:
    case kSymExpandMacro:
        if (symbol == nullptr)
            break;
        if (g_PassHooks.expandMacro == nullptr)
            NotSupported("Macro expansion");
        else
            g_PassHooks.expandMacro(symbol);
        return false;

    case kSymDefine:
        if (symbol == nullptr)
            break;
        if (g_TokenizerHooks.expandDefine == nullptr) {
            NotSupported("#DEFINE expansion");
            return false;
        }
        // The statement starts again on the replacement, within the budget of substitutions.
        return g_TokenizerHooks.expandDefine(symbol);

    case kSymTextEqu:
        if (symbol == nullptr)
            break;
        return TextSymbolStatement(symbol);

    case kSymTypedefName:
        if (symbol == nullptr)
            break;
        DeclareVariable(symbol);
        RequireEndOfStatement();
        return false;

    case kSymStructToken:  // a structure or union
        if (symbol == nullptr)
            break;
        StructureStatement(symbol);
        return false;

    case kSymDeleted:
        if (symbol == nullptr)
            break;
        StatementAfterDeletedName(symbol);
        return false;

    case kSymProc:
    case kSymLibProc:  // a PROC with parameters
        if (symbol == nullptr)
            break;
        if (g_PassHooks.emitProcCall == nullptr)
            NotSupported("Calling a PROC");
        else
            g_PassHooks.emitProcCall(symbol);
        return false;

    case kSymSysRegister:
    case kSymSysRegBits:
    case kSymCodeLabel:
    case kSymEqu:
    case kSymTypedDataLabel:
    case kSymBit:
    case kSymImmediate:
    case kSymOtherValue:
        if (symbol == nullptr)
            break;
        StatementAfterDefinedSymbol(symbol);
        return false;

    case kSymDataLabel:
    case kSymTypedVariable:
    case kSymTypedLibVariable:
    case kSymLibDataLabel:
        if (symbol == nullptr)
            break;
        StatementAfterDataSymbol(symbol);
        return false;

    case kSymProcParam:
    case kSymProcLocal:
    case kSymOpenProc:
    case kTokOperator:
        AssembleInstruction();
        return false;

    case kTokChar:
        g_Pass.statementEmpty = 1;
        if (g_Tok.token.value == kEndOfInputValue) {
            g_Report.asmPassDone = 1;
        } else if (g_Tok.token.value == kLineEndValue) {
            AsmShowLineProgress(g_Reader.curLine);
        } else {
            AssembleInstruction();
        }
        return false;

    default:
        break;
    }
    // Anything else: a name that cannot start a statement, or a word that is out of place here.
    if (kind > kTokUndefined)
        AsmErrorAbort(msg::Symbol_Redef);
    else
        AsmErrorSkipStatement(msg::Syntax_Error);
    return false;
}

// ---- the pass's file ---------------------------------------------------------------------------------------------

// The file a pass reads: the source's text read once into memory (for a scrambled include file its plain text:
// nothing is written to disk, so nothing of the user's is ever read in its place or removed), read through a
// stream over that memory.
struct PassFile {
    FILE* file = nullptr;
    SourceText text;

    PassFile() = default;
    PassFile(const PassFile&) = delete;
    PassFile& operator=(const PassFile&) = delete;
    ~PassFile() { Close(); }

    void Close()
    {
        if (file != nullptr)
            std::fclose(file);
        file = nullptr;
    }
};

bool EndsWithNoCase(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && AsciiEqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// Opens a source for the pass; *name receives the path as found on disk. Anything but Read leaves the file closed,
// with the reason in source->text.
SourceTextStatus OpenPassFile(const char* path, PassFile* source, std::string* name)
{
    *name = AppFindFileNoCase(path).value_or(path);
    const SourceTextStatus status = AsmReadSourceText(*name, g_PassHooks.decodeScrambled, &source->text);
    if (status != SourceTextStatus::Read)
        return status;
    const std::string_view text = source->text.Text();
    // A stream over the text in place; an empty text has a stream that is at its end at once.
    static char s_empty[1];
    source->file = text.empty() ? fmemopen(s_empty, 1, "r") : fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (source->file != nullptr && text.empty())
        std::fseek(source->file, 0, SEEK_END);
    if (source->file == nullptr) {
        source->text.reason = std::strerror(errno);
        return SourceTextStatus::CannotOpen;
    }
    return SourceTextStatus::Read;
}

// Pops the pass's file frame when the pass is left by an exception.
class FileFrameGuard {
public:
    FileFrameGuard() = default;
    FileFrameGuard(const FileFrameGuard&) = delete;
    FileFrameGuard& operator=(const FileFrameGuard&) = delete;
    ~FileFrameGuard() { Pop(); }
    void Arm() { armed_ = true; }
    void Pop()
    {
        if (armed_)
            AsmPushOrPopFileFrame(0, nullptr);
        armed_ = false;
    }

private:
    bool armed_ = false;
};

// Restores the current folder when AsmAssembleFile is left, also by an exception.
class CurrentFolderGuard {
public:
    CurrentFolderGuard()
    {
        if (char* folder = getcwd(nullptr, 0)) {
            saved_ = folder;
            std::free(folder);
            valid_ = true;
        }
    }
    CurrentFolderGuard(const CurrentFolderGuard&) = delete;
    CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;
    ~CurrentFolderGuard() { Restore(); }
    void Restore()
    {
        if (valid_ && chdir(saved_.c_str()) != 0) {
            // The folder went away meanwhile; the paths of the build are absolute, so nothing depends on it.
        }
        valid_ = false;
    }

private:
    std::string saved_;
    bool valid_ = false;
};

}  // namespace

void AsmShowLineProgress(uint32_t line)
{
    const uint32_t distance = line > g_Pass.lastShownLine ? line - g_Pass.lastShownLine : g_Pass.lastShownLine - line;
    if (distance < kLineProgressStep)
        return;
    g_Pass.lastShownLine = line;
    if (g_PassHooks.statusSetLine != nullptr)
        g_PassHooks.statusSetLine(line);
}

// ---- the statement ---------------------------------------------------------------------------------------------

void AsmProcessStatement()
{
    g_Pass.statementEmpty = 0;
    g_Pass.statementIsDbs = 0;
    g_Pass.statementIsDb = 0;
    g_Emit.dbPair.mode = 0;
    // No expression, braced list or multi-line construct is open between two statements.
    g_Expr.recoveryMode = 0;
    g_Tok.bracketMode = 0;
    g_Tok.multiLineMode = 0;
    const uint32_t start = g_Emit.locationCounter;

    for (int restarts = 0;;) {
        g_Tok.refMode = 4;
        AsmScanToken();
        g_Tok.refMode = 19;
        g_Emit.codeFlag = 1;
        // An empty statement (a blank or comment line) has nothing to dispatch on, and emits nothing that the
        // checks below could look at.
        if (g_Tok.token.Kind() == kTokChar && g_Tok.token.value == kLineEndValue) {
            g_Pass.statementEmpty = 1;
            AsmShowLineProgress(g_Reader.curLine);
            return;
        }
        if (!DispatchStatement())
            break;
        // Substituted text: the statement starts again on it, within its budget.
        if (++restarts > kStatementSubstitutions) {
            AsmFatal(msg::Over_TextEqu);
            return;
        }
        SetLineEndToken();
    }

    // A green-mode entry is noted for the check of the words after it.
    using namespace ChipAttributes;
    if ((GREEN_B0BSET_LIMIT || GREEN_B0BSET_LIMIT_0XEF || GREEN_NOP_LIMIT) && g_Emit.codeFlag &&
        g_Emit.locationCounter == start + 1 && ImgGetCodeWord(start) == kGreenEntryWord)
        ChipNoteGreenEntry(start);

    if (g_Pass.sourceSeen && g_DataBlockOpen && !g_Pass.statementEmpty && !g_Pass.statementIsDbs &&
        !g_Pass.statementIsDb)
        AsmErrorAbort(msg::Need_DB);
}

// ---- the pass ----------------------------------------------------------------------------------------------------

namespace {
// The name as the source wrote it of the file that AsmAssembleFile is about to read; empty otherwise.
std::string s_writtenName;
}  // namespace

void AsmReportSourceNotFound(const char* name, const std::string& reason)
{
    g_Report.asmOutputValid = 0;
    const std::string file = name != nullptr ? name : "";
    if (g_Report.errorJmpStack.depth < 0) {
        const std::string why = reason.empty() ? std::string() : " " + AsmOpenFailureText(file, reason);
        const std::string text = FormatPrintf("Source File %s not found", file.c_str()) + (why.empty() ? "" : "." + why);
        AsmErrorTextOrStop(text.c_str());
        return;
    }
    // An INCLUDE names its file as the source wrote it, with the full path it was looked for under, as every
    // other report of a named file does.
    const std::string written = s_writtenName.empty() ? file : s_writtenName;
    s_writtenName.clear();
    const std::string why = reason.empty() ? std::string() : AsmOpenFailureNaming(written, file, reason);
    AsmErrorNaming(msg::File_Null, why, kReportStop);
}

void AsmAssembleSourcePass(const char* path)
{
    if (g_Report.errorJmpStack.depth >= kPassDepthLimit) {
        AsmFatal(msg::Over_Stack);
        return;
    }
    const int mode = g_Pass.mode;
    // The written name is for this file's open only, not for the files it includes.
    const std::string written = std::move(s_writtenName);
    s_writtenName.clear();

    PassFile source;
    std::string name;
    if (path == nullptr) {
        // The protected file that the include directive opened; the pass owns it from here on.
        source.file = g_Pass.internalFile;
        g_Pass.internalFile = nullptr;
        name = kInternalFileName;
        if (source.file == nullptr) {
            AsmReportSourceNotFound(kInternalFileName, "");
            g_Report.asmOutputValid = 0;
            return;
        }
    } else if (const SourceTextStatus status = OpenPassFile(path, &source, &name); status != SourceTextStatus::Read) {
        if (status == SourceTextStatus::Utf16) {
            g_Report.asmOutputValid = 0;
            AsmErrorTextOrStop(AsmUtf16SourceText(name).c_str());
        } else {
            s_writtenName = written;
            AsmReportSourceNotFound(path, source.text.reason);
        }
        g_Report.asmOutputValid = 0;
        return;
    }
    const uint32_t fileIndex = AsmRegisterSourceFile(name);
    // The data blocks of a build's .ASM sources pair their DB bytes from the first statement on, on every build.
    if (EndsWithNoCase(name, ".ASM"))
        g_Pass.sourceSeen = 1;

    // The position of the file's statements.
    if (mode == kPassInternalNoPosition || mode == kPassProtectedNoPosition) {
        g_Reader.curLine = g_Reader.line = 0xFFFFFFFFu;
        g_Reader.curFile = g_Reader.file = 0;
        g_Reader.pendingOriginLine = 0;
        g_Reader.pendingOriginFile = 0;
    } else {
        g_Reader.pendingOriginLine = 1;
        g_Reader.pendingOriginFile = fileIndex;
    }

    FileFrameGuard frame;
    bool pushed = false;
    try {
        pushed = AsmPushOrPopFileFrame(mode == kPassProtected || mode == kPassProtectedNoPosition ? 1 : 0,
                                       source.file);
    } catch (...) {
        g_Reader.pendingOriginLine = g_Reader.pendingOriginFile = 0;
        throw;
    }
    if (!pushed) {
        // The frame area is full (reported by the reader).
        g_Reader.pendingOriginLine = g_Reader.pendingOriginFile = 0;
        return;
    }
    frame.Arm();

    // One recovery point per restart: an abandoned statement lands here and the next statement follows.
    while (!g_Report.asmPassDone) {
        AsmRecoveryPoint point;
        if (!point.Entered())
            break;
        try {
            while (!g_Report.asmPassDone) {
                const AsmStatementRoutine statement =
                    g_IdeStatementHandler != nullptr ? g_IdeStatementHandler : AsmProcessStatement;
                statement();
            }
        } catch (const AsmAbandon&) {
        }
    }

    if (!g_Report.asmStopped)
        AsmCheckCondNesting();
    // The frame goes before anything can leave this pass, so that the enclosing source resumes on its own file.
    frame.Pop();
    source.Close();
    g_Report.asmPassDone = g_Report.asmStopped;
    if (g_Report.asmStopped) {
        // A stop inside an include ends the including statement too, and so every enclosing pass.
        if (g_Report.errorJmpStack.depth >= 0)
            AsmAbortStatement();
        return;
    }
    // The anonymous-label references that the file left unresolved were reported, each at its own line, when its
    // frame was popped above: every file has its own "@@:" sequence (operands.h), so a reference never waits for
    // a label of the including file.
}

void AsmAssembleFile(const char* path, int mode)
{
    const char* given = path != nullptr ? path : "";
    CurrentFolderGuard folder;
    const std::optional<std::string> full = AppFullPath(given);
    if (!full || full->empty() || !AppChdirToFileFolder(*full)) {
        const int err = errno;
        g_Report.asmOutputValid = 0;
        AsmReportSourceNotFound(given, AppFileErrorText(full.value_or(given), err));
        return;
    }
    if (g_PassHooks.statusSetFile != nullptr)
        g_PassHooks.statusSetFile(full->c_str());
    g_Pass.mode = mode;
    s_writtenName = given;
    AsmAssembleSourcePass(full->c_str());
    s_writtenName.clear();
    folder.Restore();
    if (g_Report.asmStopped)
        return;
    // The file being read now: the including one again after an include.
    const std::string current = AsmSourcePath(g_Reader.curFile);
    if (g_PassHooks.statusSetFile != nullptr && !current.empty())
        g_PassHooks.statusSetFile(current.c_str());
    if (EndsWithNoCase(current, ".ASM"))
        g_Pass.sourceSeen = 1;
}

void AsmResetAssemblyPass()
{
    g_IdeStatementHandler = AsmProcessStatement;
    if (g_Pass.internalFile != nullptr)
        std::fclose(g_Pass.internalFile);
    static_assert(kPassSource == 0, "PassState{} starts a source pass");
    g_Pass = PassState{};
    g_Emit.dbPair.count = 0;
    g_Emit.lastEmitState = 1;
}
