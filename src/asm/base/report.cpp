/*
 * Turns message ids and literal texts into output on two channels, the Build pane and the error
 * file. The usual path of an error takes the reader's position into g_Report.reportPos, lets the
 * catch check swallow an expected id, writes through AsmWriteError, and then changes the build's
 * state: output invalid, assembly stopped or statement abandoned. Stopping just sets flags and
 * returns, while abandoning runs the skip hook and throws AsmAbandon, so it has to be a reporter's
 * last step. While a hold is active both channels fill a buffer, which is later delivered or
 * dropped as a whole.
 */
#include "asm/base/report.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/base/report_hold.h"
#include "asm/base/report_internal.h"
#include "asm/base/symbols.h"
#include "platform/ide_services.h"
#include "platform/message_format.h"

ReportState g_Report;
ReportCounts g_ReportCounts;
FILE* g_ErrFile = nullptr;
PostAssemblyRoutine g_PostAssemblyRoutine = nullptr;
ReportSkipHooks g_ReportSkipHooks;

namespace {

void SkipRestOfLine()
{
    if (void (*skip)() = g_ReportSkipHooks.skipRestOfLine)
        skip();
}

void SkipRestOfStatement()
{
    if (void (*skip)() = g_ReportSkipHooks.skipRestOfStatement)
        skip();
}

}  // namespace

// ---- recovery points ------------------------------------------------------------------------------------------

AsmRecoveryPoint::AsmRecoveryPoint()
{
    // The depth is the index of the innermost point, starting at -1, so depth + 1 is the slot
    // wanted. With 256 slots the last point allowed gets depth 255, and the next one is refused.
    // The fatal report then throws out of the constructor; the destructor does not run for it,
    // which fits, as the depth was not raised.
    if (g_Report.errorJmpStack.depth + 1 >= kErrorJmpStackSize) {
        // No slot left: the nesting is refused. With a point below us the fatal report throws to it.
        AsmFatal(msg::Over_Stack);
        return;
    }
    ++g_Report.errorJmpStack.depth;
    entered_ = true;
}

AsmRecoveryPoint::~AsmRecoveryPoint()
{
    // Runs during exception unwinding too, so the depth drops back to its earlier value however
    // the guarded code ends.
    if (entered_)
        --g_Report.errorJmpStack.depth;
}

void AsmJumpToRecovery(int messageId)
{
    if (g_Report.errorJmpStack.depth < 0) {
        // Nowhere to jump: the statement cannot be abandoned, so the assembly ends here instead.
        AsmStopAssembly();
        // Callers must be ready for this return: with no point open, the code behind an abandoning
        // call does run.
        return;
    }
    throw AsmAbandon{messageId};
}

// ---- paths and texts ------------------------------------------------------------------------------------------

std::string AsmSourcePath(uint32_t fileIndex)
{
    // Returns a copy, so a c_str() taken from the result directly in a call's argument is valid
    // only until that call's statement ends.
    return fileIndex < g_AsmSourceFiles.size() ? g_AsmSourceFiles[fileIndex] : std::string();
}

// Accepts both separators: "src\sub/main.asm" gives "main.asm", and a path that ends in a
// separator gives "". The result points into the argument, which must not be null and must outlive
// it.
const char* AsmPathFileNamePart(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    return name;
}

