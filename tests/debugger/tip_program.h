// A small program with a name of every kind that the data tips, the watch items and the Auto items describe: code
// labels, a procedure with parameters and a local, a procedure only declared, RAM bytes and an array at fixed
// addresses, a bit symbol, an EQU, typed globals (a scalar, an array, a struct with bit fields).
#pragma once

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
    "        JMP     Start\n";
