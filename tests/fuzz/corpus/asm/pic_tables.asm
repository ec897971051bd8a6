; PIC-style RETLW tables: a chained table after an ADD to PCL, a second one after MOVWF PCL, RETLW outside a
; table, a table moved by ORG, and one left by another instruction.
        CHIP    QL3P7077, PIC
IDX     EQU     21H
        ORG     10H
        MOVF    IDX
        ADDWF   PCL, F
        RETLW   'a'
        RETLW   'b'
        RETLW   'c'
        RETLW   0FFH
        RETLW   1
        NOP
        RETLW   2
        MOVWF   PCL
        RETLW   10H
        RETLW   20H
        ORG     40H
        RETLW   30H
        ADDWF   PCL, F
        RETLW   HIGH(1234H)
        RETLW   LOW(1234H)
        GOTO    $