namespace {
// The first help line of each message, from ERRINFO.MSG; null when none.
const char* g_messageHelp[kMessageCount];

const char* SeverityWord(int severity)
{
    switch (severity) {
    case kSeverityError: return "error";
    case kSeverityWarning: return "warning";
    case kSeverityMessage: return "message";
    default: return "undef";
    }
}

// The reports of an assembly that may still be made again (AsmHoldReports).
struct HeldLine {
    std::string text, file;
    int line = 0;
};
// Keeps the two channels apart, pane lines with their positions and the error file's text as one
// string. The counts from before the hold are what a drop goes back to.
struct HeldReports {
    bool active = false;
    ReportCounts countsBefore;
    std::vector<HeldLine> lines;
    std::string errText;
};
HeldReports s_held;

void ErrFilePrint(const std::string& text)
{
    // Tested before the file handle, because held text is written to the file only on delivery.
    if (s_held.active) {
        s_held.errText += text;
        return;
    }
    if (g_ErrFile)
        std::fwrite(text.data(), 1, text.size(), g_ErrFile);
}

void SetCurrentPosition()
{
    g_Report.reportPos.line = g_Reader.curLine;
    g_Report.reportPos.file = g_Reader.curFile;
}

// The catch protocol: a report of the expected id writes nothing and clears the expectation.
bool CatchExpected(int id)
{
    // An expectation is good for one report: the first report of the id is swallowed, and a second
    // one of the same id is written normally.
    if (id == g_Report.expectedMessageId) {
        g_Report.expectedMessageId = msg::NULL_CATCH;
        return true;
    }
    return false;
}

std::string FormatMessage(int id, va_list args)
{
    // The arguments are collected by the built-in text, even when a replacement text is loaded,
    // since the built-in format tells which argument types the caller passed. The replacement only
    // decides how the collected values are laid out.
    const char* table = (id >= 0 && id < kMessageCount) ? k_Messages[id].text : "";
    std::vector<FormatArg> values = FormatCollectArgs(table, args);
    return FormatWithArgs(AsmMessageText(id), values);
}

// Writes a formatted error or warning the way AsmReportf's flags ask.
void ReportFormatted(int flags, const std::string& text)
{
    // Warnings leave before the flag handling below, so they change neither errorSeen nor
    // asmOutputValid.
    if (flags == kReportWarning) {
        if (g_Report.reportPos.Empty()) {
            // A warning about the program as a whole (no interrupt routine, say) has no position: like an error
            // without one it is written without a file name and line, not as a "NAME(0)" line that leads nowhere.
            ErrFilePrint("warning : " + text + "\n");
            AsmOutputLine(nullptr, 0, text, kSeverityWarning);
            return;
        }
        AsmWriteErrFileLine(g_Report.reportPos.line, g_Report.reportPos.file, text, kSeverityWarning);
        AsmOutputLine(AsmSourcePath(g_Report.reportPos.file).c_str(), g_Report.reportPos.line, text, kSeverityWarning);
        return;
    }
    // The position must be set before the text is written, and abandoning must come last because
    // it normally throws. For example, flags 14 (2 + 4 + 8) write at the current statement, make
    // the output invalid, then abandon. kReportError has no test of its own: it just makes the
    // flags nonzero.
    if (flags & kReportHere)
        SetCurrentPosition();
    AsmWriteError(text);
    if (flags & kReportInvalid)
        g_Report.asmOutputValid = 0;
    if (flags & kReportStop)
        AsmStopAssembly();
    if (flags & kReportAbandon)
        AsmAbortStatement();
}
}  // namespace

void AsmSetMessageHelp(int id, const char* help)
{
    // Keeps the pointer, not a copy, so the help text must stay alive as long as messages can be
    // reported. An id outside the table is ignored.
    if (id >= 0 && id < kMessageCount)
        g_messageHelp[id] = help;
}

const char* AsmMessageHelp(int id)
{
    return (id >= 0 && id < kMessageCount) ? g_messageHelp[id] : nullptr;
}

const char* AsmMessageText(int id)
{
    if (id < 0 || id >= kMessageCount)
        return "";
    return k_Messages[id].info ? k_Messages[id].info : k_Messages[id].text;
}

// ---- output primitives ----------------------------------------------------------------------------------------

int AsmOutputLine(const char* filePath, uint32_t line, const std::string& text, int severity)
{
    // The 250th line is still posted; from the 251st on nothing is posted or counted, and the 0
    // returned lets AsmWriteError stop the assembly.
    if (g_ReportCounts.buildLinesPosted >= kBuildPaneLineLimit)
        return 0;
    // Held lines are counted now, as if posted, so the limit applies during a hold as well and
    // delivery must not count them again.
    if (s_held.active)
        s_held.lines.push_back(HeldLine{text, filePath ? filePath : "", static_cast<int>(line)});
    else
        UiPostBuildLocation(text, filePath ? filePath : "", static_cast<int>(line));
    ++g_ReportCounts.buildLinesPosted;
    if (severity == kSeverityWarning)
        ++g_ReportCounts.warningCount;
    else if (severity == kSeverityError)
        ++g_ReportCounts.errorCount;
    return 1;
}

void AsmWriteErrFileText(const std::string& text)
{
    ErrFilePrint(text);
}

void AsmHoldReports()
{
    // Holds do not nest: starting one while another is active empties the buffer and takes the
    // counts as they stand now.
    s_held = HeldReports{};
    s_held.active = true;
    s_held.countsBefore = g_ReportCounts;
}

