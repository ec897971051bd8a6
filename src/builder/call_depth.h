// The call graph and call-depth analysis of a finished program image. The control flow is followed from the reset
// entry (address 0) and from the interrupt entry (address 8); the routines reached form the call graph
// (builder/call_graph.h). With reports on, the analysis reports code that no entry reaches or both reach, jumps
// and calls into addresses without code, flow that runs into such addresses, call loops, the worst-case cycles of
// the interrupt routine and the deepest call chain of each entry with its stack level. The RAM allocation of
// procedure variables needs the graph whatever the reports: which procedures the interrupt code reaches, and which
// procedure calls which.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// CALL_CHECK (g_Cfg.callCheck): the analysis reports only when it says "Enable".
constexpr int kCallCheckEnable = 0;

// One mark per code address below the chip's code-size limit. While the graph is traced: 0x4000 reached from the
// reset entry, 0x8000 reached from the interrupt entry, 0x2000 inside a routine (not its entry word), 0x1FFF the
// routine's call-graph node. For the procedure calls: the procedure number at each procedure's entry address.
using CallDepthMarks = std::vector<uint16_t>;

// What the analysis hands to the RAM allocation, and the workspace's call-tree page: installed by BuilderInstall
// (the allocation's LinkBuildProcTable, LinkMarkProcEntries and LinkAddProcCall). Each may be left null.
struct CallDepthHooks {
    // The procedure table, with the called-from-interrupt flag for every procedure whose entry word carries the
    // 0x8000 mark.
    void (*buildProcTable)(const uint16_t* marks, uint32_t count) = nullptr;
    // Writes each procedure's number at its entry address (the marks are all 0 before).
    void (*markProcEntries)(uint16_t* marks, uint32_t count) = nullptr;
    // Records that procedure `caller` calls procedure `callee` (numbers from 1).
    void (*addProcCall)(uint32_t caller, uint32_t callee) = nullptr;
    // Shows the call-tree page of the workspace, after an analysis that failed the build.
    void (*showCallTreePage)() = nullptr;
};
extern CallDepthHooks g_CallDepthHooks;

// The whole analysis with its reports (CALL_CHECK "Enable"). Errors make the build fail; the parts after the trace
// run only while the build is still valid.
void BuildAnalyseStackDepth();
// The same trace without a single report or any effect on the build's result, for the RAM allocation when
// CALL_CHECK is not "Enable": the call graph, the procedure table with its interrupt flags and the procedure calls.
void BuildCollectCallGraph();

// Walks the call graph of the last trace and hands every call from one procedure to another to `addCall`. `marks`
// holds the procedure number at each procedure's entry address (0 elsewhere). A procedure is descended once; a
// routine that is not a procedure is descended once for each procedure it is reached from, so that calls through
// shared helper routines are recorded for every caller; a call loop ends the descent.
void CallDepthCollectProcCalls(const CallDepthMarks& marks, void (*addCall)(uint32_t caller, uint32_t callee));

// Prints a path text as plain lines of ten blanks and the text, broken before each "->" that starts at or after
// its 40th character.
void CallDepthPrintChain(const std::string& text);
