	CHIP QL3P7077
void	Pulse(BYTE len)
	ORG 0
	JMP Start
	ORG 8
Isr:	PUSH
	Pulse(#2)
	POP
	RETI
Pulse	PROC	len
	MOV A, len
	ENDP
BYTE	Total
Start:	MOV Total, A
Main:	JMP Main
