	ORG	0
Start:	JMP	StartLoop:
	NOP

	; the end