; DEMO7688.ASM - the bundled example: a clock and key counter on the LCD of the QL3P7688.
;
; Timer 0 interrupts 35 times a second at the simulator's default clock (3.58 MHz, four clocks an instruction).
; At each tick the main loop reads the key on P0.0, keeps a clock of seconds and moves a light, and shows them on
; the LCD: the two digits on the left count the key's presses, the two on the right the seconds (00-59), the
; colon between them blinks once a second, and the row of eight bars below them shows the light, which also
; drives the eight pins of P2. The light bounces between the ends of the row; each press holds it or lets it run.
;
; The LCD's glass (DEMO7688.LCD beside this source, made with Tools > LCD Edit) is wired as the chip's display RAM
; is laid out: cell 0xF00 + n drives the segment line SEG n, and its bits 0-7 the common lines COM0-COM7.
;   SEG 0-3  the four digits, from the left: segments a-g on COM0-COM6 (a the top, then clockwise, g the middle),
;            the decimal point on COM7; on SEG 1 COM7 is the colon instead
;   SEG 4    the eight bars, bar n on COMn (bar 0 on the right, as bit 0 of P2)
; The simulator loads the model with the program at F11 and shows the LCD in its window while the program runs.
;
; DEMO7688.PIN beside this source ties the key on P0.0 to the PC's key A: hold A in the source window while the
; program runs. The build writes DEMO7688.QL3 (the program file), DEMO7688.LST and DEMO7688.ERR beside the source.
;
; Registers, as the chip description (USE_INC2/QL3P7688.INC) names them:
;   84h Y, 83h Z    Y:Z addresses a RAM cell through @YZ (E7h), and a ROM word for MOVC (X, 85h, above them)
;   86h PFLAG       bit 2: FC, the carry
;   C2h P2M         P2's directions (1: output)
;   C8h INTRQ       bit 4: timer 0 overflowed       C9h INTEN   bit 4: timer 0's interrupt enabled
;   CAh OSCM        bit 6 clears the watchdog       CBh LCDM    bit 3: the LCD driven
;   D0h P0          the pins of P0 (read only)      D2h P2      P2's output latch
;   D8h T0M         timer 0: on in bit 7            D9h T0C     timer 0's counter, which counts up
;   DFh STKP        bit 7: GIE, interrupts on       E0h P0UR    P0's pull-up resistors

        CHIP    QL3P7688

; The code options, in the block that the Code Option dialog keeps: the program readable for verification, the
; watchdog in normal mode, a 1-10 MHz crystal with one instruction every four clocks, the low-voltage flag below
; 2.4 V, the LCD with eight commons on its RC clock, the 64-pin package. They are settled, so the window does not
; show the dialog after each build; without the next line it does (read-only until "Update Code Option" is pressed).
        .NO_CODE_OPTION_WINDOW
//{{QUELT_CODE_OPTION
	.Code_Option	Package		LQFP64		; 64-pin package: every pin is bonded out.
	.Code_Option	LCD_Clock	ILRC		; The LCD frame clock comes from the internal low-speed RC oscillator.
	.Code_Option	LCD_Duty	Duty_1_8	; Eight commons: 32 x 8 segments.
	.Code_Option	LVD		LVD_M		; Reset below 2.0 V, the low-voltage flag is set below 2.4 V.
	.Code_Option	Fcpu		Fhosc_4		; Instruction cycle = high clock / 4.
	.Code_Option	High_Clk	Xtal_4M		; Crystal of 1 MHz to 10 MHz on XIN and XOUT.
	.Code_Option	Watch_Dog	Enable		; The watchdog runs in normal mode and stops in green and sleep modes.
	.Code_Option	Security	Disable		; The program can be read back, for verification.
//}}QUELT_CODE_OPTION

        ECHO    Clock demo for the QL3P7688

; ---- names ----------------------------------------------------------------------------------------------------
TicksPerSecond  EQU     35      ; 895000 cycles a second / (256 cycles a count * 100 counts a tick)
TimerStart      EQU     256 - 100       ; T0C's start: it overflows after 100 counts
LcdPage         EQU     0x0F    ; Y for the display RAM: 0xF00-0xF1F

; RAM, bank 0
AccBuf          EQU     0x00    ; A, kept here by the interrupt
Flags           EQU     0x01    ; bit 0: a tick came; bit 1: the light runs right; bit 2: the light is held;
                                ; bit 3: the key was down at the last tick
Presses         EQU     0x10    ; the key's presses, two decimal digits
Seconds         EQU     0x11    ; the clock's seconds, two decimal digits
SubTicks        EQU     0x12    ; the ticks of the second so far
Beat            EQU     0x13    ; the ticks, counted round: the light steps at every eighth
Light           EQU     0x14    ; the light's pattern on P2 and on the bars
Colon           EQU     0x15    ; 80h while the colon shows

; A = the segments of digit A, on the LCD cell of SEG Cell, with the extra COM7 bit of Extra.
ShowDigit MACRO Cell, Extra
        CALL    Glyph
        OR      A, Extra
        B0MOV   Z, #Cell
        CALL    PutCell
        ENDM

        ORG     0
        JMP     Start           ; the reset vector, word 0; words 4-7 stay free for the chip's test words

; ---- the interrupt, word 8 ------------------------------------------------------------------------------------
; A is kept in AccBuf (B0XCH changes no flag); PUSH and POP keep 80h-87h, the flags among them.
        ORG     8
Isr:    B0XCH   A, AccBuf
        PUSH
        B0BTS1  FT0IRQ          ; timer 0's request? the only one enabled
        JMP     IsrEnd
        B0BCLR  FT0IRQ
        MOV     A, #TimerStart  ; the next period
        B0MOV   T0C, A
        B0BSET  Flags.0         ; a tick for the main loop
