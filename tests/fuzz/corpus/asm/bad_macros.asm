; Bad macro input: self expansion on the last line and before it, a missing argument, text that names itself,
; a LOCAL outside a body, an open body at the end.
        CHIP    QL3P7077
Tail    MACRO
        Tail
        ENDM
Deep    MACRO
        Deep
        NOP
        ENDM
Req     MACRO X:REQ
        DW X
        ENDM
        LOCAL Here
Self    TEXTEQU <Self>
        EXITM
        Req
        Tail
        Deep
Open    MACRO
        NOP
