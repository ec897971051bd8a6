; A source saved with a UTF-8 byte-order mark in front of its text.
        CHIP    QL3P7077
        ORG     0
        NOP
        JMP     0x10
        ORG     0x10
Loop:   JMP     Loop
