// A small program with a name of every kind that the data tips, the watch items and the Auto items describe: code
// labels, a procedure with parameters and a local, a procedure only declared, RAM bytes and an array at fixed
// addresses, a bit symbol, an EQU, typed globals (a scalar, an array, a struct with bit fields, a struct with a base
// and an array of structs).
#pragma once

#include <string>

#include "debugger/auto_items.h"
#include "debugger/built_program_fixture.h"
#include "platform/run_state.h"

inline constexpr char kTipProgram[] =
    "        CHIP    QL3P7077\n"
    "STRUCT pt { BYTE x\n"
    "    BYTE y\n"
    "    BYTE m : 3\n"
    "    BYTE n : 1 }\n"
    "void    Later(BYTE v)\n"
    ".DATA\n"
    "        ORG     0x20\n"
    "count   DS      1\n"           // 0x20
    "table   DS      4\n"           // 0x21-0x24
    "flags   DS      1\n"           // 0x25
    "ready   EQU     flags.1\n"
    "limit   EQU     0x30\n"
    ".CODE\n"
    "        ORG     0\n"
    "        JMP     Start\n"       // word 0
    "        ORG     8\n"
    "Add2    PROC    x, y\n"        // words 8-11
    "BYTE    sum\n"
    "        MOV     A, x\n"
    "        ADD     A, y\n"
    "        MOV     sum, A\n"
    "        ENDP\n"
    "pt      where\n"
    "BYTE    Total\n"
    "BYTE    arr[3]\n"
    "Start:  MOV     A, #0x11\n"    // word 12 (line 27)
    "        MOV     count, A\n"    // line 28
    "        B0BSET  ready\n"       // line 29
    "        MOV     Total, A\n"    // line 30
    "        MOV     A, where.y\n"  // line 31
    "        MOV     arr[2], A\n"   // line 32
    "        MOV     A, 0x60\n"     // line 33: a RAM operand that no symbol names
    "        Add2(#1, count)\n"
    "        JMP     Start\n"
    // A struct with a base and an array of structs (lines 37-40): base pt at 0, inner[2] at 3 and 6, z at 9.
    "STRUCT two : pt { pt inner[2]\n"
    "    BYTE z }\n"
    "two     both\n"
    "        MOV     A, both.z\n";

// A built program looked at as in a debug session (debugger mode), with the Auto list and the scope emptied after.
class DebuggerModeProgramFixture : public BuiltProgramFixture {
protected:
    void SetUpBuilt(const std::string& name, const std::string& source)
    {
        SetUpProgram(name);
        BuildSource(source);
        ClearRunSnapshot();
        g_DebuggerMode = 1;
    }
    void TearDown() override
    {
        g_DebuggerMode = 0;
        g_AutoItems.clear();
        g_ScopeProc = {};
        BuiltProgramFixture::TearDown();
    }
};
