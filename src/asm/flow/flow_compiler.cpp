// The structured-flow compiler's conditions and constructs: jump records and their resolution, the compilation of
// a condition primitive by primitive, and IF / ELSEIF / ELSE / end of block.
//
// A jump record is two consecutive nodes of a jump list: the location of the placeholder word, then the listing
// index of the record that shows it (kNoListIndex while the listing is off). Resolving a list to a target stores
// the mapped word in the code buffer and in the listing record.
#include "asm/flow/flow_compiler.h"

#include <utility>

#include "asm/base/asm_globals.h"
#include "asm/flow/flow_internal.h"
#include "asm/base/messages.h"
#include "asm/base/report.h"
#include "asm/front/tokenizer.h"
#include "chip/program_image.h"

namespace {

using flow::Here;
using flow::ListOf;

uint32_t ListIndexNow()
{
    return g_Listing.state == 2 ? g_Listing.recordCount : kNoListIndex;
}

ListRecord* ListRecordAt(uint32_t index)
{
    return index < kListRecordCount && g_ListRecords != nullptr ? &g_ListRecords[index] : nullptr;
}

bool InBuffer(uint32_t location)
{
    return location < g_FlowHooks.bufferWords;
}

// Records a jump at the location counter in `list` and emits its placeholder.
void EmitJump(PoolList& list)
{
    if (!PoolReserve(2))
        return;
    list.PushBack(Here());
    list.PushBack(static_cast<int32_t>(ListIndexNow()));
    if (g_FlowHooks.wordEmitter)
        g_FlowHooks.wordEmitter(0);
}

// Calls the walker with (location, listing index) of every jump record of the list.
template <class F>
void ForEachJump(const PoolList& list, F&& walker)
{
    uint16_t position = list.Head();
    while (position != 0) {
        const int32_t* location = PoolIterNext(position);
        const int32_t* listIndex = PoolIterNext(position);
        if (location == nullptr || listIndex == nullptr)
            break;
        walker(static_cast<uint32_t>(*location), static_cast<uint32_t>(*listIndex));
    }
}

// Points every jump of the list at `target`.
void Resolve(const PoolList& list, uint32_t target)
{
    const uint16_t word = g_FlowHooks.targetMapper ? g_FlowHooks.targetMapper(target) : static_cast<uint16_t>(target);
    ForEachJump(list, [word](uint32_t location, uint32_t listIndex) {
        if (g_FlowHooks.codeBuffer != nullptr && InBuffer(location))
            g_FlowHooks.codeBuffer[location] = word;
        if (ListRecord* record = ListRecordAt(listIndex))
            record->code = word;
    });
}

void ResolveHere(const PoolList& list)
{
    Resolve(list, g_Emit.locationCounter);
}

// Takes the last word emitted back: the location counter steps back and the word, its source record and its
// listing code are cleared.
void RemoveLastWord(uint32_t listIndex)
{
    if (g_Emit.locationCounter == 0)
        return;
    const uint32_t location = --g_Emit.locationCounter;
    if (InBuffer(location)) {
        if (g_FlowHooks.codeBuffer != nullptr)
            g_FlowHooks.codeBuffer[location] = 0;
        if (g_FlowHooks.sourceBuffer != nullptr)
            g_FlowHooks.sourceBuffer[location] = FlowSourceRecord{0, 0};
    }
    if (ListRecord* record = ListRecordAt(listIndex))
        record->code = 0;
    g_Emit.lastEmitState = 1;
}

// Removes the jump at the tail of the list when it is the last word emitted.
void RemoveTailJumpIfLast(PoolList& list)
{
    if (list.Count() < 2)
        return;
    const PoolNode* tail = PoolNodeAt(list.Tail());
    const PoolNode* before = PoolNodeAt(tail->linkA);
    if (before == nullptr || static_cast<uint32_t>(before->value) + 1 != g_Emit.locationCounter)
        return;
    RemoveLastWord(static_cast<uint32_t>(tail->value));
    list.PopBack();
    list.PopBack();
}

// Makes every jump of the list a copy of the one-word jump at `location` (its word, its source record and the
// code of its listing record `listIndex`).
void CopyJumpInto(const PoolList& list, uint32_t location, uint32_t listIndex)
{
    if (!InBuffer(location) || g_FlowHooks.codeBuffer == nullptr)
        return;
    const uint16_t word = g_FlowHooks.codeBuffer[location];
    const FlowSourceRecord source =
        g_FlowHooks.sourceBuffer != nullptr ? g_FlowHooks.sourceBuffer[location] : FlowSourceRecord{0, 0};
    const ListRecord* jumpRecord = ListRecordAt(listIndex);
    ForEachJump(list, [&](uint32_t at, uint32_t atListIndex) {
        if (!InBuffer(at))
            return;
        g_FlowHooks.codeBuffer[at] = word;
        if (g_FlowHooks.sourceBuffer != nullptr)
            g_FlowHooks.sourceBuffer[at] = source;
        if (ListRecord* record = ListRecordAt(atListIndex); record != nullptr && jumpRecord != nullptr)
            record->code = jumpRecord->code;
    });
}

bool TokenIsChar(int c)
{
    return g_Tok.token.Kind() == kTokChar && g_Tok.token.value == static_cast<uint32_t>(c);
}

bool TokenIsOperator(int id)
{
    return g_Tok.token.Kind() == kTokOperator && AsmOperatorId(g_Tok.token) == id;
}

// A consumed "{" leaves the line end as the current token.
void SetLineEndToken()
{
    g_Tok.token = ExprValue{};
    g_Tok.token.SetKind(kTokChar);
    g_Tok.token.value = 10;
}

// A client that has installed no emitter or no condition parser cannot be served.
bool HooksReady()
{
    if (g_FlowHooks.wordEmitter != nullptr && g_FlowHooks.conditionParser != nullptr)
        return true;
    AsmErrorSkipStatement(msg::Inter_Error);
    return false;
}

void BeginCondition()
{
    g_Emit.lastEmitState = 1;
    flow::CloseOpenGroups();
    g_Flow.conditionFlags = 0;
    g_Tok.multiLineMode = 0;
}

void CallTest(FlowTestEmitter test)
{
    if (test != nullptr)
        test();
}

// The step that ELSEIF and ELSE share: the finished branch is left for the end of the construct.
bool LeaveBranch()
{
    flow::CloseOpenGroups();
    if (g_Flow.blockKind != kFlowIfBlock) {
        AsmErrorSkipStatement(msg::LOG_AELSE);
        return false;
    }
    AsmFlowPopBlockLocals(true);
    PoolList& endList = ListOf(g_Flow.endList);
    // Jumps that reached the end of an inner construct at this very place go to the end of this one now.
    if (g_Flow.lastBlockEnd == Here())
        endList.Append(g_Flow.endThreadList);
    else
        g_Flow.endThreadList.Clear();
    g_Flow.elseJumpState = kFlowNoElseJump;
    switch (g_Emit.lastEmitState) {
    case 3:  // the branch ends in an unconditional jump already
        break;
    case 2:
        g_Emit.lastEmitState = 1;
        AsmReportKeepPosition(msg::LOG_CHKCMD);
        break;
    default:
        EmitJump(endList);
        g_Emit.lastEmitState = 3;
        g_Flow.elseJumpState = kFlowElseJumped;
        break;
    }
    return true;
}

}  // namespace

