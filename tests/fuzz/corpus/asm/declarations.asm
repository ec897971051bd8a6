        CHIP    QL3P7077
; The declaration language, #DEFINE and the assembly-time switch, good and bad.
STRUCT base { BYTE a
    WORD b : 12
    UNION { DWORD c
        BYTE d[4] }
}
STRUCT derived : base { STRUCT inner { BYTE x } m[2]
    BYTE e }
TYPEDEF STRUCT pt { BYTE x
    BYTE y } point
TYPEDEF unsigned short counter
derived v
point where
counter n, table[4]
EXTERN WORD later
WORD later
STRUCT loop { loop self }
STRUCT big { BYTE a[65535]
    BYTE b }
void nothing
#DEFINE PAIR(a, b) DW a\
        DW b
#DEFINE SAME SAME+1
#DEFINE QUOTE(s) #s
#DEFINE JOIN(a, b) a ## b
        PAIR(1, 2)
        DW SAME
#IFDEF PAIR
.SWITCH 2
.CASE 1, 3
        DW 1
.CASE 2
        NOP
.DEFAULT
        DW 9
.ENDS
#ELSE
        RET
#ENDIF
.CASE 4
