// Numbered messages of the assembler and the linker, their reporters, the recovery points that abandon a
// statement, and the message file NAME.ERR.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "asm/base/messages.h"

struct SymbolRecord;

// A source position as reports use it: {line, file index}. Empty when both are 0.
struct ReportPosition {
    uint32_t line = 0;
    uint32_t file = 0;
    bool Empty() const { return line == 0 && file == 0; }
};

// The report position of a packed symbol position (file << 20 | line); empty for 0.
ReportPosition AsmUnpackPosition(uint32_t packed);

// ---- reporting state ------------------------------------------------------------------------------------------
// The handle of NAME.ERR belongs to the build driver's writer, which opens and commits the file around the build;
// the reporter only writes through it. Null while reports are off.
extern FILE* g_ErrFile;
using PostAssemblyRoutine = void (*)();
extern PostAssemblyRoutine g_PostAssemblyRoutine;  // the chip's post-assembly routine; a stop clears it

// What the Build pane has received since it was last cleared; a project build counts over all its sources.
struct ReportCounts {
    int buildLinesPosted = 0;  // lines posted (at most kBuildPaneLineLimit)
    int warningCount = 0;
    int errorCount = 0;
};
extern ReportCounts g_ReportCounts;

constexpr int kBuildPaneLineLimit = 250;

// ---- recovery points ------------------------------------------------------------------------------------------
// A recovery point is a try block around a statement (or a part of one); abandoning the statement throws
// AsmAbandon, which the innermost recovery point catches. The depth is counted explicitly: -1 outside any
// point; a point beyond the last slot is refused with Over_Stack instead of being made.
constexpr int kErrorJmpStackSize = 256;

struct AsmAbandon {
    int messageId;  // the id the statement was abandoned with (msg::Error_Return when none)
};

// The stack of recovery points; only its depth is state (the contexts live on the C++ call stack).
struct ErrorJmpStack {
    int depth = -1;
};

// The reporter's state for one build; the build reset starts it afresh as a whole (a fresh ReportState).
struct ReportState {
    ReportPosition reportPos;                 // where the next report is written
    int expectedMessageId = msg::NULL_CATCH;         // .CATCH: the id expected; msg::NULL_CATCH (228) = none
    ReportPosition expectedMessagePos;               // position of the .CATCH directive that set it
    int asmOutputValid = 1;                          // 1 until the first error of the build
    int asmStopped = 0;                              // the assembly was stopped
    int asmPassDone = 0;                             // ends the statement loop of the current source pass
    int errorSeen = 0;                               // set by every written error
    ErrorJmpStack errorJmpStack;                     // the recovery points open now
};
extern ReportState g_Report;

// Makes a recovery point for the lifetime of the object. When the stack is full it reports Over_Stack (59),
// stops the assembly and throws AsmAbandon to the point below (or, when there is none, marks itself not entered:
// Entered() is false and the caller must not run the guarded code).
class AsmRecoveryPoint {
public:
    AsmRecoveryPoint();
    ~AsmRecoveryPoint();
    AsmRecoveryPoint(const AsmRecoveryPoint&) = delete;
    AsmRecoveryPoint& operator=(const AsmRecoveryPoint&) = delete;
    bool Entered() const { return entered_; }

private:
    bool entered_ = false;
};

// Runs body under a new recovery point. Returns 0 when body ran to its end, else the id it was abandoned with.
template <class F>
int AsmWithRecovery(F&& body)
{
    AsmRecoveryPoint point;
    if (!point.Entered())
        return 59;
    try {
        body();
    } catch (const AsmAbandon& a) {
        return a.messageId;
    }
    return 0;
}

// Throws to the innermost recovery point. Outside any point the jump has nowhere to go: the assembly is stopped
// instead and the call returns.
void AsmJumpToRecovery(int messageId);

// ---- output primitives ----------------------------------------------------------------------------------------
// The severity of an output line: the word the message file writes for it and the count of the Build pane it raises
// (a plain message raises none).
enum ReportSeverity : int {
    kSeverityMessage = 0,
    kSeverityWarning = 1,
    kSeverityError = 2,
};
int AsmOutputLine(const char* filePath, uint32_t line, const std::string& text, int severity);
void AsmWriteErrFileLine(uint32_t line, uint32_t fileIndex, const std::string& text, int severity);
void AsmWriteErrFileError(const std::string& text);
void AsmWriteError(const std::string& text);
void AsmOutputErrorf(const char* format, ...);
void AsmOutputPrintf(const char* format, ...);