void AsmDeliverHeldReports()
{
    if (!s_held.active)
        return;
    // The buffer is moved out and the hold ended before anything is written; otherwise
    // ErrFilePrint would append the text to the held buffer again instead of writing it to the
    // file.
    HeldReports held = std::move(s_held);
    s_held = HeldReports{};
    for (const HeldLine& l : held.lines)
        UiPostBuildLocation(l.text, l.file, l.line);
    ErrFilePrint(held.errText);
}

void AsmDropHeldReports()
{
    if (!s_held.active)
        return;
    // Rolls back the pane's counts, including the room used up under the line limit. The flags in
    // g_Report are not touched here.
    g_ReportCounts = s_held.countsBefore;
    s_held = HeldReports{};
}

void AsmWriteErrFileLine(uint32_t line, uint32_t fileIndex, const std::string& text, int severity)
{
    if (!g_ErrFile)
        return;
    std::string path = AsmSourcePath(fileIndex);
    std::string out = std::string(AsmPathFileNamePart(path.c_str())) + "(" + std::to_string(static_cast<int>(line)) +
                      ") : " + SeverityWord(severity) + " : " + text + "\n";
    ErrFilePrint(out);
}

void AsmWriteErrFileError(const std::string& text)
{
    // A report without a position is written without one (not as line 0 of no file).
    if (g_Report.reportPos.Empty()) {
        ErrFilePrint("error : " + text + "\n");
        return;
    }
    AsmWriteErrFileLine(g_Report.reportPos.line, g_Report.reportPos.file, text, kSeverityError);
}

void AsmWriteError(const std::string& text)
{
    // Set here and not in the callers, so a caught message, which does not get this far, leaves it
    // unchanged. The validity of the output is left to the callers.
    g_Report.errorSeen = 1;
    if (g_Report.reportPos.Empty()) {
        AsmWriteErrFileError(text);
        AsmOutputLine(nullptr, 0, text, kSeverityError);
        return;
    }
    AsmWriteErrFileError(text);
    // A full Build pane ends the assembly. The stop does not throw, so the caller still carries
    // out its own remaining steps.
    if (!AsmOutputLine(AsmSourcePath(g_Report.reportPos.file).c_str(), g_Report.reportPos.line, text, 2))
        AsmStopAssembly();
}

void AsmOutputErrorf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatPrintfV(format, args);
    va_end(args);
    // The text goes out without a position, and the error file gets it without a severity word. It
    // makes the output invalid but does not set errorSeen.
    AsmOutputLine(nullptr, 0, text, kSeverityError);
    ErrFilePrint(text + "\n");
    g_Report.asmOutputValid = 0;
}

void AsmOutputPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatPrintfV(format, args);
    va_end(args);
    // Raises neither the warning nor the error count, yet uses up one line of the pane's limit.
    AsmOutputLine(nullptr, 0, text, kSeverityMessage);
    ErrFilePrint(text + "\n");
}

// ---- message reporters ----------------------------------------------------------------------------------------

namespace {

// The message's text with `detail` behind it, and its help line; nothing when the message was caught.
void ReportMessageWith(int id, const std::string& detail)
{
    // Being caught suppresses the message and its help line only; the callers go on to invalidate,
    // stop or abandon as usual.
    if (CatchExpected(id))
        return;
    AsmWriteError(AsmMessageText(id) + detail);
    const char* help = AsmMessageHelp(id);
    if (help) {
        AsmOutputLine(nullptr, 0, help, kSeverityMessage);
        ErrFilePrint(std::string(help) + "\n");
    }
}

}  // namespace

void AsmReportMessage(int id)
{
    ReportMessageWith(id, std::string());
}

// Returns to the caller, which goes on with the statement. The output becomes invalid even when
// the message was caught.
void AsmError(int id)
{
    SetCurrentPosition();
    AsmReportMessage(id);
    g_Report.asmOutputValid = 0;
}

void AsmErrorAbort(int id)
{
    SetCurrentPosition();
    AsmReportMessage(id);
    // Must precede the abort, which leaves by an exception when a recovery point is open.
    g_Report.asmOutputValid = 0;
    AsmAbortStatement();
}

void AsmErrorStop(int id)
{
    SetCurrentPosition();
    AsmReportMessage(id);
    // Also makes the output invalid, so that is not done separately. The statement is not
    // abandoned: control returns to the caller.
    AsmStopAssembly();
}

void AsmErrorNaming(int id, const std::string& detail, int flags)
{
    SetCurrentPosition();
    ReportMessageWith(id, detail);
    g_Report.asmOutputValid = 0;
    if (flags & kReportStop)
        AsmStopAssembly();
    if (flags & kReportAbandon)
        AsmAbortStatement();
}

