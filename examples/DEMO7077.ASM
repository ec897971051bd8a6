; DEMO7077.ASM - the bundled example: a program for the QL3P7077, a standard-core OTP chip.
;
; A key counter with a running light. Timer 0 interrupts at a steady rate; at each tick the main loop reads the
; key on P0.0, counts its presses in two decimal digits on the seven-segment outputs P1 (units) and P2 (tens),
; moves a light along P5 at every fourth tick (each press turns it round; it stands still once the count reaches
; the alarm value), and adds the ticks to a 16-bit total: every 1000 ticks make a lap, which toggles the decimal
; point of P2 and lets a held light run again. At start-up it clears the RAM, sums the words of its data table and
; reads the lap's length and the alarm value from it.
;
; scripts/run.sh builds it when given no arguments (k7asm /a DEMO7077.ASM). The build writes, beside the
; source, the program file DEMO7077.QL3, the listing DEMO7077.LST and the message file DEMO7077.ERR. Words 4-7
; stay free: the chip puts its test words there, and the option words go to the top of the ROM.
;
; The chip description (USE_INC2/QL3P7077.INC) declares the chip's registers and their bits; the include file
; DEMODEFS.INC beside this source names the program's RAM cells and holds its small macro library (BankSel, Copy).
; Registers, as the chip description names them:
;   82h R, 83h Z, 84h Y, 85h X   X:Y:Z addresses the ROM for MOVC (R takes the high byte), Y:Z the RAM for
;                                E7h (@YZ)
;   86h PFLAG (bit 2: FC)        87h RBANK, the bank of the banked operands
;   C1h P1M, C2h P2M, C5h P5M    the pins' directions (1: output)
;   C8h INTRQ, C9h INTEN         bit 4: timer 0
;   CAh OSCM                     bit 6 clears the watchdog
;   CEh PCL                      the program counter's low byte
;   D0h-D5h P0-P5                the ports
;   D8h T0M, D9h T0C             timer 0's mode and counter
;   DFh STKP                     bit 7: GIE, interrupts enabled
;   E0h P0UR                     P0's pull-up resistors

        CHIP    QL3P7077        ; the chip's description, USE_INC2/QL3P7077.INC, sets its ROM, RAM and options
        INCLUDE DEMODEFS.INC    ; the program's RAM names and macros

; The code options, in the block that the Code Option dialog keeps: the program locked against reading back, the
; watchdog in normal mode, a 1-10 MHz crystal with one instruction every four clocks, P1.1 as the reset pin, the
; low-voltage flag below 2.4 V, the noise filter on. They are settled, so the window does not show the dialog
; after each build; without the next line it does (read-only until "Update Code Option" is pressed).
        .NO_CODE_OPTION_WINDOW
//{{QUELT_CODE_OPTION
        .Code_Option    Security        Enable
        .Code_Option    Watch_Dog       Enable
        .Code_Option    High_Clk        Xtal_4M
        .Code_Option    Fcpu            Fhosc_4
        .Code_Option    Reset_Pin       Reset
        .Code_Option    LVD             LVD_M
        .Code_Option    Noise_Filter    Enable
//}}QUELT_CODE_OPTION

        ECHO    Demo program for the QL3P7077

        ORG     0
        JMP     Start           ; the reset vector, word 0; words 1-7 stay free

        ORG     8

; ---- the interrupt, word 8 ------------------------------------------------------------------------------------
; The main loop's registers are kept: A in AccBuf (B0XCH changes no flag), 80h-87h (PFLAG and RBANK among them)
; in the shadow bank.
Isr:    B0XCH   A, AccBuf       ; A into AccBuf
        PUSH
        BankSel 0               ; RBANK = 0 inside the interrupt; POP gives the program its own back
        B0BTS1  FT0IRQ          ; INTRQ: timer 0's request?
        JMP     IsrEnd
        B0BCLR  FT0IRQ          ; taken
        B0MOV   A, Reload               
        B0MOV   T0C, A          ; T0C: the next period
        INCMS   Ticks           ; Ticks + 1
        NOP                     ; (its skip at 0 changes nothing)
        B0BSET  Flags.0         ; a tick for the main loop         
IsrEnd: POP
        B0XCH   A, AccBuf       ; A back from AccBuf
        RETI

; ---- data: the start values, read back through MOVC ----------------------------------------------------------
; One 16-bit word each: MOVC gives its low byte in A and its high byte in R.
Limits: DW      1000            ; Limit: the ticks of a lap (03E8h)
        DW      0x25            ; Alarm: the count that holds the light
LimitsEnd:                      ; the first word after the table