// ---- conditions -------------------------------------------------------------------------------------------------

void AsmFlowSetConditionTests(FlowTestEmitter jumpIfTrue, FlowTestEmitter jumpIfFalse)
{
    g_Flow.jumpIfTrueTest = jumpIfTrue;
    g_Flow.jumpIfFalseTest = jumpIfFalse;
}

void AsmFlowOpenParen(bool negated)
{
    if (g_Flow.blockKind != kFlowIfBlock && g_Flow.blockKind != kFlowGroup) {
        AsmErrorSkipStatement(msg::Inter_Error);  // no condition is being read
        return;
    }
    if (negated)
        g_Flow.conditionFlags |= kFlowGroupNegated;
    else
        g_Flow.conditionFlags &= ~kFlowGroupNegated;
    if (flow::PushBlock(kFlowGroup))
        ++g_Flow.parenDepth;
}

int AsmFlowCompileCondition()
{
    if (g_Flow.blockKind != kFlowIfBlock && g_Flow.blockKind != kFlowGroup) {
        AsmErrorSkipStatement(msg::Inter_Error);
        return 0;
    }
    bool groupOperand = false;  // the operand just finished was a parenthesis group
    for (;;) {
        AsmNextToken();
        if (TokenIsChar(')')) {
            if (g_Flow.blockKind != kFlowGroup) {
                AsmErrorSkipStatement(msg::LOG_L00);
                return 0;
            }
            if (flow::CloseGroup(groupOperand))
                std::swap(g_Flow.jumpIfTrueTest, g_Flow.jumpIfFalseTest);
            groupOperand = true;
            continue;
        }
        if (TokenIsChar(-1)) {
            AsmErrorRecover(msg::LOG_BENDIF);
            return 0;
        }
        if (TokenIsChar(10)) {
            if (g_FlowHooks.lineMode == kFlowLineEndRefused) {
                AsmErrorRecover(msg::LOG_ANDOR);
                return 0;
            }
            if (g_FlowHooks.lineMode == kFlowLineEndSkipped)
                continue;
            break;
        }
        if (TokenIsChar('{')) {
            if (g_FlowHooks.lineMode == kFlowLineEndsCondition) {
                AsmErrorRecover(msg::LOG_ANDOR);
                return 0;
            }
            SetLineEndToken();
            break;
        }
        if (TokenIsOperator(kOpLogicalAnd)) {
            g_Flow.conditionFlags |= kFlowSawOperator;
            CallTest(g_Flow.jumpIfFalseTest);
            EmitJump(ListOf(g_Flow.falseList));
            if (groupOperand) {
                // The group held: on to the next operand.
                ResolveHere(g_Flow.groupList);
                g_Flow.groupList.Clear();
            }
            return 1;
        }
        if (TokenIsOperator(kOpLogicalOr)) {
            g_Flow.conditionFlags |= kFlowSawOperator;
            CallTest(g_Flow.jumpIfTrueTest);
            PoolList& trueList = ListOf(g_Flow.trueList);
            if (groupOperand)
                trueList.Append(g_Flow.groupList);
            EmitJump(trueList);
            PoolList& falseList = ListOf(g_Flow.falseList);
            ResolveHere(falseList);
            falseList.Clear();
            return 1;
        }
        AsmErrorRecover(msg::LOG_ANDOR);
        return 0;
    }

    // The end of the condition: the last primitive jumps away when it fails, and the body starts here.
    CallTest(g_Flow.jumpIfFalseTest);
    EmitJump(ListOf(g_Flow.falseList));
    PoolList& trueList = ListOf(g_Flow.trueList);
    ResolveHere(trueList);
    trueList.Clear();
    if (groupOperand) {
        ResolveHere(g_Flow.groupList);
        g_Flow.groupList.Clear();
    }
    if (g_Flow.parenDepth > 0 || g_Flow.blockKind == kFlowGroup) {
        flow::CloseOpenGroups();
        // What the unclosed groups leave waiting has no operand to go to.
        g_Flow.groupList.Clear();
        AsmErrorRecover(msg::LOG_L01);
    }
    return 0;
}

