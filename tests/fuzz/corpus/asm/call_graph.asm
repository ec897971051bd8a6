; The call graph: nested calls, a recursion, a jump table, a skip before a return, flow round the words of
; another routine, jumps and calls into empty space and an interrupt routine with branches.
        CHIP    QL3P7077
        ORG     0
        JMP     start
        ORG     8
isr:    CMPRS   A, #1
        JMP     isr2
        CALL    sub1
isr2:   CMPRS   A, #2
        RETI
        NOP
        RETI
        ORG     20H
start:  CALL    sub1
        CALL    round
        CALL    enter
        CALL    table
        CALL    rec1
        JMP     start
sub1:   CALL    sub2
        RET
sub2:   CALL    sub3
        RET
sub3:   RET
round:  JMP     round2
round2: JMP     round
enter:  JMP     round2
table:  B0ADD   PCL, A
        RET
        JMP     sub3
        RET
rec1:   CALL    rec2
        RET
rec2:   CALL    rec1
        CALL    0F00H
        JMP     0E00H
; (odd length: the fuzz build runs it with the reports on)
