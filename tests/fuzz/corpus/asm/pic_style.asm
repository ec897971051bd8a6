; Every PIC-style mnemonic and destination form, and a RETLW table after an ADD to PCL.
        CHIP    QL3P7077, PIC
VAR     EQU     20H
        SUBLW   5
        ADDLW   5
        ANDLW   0F0H
        IORLW   3
        XORLW   0FFH
        MOVLW   12H
        ADDWF   VAR
        ADDWF   VAR, F
        IORWF   VAR, W
        IORWF   VAR, 1
        XORWF   VAR, 0
        XORWF   VAR, f
        ANDWF   VAR
        ANDWF   VAR, F
        INCFSZ  VAR
        INCFSZ  VAR, F
        DECFSZ  VAR
        DECFSZ  VAR, F
        RLF     VAR
        RLF     VAR, F
        RRF     VAR
        RRF     VAR, F
        SWAPF   VAR
        SWAPF   VAR, F
        MOVWF   VAR
        MOVFW   VAR
        MOVF    VAR
        MOVF    VAR, F
        CLRF    VAR
        CLRW
        COMF    VAR
        COMF    VAR, F
        SUBWF   VAR
        SUBWF   VAR, F
        INCF    VAR
        INCF    VAR, F
        DECF    VAR
        DECF    VAR, F
        BCF     VAR, 3
        BSF     VAR, 7
        BTFSC   VAR, 0
        BTFSS   VAR, 1
        TRIS    5
        TRIS    6
        OPTION
        CLRWDT
        SLEEP
        CLRZ
        SETZ
        CLRDC
        SETDC
        CLRC
        SETC
        SKPZ
        SKPNZ
        SKPDC
        SKPNDC
        SKPC
        SKPNC
        NOP
        CALL    table
        GOTO    done
table:  ADDWF   PCL, F
        RETLW   1
        RETLW   2
        RETLW   3
done:   RETFIE
        RETURN
