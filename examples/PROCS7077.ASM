; PROCS7077.ASM - procedures with parameters and local variables on the QL3P7077.
;
; The main loop adds twice a step to a running total through the procedure Scale, which calls Add2 twice; the
; timer interrupt calls its own procedure Pulse. No procedure gets its RAM while the source is assembled: at the
; end of the build the RAM allocation places the typed global Total first, then the parameters and local
; variables by the call tree, so that procedures that are never active at the same time share cells. Add2 is
; called by Scale, so Scale's cells lie above Add2's; Pulse runs in the interrupt and gets an area of its own.
;
; A call `name(argument, ...)` loads each argument into A and stores it in the parameter's cell, calls the
; procedure and, for a parameter written with &, copies the parameter back into the argument's cell afterwards.
; ENDP ends a procedure with RET unless its last word already left it.
;
; Build it with k7asm /a PROCS7077.ASM: the build's messages name the RAM each part takes.

        CHIP    QL3P7077

; The code options, as the Code Option dialog writes them. The window shows them in the dialog after each build,
; read-only until "Update Code Option" is pressed.
//{{QUELT_CODE_OPTION
	.Code_Option	Security	Disable		; The program can be read back, for verification.
	.Code_Option	Watch_Dog	Enable		; The watchdog runs in normal mode and stops in green and sleep modes.
	.Code_Option	High_Clk	IHRC_16M	; Internal 16 MHz RC oscillator, XIN and XOUT are not used.
	.Code_Option	Fcpu		Fhosc_4		; Instruction cycle = high clock / 4.
	.Code_Option	Reset_Pin	Reset		; P1.1 is the external reset input.
	.Code_Option	LVD		LVD_L		; Reset below 2.0 V.
	.Code_Option	Noise_Filter	Disable		; Noise filter off.
//}}QUELT_CODE_OPTION

void    Pulse(BYTE len)         ; the interrupt's procedure, defined below the others

        ORG     0
        JMP     Start           ; the reset vector

        ORG     8
Isr:    PUSH                    ; the interrupt, word 8
        Pulse(#2)
        POP
        RETI

; Add2: A = x + y, kept in the local variable sum as well.
Add2    PROC    x, y
BYTE    sum
        MOV     A, x
        ADD     A, y
        MOV     sum, A
        ENDP

; Scale: acc = acc + n + n; acc is passed by reference.
Scale   PROC    n, &acc
BYTE    twice
        Add2(n, n)
        MOV     twice, A
        Add2(twice, acc)
        MOV     acc, A
        ENDP

; Pulse: the interrupt's work on its own parameter.
Pulse   PROC    len
        MOV     A, len
        ENDP

BYTE    Total                   ; the running total, a typed global

Start:  MOV     A, #0
        MOV     Total, A
Main:   Scale(#3, Total)        ; Total = Total + 6
        JMP     Main
