// The message table of the assembler and the linker, and the lookup of a message by its name.
#include <cstring>

#include "asm/base/messages.h"

// One row per id, in id order. A text is a printf format; the reporting code passes the arguments in the order
// of the placeholders. The info column is filled when ERRINFO.MSG is loaded.
MessageEntry k_Messages[kMessageCount] = {
    {"Jmp_Address_Error", "the Use of Jmp Label \"%s\" is ilegal!!!", nullptr},  // 0
    {"Syntax_Error", "Syntax error happen !!!", nullptr},  // 1
    {"Syntax_No_Effect", "The statement has no effect !!!", nullptr},  // 2
    {"Detrop_SEnd", "Not Need ) but find !!!", nullptr},  // 3
    {"Miss_SStart", "Need ( but not find !!!", nullptr},  // 4
    {"Miss_SEnd", "Need ) but not find !!!", nullptr},  // 5
    {"Detrop_LEnd", "Not Need } but find !!!", nullptr},  // 6
    {"Miss_LEnd", "Need } but not find !!!", nullptr},  // 7
    {"Detrop_MarkEnd", "Not Need */ but find !!!", nullptr},  // 8
    {"Miss_MarkEnd", "Need */ but not find !!!", nullptr},  // 9
    {"Need_Space", "Need space here !!!", nullptr},  // 10
    {"Detrop_Space", "Not need space here !!!", nullptr},  // 11
    {"Detrop_Char", "Not need char here !!!", nullptr},  // 12
    {"Need_Value", "Need value but not find !!!", nullptr},  // 13
    {"Bad_Value", "Invalide value !!!", nullptr},  // 14
    {"Bad_Char", "Invalid character constant !!!", nullptr},  // 15
    {"Bad_Escape", "'%c' : unrecognized character escape sequence", nullptr},  // 16
    {"Bad_EscChr", "'%d' : too big for character", nullptr},  // 17
    {"Bad_EscLine", "Only blanks can follow the line continuation \\ !!!", nullptr},  // 18
    {"No_Bit", "Here can't use bit symbol !!!", nullptr},  // 19
    {"Need_Bit", "Here need format : XX.bit !!!", nullptr},  // 20
    {"Need_Imm", "Here need format : #xx !!!", nullptr},  // 21
    {"EQU_Fail", "Need a defined label or value !!!", nullptr},  // 22
    {"No_Operator", "Here +-*/!~() HIGH/LOW/MID can't access !!!", nullptr},  // 23
    {"Bad_Dot", "the xxx$%c can't be accessed !!!", nullptr},  // 24
    {"Bad_HMLJ", "Here only HIGH/MID/LOW/JUMP attribute can access !!!", nullptr},  // 25
    {"Bad_HML", "Here only HIGH/MID/LOW attribute can access !!!", nullptr},  // 26
    {"Bad_HL", "Here only HIGH/LOW attribute can access !!!", nullptr},  // 27
    {"Attrib_Order_Error", "The attribute must be placed before the operand !!!", nullptr},  // 28
    {"Attrib_Repeat_Error", "The attribute has been given for this operand !!!", nullptr},  // 29
    {"Cmd_X_here", "The Command can't be used at here!!!", nullptr},  // 30
    {"Cmd_X2_here", "The '%s' is invalid instruction in this chip", nullptr},  // 31
    {"Bad_String", "Invalid string format !!!", nullptr},  // 32
    {"UnAccess_Symbol", "The Symbol can't be accessed here !!!", nullptr},  // 33
    {"Undef_Symbol", "Undefined Symbol !!!", nullptr},  // 34
    {"Two_Undef", "Can't use over two undefined symbol at one express !!!", nullptr},  // 35
    {"Unknow_Command", "Unknown command !!!", nullptr},  // 36
    {"Loss_Follow_Code", "Loss following code at here", nullptr},  // 37
    {"Loss_Jump_Code", "Jmp/Call to undef space", nullptr},  // 38
    {"UnUse_Code", "The code never be used. 0x%X to 0x%X", nullptr},  // 39
    {"Mult_Code", "The code be used at Main_Program & Interrupt. 0x%X to 0x%X", nullptr},  // 40
    {"Over_Def_Range", "The value must limit 0x%X - 0x%X !!!", nullptr},  // 41
    {"Over_0x100", "The value must limit 0 - 0xFF !!!", nullptr},  // 42
    {"Over_0x10000", "The value must limit 0 - 0xFFFF !!!", nullptr},  // 43
    {"Over_Range", "The value over range !!!", nullptr},  // 44
    {"Over_Imm_Range", "The #nn value over range !!!", nullptr},  // 45
    {"Over_Bit1_Range", "The value (MM.b), MM value over range !!!", nullptr},  // 46
    {"Over_Bit2_Range", "The value (mm.B), B value over range !!!", nullptr},  // 47
    {"Over_Bit3_Range", "The bit (MM.b) of this register can't be accessed !!!", nullptr},  // 48
    {"Code_OverWrite", "The Code has overwrite from here, please check it !!!", nullptr},  // 49
    {"Data_OverWrite", "The Data has overwrite from here, please check it !!!", nullptr},  // 50
    {"Over_Code", "Over Program-Code Range !!!", nullptr},  // 51
    {"Over_Voice", "Over Voice-Code Range !!!", nullptr},  // 52
    {"Over_RAM", "Over RAM Range !!!", nullptr},  // 53
    {"Over_RAM_Bank", "Over RAM bank limit !!!", nullptr},  // 54
    {"Jmp_Over", "JMP, CALL, ... command over range !!!", nullptr},  // 55
    {"Over_OJump", "Over the JUMP range !!!", nullptr},  // 56
    {"Play_Over", "PLAY command over range !!!", nullptr},  // 57
    {"Over_List", "The List buffer has over size, force disable list !!!", nullptr},  // 58
    {"Over_Stack", "Over Stack, Please check your program for loop-include !!!", nullptr},  // 59
    {"Over_TextEqu", "Over TextEqu, Please check your program for loop-textequ !!!", nullptr},  // 60
    {"Over_Buf2", "Over Stack, Please check your program for loop-macro !!!", nullptr},  // 61
    {"Over_EZLT", "Over Stack, Please check your program for loop-struct !!!", nullptr},  // 62
    {"Buffer_Over", "Buffer over range to record data !!!", nullptr},  // 63
    {"Inter_Error", "Happen internal unknow error !!!", nullptr},  // 64
    {"NewMem_Error", "Insufficient Memory Available !!!", nullptr},  // 65
    {"INI_Error", "Chip description file error, stop compile !!!", nullptr},  // 66
    {"Source_Error", "File name format error, stop compile !!!", nullptr},  // 67
    {"File_Null", "File not exist, stop compile !!!", nullptr},  // 68
    {"File2_Null", "File '%s' not exist, stop compile !!!", nullptr},  // 69
    {"No_Chip", "missing CHIP QLxxx at head of program !!!", nullptr},  // 70
    {"Chip_Fail", "Wrong device selection !!!", nullptr},  // 71
    {"Chip_Redefined", "CHIP has been defined, stop compile !!!", nullptr},  // 72
    {"Not_In_System", "The command only be supported at system !!!", nullptr},  // 73
    {"Not_The_uC", "The command not be supported at the serial uC !!!", nullptr},  // 74
    {"Before_Chip", "The command must be placed before CHIP !!!", nullptr},  // 75
    {"After_Chip", "The command must be placed after CHIP !!!", nullptr},  // 76
    {"ICE_Break_Format", "Here need format : .Command reg1, reg2 ... !!!", nullptr},  // 77
    {"Segment_Switch", "Can't switch SEGMENT at here !!!", nullptr},  // 78
    {"Org_Add_Rule", "only ORG $ + val can access !!!", nullptr},  // 79
    {"Org_Sort_Rule", "ORG address must be from low to high !!!", nullptr},  // 80
    {"Align_Format", "Only access .ALIGN number, number = 2, 4, 8,.., 65536 !!!", nullptr},  // 81
    {"Text_Format", "Must use the format .TEXT { .. } !!", nullptr},  // 82
    {"Instr_Format", "The string position must start from 1 !!!", nullptr},  // 83
    {"Miss_Colon", "Need : but not find !!!", nullptr},  // 84
    {"Miss_Dot", "Need , but not found !!!", nullptr},  // 85
    {"Miss_SDot", "Need ; but not find !!!", nullptr},  // 86
    {"Miss_equ", "Need EQU but not find !!!", nullptr},  // 87
    {"Miss_dequ", "Need == but not find !!!", nullptr},  // 88
    {"Miss_ALU", "Need A but not found !!!", nullptr},  // 89
    {"Bad_AA", "Only @@: / @@.name: be accessed !!!", nullptr},  // 90
    {"Loss_AA", "Need @@: / @@.name , but loss !!!", nullptr},  // 91
    {"Code_AA", "@@: only can be placed at .CODE !!!", nullptr},  // 92
    {"Label_Redef", "The Label has been defined !!!", nullptr},  // 93
    {"Symbol_Redef", "The Symbol has been defined !!!", nullptr},  // 94
    {"Symbol_Redef2", "The Symbol '%s' has been defined", nullptr},  // 95
    {"Symbol_Predef", "The Symbol must be defined before used !!!", nullptr},  // 96
    {"Symbol_BadType", "The Symbol has other type !!!", nullptr},  // 97
    {"ExtName_Redef", "Extern '%s' has other type !!!", nullptr},  // 98
    {"SymName_Predef", "The Symbol '%s' must be defined before used !!!", nullptr},  // 99
    {"SymName_Redef", "The Symbol '%s' has been defined !!!", nullptr},  // 100
    {"SymName_BadType", "The Symbol '%s' has other type !!!", nullptr},  // 101
    {"PubName_Unknow", "The public '%s' is unknown !!!", nullptr},  // 102
    {"Unresolved", "unresolved external symbol : %s", nullptr},  // 103
    {"IllegalUse", "'%s' : illegal use of type '%s'", nullptr},  // 104
    {"NoVariable", "ignored on left of '%s' when no variable is declared", nullptr},  // 105
    {"ArgumentVoid", "'void' must be the only parameter", nullptr},  // 106
    {"MissBefore", "syntax error : missing '%s' before '%s'", nullptr},  // 107
    {"Symbol_Code", "The Symbol must be code label !!!", nullptr},  // 108
    {"Symbol_Data", "The Symbol must be data label !!!", nullptr},  // 109
    {"Symbol_Label", "The Symbol must be label !!!", nullptr},  // 110
    {"Symbol_Const", "The Symbol must be constant !!!", nullptr},  // 111
    {"Resource_Redef", "The Resource has been defined !!!", nullptr},  // 112
    {"Resource_NoUse", "The Resource never be used !!!", nullptr},  // 113
    {"Resource_Error", "Resource format error !!!", nullptr},  // 114
    {"Bad_Resource", "Bad Resource name !!!", nullptr},  // 115
    {"Resource_NoFind", "Resource file not be find !!!", nullptr},  // 116
    {"Resource_NoTran", "Resource file translate fail !!!", nullptr},  // 117
    {"Array_0", "Array size can't be 0 !!!", nullptr},  // 118
    {"Array_Need", "Need [ but not find !!!", nullptr},  // 119
    {"Array_Large", "Array '%s' too large to allocate", nullptr},  // 120
    {"Storage_Fail", "Unknown storage type !!!", nullptr},  // 121
    {"Data_Type", "Need the symbol which be defined by %s !!!", nullptr},  // 122
    {"Allocate_Fail", "Not enough %d WORD to allocate %s varibles", nullptr},  // 123
    {"Macro_Error", "Macro format error, stop compile !!!", nullptr},  // 124
    {"Macro_New_Error", "Not enough MACRO buffer, stop compile !!!", nullptr},  // 125
    {"MacroName_Error", "Macro_Name error, stop compile !!!", nullptr},  // 126
    {"Macro_Redef", "'%s' : macro redefinition", nullptr},  // 127
    {"Loss_Param", "Loss required macro parameter, stop compile !!!", nullptr},  // 128
    {"Tran_Param_Val", "Macro parameter translate fail, stop compile !!!", nullptr},  // 129
    {"EXITM_Fail", "EXITM only be used in macro !!!", nullptr},  // 130
    {"Macro_Param", "'%s' : unexpected in macro formal parameter list", nullptr},  // 131
    {"DefineFmt1", "missing '(' in macro invocation", nullptr},  // 132
    {"DefineFmt2", "not enough actual parameters for macro '%s'", nullptr},  // 133
    {"DefineFmt3", "too many actual parameters for macro '%s'", nullptr},  // 134
    {"TextEqu_Error", "TEXTEQU format error !!!", nullptr},  // 135
    {"TextEqu_BeUsed", "The Symbol has been used before TEXTEQU !!!", nullptr},  // 136
    {"TextEqu_Repeat", "TEXTEQU can't be defined by itself !!!", nullptr},  // 137
    {"TextEqu_Assign", "TEXTEQU symbol can't be assigned !!!", nullptr},  // 138
    {"Need_TextStr", "Need text string but not find !!!", nullptr},  // 139
    {"Struct_Fmt1", "'%s' uses undefined struct '%s'", nullptr},  // 140
    {"Struct_Fmt2", "syntax error in struct definition", nullptr},  // 141
    {"Struct_Fmt3", "'%s' base class undefined", nullptr},  // 142
    {"Struct_Fmt4", "'%s::%s' is ambiguous", nullptr},  // 143
    {"Struct_Fmt5", "could be the '%s' in base '%s' of class '%s'", nullptr},  // 144
    {"Struct_Fmt6", "or the '%s' in base '%s' of class '%s'", nullptr},  // 145
    {"Union_Fmt1", "syntax error in union definition", nullptr},  // 146
    {"Union_Fmt2", "'%s' : union cannot have base classes", nullptr},  // 147
    {"Union_Fmt3", "untagged '%s' declared no symbols", nullptr},  // 148
    {"Struct_Bit0", "'%s' : named bit field cannot have zero width", nullptr},  // 149
    {"Struct_Bit1", "'%s' : type of bit field too small for number of bits", nullptr},  // 150
    {"Struct_Bit2", "'%s' : bit field cannot have indirection", nullptr},  // 151
    {"Typedef_Fmt1", "'typedef ' : ignored on left of '%s %s' when no variable is declared", nullptr},  // 152
    {"Condiction_Error", "Condiction error, stop compile !!!", nullptr},  // 153
    {"Detrop_ELSE", "Not need ELSE here !!!", nullptr},  // 154
    {"Detrop_ELSEIF", "Not need ELSEIF here !!!", nullptr},  // 155
    {"Detrop_ENDIF", "Not need ENDIF here !!!", nullptr},  // 156
    {"Loss_ENDIF", "Need ENDIF but not find !!!", nullptr},  // 157
    {"Detrop_CASE", "Not need CASE here !!!", nullptr},  // 158
    {"Detrop_DEFAULT", "Not need DEFAULT here !!!", nullptr},  // 159
    {"Detrop_ENDS", "Not need ENDS here !!!", nullptr},  // 160
    {"Loss_ENDS", "Need ENDS but not find !!!", nullptr},  // 161
    {"ERR_Force", "Forced error", nullptr},  // 162
    {"ERR_True", "Forced error : value not equal to 0", nullptr},  // 163
    {"ERR_False", "Forced error : value equal to 0", nullptr},  // 164
    {"ERR_Blank", "Forced error : string blank", nullptr},  // 165
    {"ERR_NBlank", "Forced error : string not blank", nullptr},  // 166
    {"ERR_Define", "Forced error : symbol defined", nullptr},  // 167
    {"ERR_NDefine", "Forced error : symbol not defined", nullptr},  // 168
    {"ERR_Dif", "Forced error : strings not equal", nullptr},  // 169
    {"ERR_Idn", "Forced error : strings equal", nullptr},  // 170
    {"LOG_ANDOR", "Only && || can be use for logic operator", nullptr},  // 171
    {"LOG_L00", "missing '(' before ')'", nullptr},  // 172
    {"LOG_L01", "missing ')' before EOL", nullptr},  // 173
    {"LOG_L02", "missing operand inside '(' ')'", nullptr},  // 174
    {"LOG_AELSE", "missing .IF before .ELSExx / .ENDIF", nullptr},  // 175
    {"LOG_BENDIF", "missing .ENDIF before EOF", nullptr},  // 176
    {"LOG_AENDW", "missing .WHILE before .ENDW", nullptr},  // 177
    {"LOG_AUNTIL", "missing .REPEAT before .UNTIL", nullptr},  // 178
    {"LOG_ASWITCH", "missing .SWITCH before .ENDS", nullptr},  // 179
    {"LOG_ABREAK", "missing loop before .BREAK", nullptr},  // 180
    {"LOG_ACONTINUE", "missing loop before .CONTINUE", nullptr},  // 181
    {"LOG_GTLT", "Only == != > < >= <= can be use for compare operator", nullptr},  // 182
    {"LOG_PATTERN", "The logic expression pattern is not supported", nullptr},  // 183
    {"LOG_NOTBIT", "Only bit can be use with ! operator", nullptr},  // 184
    {"LOG_IFGO", "Need format : .IF condition GOTO label", nullptr},  // 185
    {"LOG_IFTHEN", "Need format : .IF condition THEN command", nullptr},  // 186
    {"LOG_GT255", "The compare value must be less than 256", nullptr},  // 187
    {"LOG_LT0", "The compare value can't be less than 0", nullptr},  // 188
    {"LOG_CASE", "missing .SWITCH before .CASE", nullptr},  // 189
    {"LOG_DEFAULT", "missing .SWITCH before .DEFAULT", nullptr},  // 190
    {"LOG_JMPHERE", "The jump can't go to here", nullptr},  // 191
    {"LOG_CHKCMD", "The command can't be used at logic boundary", nullptr},  // 192
    {"BAD_EXPRESS", "the expression is not valid !!!", nullptr},  // 193
    {"OP_NEED_INT", "the expression can't access label or reg for operator", nullptr},  // 194
    {"OP_SAME_TYPE", "the expression must use same type to operate", nullptr},  // 195
    {"LOSS_UNTIL", "Need .UNTIL before end of routine, but not found !!!", nullptr},  // 196
    {"LOSS_ENDW", "Need .ENDW before end of routine, but not found !!!", nullptr},  // 197
    {"LOSS_ENDIF", "Need .ENDIF before end of routine, but not found !!!", nullptr},  // 198
    {"LOSS_ENDS", "Need .ENDS before end of routine, but not found !!!", nullptr},  // 199
    {"Proc_Exist", "The PROC not be ended, stop compile !!!", nullptr},  // 200
    {"Endp_Loss", "The PROC '%s' loss ENDP !!", nullptr},  // 201
    {"Endp_Match", "The ENDP not match to the PROC !!!", nullptr},  // 202
    {"Param_Match", "The parameter is not match to the PROC", nullptr},  // 203
    {"Param_Default", "Bad default value of parameter !!!", nullptr},  // 204
    {"Param_DefMem", "The reference parameter can't use immediate default !!!", nullptr},  // 205
    {"Param_TypeDiff", "second ASM linkage of overloaded function not allowed : parameter %d", nullptr},  // 206
    {"Param_Redef_Def", "redefinition of default parameter : parameter %d", nullptr},  // 207
    {"Param_See_Declar", "         see declaration of '%s'", nullptr},  // 208
    {"Proc_P_Redefined", "redefinition of formal parameter '%s'", nullptr},  // 209
    {"Var_Keyword", "Can not use keyword : '%s' for variable !!!", nullptr},  // 210
    {"Var_Redefined", "'%s' : redefinition", nullptr},  // 211
    {"Local_Syntax", "Need format : LOCAL name1 [[,] name2 ..]", nullptr},  // 212
    {"Local_Redefined", "The local name '%s' has been declared !!!", nullptr},  // 213
    {"Local_Undef", "The local name '%s' not be defined !!!", nullptr},  // 214
    {"Local_NotSupport", "LOCAL '%s' only support label type !!!", nullptr},  // 215
    {"Local_Error", "LOCAL only be used in macro !!!", nullptr},  // 216
    {"Public_Syntax", "Need format : Public name1 [[,] name2 ..]", nullptr},  // 217
    {"Public_Keyword", "Can not use keyword for public !!!", nullptr},  // 218
    {"Public_Redefined", "The public name has been declared !!!", nullptr},  // 219
    {"Extern_Proc", "Need format : EXTERN PROC name(type, ..) !!!", nullptr},  // 220
    {"Extern_Format", "Need format : EXTERN type name !!!", nullptr},  // 221
    {"Extern_Syntax", "EXTERN syntax error !!!", nullptr},  // 222
    {"Extern_Redef", "The extern name has been declared !!!", nullptr},  // 223
    {"LIB_Symbol", "%s : the %s symbol '%s' has other type ...", nullptr},  // 224
    {"LIB_Symbol2", "\"%s %s\" already defined in %s", nullptr},  // 225
    {"NO_CATCH", "No find such error at the command", nullptr},  // 226
    {"ERR_CATCH", "No defined the error command", nullptr},  // 227
    {"NULL_CATCH", "", nullptr},  // 228
    {"Bug_B0MOV_86", "In B0MOV M, #I, the #I can't be #0E6h, #0E7h", nullptr},  // 229
    {"Bug_PCL_FEFF", "Write PCL can't be placed at address xxFEh, xxFFh", nullptr},  // 230
    {"Bug_PCL_FDFE", "Write PCL can't be placed at address xxFDh, xxFEh", nullptr},  // 231
    {"Bug_PCL_READ_FEFF", "Read PCL can't be placed at address xxFEh, xxFFh", nullptr},  // 232
    {"Bug_RBANK", "The bit command on RBANK may fail, please check it !!!", nullptr},  // 233
    {"Bug_Q3832P", "Q38P, Q32P must use DW with high byte != 0", nullptr},  // 234
    {"Bug_ICE_AF", "Instant addressing mode can not use #0AFh, please call QUELT FAE", nullptr},  // 235
    {"Bug_B0XCH_80FF", "In B0XCH A, M, the address of M can't be 0x80 ~ 0xFF (system register)", nullptr},  // 236
    {"Bug_BitTest0", "BTS0 can't be used in this chip", nullptr},  // 237
    {"Bug_BitTest1", "BTS1 can't be used in this chip", nullptr},  // 238
    {"Need_AluImm", "Here need parament : ALU or #xx !!!", nullptr},  // 239
    {"Msg_LossIntr", "No find interrupt-routine at ORG 8", nullptr},  // 240
    {"Msg_AsmRETI", "Before RETI, please use <POP> <B0XCH A, m> to protect FZ", nullptr},  // 241
    {"Msg_AddPCL", "The JMP command over 256 boundary", nullptr},  // 242
    {"Chk_Code_0_3", "ORG 0 - 3 must be NOP and JMP to ORG 8 or above !!!", nullptr},  // 243
    {"Chk_Code_4_7", "ORG 4 - 7 are reserved, can't place code !!!", nullptr},  // 244
    {"Chk_Code_8", "ORG 8 must be JMP or NOP !!!", nullptr},  // 245
    {"Chk_Code_0", "ORG 0 must be NOP !!!", nullptr},  // 246
    {"Chk_Code_3E4_3FB", "ORG 0x3E4 - 0x3FB are reserved, must be 0 !!!", nullptr},  // 247
    {"TestCode_OverWrite", "Test-file has some bug, please call QuElT engineer ...", nullptr},  // 248
    {"Chk_Option_Rule", "Code option rule error !!!", nullptr},  // 249
    {"Chk_Option_Loss", "Loss code option define !!!", nullptr},  // 250
    {"Chk_Option_Pos1", "Code option must be placed after CHIP !!!", nullptr},  // 251
    {"Chk_Option_Pos2", "Code option must be placed in .Code_Option block !!!", nullptr},  // 252
    {"Chk_Option_Redef", "The code option has been defined !!!", nullptr},  // 253
    {"Chk_Option_Hide", "The code option is hidden !!!", nullptr},  // 254
    {"Chk_Option_NoDef1", "The code option is not defined !!!", nullptr},  // 255
    {"Chk_Option_NoDef2", "Unknown code option name !!!", nullptr},  // 256
    {"Opt_HighClk_2", "High clock code option must be /2 !!!", nullptr},  // 257
    {"Opt_OSG_Enable", "Code option OSG must be enabled !!!", nullptr},  // 258
    {"Over_IP_Bound", "The code may be over 16K boundary, please check it !!!", nullptr},  // 259
    {"Over_0x8087", "The value must limit 0x80 - 0x87 !!!", nullptr},  // 260
    {"Over_0x808F", "The value must limit 0x80 - 0x8F !!!", nullptr},  // 261
    {"Over_B0cmd", "The B0xxx command only access memory < 0x100 !!!", nullptr},  // 262
    {"Err_RBANK", "Error RAM bank at access RAM 0x%X (RBANK = %d)", nullptr},  // 263
    {"RAM_ReadOnly", "The register is read only !!!", nullptr},  // 264
    {"RAM_WriteOnly", "The register is write only !!!", nullptr},  // 265
    {"RAM_XModify", "The \"Read then Modify Write\" instruction (e.g. ADD M, A) can't access the system register '%s' (0x%X)", nullptr},  // 266
    {"RAM_NoUse", "The register not be used in this chip !!!", nullptr},  // 267
    {"BIT_ReadOnly", "The bit is read only !!!", nullptr},  // 268
    {"BIT_WriteOnly", "The bit is write only !!!", nullptr},  // 269
    {"BIT_NoUse", "The bit not be used in this chip !!!", nullptr},  // 270
    {"BIT_MoveOnly", "The bit only can be accessed by move command !!!", nullptr},  // 271
    {"RAM_WriteHigh", "This value of A must or with 0x%X", nullptr},  // 272
    {"RAM_WriteLow", "This value of A must and with 0x%X", nullptr},  // 273
    {"Roll_Pos", "Rolling_Code only placed at .CODE !!!", nullptr},  // 274
    {"Roll_Cnt", "Rolling_Code word length must be 1 - 4 !!!", nullptr},  // 275
    {"Roll_EvenAdr", "Rolling_Code address can't be even !!!", nullptr},  // 276
    {"Roll_1or8Adr", "Rolling_Code can't be placed at address 0 or over address 8 !!!", nullptr},  // 277
    {"Unique_Pos", "Unique_Code only placed at .CODE !!!", nullptr},  // 278
    {"Unique_Cnt", "Unique_Code word length must be 2 !!!", nullptr},  // 279
    {"Unique_Adr", "Unique_Code address only placed at the address 0x%X !!!", nullptr},  // 280
    {"Chk_Green_B0BSET", "After GREEN mode command need B0BSET 0FFh.7 and NOP !!!", nullptr},  // 281
    {"Chk_Green_NOP", "After GREEN mode command need NOP !!!", nullptr},  // 282
    {"Chk_Green_B0BSET_0XEF", "After GREEN mode command need B0BSET 0EFh.7 and NOP !!!", nullptr},  // 283
    {"Chip_Format", "only <CHIP xx, PIC> can be access", nullptr},  // 284
    {"AsmOpt_Format", ".Assembly Option num title, str0, str1 !!", nullptr},  // 285
    {"AsmOpt2_Format", ".Assembly MASK_TEST_CODE v4, v5, v6, v7 format fail !!", nullptr},  // 286
    {"AsmOpt3_Format", "Loss .Assembly MASK_TEST_CODE v4, v5, v6, v7 !!", nullptr},  // 287
    {"AsmOpt4_Format", ".INC format fail !!", nullptr},  // 288
    {"HelpOpt_Format", ".Help { name : \"text\" } format fail !!", nullptr},  // 289
    {"Over_AuxiOpt", "Over 64 auxiliary option lists !!", nullptr},  // 290
    {"PicAsm1_Format", "Only [ Command Mem, W/F ] can access !!", nullptr},  // 291
    {"PicAsm2_Format", "Only [ Command Mem, Bit ( < 8) ] can access !!", nullptr},  // 292
    {"PicAsm3_Format", "Only 0xD1 .. 0xD7 can access !!", nullptr},  // 293
    {"Not_Support_$", "Not support $ at here !!!", nullptr},  // 294
    {"Not_Support_B0_B_ST01", "B0BTS0/B0BTS1 on 0xD0 - 0xD5 not be supported at this chip !!!", nullptr},  // 295
    {"Over_0x2000", "The value must limit 0 - 0x1FFF !!!", nullptr},  // 296
    {"Roll_13bit_Cnt", "Rolling_Code word length must be 1 - 8 !!!", nullptr},  // 297
    {"Roll_13bit_EvenNum", "Rolling_Code word length must be even !!!", nullptr},  // 298
    {"Roll_Avoid", "Rolling_Code can't be placed at address 1 - 0xFF in this chip !!!", nullptr},  // 299
    {"DB_OneByte", "DB need one byte!!", nullptr},  // 300
    {"Detrop_DBE", "Not need DBE here !!!", nullptr},  // 301
    {"Loss_DBE", "Need DBE but not find !!!", nullptr},  // 302
    {"Need_DB", "Only DB can be used between DBS and DBE !!!", nullptr},  // 303
    {"Error_Return", "", nullptr},  // 304
};