void AsmFatal(int id)
{
    SetCurrentPosition();
    AsmReportMessage(id);
    // Stopping first makes sure the flags are set before the throw. The function returns only when
    // no recovery point is open.
    AsmStopAssembly();
    AsmAbortStatement();
}

void AsmErrorSkipLine(int id)
{
    SetCurrentPosition();
    AsmReportMessage(id);
    g_Report.asmOutputValid = 0;
    // When the current token already ends the line, there is nothing left to skip and the hook is
    // not called.
    if (!AsmTokenIsLineEnd())
        SkipRestOfLine();
}

void AsmErrorAt(int id, ReportPosition position)
{
    // The position stays in place afterwards, so a following AsmReportKeepPosition writes at the
    // same line.
    g_Report.reportPos = position;
    AsmReportMessage(id);
    g_Report.asmOutputValid = 0;
}

void AsmReportKeepPosition(int id)
{
    AsmReportMessage(id);
    g_Report.asmOutputValid = 0;
}

void AsmReportKeepPosition(int id, const std::string& detail)
{
    ReportMessageWith(id, detail);
    g_Report.asmOutputValid = 0;
}

void AsmErrorSkipStatement(int id)
{
    SetCurrentPosition();
    AsmReportMessage(id);
    g_Report.asmOutputValid = 0;
    SkipRestOfStatement();
    // Jumps with the message's own id, so AsmWithRecovery returns that id; AsmAbortStatement would
    // give Error_Return instead.
    AsmJumpToRecovery(id);
}

void AsmErrorRecover(int id)
{
    SetCurrentPosition();
    AsmReportMessage(id);
    g_Report.asmOutputValid = 0;
    if (!AsmTokenIsLineEnd())
        SkipRestOfStatement();
    AsmJumpToRecovery(id);
}

void AsmWarning(int id)
{
    // Bypasses the catch check and does no argument formatting. The position is read straight from
    // the reader, leaving g_Report.reportPos as it was.
    const char* text = AsmMessageText(id);
    AsmWriteErrFileLine(g_Reader.curLine, g_Reader.curFile, text, kSeverityWarning);
    AsmOutputLine(AsmSourcePath(g_Reader.curFile).c_str(), g_Reader.curLine, text, kSeverityWarning);
}

void AsmReportf(int flags, int id, ...)
{
    // A caught message returns before the flags are looked at, so it neither invalidates, stops
    // nor abandons. This differs from AsmError and its relatives, where those effects remain.
    if (CatchExpected(id))
        return;
    va_list args;
    va_start(args, id);
    std::string text = FormatMessage(id, args);
    va_end(args);
    ReportFormatted(flags, text);
}

void AsmErrorWithText(int id, const char* text)
{
    SetCurrentPosition();
    if (!CatchExpected(id)) {
        FormatArg arg = FormatArg::Text(text ? text : "");
        AsmWriteError(FormatWithArgs(AsmMessageText(id), {arg}));
    }
    g_Report.asmOutputValid = 0;
    AsmAbortStatement();
}

void AsmReportWithDeclaration(int id, uint32_t line, uint32_t file, const char* declarationName, ...)
{
    SetCurrentPosition();
    if (!CatchExpected(id)) {
        va_list args;
        va_start(args, declarationName);
        const std::string text = FormatMessage(id, args);
        va_end(args);
        AsmWriteError(text);
        // The main message is already written at the statement; the position now moves to the
        // declaration for the second line and stays there. An empty position omits that line,
        // which would otherwise point nowhere.
        g_Report.reportPos = ReportPosition{line, file};
        if (!g_Report.reportPos.Empty())
            AsmReportf(kReportError, msg::Param_See_Declar, declarationName ? declarationName : "");
    }
    g_Report.asmOutputValid = 0;
    AsmAbortStatement();
}

namespace {
// The kinds whose records carry a declaration worth pointing at.
bool KindHasDeclaration(int kind)
{
    switch (kind) {
    case kSymMacro: case kSymExpandMacro: case kSymTextEqu: case kSymDefine:
    case kSymSysRegister: case kSymSysRegisterAssign: case kSymSysRegBits: case kSymSysRegBitsAssign:
    case kSymSysRegAlias: case kSymSysRegAliasHere: case kSymSysBitsAlias: case kSymSysBitsAliasHere:
    case kSymProcLabel: case kSymRelocCodeLabel: case kSymRelocDataLabel: case kSymProc: case kSymLibProc:
    case kSymCodeLabel: case kSymEqu: case kSymEquAssign:
    case kSymDataLabel: case kSymDataLabelAssign: case kSymTypedDataLabel:
    case kSymBit: case kSymBitAssign: case kSymImmediate: case kSymImmediateAssign:
    case kSymOtherValue: case kSymOtherValueAssign:
    case kSymProcParam: case kSymProcLocal: case kSymTypedVariable: case kSymOpenProc: case kSymTypedLibVariable:
    case kSymLibDataLabel: case kSymLibBit:
        return true;
    default:
        return false;
    }
}

}  // namespace