// The text of a message: the ERRINFO.MSG replacement when loaded, else the table's.
const char* AsmMessageText(int id);
// The path of a source file by index ("" when unknown), and its file-name part.
std::string AsmSourcePath(uint32_t fileIndex);
const char* AsmPathFileNamePart(const char* path);

// ---- message reporters ----------------------------------------------------------------------------------------
void AsmReportMessage(int id);
void AsmError(int id);
void AsmErrorAbort(int id);
void AsmErrorStop(int id);
void AsmFatal(int id);
void AsmErrorSkipLine(int id);
void AsmErrorAt(int id, ReportPosition position);
void AsmReportKeepPosition(int id);
// The same with `detail` behind the message's text.
void AsmReportKeepPosition(int id, const std::string& detail);
void AsmErrorSkipStatement(int id);
void AsmErrorRecover(int id);
void AsmWarning(int id);
// What AsmReportf does besides writing the message. No flag: a warning at the report position (g_Report.reportPos);
// any flag: an error line, with what the flags add.
enum ReportFlag : int {
    kReportWarning = 0,
    kReportError = 1,     // an error at the report position as it stands
    kReportHere = 2,      // at the current statement's position
    kReportInvalid = 4,   // the build's output becomes invalid
    kReportAbandon = 8,   // the statement is abandoned
    kReportStop = 0x10,   // the assembly stops
};
void AsmReportf(int flags, int id, ...);
// An error at the current statement with `detail` (the file and the reason, say) behind the message's text; the
// output becomes invalid; kReportStop stops the assembly, kReportAbandon abandons the statement.
void AsmErrorNaming(int id, const std::string& detail, int flags);
void AsmErrorWithText(int id, const char* text);
void AsmReportSymbolError(int id, const SymbolRecord* symbol);
// The message at the current statement, formatted with the arguments after the name; then, when the declaration's
// position {line, file} is not empty, the see-declaration line (Param_See_Declar) with the name at that position.
// The output becomes invalid and the statement is abandoned, also when the message was caught.
void AsmReportWithDeclaration(int id, uint32_t line, uint32_t file, const char* declarationName, ...);
void AsmReportAtSymbol(int id, const SymbolRecord* symbol);
void AsmReportSeeDeclaration(const SymbolRecord* symbol);

// Literal-text reporters (no id, no catch).
void AsmErrorText(const char* text);
void AsmErrorTextAbort(const char* text);
void AsmErrorTextStop(const char* text);
void AsmErrorTextOrStop(const char* text);
void AsmMessageText(const char* text);

// ---- statement control ----------------------------------------------------------------------------------------
void AsmStopAssembly();
// Skips the rest of the statement (through the skipper below) and abandons it.
void AsmAbortStatement();
// How the reporters leave the rest of a statement they abandon or leave behind: the statement skipper's routines
// (asm/front/statement_skip.h), installed by AsmInstall. The reporters read no input themselves, so that the reader and
// the tokenizer, which report through them, do not come back round to them. Null: nothing is skipped.
struct ReportSkipHooks {
    void (*skipRestOfLine)() = nullptr;
    void (*skipRestOfStatement)() = nullptr;
};
extern ReportSkipHooks g_ReportSkipHooks;

// ---- directives -----------------------------------------------------------------------------------------------
void AsmHandleErrorDirective();
void AsmHandleEchoDirective();
void AsmHandleEndpDirective();
// The text of ERROR and ECHO: the rest of the line up to ';', leading blanks dropped; "%$" is the location counter
// as "0x%X", "%%" one percent sign, and '%' with an optional format (percent_format.h) the value of the next
// token in that format (fatal Tran_Param_Val for a bad format or a token without a value).
std::string AsmExpandPercentText();

// ---- ERRINFO.MSG ----------------------------------------------------------------------------------------------
void AsmLoadErrInfoFile();

