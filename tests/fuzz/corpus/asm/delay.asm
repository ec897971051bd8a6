; DELAY.ASM - the second module of the example project DEMO.PRJ, in a folder of its own: its module file is
; LIB/OBJ/DELAY.LIB. The modules are absolute: this one's code follows the main module's in the program.

        CHIP    QL3P7077

delay:  MOV     A, #0x20
        NOP
        JMP     delay
