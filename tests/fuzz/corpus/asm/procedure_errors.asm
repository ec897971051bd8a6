        CHIP    QL3P7077
; Procedure statements, good and bad: prototypes, EXTERN PROC, defaults, reference parameters, calls with too
; many or too few arguments, an ENDP of another procedure, a PROC inside a PROC, loops and a PROC left open.
RAMX    EQU     0x20
BYTE    v
void    Later(BYTE, WORD &w)
EXTERN PROC Ext(BYTE, BYTE), Other(void)
void    Bad(BYTE *p)
void    Worse(void, BYTE)
f       PROC    p, &q = RAMX
BYTE    loc[2]
L1:     MOV     A, p
        JMP     L1
        ENDP
g       PROC    r = #7, s
        f(r, s)
        f(#300)
        f(#1, v, #2)
        f()
        ENDP
Later   PROC    x, y
        g(, x)
        Later(x, y)
        ENDP
f       ENDP
        Ext(#1, #2)
        g()
        f(#5, v)
h       PROC
k       PROC
        ENDP
m       PROC    &z = #1
        ENDP
n       PROC    t
        t
