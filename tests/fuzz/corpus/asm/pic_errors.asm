; PIC-style operands in error: bad destinations, bits and ports out of range, values above a byte, and plain
; operands that name symbols further down (GOTO and CALL may).
        CHIP    QL3P7077, PIC
        ADDWF   20H, X
        ADDWF   20H, WF
        SUBWF   20H,
        BCF     20H, 8
        BSF     20H
        TRIS    7
        TRIS    0D8H
        MOVLW   100H
        ADDWF   1FFH, F
        MOVLW   LATER
        BTFSS   FLAGS, 1
        GOTO    AHEAD
        CALL    AHEAD
        MOVWF   AHEADVAR
        COMF    20H, F, W
        OPTION  1
LATER   EQU     5
FLAGS   EQU     22H
AHEADVAR EQU    23H
AHEAD:  RETURN