// ---- the constructs ---------------------------------------------------------------------------------------------

void AsmFlowIf()
{
    if (!HooksReady())
        return;
    flow::CloseOpenGroups();
    if (!flow::PushBlock(kFlowIfBlock))
        return;
    BeginCondition();
    g_FlowHooks.conditionParser();
}

void AsmFlowElseIf()
{
    if (!HooksReady() || !LeaveBranch())
        return;
    PoolList& falseList = ListOf(g_Flow.falseList);
    ResolveHere(falseList);
    falseList.Clear();
    BeginCondition();
    g_FlowHooks.conditionParser();
}

void AsmFlowElse()
{
    if (!HooksReady() || !LeaveBranch())
        return;
    g_Flow.elseBodyStart = Here();
    g_Flow.elseThreadList.Clear();
    PoolList& falseList = ListOf(g_Flow.falseList);
    ResolveHere(falseList);
    g_Flow.elseThreadList.Append(falseList);

    // Up to the body.
    for (;;) {
        AsmNextToken();
        if (TokenIsChar('{')) {
            if (g_FlowHooks.lineMode == kFlowLineEndsCondition) {
                AsmErrorRecover(msg::LOG_ANDOR);
                return;
            }
            SetLineEndToken();
            return;
        }
        if (TokenIsChar(-1)) {
            AsmErrorRecover(msg::LOG_BENDIF);
            return;
        }
        if (TokenIsChar(10)) {
            if (g_FlowHooks.lineMode == kFlowLineEndRefused) {
                g_Tok.unread = 1;
                AsmFlowEndIf();
                return;
            }
            if (g_FlowHooks.lineMode == kFlowLineEndSkipped)
                continue;
        }
        return;
    }
}