namespace {

// Folds one character to lower case by a plain range test on the ASCII letters, so the result does
// not change with the C locale as std::tolower may. It also accepts a negative char value, which
// std::tolower does not allow apart from EOF. Digits, '_' and '$', which occur in the message
// names, come back unchanged, and so does a byte of 0x80 or above, whether char is signed or
// unsigned. SameIgnoringCase passes both sides of its comparison through here.
char AsciiLower(char c)
{
    // The subtraction gives the letter's position in the alphabet and the addition moves it to the
    // lower-case run: 'L' is 76, 76 - 65 + 97 = 108, which is 'l'. The arithmetic is done in int,
    // hence the cast back; the largest result is 122 for 'Z', which fits a signed char. Setting
    // bit 0x20 without the range test would not be equivalent: it would turn '_' (0x5F) into 0x7F,
    // and '_' is the separator in nearly all of the message names.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares exactly length characters of a and b, treating ASCII upper and lower case as equal. It
// does not look for a terminating zero in either string, so both must have at least length
// readable characters, and it cannot tell whether one of them goes on after that point.
// AsmFindMessageByName meets both conditions by comparing the lengths before it calls. A length of
// zero or less gives true, because no character differs; the lookup turns such a length away at
// its start.
bool SameIgnoringCase(const char* a, const char* b, int length)
{
    // The bound is the length given by the caller and not a zero byte, since b is the searched
    // name and may be a slice of a longer text with no terminator after it. The index is an int to
    // match the parameter, so a negative length simply runs no pass.
    for (int i = 0; i < length; ++i) {
        // Both sides are folded because either may hold capitals: the rows are spelled in mixed
        // case, as in Syntax_Error, and the searched name comes in as the caller has it. Folding
        // only the name would make 's' differ from the 'S' of the row. The first difference ends
        // the comparison, so most rows of equal length are rejected after a character or two. A
        // zero byte inside the searched name counts as an ordinary character and matches nothing
        // here, because the row has no zero within its first length characters.
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    // Reached only when no position differed. This says that the strings are equal over length
    // characters, and it amounts to equality of the whole names only because the lookup has
    // already found the row name to be exactly that long.
    return true;
}

}  // namespace

// Returns the id of the message with the given name, or -1 when there is none. The id is the row's
// index in k_Messages, so inserting or moving a row changes what callers get back. Id 0 is a real
// message (Jmp_Address_Error), so a result has to be tested for being negative and not for being
// zero. The name is length characters starting at name and needs no terminator: a pointer to the
// start of "Syntax_Error, 5" with length 12 gives id 1. Only the name column is read, so the
// answer is the same before and after the info column is filled.
int AsmFindMessageByName(const char* name, int length)
{
    // A null name or a length of zero or less gives the same answer as an unknown name, so the
    // caller needs no separate test for an empty word. The null test has to come before the loop,
    // where memcmp and SameIgnoringCase read through the pointer. Past this line length is at
    // least 1, so the casts to size_t below keep its value; a negative length would turn into a
    // huge unsigned number.
    if (name == nullptr || length <= 0)
        return -1;
    // Two pairs of rows differ only in case (Loss_ENDIF / LOSS_ENDIF, Loss_ENDS / LOSS_ENDS). A name spelled
    // exactly as a row names that row; otherwise the first row that matches ignoring case is taken, so that
    // every row stays reachable by its own spelling.
    int caseless = -1;
    // The scan goes upwards through the ids, and that order decides which row a name matches when
    // its spelling fits two rows only by ignoring case. Lookup of "loss_endif" meets row 157
    // (Loss_ENDIF) before row 198 (LOSS_ENDIF) and so gives 157; swapping those rows would change
    // which message such a name selects. An exact match ends the loop early, while a match that
    // differs in case, or no match at all, costs a pass over the whole table.
    for (int id = 0; id < kMessageCount; ++id) {
        // Each index below kMessageCount must have a row with a non-null name, because strlen on
        // the next line reads through this pointer without a test. When a message is added, the
        // count and the table have to grow together: a count larger than the number of rows
        // written out would leave entries at the end with no name given to them.
        const char* rowName = k_Messages[id].name;
        // Comparing lengths first does two jobs. It keeps a shortened name from matching a longer
        // row: "Struct_Fmt" has 10 characters and Struct_Fmt1 has 11, so the row is passed over
        // although its first 10 characters agree. It also guarantees that the two comparisons
        // below, which both run for length characters, stay inside the row name. Nothing is
        // trimmed, so a trailing blank counted in length makes the name one character too long for
        // its row and the lookup fails.
        if (std::strlen(rowName) != static_cast<size_t>(length))
            continue;
        // The exact test comes before the caseless one and returns at once, even if an earlier row
        // was already remembered in caseless. For "LOSS_ENDIF", row 157 differs from the second
        // letter on and is only remembered; row 198 then matches byte for byte and 198 is
        // returned. Taking the first caseless match directly would give 157 here and leave row 198
        // out of reach. Two rows with an identical spelling would still not both be reachable,
        // since the lower id returns first, so a new row needs a spelling of its own. memcmp takes
        // an explicit length and so does not depend on a terminator after name.
        if (std::memcmp(rowName, name, static_cast<size_t>(length)) == 0)
            return id;
        // The test caseless < 0 keeps the first caseless match and stops later rows from replacing
        // it: for "loss_ends", row 161 is stored and row 199 no longer changes it. It has to
        // compare with a negative value, because 0 is a valid id; "jmp_address_error" stores 0,
        // which must count as found. Since && evaluates from the left, the character comparison is
        // also skipped for the rest of the scan once a candidate is held. The loop still goes on
        // after storing one, because a later row may match exactly.
        if (caseless < 0 && SameIgnoringCase(rowName, name, length))
            caseless = id;
    }
    // Reached only when no row has the exact spelling. The value is then the lowest id that
    // matches apart from case, as in 1 for "SYNTAX_ERROR", or the initial -1 when no row matched
    // in either way. The -1 is the same value that the guard at the top returns, so a caller
    // cannot tell an unknown name from an empty or null one.
    return caseless;
}
