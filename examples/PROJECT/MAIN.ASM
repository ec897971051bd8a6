; MAIN.ASM - the main module of the example project DEMO.PRJ.
;
; A project assembles each source of its LINK list by itself into a module file, OBJ/<name>.LIB beside the
; source, and then links the modules in LINK order into one program: DEMO.QL3 beside the project file. Open
; DEMO.PRJ with Open Project and use Build (F7); Rebuild All assembles every module again. The modules call each
; other's routines: a name another module may use is listed by PUBLIC, a name another module defines is declared
; by EXTERN LABEL. They share data the same way: the delay routine writes a RAM variable of this module, which
; it declares with its type (EXTERN BYTE counter); the link checks that the sizes agree. A procedure with
; parameters is shared as well: the delay module declares fill with EXTERN PROC and calls it.

        CHIP    QL3P7077        ; every module names the project's chip
; The code options belong to the main module, the first of the LINK list: only its block may hold them. They are
; written as the Code Option dialog writes them; the dialog is not shown after each build while they are settled.
        .NO_CODE_OPTION_WINDOW
//{{QUELT_CODE_OPTION
	.Code_Option	Security	Disable		; The program can be read back, for verification.
	.Code_Option	Watch_Dog	Enable		; The watchdog runs in normal mode and stops in green and sleep modes.
	.Code_Option	High_Clk	IHRC_16M	; Internal 16 MHz RC oscillator, XIN and XOUT are not used.
	.Code_Option	Fcpu		Fhosc_4		; Instruction cycle = high clock / 4.
	.Code_Option	Reset_Pin	Reset		; P1.1 is the external reset input.
	.Code_Option	LVD		LVD_L		; Reset below 2.0 V.
	.Code_Option	Noise_Filter	Disable		; Noise filter off.
//}}QUELT_CODE_OPTION
        PUBLIC  start, tick     ; the routines the other modules may call
        PUBLIC  counter, fill   ; the RAM variable and the procedure they may use
        EXTERN  LABEL delay     ; a routine of LIB/DELAY.ASM

.DATA
spare   DS      2               ; RAM from address 0
counter DS      1               ; address 2, written by the delay routine

.CODE
        ORG     0
        JMP     start           ; the reset vector; words 4-7 stay free for the chip's test words
        ORG     8
        RETI                    ; the interrupt vector: this program enables no interrupt
        ORG     10H             ; the main program starts above the vectors
start:  MOV     A, #5
        CALL    delay
        JMP     start

tick:   NOP                     ; called back by the delay routine
        RET

fill    PROC    value           ; stores its parameter into counter; LIB/DELAY.ASM calls it
        MOV     A, value
        MOV     counter, A
        ENDP
