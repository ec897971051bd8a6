        CHIP    QL3P7077
; Element and member references in operands, good and bad.
STRUCT pt { BYTE x
    BYTE y }
STRUCT rec { BYTE a
    WORD b
    pt p
    BYTE arr[4]
    STRUCT inner { BYTE i0
        BYTE i1 } in2
    UNION { DWORD c
        BYTE d[4] }
}
STRUCT b1 { BYTE u
    BYTE v }
STRUCT b2 { BYTE v
    BYTE w }
STRUCT der : b1, b2 { BYTE z }
STRUCT bits { BYTE lo : 3
    BYTE hi : 4 }
rec rv, rvs[3]
der dv
bits f
BYTE tab[8]
IDX     EQU 6
        MOV     A, rv.b
        MOV     A, rv.p.y
        MOV     A, rv.arr[2]
        MOV     rv.in2.i1, A
        MOV     A, rv.d[3]
        MOV     A, rvs[2].p.x
        MOV     A, tab[IDX-1]
        MOV     A, dv.w
        MOV     A, dv.b2::v
        MOV     A, dv::u
        B0BSET  f.hi
        B0BSET  rv.a.3
        MOV     A, rv.b+1
        MOV     A, rv.nothing
        MOV     A, dv.v
        MOV     A, tab[8]
        MOV     A, tab[2
        MOV     A, rvs.a
        MOV     A, rv[1]
        MOV     A, rv.
        MOV     A, rv:a
        MOV     A, rv
        MOV     A, rv.inner
        MOV     A, f.lo
        MOV     A, f.hi.x
        DW      rv.p.y
        RET