; ---- start-up -------------------------------------------------------------------------------------------------
Start:  BankSel 0               ; the banked operands below address bank 0
        CALL    ClearRam
        CALL    RomSum
        CALL    InitPorts
        B0MOV   X, #0           ; X:Y:Z = Limits, the table's first word
        B0MOV   Y, #Limits$H
        B0MOV   Z, #Limits$L
        MOVC                    ; A = 0E8h, R = 03h
        BankSel 1
        MOV     LimitLow, A     ; Limit = 1000
        B0MOV   A, R
        MOV     LimitHigh, A
        BankSel 0
        INCMS   Z               ; the table's next word (Z does not reach 0 here)
        NOP
        MOVC
        MOV     Alarm, A        ; at 25 presses       
        Copy    Light, #0x01    ; P5.0
        Copy    Divider, #4
        MOV     A, #0
        SUB     A, #100         ; 256 - 100: timer 0 overflows after 100 counts
        MOV     Reload, A               
        B0MOV   T0C, A          ; T0C
        MOV     A, #0x80
        B0MOV   T0M, A          ; T0M: timer 0 on, one count per 256 cycles
        B0BSET  FT0IEN          ; INTEN: timer 0
        B0BSET  FGIE            ; STKP: GIE, interrupts on

; ---- the main loop --------------------------------------------------------------------------------------------
Main:   B0BSET  FWDRST          ; OSCM: clear the watchdog
        BTS1    Flags.0         ; a tick?         
        JMP     Main
        BCLR    Flags.0
        CALL    ReadKey
        CALL    Beat
        CALL    ShowCount
        CALL    AddTotal
        CALL    CheckAlarm
        JMP     Main

; ---- subroutines ----------------------------------------------------------------------------------------------

; Clears bank 1, then bank 0, through @YZ (E7h), from the top of each bank down.
ClearRam:
        B0MOV   Y, #1           ; Y = 1: bank 1 first
ClearBank:
        B0MOV   Z, #0x7F        ; Z: the top of the bank
@@:     CLR     @YZ             ; @YZ: the cell Y:Z
        DECMS   Z               ; Z - 1, skip at 0
        JMP     @B
        CLR     @YZ             ; and the bank's cell 0
        B0BTS1  Y.0             ; Y.0: bank 1 was cleared, bank 0 comes next
        RET
        B0BCLR  Y.0             ; Y = 0
        JMP     ClearBank

; Sum = the 16-bit sum of the data table's words, read back through MOVC: the table's self-test. MOVC reads data
; words only: the simulator stops a run at a MOVC of an instruction word ("The command access to undefined ROM !!!").
RomSum: B0MOV   X, #0           ; X = 0
        B0MOV   Y, #Limits$H    ; Y:Z = the table's first word
        B0MOV   Z, #Limits$L
        CLR     SumLow                         
        CLR     SumHigh                         
@@:     MOVC                    ; A = the low byte, R = the high byte of ROM word Y:Z
        ADD     SumLow, A
        B0MOV   A, R            ; R
        ADC     SumHigh, A      ; the high byte and the carry of the low one
        INCMS   Z               ; Z + 1 (it does not reach 0 here)
        NOP
        B0MOV   A, Z            ; Z
        CMPRS   A, #LimitsEnd$L ; past the table's last word? skip the jump then
        JMP     @B
        RET

; The pins: P1, P2 and P5 drive, P0.0 reads the key with its pull-up.
InitPorts:
        MOV     A, #0xFF
        B0MOV   P1M, A          ; P1M
        B0MOV   P2M, A          ; P2M
        B0MOV   P5M, A          ; P5M
        B0MOV   A, P0UR         ; P0UR
        OR      A, #0x01        ; P0.0's pull-up on
        B0MOV   P0UR, A
        RET

; A new press of the key turns the light round and counts.
ReadKey:
        B0MOV   A, P0           ; P0: the key on P0.0 reads 0 while pressed
        XOR     A, #0xFF        ; pressed keys as ones
        AND     A, #0x01        ; P0.0 only
        MOV     Temp, A         ; the key now      
        XOR     A, KeyLast      ; the keys that changed since the last tick
        AND     A, Temp         ; and are down now: a new press
        XCH     A, Temp         ; A = the key now, Temp = the new press
        MOV     KeyLast, A               
        BTS1    Temp.0          ; a new press?
        RET
        MOV     A, #0x04
        XOR     Flags, A        ; Flags.2: the light turns round
        INCS    Presses         ; Presses + 1; at 0 the store is skipped and Presses stays 255
        MOV     Presses, A
        JMP     CountUp         ; and the decimal count

