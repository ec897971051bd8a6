; DELAY.ASM - the second module of the example project DEMO.PRJ, in a folder of its own: its module file is
; LIB/OBJ/DELAY.LIB. Its routine is called by the main module and calls the main module's tick routine;
; it writes the main module's RAM variable counter and calls its procedure fill.

        CHIP    QL3P7077
        PUBLIC  delay
        EXTERN  LABEL tick
        EXTERN  BYTE counter    ; one byte of RAM that the main module defines
        EXTERN  PROC fill(BYTE) ; a procedure of the main module with one parameter

delay:  MOV     A, #0x20
        MOV     counter, A
        CALL    tick
        fill(#3)
        RET