void AsmFlowEndIf()
{
    flow::CloseOpenGroups();
    if (g_Flow.blockKind != kFlowIfBlock) {
        AsmErrorSkipStatement(msg::LOG_AELSE);
        return;
    }
    PoolList& endList = ListOf(g_Flow.endList);
    const int32_t elseStart = g_Flow.elseBodyStart;
    if (elseStart >= 0 && Here() == elseStart && g_Flow.elseJumpState == kFlowElseJumped) {
        // An empty ELSE body: the jump over it goes, and what jumped to the body goes to the end.
        RemoveTailJumpIfLast(endList);
        endList.Append(g_Flow.elseThreadList);
    } else if (elseStart >= 0 && Here() == elseStart + 1 && g_Emit.lastEmitState == 3) {
        // An ELSE body that is one unconditional jump: what jumped to the body takes that jump itself.
        CopyJumpInto(g_Flow.elseThreadList, static_cast<uint32_t>(elseStart), g_Flow.lastJumpListIndex);
        if (g_Flow.elseJumpState == kFlowElseJumped) {
            RemoveLastWord(g_Flow.lastJumpListIndex);
            RemoveTailJumpIfLast(endList);
        }
    }
    g_Flow.elseThreadList.Clear();
    g_Flow.elseBodyStart = -1;

    if (g_Emit.lastEmitState == 2) {
        g_Emit.lastEmitState = 1;
        AsmReportKeepPosition(msg::LOG_CHKCMD);
    }
    if (g_Flow.lastBlockEnd != Here()) {
        g_Flow.endThreadList.Clear();
        g_Flow.lastBlockEnd = Here();
    }
    PoolList& falseList = ListOf(g_Flow.falseList);
    ResolveHere(falseList);
    g_Flow.endThreadList.Append(falseList);
    ResolveHere(endList);
    g_Flow.endThreadList.Append(endList);
    flow::PopBlock();
    if (g_Flow.blockKind == kFlowNoBlock || g_Flow.blockKind == kFlowRoutine)
        g_Flow.endThreadList.Clear();
    AsmNextToken();
}

void AsmNoteJumpEmitted()
{
    g_Emit.lastEmitState = g_Emit.lastEmitState == 2 ? 1 : 3;
    g_Flow.lastJumpListIndex = ListIndexNow();
}