; Count + 1 in decimal; a carry out of the two digits goes to Hundreds.
CountUp:
        MOV     A, Count
        ADD     A, #1               
        DAA                     ; back to two decimal digits, FC the carry out of them
        MOV     Count, A
        MOV     A, #0
        ADC     Hundreds, A     ; Hundreds + FC
        RET

; The light moves at every fourth tick, unless the alarm holds it.
Beat:   BTS0    Flags.1         ; the alarm count was reached         
        RET                     ; the light stands still
        DECS    Divider         ; A = Divider - 1; skip the jump when that is 0
        JMP     @F
        CALL    RunLight
        MOV     A, #4           ; the divider starts again
@@:     MOV     Divider, A               
        RET

; One step of the light, in the direction of Flags.2, round the eight pins of P5.
RunLight:
        B0BCLR  FC              ; PFLAG.FC = 0: nothing rotates in
        BTS0    Flags.2         ; the light runs right         
        JMP     @F
        RLCM    Light           ; one place left       , bit 7 into FC
        B0BTS0  FC              ; FC: it fell off the top
        BSET    Light.0         ; and starts again at the bottom
        JMP     ShowLight
@@:     RRCM    Light           ; one place right       , bit 0 into FC
        B0BTS0  FC              ; FC: it fell off the bottom
        BSET    Light.7         ; and starts again at the top
ShowLight:
        MOV     A, Light
        B0MOV   P5, A           ; P5
        RET

; Count's two digits on P1 (units) and P2 (tens, with the decimal point of DotMask).
ShowCount:
        MOV     A, Count
        AND     A, #0x0F        ; the units               
        CALL    Segments
        B0MOV   P1, A           ; P1
        SWAP    Count           ; A = Count with its digits exchanged
        AND     A, #0x0F        ; the tens
        CALL    Segments
        OR      A, DotMask               
        B0MOV   P2, A           ; P2
        RET

; A = a digit 0-9 -> A = its segments, a in bit 0 to g in bit 6.
Segments:
        B0BCLR  FC              ; PFLAG.FC = 0
        MOV     Temp, A
        RLC     Temp            ; A = 2                * the digit: each entry below is two words
        B0ADD   PCL, A          ; PCL + A: the entry of the digit
        MOV     A, #0x3F        ; 0
        RET
        MOV     A, #0x06        ; 1
        RET
        MOV     A, #0x5B        ; 2
        RET
        MOV     A, #0x4F        ; 3
        RET
        MOV     A, #0x66        ; 4
        RET
        MOV     A, #0x6D        ; 5
        RET
        MOV     A, #0x7D        ; 6
        RET
        MOV     A, #0x07        ; 7
        RET
        MOV     A, #0x7F        ; 8
        RET
        MOV     A, #0x6F        ; 9
        RET

; Total + the ticks of this pass; Load follows their average; every 1000 ticks make a lap.
AddTotal:
        MOV     A, #0
        B0XCH   A, Ticks        ; A = Ticks and Ticks = 0 in one word, which no interrupt can split
        MOV     Temp, A
        ADD     A, Load
        MOV     Load, A         ; (MOV keeps FC, the carry of the sum)
        RRC     Load            ; A = the nine-bit sum / 2
        MOV     Load, A
        MOV     A, Temp
        BankSel 1
        ADD     TotalLow, A
        MOV     A, #0
        ADC     A, TotalHigh    ; + the carry
        MOV     TotalHigh, A
        Copy    LeftLow, TotalLow   ; Left = Total
        Copy    LeftHigh, TotalHigh
        MOV     A, LimitLow
        SUB     LeftLow, A      ; Left = Limit - Left, low byte
        MOV     A, LimitHigh
        SBC     LeftHigh, A     ; and high byte, with the borrow
        BankSel 0
        B0BTS0  FC              ; FC = 0: the total went past the limit
        RET
        BankSel 1
        MOV     A, TotalLow     ; Total = Total - Limit
        SUB     A, LimitLow
        MOV     TotalLow, A
        MOV     A, TotalHigh
        SBC     A, LimitHigh
        MOV     TotalHigh, A
        BankSel 0
        MOV     A, #0x80
        XOR     DotMask, A      ; the decimal point changes at each lap
        MOV     A, #0xFD
        AND     Flags, A        ; Flags.1 = 0: the light runs again
        RET

; When the count reaches the alarm value, the light stops and jumps to the other half of P5, until the next lap.
CheckAlarm:
        BTS0    Flags.1         ; reached already         
        RET
        MOV     A, Count
        CMPRS   A, Alarm        ; = Alarm? skip the return then
        RET
        MOV     A, #0x02
        OR      Flags, A        ; Flags.1
        SWAPM   Light           ; the other four pins       
        RET

ProgramEnd:                     ; the first word after the program
