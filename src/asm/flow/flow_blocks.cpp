// The structured-flow compiler's block stack: routines, IF blocks and parenthesis groups, what each saves when it
// opens, the routine-level checks, and the block-local frame.
#include <cstdint>

#include "asm/base/asm_globals.h"
#include "asm/flow/flow_compiler.h"
#include "asm/flow/flow_internal.h"
#include "asm/base/messages.h"
#include "asm/base/report.h"
#include "chip/program_image.h"

FlowCodegenHooks g_FlowHooks;
AsmFlowServices g_FlowServices;
FlowState g_Flow;

namespace flow {

namespace {
PoolList s_noList;

// Nodes that opening a block takes: the saved kind, the saved values and headers, and the new headers.
uint32_t NodesToOpen(int kind)
{
    switch (kind) {
    case kFlowRoutine: return 2;
    case kFlowIfBlock: return 9;
    case kFlowGroup: return 6;
    default: return 1;
    }
}

// Saves a current list header and puts a new, empty one in its place.
void ReplaceHeader(uint16_t& header)
{
    g_Flow.headerStack.PushBack(header);
    header = PoolNewListHeader();
}

// Frees a current list header and takes back the one it replaced.
void RestoreHeader(uint16_t& header)
{
    PoolFreeListHeader(header);
    header = static_cast<uint16_t>(g_Flow.headerStack.PopBack());
}
}  // namespace

PoolList& ListOf(uint16_t header)
{
    if (PoolList* list = PoolListHeaderAt(header))
        return *list;
    s_noList.Clear();
    return s_noList;
}

int32_t Here()
{
    return static_cast<int32_t>(g_Emit.locationCounter);
}

bool PushBlock(int kind)
{
    if (!PoolReserve(NodesToOpen(kind)))
        return false;
    g_Flow.kindStack.PushBack(g_Flow.blockKind);
    g_Flow.blockKind = kind;
    switch (kind) {
    case kFlowRoutine:
        g_Flow.frameSize = 0;
        g_Flow.blockLocalCount = 0;
        g_Flow.intStack.PushBack(static_cast<int32_t>(g_Flow.largestFrame));
        g_Flow.largestFrame = 0;
        break;
    case kFlowIfBlock:
        ReplaceHeader(g_Flow.trueList);
        ReplaceHeader(g_Flow.falseList);
        ReplaceHeader(g_Flow.endList);
        g_Flow.intStack.PushBack(static_cast<int32_t>(g_Flow.blockLocalCount));
        g_Flow.blockLocalCount = 0;
        g_Flow.intStack.PushBack(g_Flow.blockStart);
        g_Flow.blockStart = Here();
        break;
    case kFlowGroup:
        ReplaceHeader(g_Flow.trueList);
        ReplaceHeader(g_Flow.falseList);
        g_Flow.intStack.PushBack(static_cast<int32_t>(g_Flow.conditionFlags));
        g_Flow.conditionFlags = 0;
        break;
    default:
        break;
    }
    return true;
}

void PopBlock()
{
    switch (g_Flow.blockKind) {
    case kFlowRoutine:
        AsmFlowPopBlockLocals(false);
        g_Flow.largestFrame = static_cast<uint32_t>(g_Flow.intStack.PopBack());
        break;
    case kFlowIfBlock:
        AsmFlowPopBlockLocals(true);
        g_Flow.blockStart = g_Flow.intStack.PopBack();
        g_Flow.blockLocalCount = static_cast<uint32_t>(g_Flow.intStack.PopBack());
        RestoreHeader(g_Flow.endList);
        RestoreHeader(g_Flow.falseList);
        RestoreHeader(g_Flow.trueList);
        break;
    case kFlowGroup:
        CloseGroup(false);
        return;
    default:
        break;
    }
    g_Flow.blockKind = g_Flow.kindStack.PopBack();
}

bool CloseGroup(bool operandWasGroup)
{
    if (g_Flow.blockKind != kFlowGroup)
        return false;
    const uint16_t innerTrue = g_Flow.trueList;
    const uint16_t innerFalse = g_Flow.falseList;
    const uint32_t innerFlags = g_Flow.conditionFlags;
    g_Flow.conditionFlags = static_cast<uint32_t>(g_Flow.intStack.PopBack());
    g_Flow.falseList = static_cast<uint16_t>(g_Flow.headerStack.PopBack());
    g_Flow.trueList = static_cast<uint16_t>(g_Flow.headerStack.PopBack());
    g_Flow.blockKind = g_Flow.kindStack.PopBack();
    if (g_Flow.parenDepth > 0)
        --g_Flow.parenDepth;

    const bool negated = (g_Flow.conditionFlags & kFlowGroupNegated) != 0;
    g_Flow.conditionFlags &= ~kFlowGroupNegated;
    if (innerFlags & kFlowSawOperator)
        g_Flow.conditionFlags |= kFlowSawOperator;

    PoolList& outerFalse = ListOf(g_Flow.falseList);
    PoolList* inTrue = PoolListHeaderAt(innerTrue);
    PoolList* inFalse = PoolListHeaderAt(innerFalse);
    PoolList none;
    PoolList& groupTrue = inTrue ? *inTrue : none;
    PoolList& groupFalse = inFalse ? *inFalse : none;
    if (negated) {
        // The group holds when its inner condition fails. Jumps of a group that closed just before this one
        // left through the group list because that group held, so this negated group fails on them.
        if (operandWasGroup)
            outerFalse.Append(g_Flow.groupList);
        g_Flow.groupList.Append(groupFalse);
        outerFalse.Append(groupTrue);
    } else {
        outerFalse.Append(groupFalse);
        g_Flow.groupList.Append(groupTrue);
    }
    PoolFreeListHeader(innerTrue);
    PoolFreeListHeader(innerFalse);
    return negated;
}

void CloseOpenGroups()
{
    while (g_Flow.blockKind == kFlowGroup)
        CloseGroup(false);
}

}  // namespace flow