IsrEnd: POP
        B0XCH   A, AccBuf
        RETI

; ---- the digits' segments, read through MOVC ------------------------------------------------------------------
; One word a digit: bit 0 is segment a (COM0) ... bit 6 segment g (COM6). MOVC reads these data words only.
Glyphs: DW      0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F

; ---- start-up -------------------------------------------------------------------------------------------------
Start:  B0MOV   RBANK, #0       ; the program's RAM is bank 0
        B0MOV   X, #0           ; MOVC reads the first 64K words
        B0MOV   Y, #0           ; bank 0, 00h-7Fh
        B0MOV   Z, #0x7F
        CALL    ClearCells
        B0MOV   Y, #LcdPage     ; the display RAM, 0xF00-0xF1F: every segment off
        B0MOV   Z, #0x1F
        CALL    ClearCells
        MOV     A, #0xFF
        B0MOV   P2M, A          ; P2 drives the light
        B0MOV   A, P0UR
        OR      A, #0x01        ; P0.0's pull-up: the key reads 1 while it is up
        B0MOV   P0UR, A
        MOV     A, #0x01
        MOV     Light, A        ; the light starts on the right
        B0MOV   P2, A
        B0BSET  FLCDENB         ; LCDM: the LCD driven
        CALL    ShowLcd         ; 00:00 at once
        MOV     A, #TimerStart
        B0MOV   T0C, A
        MOV     A, #0x80
        B0MOV   T0M, A          ; timer 0 on, one count every 256 cycles
        B0BSET  FT0IEN
        B0BSET  FGIE            ; interrupts on

; ---- the main loop: once a tick -------------------------------------------------------------------------------
Main:   B0BSET  FWDRST          ; clear the watchdog
        BTS1    Flags.0         ; a tick?
        JMP     Main
        BCLR    Flags.0
        CALL    ReadKey
        CALL    Clock
        CALL    StepLight
        CALL    ShowLcd
        JMP     Main

; ---- subroutines ----------------------------------------------------------------------------------------------

; Clears the cells Y:00 up to Y:Z through @YZ, from the top down.
ClearCells:
@@:     CLR     @YZ
        DECMS   Z               ; Z - 1, skip at 0
        JMP     @B
        CLR     @YZ             ; and cell 0
        RET

; P0.0 reads 0 while the key is down: a 0 after a 1 is a press. Each press counts, and holds or frees the light.
ReadKey:
        B0BTS1  FP00            ; the key is down?
        JMP     @F
        BCLR    Flags.3         ; up: the next 0 is a new press
        RET
@@:     BTS0    Flags.3         ; down: counted already?
        RET
        BSET    Flags.3
        MOV     A, Presses      ; one more, in decimal: 99 goes on to 00
        ADD     A, #1
        DAA
        MOV     Presses, A
        MOV     A, #0x04
        XOR     Flags, A        ; Flags.2: held or free
        RET

; The seconds go on at every 35th tick and count round a minute; the colon shows for the first half of a second.
Clock:  INCMS   SubTicks        ; it never wraps to 0 here
        NOP
        MOV     A, SubTicks
        CMPRS   A, #TicksPerSecond      ; a whole second? skip the jump then
        JMP     @F
        CLR     SubTicks
        MOV     A, Seconds
        ADD     A, #1
        DAA
        CMPRS   A, #0x60        ; a minute? skip the jump and start at 00
        JMP     ClockSet
        MOV     A, #0
ClockSet:
        MOV     Seconds, A
@@:     MOV     A, SubTicks
        SUB     A, #TicksPerSecond / 2  ; FC = 0 in the first half of the second
        MOV     A, #0x80        ; (MOV keeps FC)
        B0BTS0  FC
        MOV     A, #0
        MOV     Colon, A
        RET

; At every eighth tick the light, unless held, steps one pin towards its end of P2 and turns there.
StepLight:
        INCMS   Beat
        NOP
        MOV     A, Beat
        AND     A, #0x07
        CMPRS   A, #0           ; the eighth tick? skip the return then
        RET
        BTS0    Flags.2         ; held: it stands
        RET
        B0BCLR  FC              ; nothing comes in from the carry
        BTS1    Flags.1
        JMP     @F
        RRCM    Light           ; one pin right
        BTS0    Light.0         ; at the right end it turns
        BCLR    Flags.1
        JMP     Drive
@@:     RLCM    Light           ; one pin left
        BTS0    Light.7         ; at the left end it turns
        BSET    Flags.1
Drive:  MOV     A, Light
        B0MOV   P2, A
        RET

; The LCD from the RAM: the presses on SEG 0-1, the colon, the seconds on SEG 2-3, the light on the bars.
ShowLcd:
        SWAP    Presses         ; A = Presses with its digits exchanged
        AND     A, #0x0F        ; the tens
        ShowDigit 0, #0
        MOV     A, Presses
        AND     A, #0x0F        ; the units
        ShowDigit 1, Colon
        SWAP    Seconds
        AND     A, #0x0F
        ShowDigit 2, #0
        MOV     A, Seconds
        AND     A, #0x0F
        ShowDigit 3, #0
        MOV     A, Light
        B0MOV   Z, #4           ; the bars
        JMP     PutCell

; A = the segments of digit A (0-9), the word Glyphs + A.
Glyph:  ADD     A, #Glyphs$L    ; the table does not cross a 256-word page
        B0MOV   Z, A
        B0MOV   Y, #Glyphs$H
        MOVC                    ; A = the word's low byte
        RET

; The display RAM cell 0xF00 + Z = A: the segment line SEG Z.
PutCell:
        B0MOV   Y, #LcdPage
        B0MOV   @YZ, A
        RET
