#include "asm/asm_switch.h"

#include "asm/base/asm_globals.h"
#include "asm/directives/cond_directives.h"
#include "asm/expr/expr_eval.h"
#include "asm/front/keyword_tables.h"
#include "asm/base/messages.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/front/tokenizer.h"

namespace {

// Switch states of the top entry.
enum : uint32_t {
    kSwitchLooking = kCondSwitchLook,  // 9: no case taken yet
    kSwitchSkipAfterCase = 10,         // skipping to .ENDS after a taken case
    kSwitchSkipDefault = 11,           // skipping .DEFAULT after a taken case
    kSwitchCaseTaken = 13,             // a taken case is being assembled
    kSwitchDefaultTaken = 14,          // the default part is being assembled
};

void MarkListLine()
{
    if (g_Listing.state == 2)
        g_Cond.listCondLine = 1;
}

// The value of the innermost open switch (the entry below its state).
uint32_t SwitchValue()
{
    const uint32_t state = AsmCondPopEntry();
    const uint32_t value = AsmCondTopEntry();
    AsmCondPushEntry(state);
    return value;
}

// Reads the value list of a .CASE: true when one of the values equals the switch value. The list is read to its
// end either way; a list that is not values separated by commas up to the line end abandons the statement (12).
bool CaseMatches(uint32_t switchValue)
{
    bool match = false;
    for (;;) {
        const ExprValue value = AsmEvalExpr();
        if (value.value == switchValue)
            match = true;
        if (AsmTokenIsLineEnd())
            return match;
        if (!AsmTokenIsChar(',')) {
            AsmErrorSkipStatement(msg::Detrop_Char);
            return false;
        }
    }
}

}  // namespace

void AsmDirSwitch()
{
    const ExprValue value = AsmEvalExpr();
    MarkListLine();
    if (!AsmCondPushEntry(value.value))
        return;
    AsmCondPushEntry(kSwitchLooking);
}

void AsmDirCase()
{
    const uint32_t top = AsmCondTopEntry();
    if (g_Cond.skipActive) {
        // Called by the skipper while no case was taken: the first matching one ends the skip.
        if (top == kSwitchLooking && CaseMatches(SwitchValue())) {
            AsmCondSetTopEntry(kSwitchCaseTaken);
            g_Cond.skipActive = 0;
        }
        return;
    }
    MarkListLine();
    if (top == kSwitchLooking) {
        if (CaseMatches(SwitchValue())) {
            AsmCondSetTopEntry(kSwitchCaseTaken);
            return;
        }
        CondSkipBlock();
        return;
    }
    if (top == kSwitchCaseTaken) {
        // The case before was assembled: the rest of the switch is passed over.
        AsmCondSetTopEntry(kSwitchSkipAfterCase);
        CondSkipBlock();
        return;
    }
    AsmFatal(msg::Detrop_CASE);
}

void AsmDirDefault()
{
    const uint32_t top = AsmCondTopEntry();
    MarkListLine();
    if (top == kSwitchLooking) {
        AsmCondSetTopEntry(kSwitchDefaultTaken);
        AsmNextToken();
        return;
    }
    if (top == kSwitchCaseTaken) {
        AsmCondSetTopEntry(kSwitchSkipDefault);
        CondSkipBlock();
        return;
    }
    AsmFatal(msg::Detrop_DEFAULT);
}

void AsmDirEnds()
{
    const uint32_t top = AsmCondTopEntry();
    if (top != kSwitchLooking && top != kSwitchCaseTaken && top != kSwitchDefaultTaken) {
        AsmFatal(msg::Detrop_ENDS);
        return;
    }
    MarkListLine();
    AsmCondPopEntry();
    AsmCondPopEntry();
    AsmNextToken();
}

void AsmInstallSwitchDirectives()
{
    AsmDirHandlerSlot(DirHandler::AsmDirSwitch).routine = AsmDirSwitch;
    AsmDirHandlerSlot(DirHandler::AsmDirCase).routine = AsmDirCase;
    AsmDirHandlerSlot(DirHandler::AsmDirDefault).routine = AsmDirDefault;
    AsmDirHandlerSlot(DirHandler::AsmDirEnds).routine = AsmDirEnds;
}
