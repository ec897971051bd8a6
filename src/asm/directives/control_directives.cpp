/*
 * Directives that report errors on demand, switch the listing or announce an expected message,
 * each written as a handler without arguments. AsmInstallControlDirectives puts the handlers into
 * the directive slots, through which they are reached. The conditional error forms share the
 * CondEval evaluators with the IF family, but turn the result into a message instead of opening a
 * block. The listing switches and .CATCH only change global state. A handler that completes
 * normally leaves the token after its operands current.
 */
#include "asm/directives/control_directives.h"

#include <string>

#include "asm/base/asm_globals.h"
#include "asm/directives/cond_directives.h"
#include "asm/front/keyword_tables.h"
#include "asm/front/listing.h"
#include "asm/front/macro_text.h"
#include "asm/base/messages.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/front/tokenizer.h"

namespace {

// A forced error is reported and the assembly goes on with the statement kept.
void ReportWhen(bool condition, int id)
{
    if (condition)
        AsmError(id);
}

}  // namespace

void AsmDirErr()
{
    AsmError(msg::ERR_Force);
    AsmNextToken();
}
// The conditional forms read no further token themselves, because the evaluator has already moved
// past the condition and checked for the end of the line.
void AsmDirErrnz() { ReportWhen(CondEvalExpr() != 0, msg::ERR_True); }
void AsmDirErre() { ReportWhen(CondEvalExpr() == 0, msg::ERR_False); }
void AsmDirErrb() { ReportWhen(CondEvalBlank() != 0, msg::ERR_Blank); }
void AsmDirErrnb() { ReportWhen(CondEvalBlank() == 0, msg::ERR_NBlank); }
void AsmDirErrdef() { ReportWhen(CondEvalDefined() != 0, msg::ERR_Define); }
// A line without a name evaluates to 0, so it reports here and not in AsmDirErrdef.
void AsmDirErrndef() { ReportWhen(CondEvalDefined() == 0, msg::ERR_NDefine); }
void AsmDirErridn() { ReportWhen(CondEvalIdentical(true) != 0, msg::ERR_Idn); }
void AsmDirErridni() { ReportWhen(CondEvalIdentical(false) != 0, msg::ERR_Idn); }
void AsmDirErrdif() { ReportWhen(CondEvalIdentical(true) == 0, msg::ERR_Dif); }
void AsmDirErrdifi() { ReportWhen(CondEvalIdentical(false) == 0, msg::ERR_Dif); }

void AsmDirList()
{
    // curChar is tested before AsmNextToken moves the reader. A newline or end of input right
    // after the word gives 2; even a trailing blank gives 3. States other than 1 stay as they are,
    // so a repeated directive changes nothing.
    if (g_Listing.state == 1)
        g_Listing.state = (g_Reader.curChar == 10 || g_Reader.curChar == -1) ? 2 : 3;
    AsmNextToken();
}

void AsmDirNoList()
{
    // Only state 2 goes back to 1; a 3 set by AsmDirList is kept.
    if (g_Listing.state == 2)
        g_Listing.state = 1;
    AsmNextToken();
}

// The mode is stored apart from g_Listing.state, so it can be chosen while the listing is off.
void AsmDirListIf()
{
    g_ListIfMode = kListIfAll;
    AsmNextToken();
}

void AsmDirNoListIf()
{
    g_ListIfMode = kListIfTaken;
    AsmNextToken();
}

void AsmDirNoListMacro()
{
    g_ListMacroMode = kListMacroNone;
    AsmNextToken();
}

void AsmDirListMacro()
{
    g_ListMacroMode = kListMacroCode;
    AsmNextToken();
}

void AsmDirListMacroAll()
{
    g_ListMacroMode = kListMacroAll;
    AsmNextToken();
}

void AsmDirCatch()
{
    // An expectation still pending from an earlier .CATCH is reported at that directive's
    // position, so this must come before both fields are overwritten.
    if (g_Report.expectedMessageId != msg::NULL_CATCH)
        AsmErrorAt(msg::NO_CATCH, g_Report.expectedMessagePos);
    // Cleared before the name is read, so a missing or unknown name leaves no expectation pending.
    g_Report.expectedMessageId = msg::NULL_CATCH;
    g_Report.expectedMessagePos = ReportPosition{g_Reader.curLine, g_Reader.curFile};
    if (!AsmScanName(kScanIdentifier))
        return;
    const std::string name = g_NameStart;
    const int id = AsmFindMessageByName(name.c_str(), static_cast<int>(name.size()));
    if (id < 0) {
        AsmErrorAbort(msg::ERR_CATCH);
        return;
    }
    g_Report.expectedMessageId = id;
    AsmNextToken();
}

void AsmDirTitle()
{
    // The text has no effect; comments on the line are honoured by reading it whole.
    AsmSkipLine();
    // The line was skipped as characters, so the token is set to a line end by hand.
    AsmSetLineEndToken();
}

// A new handler in this file needs its own row here; the order of the rows does not matter.
void AsmInstallControlDirectives()
{
    AsmDirHandlerSlot(DirHandler::AsmDirErr).routine = AsmDirErr;
    AsmDirHandlerSlot(DirHandler::AsmDirErre).routine = AsmDirErre;
    AsmDirHandlerSlot(DirHandler::AsmDirErrnz).routine = AsmDirErrnz;
    AsmDirHandlerSlot(DirHandler::AsmDirErrb).routine = AsmDirErrb;
    AsmDirHandlerSlot(DirHandler::AsmDirErrnb).routine = AsmDirErrnb;
    AsmDirHandlerSlot(DirHandler::AsmDirErrdef).routine = AsmDirErrdef;
    AsmDirHandlerSlot(DirHandler::AsmDirErrndef).routine = AsmDirErrndef;
    AsmDirHandlerSlot(DirHandler::AsmDirErridn).routine = AsmDirErridn;
    AsmDirHandlerSlot(DirHandler::AsmDirErridni).routine = AsmDirErridni;
    AsmDirHandlerSlot(DirHandler::AsmDirErrdif).routine = AsmDirErrdif;
    AsmDirHandlerSlot(DirHandler::AsmDirErrdifi).routine = AsmDirErrdifi;
    AsmDirHandlerSlot(DirHandler::AsmDirList).routine = AsmDirList;
    AsmDirHandlerSlot(DirHandler::AsmDirNoList).routine = AsmDirNoList;
    AsmDirHandlerSlot(DirHandler::AsmDirListIf).routine = AsmDirListIf;
    AsmDirHandlerSlot(DirHandler::AsmDirNoListIf).routine = AsmDirNoListIf;
    AsmDirHandlerSlot(DirHandler::AsmDirListMacro).routine = AsmDirListMacro;
    AsmDirHandlerSlot(DirHandler::AsmDirNoListMacro).routine = AsmDirNoListMacro;
    AsmDirHandlerSlot(DirHandler::AsmDirListMacroAll).routine = AsmDirListMacroAll;
    AsmDirHandlerSlot(DirHandler::AsmDirCatch).routine = AsmDirCatch;
    AsmDirHandlerSlot(DirHandler::AsmDirTitle).routine = AsmDirTitle;
}
