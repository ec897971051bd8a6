; Macros with every parameter kind, LOCAL names, text macros and the loops.
        CHIP    QL3P7077
Pair    MACRO First, Second:=<2>, Third:REQ, Rest:VARARG
        LOCAL Again
Again:  DW First, Second, Third
        IFNB <Rest>
        DW Rest
        ENDIF
        JMP Again
        ENDM
        Pair 1, , 3
        Pair <4, 5>, 6, 7, 8, 9
        Pair 1!,2, %$, %Count
Count   = 0
        REPEAT 4
Count   = Count + 1
        IF Count == 3
        EXITM
        ENDIF
        DW Count
        ENDM
        FOR v, <1,,3>
        DW v 7
        ENDM
        FORC c, <ABC>
        DW 0x&c
        ENDM
Txt     TEXTEQU <123>
Part    SUBSTR Txt, 2, 1
Both    CATSTR Txt, <4>
Len     SIZESTR Both
Pos     INSTR 1, Both, <3>
        DW Part, Both, Len, Pos
        .ERRNZ Len - 4
        .CATCH ERR_Force
        .ERR
        PURGE Pair
        RET
