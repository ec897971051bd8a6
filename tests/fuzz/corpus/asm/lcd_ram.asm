        CHIP    QL3P7688
        ORG     0
        JMP     Start
        ORG     8
Start:  B0BSET  FLCDENB         ; the LCD driven
        B0MOV   Y, #0x0F        ; the display RAM through @YZ
        B0MOV   Z, #0x1F
        MOV     A, #0x3F
        B0MOV   @YZ, A
        B0MOV   RBANK, #0x0F    ; and as a banked operand
        MOV     0xF05, A
        BSET    0xF05.7
        BTS0    0xF1F.3
        JMP     $
