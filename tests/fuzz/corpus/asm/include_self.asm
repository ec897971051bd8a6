; The source includes itself once, guarded; then a cycle that stops with a message.
        IFNDEF Once
Once    EQU 1
        CHIP    QL3P7077
        INCLUDE F.ASM
        NOP
        ELSE
        DW 7
        ENDIF
        INCLUDEBIN F.ASM
        INCLUDE F.ASM
