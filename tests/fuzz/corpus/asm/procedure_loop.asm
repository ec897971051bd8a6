        CHIP    QL3P7077
; Procedures that call each other in a loop, three deep, beside a chain that is placed: the allocation's loop
; search names the loop and fails the build.
        ORG     0
        JMP     Start
        ORG     8
void    La(BYTE x)
void    Lb(BYTE y)
void    Lc(BYTE z)
Leaf    PROC    v
        MOV     A, v
        ENDP
La      PROC    x
BYTE    t
        MOV     t, A
        Lb(x)
        ENDP
Lb      PROC    y
        Lc(y)
        Leaf(y)
        ENDP
Lc      PROC    z
        La(z)
        ENDP
Start:  La(#1)
        Leaf(#2)
        JMP     Start
