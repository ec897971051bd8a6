; Simulator-script and assembly-time directives: queued commands with .PRINTF values of every kind, debug-output
; blocks, the assembly-time log and a command line (which the fuzz build never runs).
        CHIP    QL3P7077
        JMP     start
        ORG     8
start:  MOV     A, #0x12
        .DBG_CMD LOG_CREATE RUN.TXT
        .DBG_CMD LOG_DATE
        .PRINTF("A=%02X M=%X L=%04x d=%d", A, 0x20, start, 0x21)
        .PRINTF("no values")
        .MONITOR 0x20, 0x21
        .LOG    0x22
        .MONITOR_XY 0x20, 0x21
        .SAVE_TO_DATA
        .ASM_CMD LOG_APPEND F_ASM.LOG
        .ASM_CMD LOG_DATE
        .ASM_PRINTF("start=%04X\r", start)
        .EXEC   echo fuzz
        .SIMULATE HCLK 4000000
        .DBG_CMD BREAK
loop:   JMP     loop
