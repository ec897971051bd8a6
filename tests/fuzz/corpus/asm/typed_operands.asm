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
rec r, rs[3]
der dd
bits f
BYTE tab[8]
IDX     EQU 6
        MOV     A, r.b
        MOV     A, r.p.y
        MOV     A, r.arr[2]
        MOV     r.in2.i1, A
        MOV     A, r.d[3]
        MOV     A, rs[2].p.x
        MOV     A, tab[IDX-1]
        MOV     A, dd.w
        MOV     A, dd.b2::v
        MOV     A, dd::u
        B0BSET  f.hi
        B0BSET  r.a.3
        MOV     A, r.b+1
        MOV     A, r.nothing
        MOV     A, dd.v
        MOV     A, tab[8]
        MOV     A, tab[2
        MOV     A, rs.a
        MOV     A, r[1]
        MOV     A, r.
        MOV     A, r:a
        MOV     A, r
        MOV     A, r.inner
        MOV     A, f.lo
        MOV     A, f.hi.x
        DW      r.p.y
        RET
