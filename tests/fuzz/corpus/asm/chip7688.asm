CHIP QL3P7688

start:	MOV A, #(1 + 2) * 3 - (4 / 2)
	MOV 10h, A
	B0MOV A, 0D0h
	ADD A, #0FFh & ~0Fh
	JMP start
	DW 1, 2, 3
	ERROR not here
	ECHO done
