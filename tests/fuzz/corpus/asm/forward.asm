CHIP QL3P7077
	MOV A, #later
	NOP
later:	JMP @F
@@:	NOP
	MOV A, #((((1))))
	MOV A, #"A"
	MOV A, #5 % 3 << 2 >> 1 | 1 ^ 2
.ENDP
	NOP
