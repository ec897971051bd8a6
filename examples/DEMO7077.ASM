; DEMO7077.ASM - the bundled example: a program for the QL3P7077, a standard-core OTP chip.
;
; scripts/run.sh builds it when given no arguments (k7asm /a DEMO7077.ASM). The build writes, beside the
; source, the program file DEMO7077.QL3, the listing DEMO7077.LST and the message file DEMO7077.ERR.

        CHIP    QL3P7077        ; the chip's description, USE_INC2/QL3P7077.INC, sets its ROM, RAM and options

        ECHO    Demo program for the QL3P7077
