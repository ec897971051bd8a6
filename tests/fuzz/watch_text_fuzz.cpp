// Names typed into a watch list (and words under the mouse): the input is the text, resolved on a built program
// with arrays, bit symbols, registers and typed globals of a struct with bit fields. Whatever the text, it
// resolves into an item or into kind 3 without a report, an item of kind 3 reads -1 with no width, a row's
// children end, each one level deeper, and the data tip of the text is built without a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "asm/base/report.h"
#include "debugger/data_tip_text.h"
#include "debugger/watch_items.h"
#include "fuzz_env.h"
#include "platform/run_state.h"

namespace {

constexpr char kProgram[] =
    "        CHIP    QL3P7077\n"
    "STRUCT pt { BYTE x\n    BYTE y\n    BYTE m : 3\n    BYTE n : 1 }\n"
    "STRUCT two : pt { pt inner[2]\n    BYTE z }\n"
    ".DATA\n        ORG     0x20\ncount   DS      1\ntable   DS      4\nflags   DS      1\n"
    "ready   EQU     flags.1\n"
    ".CODE\n        ORG     0\n        JMP     Start\n        ORG     8\n"
    "pt      where\ntwo     both\nBYTE    arr[3]\n"
    "Start:  MOV     A, where.y\n        MOV     arr[2], A\n        MOV     A, both.z\n"
    "        MOV     count, A\n        B0BSET  ready\n        JMP     Start\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool built = [] {
        const fuzz::Env& env = fuzz::Setup();
        const std::string source = env.work + "WATCH.ASM";
        fuzz::WriteFile(source, kProgram);
        return fuzz::BuildAndCheck(source);
    }();
    FUZZ_CHECK(built, "the program builds");
    std::string text(reinterpret_cast<const char*>(data), size);
    const size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos)
        text.resize(end);

    g_DebuggerMode = 1;
    g_DebugInfoLoaded = 1;
    const int errorsBefore = g_Report.errorSeen;
    const WatchItem item = DbgResolveWatchName(text);
    FUZZ_CHECK(g_Report.errorSeen == errorsBefore, "resolving a name reports nothing");
    std::string name;
    int info = 0;
    const int value = DbgReadWatchItem(item, &name, &info);
    if (item.GetKind() == kWiNotFound)
        FUZZ_CHECK(value == -1 && info == 0, "an item that did not resolve reads -1 with no width");
    DbgFormatWatchValue(item, value, info);
    uint32_t cursor = 0;
    WatchItem child;
    int children = 0;
    while (DbgNextWatchChild(item, &cursor, &child)) {
        FUZZ_CHECK(child.depth == item.depth + 1, "a child is one level deeper");
        FUZZ_CHECK(++children <= 0x10000, "a row's children end");
        DbgReadWatchItem(child, &name, &info);
    }
    DbgBuildHoverText(text, "", 1);
    FUZZ_CHECK(g_Report.errorSeen == errorsBefore, "a data tip reports nothing");
    g_DebuggerMode = 0;
    return 0;
}