ReportPosition AsmUnpackPosition(uint32_t packed)
{
    return ReportPosition{packed & 0xFFFFFu, packed >> 20};
}

void AsmReportSeeDeclaration(const SymbolRecord* symbol)
{
    // A packed position of 0 means that none was recorded. Past this check g_Report.reportPos is
    // moved to the declaration and not restored.
    if (!symbol || !KindHasDeclaration(symbol->kind) || symbol->position == 0)
        return;
    g_Report.reportPos = AsmUnpackPosition(symbol->position);
    AsmReportf(kReportError, msg::Param_See_Declar, symbol->GetName());
}

void AsmReportSymbolError(int id, const SymbolRecord* symbol)
{
    g_Report.asmOutputValid = 0;
    SetCurrentPosition();
    // A caught message drops the see-declaration line too, since that line makes sense only behind
    // the error it explains. The statement is abandoned either way.
    if (!CatchExpected(id)) {
        AsmWriteError(FormatWithArgs(AsmMessageText(id), {FormatArg::Text(symbol ? symbol->GetName() : "")}));
        AsmReportSeeDeclaration(symbol);
    }
    AsmAbortStatement();
}

void AsmReportAtSymbol(int id, const SymbolRecord* symbol)
{
    g_Report.asmOutputValid = 0;
    // Reports at the symbol's recorded position instead of the current statement. A null symbol
    // gives an empty position, so the message is written without file and line and with an empty
    // name.
    g_Report.reportPos = symbol ? AsmUnpackPosition(symbol->position) : ReportPosition{};
    if (CatchExpected(id))
        return;
    AsmWriteError(FormatWithArgs(AsmMessageText(id), {FormatArg::Text(symbol ? symbol->GetName() : "")}));
}

// ---- literal-text reporters -----------------------------------------------------------------------------------

void AsmErrorText(const char* text)
{
    SetCurrentPosition();
    AsmWriteError(text);
    g_Report.asmOutputValid = 0;
}

void AsmErrorTextAbort(const char* text)
{
    SetCurrentPosition();
    AsmWriteError(text);
    g_Report.asmOutputValid = 0;
    AsmAbortStatement();
}

void AsmErrorTextStop(const char* text)
{
    SetCurrentPosition();
    AsmWriteError(text);
    AsmStopAssembly();
    AsmAbortStatement();
}

void AsmErrorTextOrStop(const char* text)
{
    // With no recovery point open, the reader's position is not taken: the pane line gets no
    // position, and the error file line uses whatever g_Report.reportPos holds.
    if (g_Report.errorJmpStack.depth < 0) {
        AsmWriteErrFileError(text);
        AsmOutputLine(nullptr, 0, text, kSeverityError);
    } else {
        SetCurrentPosition();
        AsmWriteError(text);
    }
    AsmStopAssembly();
}

// Writes the given text as a plain message, unlike the overload taking an id, which only looks a
// text up. Errors, validity and the report position are unaffected.
void AsmMessageText(const char* text)
{
    AsmWriteErrFileLine(g_Reader.curLine, g_Reader.curFile, text, kSeverityMessage);
    AsmOutputLine(AsmSourcePath(g_Reader.curFile).c_str(), g_Reader.curLine, text, kSeverityMessage);
}

// ---- statement control ----------------------------------------------------------------------------------------

void AsmStopAssembly()
{
    // Cleared so that the chip's routine does not run after a stop. Nothing is thrown here; the
    // caller continues until it returns or abandons the statement itself.
    g_PostAssemblyRoutine = nullptr;
    g_Report.asmStopped = 1;
    g_Report.asmPassDone = 1;
    g_Report.asmOutputValid = 0;
}

void AsmAbortStatement()
{
    // The skip has to come first, because the jump does not return while a recovery point is open.
    SkipRestOfStatement();
    AsmJumpToRecovery(msg::Error_Return);
}