// ---- the client's side ------------------------------------------------------------------------------------------

void AsmSetFlowCodegenHooks(const FlowCodegenHooks& hooks)
{
    g_FlowHooks = hooks;
}

void AsmFlowReset()
{
    // The pool is emptied as a whole, so the open blocks need not be taken apart one by one; the headers of their
    // block-local variables lie in the string pool, which the build reset empties too.
    g_Flow = FlowState{};
    PoolReset();
}

void AsmFlowBeginRoutine()
{
    flow::PushBlock(kFlowRoutine);
}

void AsmFlowEndRoutine()
{
    while (g_Flow.blockKind != kFlowNoBlock) {
        const int kind = g_Flow.blockKind;
        if (kind == kFlowIfBlock) {
            ReportPosition at;
            const uint32_t start = static_cast<uint32_t>(g_Flow.blockStart);
            if (g_FlowHooks.sourceBuffer != nullptr && start < g_FlowHooks.bufferWords)
                at = ReportPosition{g_FlowHooks.sourceBuffer[start].line, g_FlowHooks.sourceBuffer[start].file};
            AsmErrorAt(msg::LOSS_ENDIF, at);
        }
        flow::PopBlock();
        if (kind == kFlowRoutine)
            break;
    }
    // Nothing that waits for a place in this routine may reach the next one.
    g_Flow.groupList.Clear();
    g_Flow.endThreadList.Clear();
    g_Flow.elseThreadList.Clear();
    g_Flow.elseBodyStart = -1;
    g_Flow.lastBlockEnd = -1;
}

bool AsmFlowAtRoutineLevel()
{
    flow::CloseOpenGroups();
    return g_Flow.blockKind == kFlowNoBlock || g_Flow.blockKind == kFlowRoutine;
}

// ---- the block-local frame --------------------------------------------------------------------------------------

namespace {
// The string-pool offset of a variable's header; false when it does not lie there (4-byte aligned).
bool HeaderOffset(const LocalVarHeader* header, int32_t* offset)
{
    if (header == nullptr || g_StringPool == nullptr)
        return false;
    const uintptr_t base = reinterpret_cast<uintptr_t>(g_StringPool);
    const uintptr_t at = reinterpret_cast<uintptr_t>(header);
    if (at < base || at - base > kStringPoolSize - sizeof(LocalVarHeader) || (at - base) % 4 != 0)
        return false;
    *offset = static_cast<int32_t>(at - base);
    return true;
}
}  // namespace

uint32_t AsmLocalVarSize(const LocalVarHeader& header)
{
    const uint32_t size = g_FlowServices.typeSize ? g_FlowServices.typeSize(header.typeCode) : 0;
    return header.arrayCount != 0 ? size * header.arrayCount : size;
}

void AsmFlowAddBlockLocal(LocalVarHeader* header)
{
    int32_t offset = 0;
    if (!HeaderOffset(header, &offset) || g_Flow.blockLocals.PushBack(offset) == 0)
        return;
    g_Flow.frameSize += AsmLocalVarSize(*header);
    ++g_Flow.blockLocalCount;
    if (g_Flow.frameSize > g_Flow.largestFrame)
        g_Flow.largestFrame = g_Flow.frameSize;
    header->frameOffset = g_Flow.frameSize;
}

void AsmFlowPopBlockLocals(bool markEnd)
{
    for (; g_Flow.blockLocalCount > 0 && !g_Flow.blockLocals.Empty(); --g_Flow.blockLocalCount) {
        const int32_t offset = g_Flow.blockLocals.PopBack();
        auto* header = reinterpret_cast<LocalVarHeader*>(g_StringPool + offset);
        const uint32_t size = AsmLocalVarSize(*header);
        g_Flow.frameSize = size <= g_Flow.frameSize ? g_Flow.frameSize - size : 0;
        if (markEnd)
            header->scopeEnd = flow::Here();
    }
    g_Flow.blockLocalCount = 0;
}
