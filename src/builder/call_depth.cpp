// The trace of the control flow from the two entries, the call graph it builds, and the reports of the analysis.
#include "builder/call_depth.h"

#include <algorithm>
#include <climits>
#include <new>
#include <unordered_set>
#include <utility>

#include "asm/base/asm_globals.h"
#include "asm/base/messages.h"
#include "asm/flow/node_pool.h"
#include "asm/base/report.h"
#include "builder/call_depth_internal.h"
#include "builder/call_graph.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "platform/message_format.h"

CallDepthHooks g_CallDepthHooks;

namespace calldepth {

uint32_t CodeLimit()
{
    return g_ChipRecord.codeSize < kCodeAddressCount ? g_ChipRecord.codeSize : kCodeAddressCount;
}

bool IsCode(uint32_t address)
{
    return address < CodeLimit() && ImgGetSourceRecord(address)->IsMarked();
}

bool OperandIsProgramCounter(uint16_t word)
{
    return g_Tok.pclAddress != 0 && (word & 0xFF) == static_cast<uint32_t>(g_Tok.pclAddress);
}

bool IsRegisterOp(uint8_t cls, uint32_t address)
{
    if (cls == kRegisterOp)
        return true;
    return cls == kRegisterOpBank0 && g_WordTags != nullptr && g_WordTags[address] == 0;
}

namespace {

// The state of one analysis.
struct CallDepthState {
    CallDepthMarks marks;
    // The routine node and reach bit of the trace that last passed each address. An entry word of another routine
    // keeps that routine's node in its mark, so the mark alone cannot tell that a trace has passed it: flow that
    // runs round entry words of other routines would go round for ever.
    std::vector<uint16_t> passed;
    bool report = false;    // reports on (CALL_CHECK "Enable"); off, nothing is written and the build is untouched
    bool graphFull = false;  // the node pool took no more nodes: the trace has stopped
    uint16_t loopStart = 0;  // the entry of the first call loop found, until it is reported
    uint16_t loopFound = 0;
    std::string path;        // the loop path, or the deepest call chain being built
    int reportedDepth = 0;   // the chain walk: the level of the entry whose deepest chain is being printed
};
CallDepthState g_state;

ReportPosition PositionOf(uint32_t address)
{
    const AddressSourceRecord* r = ImgGetSourceRecord(address);
    if (r->IsSpecialLine())
        return ReportPosition{};
    return ReportPosition{r->line, r->file};
}

void ErrorAt(int id, uint32_t address)
{
    if (!g_state.report)
        return;
    g_Report.reportPos = PositionOf(address);
    AsmReportf(kReportError | kReportInvalid, id);
}

// A plain line at a source position, as the assembler's messages without a number are written.
void PlainAt(const std::string& text, ReportPosition at)
{
    AsmWriteErrFileLine(at.line, at.file, text, kSeverityMessage);
    AsmOutputLine(AsmSourcePath(at.file).c_str(), at.line, text, kSeverityMessage);
}

// Room for n more graph nodes. With reports on, a full pool is the pool's own error; off, the trace stops quietly.
bool RoomFor(uint32_t n)
{
    if (g_state.graphFull)
        return false;
    if (g_NodePool.used + n < kNodePoolSize)
        return true;
    g_state.graphFull = true;
    if (g_state.report) {
        g_Report.reportPos = ReportPosition{};
        AsmReportf(kReportError | kReportInvalid, msg::Over_EZLT);
    }
    return false;
}

void SetLevelCache(uint16_t node, uint16_t value)
{
    if (PoolNode* n = PoolNodeAt(node))
        n->linkA = value;
}

uint16_t LevelCache(uint16_t node)
{
    const PoolNode* n = PoolNodeAt(node);
    return n ? n->linkA : 0;
}

void ReportLoop()
{
    g_Report.reportPos = PositionOf(g_state.loopStart);
    AsmWriteError("Find call loop :");
    g_Report.asmOutputValid = 0;
    g_state.loopStart = 0;
    CallDepthPrintChain(g_state.path);
}

// A call loop was met: the routine at `target` is called while it is being traced.
void NoteLoop(uint32_t at, uint32_t target, int& result)
{
    g_state.loopFound = 1;
    g_state.loopStart = static_cast<uint16_t>(target);
    g_state.path = FormatPrintf("-> %04X:Call (%04X)", at, target);
    if (at == g_state.loopStart && g_state.report) {
        ReportLoop();
        return;
    }
    result = 1;
}

int TraceFlow(uint32_t i, uint16_t reach, uint16_t b, uint16_t c);

// The call at i to `target`: the edge, the loop check, and the trace of the routine when it is new to this entry.
void TraceCall(uint32_t i, uint32_t target, uint16_t reach, uint16_t c, int& result)
{
    const uint16_t m = g_state.marks[target];
    const uint16_t routine = (m & kInsideRoutine) ? 0 : (m & kNodeBits);
    if (target == 0 || (routine != 0 && (m & reach) && CallGraphHasEdgeTo(c, routine)))
        return;
    uint16_t node = routine;
    bool trace = true;
    if (routine != 0) {
        // One edge per caller and routine: a second call to it adds nothing to the graph.
        if (!CallGraphHasEdgeTo(c, routine) && (!RoomFor(1) || !CallGraphAddEdge(c, static_cast<int32_t>(i), routine)))
            return;
        if (LevelCache(routine) == 0 && g_state.loopFound == 0)
            NoteLoop(i, target, result);
        trace = (m & reach) == 0;
    } else {
        if (!RoomFor(2))
            return;
        node = CallGraphAddCall(c, static_cast<int32_t>(i), static_cast<int32_t>(target));
        if (node == 0) {
            g_state.graphFull = true;
            return;
        }
    }
    if (!trace)
        return;
    if (TraceFlow(target, reach, node, node) == 1) {
        g_state.path = FormatPrintf("-> %04X:Call (%04X) %s", i, target, g_state.path.c_str());
        if (target == g_state.loopStart && g_state.report)
            ReportLoop();
        else
            result = 1;
    }
    SetLevelCache(node, 1);
}

// Follows the flow from address i. reach: the entry's bit; b: the routine node of the code being traced (0x2000
// added after its first word); c: the node whose edges receive the calls met. Returns 1 when a call loop was found
// below and not yet reported (the path text then holds its path from here).
//
// An unconditional jump continues the same trace at its target instead of starting a nested one, so that long
// chains of jumps never deepen the stack; the jumps taken are kept to prefix the loop path the way a nested trace
// would.
int TraceFlow(uint32_t i, uint16_t reach, uint16_t b, uint16_t c)
{
    int result = 0;
    size_t jumpsBeforeLoop = 0;
    std::vector<std::pair<uint32_t, uint32_t>> jumps;
    const auto finish = [&] {
        if (result == 1)
            for (size_t k = jumpsBeforeLoop; k-- > 0;)
                g_state.path = FormatPrintf("-> %04X:Jmp %04X %s", jumps[k].first, jumps[k].second,
                                            g_state.path.c_str());
        return result;
    };
    const auto noteResult = [&](int r) {
        if (r == 1 && result == 0) {
            result = 1;
            jumpsBeforeLoop = jumps.size();
        }
    };

    int64_t tablePos = -1;
    bool skip = false;
    for (;;) {
        if (g_state.graphFull)
            return finish();
        uint16_t& mark = g_state.marks[i];
        const uint16_t stamp = static_cast<uint16_t>((b & kNodeBits) | reach);
        if (((mark & kNodeBits) == (b & kNodeBits) && (mark & reach)) || g_state.passed[i] == stamp)
            return finish();
        g_state.passed[i] = stamp;
        if (mark == 0 || (mark & kInsideRoutine))
            mark = static_cast<uint16_t>(b | (mark & kReachBoth) | reach);
        else
            mark = static_cast<uint16_t>(mark | reach);

        const uint16_t word = static_cast<uint16_t>(ImgGetCodeWord(i));
        const uint8_t cls = k_InstructionClass[word >> 8];
        const uint32_t target = word & kTargetMask;
        switch (cls) {
        case kReturn:
            if (static_cast<int64_t>(i) == tablePos)
                tablePos = i + 1;
            else if (skip)
                skip = false;
            else
                return finish();
            break;
        case kSkip:
            skip = true;
            break;
        case kCall: {
            if (!IsCode(target)) {
                ErrorAt(msg::Loss_Jump_Code, i);
                return finish();
            }
            int r = 0;
            TraceCall(i, target, reach, c, r);
            noteResult(r);
            skip = false;
            break;
        }
        case kJump: {
            if (!IsCode(target)) {
                ErrorAt(msg::Loss_Jump_Code, i);
                return finish();
            }
            bool unconditional = false;
            if (static_cast<int64_t>(i) == tablePos)
                tablePos = i + 1;
            else if (skip)
                skip = false;
            else
                unconditional = true;
            if (unconditional) {
                if (target == 0)
                    return finish();
                jumps.emplace_back(i, target);
                i = target;
                tablePos = -1;
                continue;
            }
            if (target != 0) {
                const int r = TraceFlow(target, reach, b, c);
                if (r == 1) {
                    g_state.path = FormatPrintf("-> %04X:Jmp %04X %s", i, target, g_state.path.c_str());
                    noteResult(r);
                }
            }
            break;
        }
        case kRegisterOp:
        case kRegisterOpBank0:
            skip = false;
            if (IsRegisterOp(cls, i) && OperandIsProgramCounter(word))
                tablePos = i + 1;  // a jump table: its entries follow
            break;
        case kNopGroup:
            if (word == kEndOfPathWord)
                return finish();
            skip = false;
            break;
        default:
            skip = false;
            break;
        }
        if (!IsCode(i + 1)) {
            ErrorAt(msg::Loss_Follow_Code, i);
            return finish();
        }
        ++i;
        b = static_cast<uint16_t>(b | kInsideRoutine);
    }
}

void TraceInterrupt(uint16_t root)
{
    if (!IsCode(kInterruptEntry)) {
        if (g_state.report) {
            g_Report.reportPos = ReportPosition{};
            AsmReportf(kReportWarning, msg::Msg_LossIntr);
        }
        return;
    }
    if (!RoomFor(2))
        return;
    const uint16_t node = CallGraphAddCall(root, -1, static_cast<int32_t>(kInterruptEntry));
    if (node == 0) {
        g_state.graphFull = true;
        return;
    }
    TraceFlow(kInterruptEntry, kReachInterrupt, node, node);
    SetLevelCache(node, 1);
}

void ReportUnusedCode()
{
    const uint32_t limit = static_cast<uint32_t>(g_state.marks.size());
    for (uint32_t a = 0; a < limit; ++a) {
        if (!IsCode(a))
            continue;
        const uint16_t reach = g_state.marks[a] & kReachBoth;
        if (reach == 0) {
            // The run goes on over the addresses that no entry reaches; it ends at the last code word in it, never
            // on the empty addresses behind the program.
            uint32_t e = a;
            uint32_t lastCode = a;
            while (e + 1 < limit && (g_state.marks[e + 1] & kReachBoth) == 0) {
                ++e;
                if (IsCode(e))
                    lastCode = e;
            }
            if (a != 4) {
                g_Report.reportPos = PositionOf(a);
                AsmReportf(kReportWarning, msg::UnUse_Code, a, lastCode);
            }
            a = e;
        } else if (reach == kReachBoth) {
            uint32_t e = a;
            while (e + 1 < limit && (g_state.marks[e + 1] & kReachBoth) == kReachBoth)
                ++e;
            g_Report.reportPos = PositionOf(a);
            AsmReportf(kReportWarning, msg::Mult_Code, a, e);
            a = e;
        }
    }
}

void ReportInterruptCycles()
{
    const CycleCount count = CountCycles(kInterruptEntry);
    const int64_t total = 3 + count.cycles;
    const int shown = total > INT32_MAX ? INT32_MAX : static_cast<int>(total);
    AsmOutputPrintf("%s %d cycles at interrupt routine", count.over ? "Over" : "Need", shown);
}

// The chain walk: at an entry (context 0) the stack-level line; below it the deepest chain, printed at its leaf.
int ChainVisitor(uint16_t node, int32_t edgeValue, int& context)
{
    const PoolNode* n = PoolNodeAt(node);
    const int level = n->linkA;
    if (context == 0) {
        g_state.reportedDepth = level;
        context = 1;
        const bool main = n->value == 0;
        const int stackLevel = main ? level - 1 : level;
        const std::string text =
            FormatPrintf("%s : call %d level : ", main ? "Main Stack" : "Interrupt Stack", level - 1);
        const ReportPosition at = PositionOf(static_cast<uint32_t>(n->value));
        if (stackLevel > ChipAttributes::StackLevels) {
            g_Report.reportPos = at;
            AsmWriteError(text);
            g_Report.asmOutputValid = 0;
        } else {
            PlainAt(text, at);
        }
        g_state.path.clear();
        return 0;
    }
    if (level + context != g_state.reportedDepth)
        return 1;
    g_state.path += FormatPrintf(" -> Go 0x%X -> Call 0x%X", edgeValue, n->value);
    if (level == 1) {
        g_state.reportedDepth = 0;
        CallDepthPrintChain(g_state.path);
        return 1;
    }
    ++context;
    return 0;
}

// The procedure-call walk.
struct ProcCallWalk {
    const CallDepthMarks* marks = nullptr;
    void (*addCall)(uint32_t caller, uint32_t callee) = nullptr;
    std::vector<uint8_t> procDescended;    // by node: a procedure already descended
    std::unordered_set<uint32_t> reached;  // node << 16 | context procedure: a routine already descended so
};
ProcCallWalk g_procWalk;

int ProcCallVisitor(uint16_t node, int32_t, int& context)
{
    const PoolNode* n = PoolNodeAt(node);
    const uint32_t address = static_cast<uint32_t>(n->value);
    const int proc = address < g_procWalk.marks->size() ? (*g_procWalk.marks)[address] : 0;
    if (proc != 0) {
        if (context != 0)
            g_procWalk.addCall(static_cast<uint32_t>(context), static_cast<uint32_t>(proc));
        if (g_procWalk.procDescended[node])
            return 1;
        g_procWalk.procDescended[node] = 1;
        context = proc;
        return 0;
    }
    const uint32_t key = (uint32_t{node} << 16) | static_cast<uint16_t>(context);
    return g_procWalk.reached.insert(key).second ? 0 : 1;
}

void BuildProcTable()
{
    if (g_CallDepthHooks.buildProcTable)
        g_CallDepthHooks.buildProcTable(g_state.marks.data(), static_cast<uint32_t>(g_state.marks.size()));
}

// The marks take the procedure numbers at the procedures' entries, and the calls between procedures are recorded.
void CollectProcCalls()
{
    std::fill(g_state.marks.begin(), g_state.marks.end(), uint16_t{0});
    if (g_CallDepthHooks.markProcEntries && g_CallDepthHooks.addProcCall) {
        g_CallDepthHooks.markProcEntries(g_state.marks.data(), static_cast<uint32_t>(g_state.marks.size()));
        CallDepthCollectProcCalls(g_state.marks, g_CallDepthHooks.addProcCall);
    }
}

void RunAnalysis(bool report)
{
    g_state = CallDepthState{};
    g_state.report = report;
    g_CallGraph.Clear();
    const uint32_t limit = CodeLimit();
    if (limit == 0)
        return;
    try {
        g_state.marks.assign(limit, 0);
        g_state.passed.assign(limit, 0);
    } catch (const std::bad_alloc&) {
        return;  // no room for the marks: nothing is analysed
    }

    if (RoomFor(3)) {
        const uint16_t root = g_CallGraph.SetRoot(0);
        const uint16_t main = root ? CallGraphAddCall(root, -1, 0) : 0;
        if (main != 0) {
            TraceFlow(0, kReachMain, main, main);
            SetLevelCache(main, 1);
            TraceInterrupt(root);
        }
    }

    if (!report) {
        BuildProcTable();
        CollectProcCalls();
    } else if (g_Report.asmOutputValid) {
        ReportUnusedCode();
        BuildProcTable();
        if (IsCode(kInterruptEntry))
            ReportInterruptCycles();
        CollectProcCalls();
        // The trace used the level caches as its traced marks (every routine reads 1): they are computed afresh.
        CallGraphClearLevels();
        CallGraphLevel(g_CallGraph.root);
        g_CallGraph.Walk(ChainVisitor);
    } else if (g_CallDepthHooks.showCallTreePage) {
        g_CallDepthHooks.showCallTreePage();
    }
    g_state = CallDepthState{};
}

}  // namespace
}  // namespace calldepth

void BuildAnalyseStackDepth()
{
    calldepth::RunAnalysis(true);
}

void BuildCollectCallGraph()
{
    calldepth::RunAnalysis(false);
}

void CallDepthCollectProcCalls(const CallDepthMarks& marks, void (*addCall)(uint32_t caller, uint32_t callee))
{
    using calldepth::g_procWalk;
    if (addCall == nullptr)
        return;
    g_procWalk.marks = &marks;
    g_procWalk.addCall = addCall;
    g_procWalk.procDescended.assign(kNodePoolSize, 0);
    g_procWalk.reached.clear();
    g_CallGraph.Walk(calldepth::ProcCallVisitor);
    g_procWalk = calldepth::ProcCallWalk{};
}

void CallDepthPrintChain(const std::string& text)
{
    std::string rest = text;
    for (;;) {
        const size_t at = rest.find("->", 40);
        if (at == std::string::npos)
            break;
        AsmOutputPrintf("          %s", rest.substr(0, at).c_str());
        rest.erase(0, at);
    }
    AsmOutputPrintf("          %s", rest.c_str());
}
