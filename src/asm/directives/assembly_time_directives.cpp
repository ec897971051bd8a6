#include "asm/directives/assembly_time_directives.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/front/file_names.h"
#include "asm/front/keyword_tables.h"
#include "asm/base/messages.h"
#include "asm/base/printf_format.h"
#include "asm/base/report.h"
#include "asm/directives/segment_directives.h"
#include "asm/directives/sim_script_directives.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "asm/decl/typed_decl.h"
#include "platform/clock.h"
#include "platform/paths.h"

FILE* g_AsmCmdLogFile = nullptr;
int (*g_AsmRunCommandLine)(const char* commandLine) = nullptr;

namespace {

// The logs that the running assembly appended to, each with its size before (-1: it did not exist), while the
// assembly may still be made again.
struct AppendedLog {
    std::string path;
    off_t size;
};
std::vector<AppendedLog> s_appendedLogs;
bool s_noteAppends = false;

void NoteAppend(const std::string& path)
{
    if (!s_noteAppends)
        return;
    for (const AppendedLog& log : s_appendedLogs)
        if (log.path == path)
            return;
    struct stat st;
    s_appendedLogs.push_back(AppendedLog{path, ::stat(path.c_str(), &st) == 0 ? st.st_size : off_t{-1}});
}

// Opens the log under its path and mode ("wt" empties it, "at" appends); an open log is closed first. A log that
// cannot be opened is an error of the statement.
void OpenCmdLog(const std::string& path, const char* mode)
{
    AsmCloseCmdLog();
    if (mode[0] == 'a')
        NoteAppend(path);
    // Not through a link that another user planted in a shared folder.
    g_AsmCmdLogFile = AppOpenLogFile(path, mode[0] == 'a');
    if (!g_AsmCmdLogFile) {
        const std::string text = "Can't open the log file " + path;
        AsmErrorTextAbort(text.c_str());
    }
}

// The log of a statement that names none: the target's NAME.LOG, appended to.
bool EnsureCmdLog()
{
    if (!g_AsmCmdLogFile)
        OpenCmdLog(AppPathWithExt(g_AsmRequest.targetPath, "LOG"), "at");
    return g_AsmCmdLogFile != nullptr;
}

// The .ASM_PRINTF being read: its format and the addresses of its labels.
struct AsmPrintfRequest {
    std::string format;
    uint32_t values[kAsmPrintfMaxValues] = {};
    int count = 0;
};
AsmPrintfRequest s_request;

// One argument of .ASM_PRINTF: a code label, whose address is the value.
void ReadLabelValue()
{
    AsmNextToken();
    if (g_Tok.token.Kind() != kSymCodeLabel) {
        AsmErrorAbort(msg::Syntax_Error);
        return;
    }
    s_request.values[s_request.count++] = g_Tok.token.value;
    AsmNextToken();
}

void ReadAsmPrintf()
{
    AsmReadPrintfStatement(&s_request.format, ReadLabelValue);
}

}  // namespace

void AsmCloseCmdLog()
{
    if (g_AsmCmdLogFile) {
        std::fclose(g_AsmCmdLogFile);
        g_AsmCmdLogFile = nullptr;
    }
}

void AsmNoteCmdLogAppends()
{
    s_appendedLogs.clear();
    s_noteAppends = true;
}

void AsmRewindCmdLogAppends()
{
    AsmCloseCmdLog();
    for (const AppendedLog& log : s_appendedLogs) {
        if (log.size < 0)
            ::unlink(log.path.c_str());
        else if (::truncate(log.path.c_str(), log.size) != 0)
            AsmOutputErrorf("Cannot restore the log file %s ...", log.path.c_str());
    }
    s_appendedLogs.clear();
}

void AsmEndCmdLogNotes()
{
    s_appendedLogs.clear();
    s_noteAppends = false;
}

void AsmDirAsmCmd()
{
    if (!AsmRequireSegment(kSegCode))
        return;
    const uint32_t code = AsmScanCommandWord();
    switch (code) {
    case kSimCmdLogCreate:
    case kSimCmdLogAppend: {
        std::string name;
        if (!AsmScanFileNameWord(name)) {
            AsmErrorAbort(msg::Syntax_Error);
            return;
        }
        OpenCmdLog(AppFullPath(name).value_or(name), code == kSimCmdLogCreate ? "wt" : "at");
        break;
    }
    case kSimCmdLogDate: {
        if (!EnsureCmdLog())
            return;
        std::fprintf(g_AsmCmdLogFile, "\n\n\t%s\n", LocalDateTimeLine().c_str());
        break;
    }
    case 0:
        return;
    default:
        AsmErrorAbort(msg::Syntax_Error);
        return;
    }
    AsmNextToken();
}

void AsmDirAsmPrintf()
{
    if (!EnsureCmdLog())
        return;
    s_request = AsmPrintfRequest{};
    if (AsmDeclareInScope(ReadAsmPrintf) != 0)
        return;
    AsmNextToken();  // the statement must end here, outside the multi-line mode
    const std::string text = AsmFormatPrintf(s_request.format, s_request.values);
    std::fputs(text.c_str(), g_AsmCmdLogFile);
}

void AsmDirExec()
{
    std::string command;
    if (!AsmScanFileName(command))
        return;
    while (AsmScanName(kScanRawWord)) {
        command += ' ';
        command += g_NameStart;
    }
    if (!AsmTokenIsLineEnd()) {
        AsmErrorSkipStatement(msg::Detrop_Char);
        return;
    }
    if (!g_AsmRunCommandLine) {
        AsmErrorTextAbort("No command interpreter to run .EXEC");
        return;
    }
    g_AsmRunCommandLine(command.c_str());
}

void AsmInstallAssemblyTimeDirectives()
{
    AsmDirHandlerSlot(DirHandler::AsmDirAsmCmd).routine = AsmDirAsmCmd;
    AsmDirHandlerSlot(DirHandler::AsmDirAsmPrintf).routine = AsmDirAsmPrintf;
    AsmDirHandlerSlot(DirHandler::AsmDirExec).routine = AsmDirExec;
}
