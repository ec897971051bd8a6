; MAIN.ASM - the main module of the example project DEMO.PRJ.
;
; A project assembles each source of its LINK list by itself into a module file, OBJ/<name>.LIB beside the
; source, and then links the modules in LINK order into one program: DEMO.QL3 beside the project file. Open
; DEMO.PRJ with Open Project and use Build (F7); Rebuild All assembles every module again.

        CHIP    QL3P7077        ; every module names the project's chip

        ORG     0
        JMP     start           ; the reset vector; words 4-7 stay free for the chip's test words
        ORG     8
start:  MOV     A, #5
        NOP
        JMP     start
