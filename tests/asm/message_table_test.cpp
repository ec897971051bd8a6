// The message table: every row named as its id, every text a format the reporters can fill, and the texts that
// the reporting code relies on exactly as the system words them.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "asm/base/messages.h"

namespace {

// One expected row of k_Messages, pairing the id with the spelling its name field must have. The
// id serves as the index into k_Messages too, so the position of an entry in the list below has to
// match its id.
struct IdName {
    // Compared with the entry's own position before it is used as an index, so a wrong id is
    // reported instead of reading another row.
    int id;
    // Points at a string literal, so it stays valid for the whole run and nothing here owns or
    // frees it.
    const char* name;
};

// Builds the id and its text from one token, so the two cannot drift apart: ROW(Over_Code) becomes
// {msg::Over_Code, "Over_Code"}. The # operator keeps the case as written, which matters for pairs
// such as Loss_ENDIF and LOSS_ENDIF.
#define ROW(n) {msg::n, #n}
// Every enumerator with the name its row must carry. '$' cannot stand in an enumerator, so row 294 is spelt out.
const IdName kAllIds[] = {
    ROW(Jmp_Address_Error),
    ROW(Syntax_Error),
    ROW(Syntax_No_Effect),
    ROW(Detrop_SEnd),
    ROW(Miss_SStart),
    ROW(Miss_SEnd),
    ROW(Detrop_LEnd),
    ROW(Miss_LEnd),
    ROW(Detrop_MarkEnd),
    ROW(Miss_MarkEnd),
    ROW(Need_Space),
    ROW(Detrop_Space),
    ROW(Detrop_Char),
    ROW(Need_Value),
    ROW(Bad_Value),
    ROW(Bad_Char),
    ROW(Bad_Escape),
    ROW(Bad_EscChr),
    ROW(Bad_EscLine),
    ROW(No_Bit),
    ROW(Need_Bit),
    ROW(Need_Imm),
    ROW(EQU_Fail),
    ROW(No_Operator),
    ROW(Bad_Dot),
    ROW(Bad_HMLJ),
    ROW(Bad_HML),
    ROW(Bad_HL),
    ROW(Attrib_Order_Error),
    ROW(Attrib_Repeat_Error),
    ROW(Cmd_X_here),
    ROW(Cmd_X2_here),
    ROW(Bad_String),
    ROW(UnAccess_Symbol),
    ROW(Undef_Symbol),
    ROW(Two_Undef),
    ROW(Unknow_Command),
    ROW(Loss_Follow_Code),
    ROW(Loss_Jump_Code),
    ROW(UnUse_Code),
    ROW(Mult_Code),
    ROW(Over_Def_Range),
    ROW(Over_0x100),
    ROW(Over_0x10000),
    ROW(Over_Range),
    ROW(Over_Imm_Range),
    ROW(Over_Bit1_Range),
    ROW(Over_Bit2_Range),
    ROW(Over_Bit3_Range),
    ROW(Code_OverWrite),
    ROW(Data_OverWrite),
    ROW(Over_Code),
    ROW(Over_Voice),
    ROW(Over_RAM),
    ROW(Over_RAM_Bank),
    ROW(Jmp_Over),
    ROW(Over_OJump),
    ROW(Play_Over),
    ROW(Over_List),
    ROW(Over_Stack),
    ROW(Over_TextEqu),
    ROW(Over_Buf2),
    ROW(Over_EZLT),
    ROW(Buffer_Over),
    ROW(Inter_Error),
    ROW(NewMem_Error),
    ROW(INI_Error),
    ROW(Source_Error),
    ROW(File_Null),
    ROW(File2_Null),
    ROW(No_Chip),
    ROW(Chip_Fail),
    ROW(Chip_Redefined),
    ROW(Not_In_System),
    ROW(Not_The_uC),
    ROW(Before_Chip),
    ROW(After_Chip),
    ROW(ICE_Break_Format),
    ROW(Segment_Switch),
    ROW(Org_Add_Rule),
    ROW(Org_Sort_Rule),
    ROW(Align_Format),
    ROW(Text_Format),
    ROW(Instr_Format),
    ROW(Miss_Colon),
    ROW(Miss_Dot),
    ROW(Miss_SDot),
    ROW(Miss_equ),
    ROW(Miss_dequ),
    ROW(Miss_ALU),
    ROW(Bad_AA),
    ROW(Loss_AA),
    ROW(Code_AA),
    ROW(Label_Redef),
    ROW(Symbol_Redef),
    ROW(Symbol_Redef2),
    ROW(Symbol_Predef),
    ROW(Symbol_BadType),
    ROW(ExtName_Redef),
    ROW(SymName_Predef),
    ROW(SymName_Redef),
    ROW(SymName_BadType),
    ROW(PubName_Unknow),
    ROW(Unresolved),
    ROW(IllegalUse),
    ROW(NoVariable),
    ROW(ArgumentVoid),
    ROW(MissBefore),
    ROW(Symbol_Code),
    ROW(Symbol_Data),
    ROW(Symbol_Label),
    ROW(Symbol_Const),
    ROW(Resource_Redef),
    ROW(Resource_NoUse),
    ROW(Resource_Error),
    ROW(Bad_Resource),
    ROW(Resource_NoFind),
    ROW(Resource_NoTran),
    ROW(Array_0),
    ROW(Array_Need),
    ROW(Array_Large),
    ROW(Storage_Fail),
    ROW(Data_Type),
    ROW(Allocate_Fail),
    ROW(Macro_Error),
    ROW(Macro_New_Error),
    ROW(MacroName_Error),
    ROW(Macro_Redef),
    ROW(Loss_Param),
    ROW(Tran_Param_Val),
    ROW(EXITM_Fail),
    ROW(Macro_Param),
    ROW(DefineFmt1),
    ROW(DefineFmt2),
    ROW(DefineFmt3),
    ROW(TextEqu_Error),
    ROW(TextEqu_BeUsed),
    ROW(TextEqu_Repeat),
    ROW(TextEqu_Assign),
    ROW(Need_TextStr),
    ROW(Struct_Fmt1),
    ROW(Struct_Fmt2),
    ROW(Struct_Fmt3),
    ROW(Struct_Fmt4),
    ROW(Struct_Fmt5),
    ROW(Struct_Fmt6),
    ROW(Union_Fmt1),
    ROW(Union_Fmt2),
    ROW(Union_Fmt3),
    ROW(Struct_Bit0),
    ROW(Struct_Bit1),
    ROW(Struct_Bit2),
    ROW(Typedef_Fmt1),
    ROW(Condiction_Error),
    ROW(Detrop_ELSE),
    ROW(Detrop_ELSEIF),
    ROW(Detrop_ENDIF),
    ROW(Loss_ENDIF),
    ROW(Detrop_CASE),
    ROW(Detrop_DEFAULT),
    ROW(Detrop_ENDS),
    ROW(Loss_ENDS),
    ROW(ERR_Force),
    ROW(ERR_True),
    ROW(ERR_False),
    ROW(ERR_Blank),
    ROW(ERR_NBlank),
    ROW(ERR_Define),
    ROW(ERR_NDefine),
    ROW(ERR_Dif),
    ROW(ERR_Idn),
    ROW(LOG_ANDOR),
    ROW(LOG_L00),
    ROW(LOG_L01),
    ROW(LOG_L02),
    ROW(LOG_AELSE),
    ROW(LOG_BENDIF),
    ROW(LOG_AENDW),
    ROW(LOG_AUNTIL),
    ROW(LOG_ASWITCH),
    ROW(LOG_ABREAK),
    ROW(LOG_ACONTINUE),
    ROW(LOG_GTLT),
    ROW(LOG_PATTERN),
    ROW(LOG_NOTBIT),
    ROW(LOG_IFGO),
    ROW(LOG_IFTHEN),
    ROW(LOG_GT255),
    ROW(LOG_LT0),
    ROW(LOG_CASE),
    ROW(LOG_DEFAULT),
    ROW(LOG_JMPHERE),
    ROW(LOG_CHKCMD),
    ROW(BAD_EXPRESS),
    ROW(OP_NEED_INT),
    ROW(OP_SAME_TYPE),
    ROW(LOSS_UNTIL),
    ROW(LOSS_ENDW),
    ROW(LOSS_ENDIF),
    ROW(LOSS_ENDS),
    ROW(Proc_Exist),
    ROW(Endp_Loss),
    ROW(Endp_Match),
    ROW(Param_Match),
    ROW(Param_Default),
    ROW(Param_DefMem),
    ROW(Param_TypeDiff),
    ROW(Param_Redef_Def),
    ROW(Param_See_Declar),
    ROW(Proc_P_Redefined),
    ROW(Var_Keyword),
    ROW(Var_Redefined),
    ROW(Local_Syntax),
    ROW(Local_Redefined),
    ROW(Local_Undef),
    ROW(Local_NotSupport),
    ROW(Local_Error),
    ROW(Public_Syntax),
    ROW(Public_Keyword),
    ROW(Public_Redefined),
    ROW(Extern_Proc),
    ROW(Extern_Format),
    ROW(Extern_Syntax),
    ROW(Extern_Redef),
    ROW(LIB_Symbol),
    ROW(LIB_Symbol2),
    ROW(NO_CATCH),
    ROW(ERR_CATCH),
    ROW(NULL_CATCH),
    ROW(Bug_B0MOV_86),
    ROW(Bug_PCL_FEFF),
    ROW(Bug_PCL_FDFE),
    ROW(Bug_PCL_READ_FEFF),
    ROW(Bug_RBANK),
    ROW(Bug_Q3832P),
    ROW(Bug_ICE_AF),
    ROW(Bug_B0XCH_80FF),
    ROW(Bug_BitTest0),
    ROW(Bug_BitTest1),
    ROW(Need_AluImm),
    ROW(Msg_LossIntr),
    ROW(Msg_AsmRETI),
    ROW(Msg_AddPCL),
    ROW(Chk_Code_0_3),
    ROW(Chk_Code_4_7),
    ROW(Chk_Code_8),
    ROW(Chk_Code_0),
    ROW(Chk_Code_3E4_3FB),
    ROW(TestCode_OverWrite),
    ROW(Chk_Option_Rule),
    ROW(Chk_Option_Loss),
    ROW(Chk_Option_Pos1),
    ROW(Chk_Option_Pos2),
    ROW(Chk_Option_Redef),
    ROW(Chk_Option_Hide),
    ROW(Chk_Option_NoDef1),
    ROW(Chk_Option_NoDef2),
    ROW(Opt_HighClk_2),
    ROW(Opt_OSG_Enable),
    ROW(Over_IP_Bound),
    ROW(Over_0x8087),
    ROW(Over_0x808F),
    ROW(Over_B0cmd),
    ROW(Err_RBANK),
    ROW(RAM_ReadOnly),
    ROW(RAM_WriteOnly),
    ROW(RAM_XModify),
    ROW(RAM_NoUse),
    ROW(BIT_ReadOnly),
    ROW(BIT_WriteOnly),
    ROW(BIT_NoUse),
    ROW(BIT_MoveOnly),
    ROW(RAM_WriteHigh),
    ROW(RAM_WriteLow),
    ROW(Roll_Pos),
    ROW(Roll_Cnt),
    ROW(Roll_EvenAdr),
    ROW(Roll_1or8Adr),
    ROW(Unique_Pos),
    ROW(Unique_Cnt),
    ROW(Unique_Adr),
    ROW(Chk_Green_B0BSET),
    ROW(Chk_Green_NOP),
    ROW(Chk_Green_B0BSET_0XEF),
    ROW(Chip_Format),
    ROW(AsmOpt_Format),
    ROW(AsmOpt2_Format),
    ROW(AsmOpt3_Format),
    ROW(AsmOpt4_Format),
    ROW(HelpOpt_Format),
    ROW(Over_AuxiOpt),
    ROW(PicAsm1_Format),
    ROW(PicAsm2_Format),
    ROW(PicAsm3_Format),
    {msg::Not_Support_Dollar, "Not_Support_$"},
    ROW(Not_Support_B0_B_ST01),
    ROW(Over_0x2000),
    ROW(Roll_13bit_Cnt),
    ROW(Roll_13bit_EvenNum),
    ROW(Roll_Avoid),
    ROW(DB_OneByte),
    ROW(Detrop_DBE),
    ROW(Loss_DBE),
    ROW(Need_DB),
    ROW(Error_Return),
};
#undef ROW

// Ties three things together: the value of the enumerator, the place of its row in k_Messages and
// the name stored in that row. An enumerator added to the message list therefore needs its entry
// in kAllIds at the same position.
TEST(MessageTable, EveryRowCarriesTheNameOfItsId)
{
    // A missing or surplus entry stops the test here by count. It also bounds the loop, since from
    // here on an index into kAllIds is a valid index into k_Messages as well. The cast gives both
    // sides the same unsigned type.
    ASSERT_EQ(std::size(kAllIds), static_cast<size_t>(kMessageCount));
    // The index is the id that the entry must have, so the walk checks order and completeness in
    // one pass.
    for (size_t i = 0; i < std::size(kAllIds); ++i) {
        const IdName& row = kAllIds[i];
        // Were Syntax_Error left out of the list, position 1 would hold Syntax_No_Effect with id
        // 2, and 2 against 1 ends the test. Going on would report the same shift for the entries
        // after it.
        ASSERT_EQ(row.id, static_cast<int>(i)) << row.name;
        // A row without a name is reported by its number and ends the test, ahead of the text
        // comparison.
        ASSERT_NE(k_Messages[row.id].name, nullptr) << row.id;
        // The comparison is case-sensitive, unlike the lookup by name tested further down. With a
        // comparison that ignored case, the rows Loss_ENDS and LOSS_ENDS could be swapped
        // unnoticed.
        EXPECT_STREQ(k_Messages[row.id].name, row.name) << "row " << row.id;
    }
}

// The info field has to be null as long as nothing has filled it. The check looks at the shared
// table itself, so code that sets info earlier in the same process and does not put it back makes
// this test fail.
TEST(MessageTable, EveryRowHasATextAndNoInfoBeforeLoading)
{
    for (int id = 0; id < kMessageCount; ++id) {
        // Fatal, because the strlen call below has undefined behaviour on a null pointer.
        ASSERT_NE(k_Messages[id].text, nullptr) << id;
        // Not fatal, so the remaining rows are still examined and a table that was filled
        // beforehand shows up as a failure for each filled row.
        EXPECT_EQ(k_Messages[id].info, nullptr) << id;
        // Only the catch sentinel and the plain abandon carry no text: every other row is shown to the user.
        if (id == msg::NULL_CATCH || id == msg::Error_Return)
            EXPECT_STREQ(k_Messages[id].text, "") << id;
        else
            EXPECT_GT(std::strlen(k_Messages[id].text), 0u) << k_Messages[id].name;
    }
}

// Distinct means distinct byte for byte. Loss_ENDIF and LOSS_ENDIF count as two names here,
// although a lookup in other spelling, such as loss_endif, cannot tell them apart and settles on
// the first of them.
TEST(MessageTable, NamesAreDistinct)
{
    // Holds copies of the names, so names are compared by content and not by pointer. Two rows
    // with separate but equal literals would still collide. Building the copy requires a non-null
    // name.
    std::set<std::string> seen;
    // The second member of the result of insert is false when the name is already present, so of
    // two equal names it is the later row that is reported.
    for (int id = 0; id < kMessageCount; ++id)
        EXPECT_TRUE(seen.insert(k_Messages[id].name).second) << k_Messages[id].name;
}

// ---- lookup by name --------------------------------------------------------------------------------------------

TEST(MessageLookup, EveryRowIsFoundByItsOwnName)
{
    // A round trip from id to name and back to the same id. It also pins down the order of
    // preference for names that differ in case alone: a lookup that took the first match ignoring
    // case would answer Loss_ENDIF for the row LOSS_ENDIF and fail here.
    for (int id = 0; id < kMessageCount; ++id) {
        const char* name = k_Messages[id].name;
        // The length is passed without the terminating zero, because the lookup goes by the count
        // it is given. Counting the zero as well would ask for a name one character longer than
        // the row has.
        EXPECT_EQ(AsmFindMessageByName(name, static_cast<int>(std::strlen(name))), id) << name;
    }
}

// One call of AsmFindMessageByName with its result. Text and length are separate so that a case
// can offer just the front part of a longer string.
struct LookupCase {
    // May hold more characters than the lookup is told about, which is how the cases with an
    // explicit length show that the rest is ignored.
    const char* text;
    int length;  // -1: the whole text
    // The id of the row that must be found, or -1 when no row matches.
    int expected;
};

// The explicit lengths cut at a name boundary. The first 10 characters of Chk_Code_0_3 are
// Chk_Code_0, the first 15 of Over_Bit1_RangeX are Over_Bit1_Range, and the first 16 of
// chk_green_b0bset_0xef are chk_green_b0bset. In the last group, 0xD2 is the letter R (0x52) with
// its top bit set, so folding that dropped this bit would match by mistake. A hexadecimal escape
// takes in the hex digits that follow it, so a letter from a to f must not come directly after
// one.
const LookupCase kLookupCases[] = {
    {"Jmp_Address_Error", -1, msg::Jmp_Address_Error},
    {"Error_Return", -1, msg::Error_Return},
    {"NULL_CATCH", -1, msg::NULL_CATCH},
    {"Over_Range", -1, msg::Over_Range},
    {"OVER_RANGE", -1, msg::Over_Range},
    {"over_range", -1, msg::Over_Range},
    {"oVeR_bIt1_RaNgE", -1, msg::Over_Bit1_Range},
    {"Not_Support_$", -1, msg::Not_Support_Dollar},
    {"not_support_$", -1, msg::Not_Support_Dollar},
    {"Not_Support_Dollar", -1, -1},
    // A name that is a prefix of another, and the other way round.
    {"Chk_Code_0", -1, msg::Chk_Code_0},
    {"Chk_Code_0_3", -1, msg::Chk_Code_0_3},
    {"Chk_Code_0_3", 10, msg::Chk_Code_0},
    {"Chk_Code_", -1, -1},
    {"Over_Bit1", -1, -1},
    {"Over_Bit1_Range_", -1, -1},
    {"Over_Bit1_RangeX", 15, msg::Over_Bit1_Range},
    {"Chk_Green_B0BSET_0XEF", -1, msg::Chk_Green_B0BSET_0XEF},
    {"Chk_Green_B0BSET", -1, msg::Chk_Green_B0BSET},
    {"chk_green_b0bset_0xef", 16, msg::Chk_Green_B0BSET},
    // Rows that differ only in case: the exact spelling wins, any other spelling takes the first row.
    {"Loss_ENDIF", -1, msg::Loss_ENDIF},
    {"LOSS_ENDIF", -1, msg::LOSS_ENDIF},
    {"loss_endif", -1, msg::Loss_ENDIF},
    {"Loss_ENDS", -1, msg::Loss_ENDS},
    {"LOSS_ENDS", -1, msg::LOSS_ENDS},
    {"LOSS_Ends", -1, msg::Loss_ENDS},
    // Not names at all.
    {"", 0, -1},
    {"Syntax_Error", 0, -1},
    {" Syntax_Error", -1, -1},
    {"Syntax_Error ", -1, -1},
    {"Syntax-Error", -1, -1},
    {"Unknown_Message", -1, -1},
    // Case folding is ASCII only: bytes above 0x7F never match a letter.
    {"Syntax_Erro\xD2", -1, -1},
    {"\xC9rror_Return", -1, -1},
};

// Runs the table above and goes on after a failure, so one run shows which groups of cases are
// affected.
TEST(MessageLookup, NamesAreMatchedOverExactlyTheGivenLengthIgnoringCase)
{
    for (const LookupCase& c : kLookupCases) {
        // The test is for less than zero and not for zero, because 0 is a length of its own: the
        // case of Syntax_Error with length 0 must reach the lookup as an empty name. It follows
        // that a negative length cannot be tried through this table, and a separate test below
        // does that.
        int length = c.length < 0 ? static_cast<int>(std::strlen(c.text)) : c.length;
        // The quotes in the failure text make a leading or trailing blank visible, which is the
        // whole difference between some of the cases and a valid name.
        EXPECT_EQ(AsmFindMessageByName(c.text, length), c.expected) << '"' << c.text << "\" length " << length;
    }
}

// The length is the sole end mark the lookup may rely on. Measuring the name with strlen, or
// comparing one character more to see whether it ends, would read outside the array.
TEST(MessageLookup, ReadsNoByteBeyondTheGivenLength)
{
    // A name inside a larger buffer, as the ERRINFO.MSG loader and .CATCH hand it over: no terminating 0.
    const char line[] = {'N', 'O', '_', 'C', 'A', 'T', 'C', 'H'};
    // The array has 8 elements of one byte, so sizeof gives exactly the length of NO_CATCH. For a
    // string literal it would count the terminating zero and give 9.
    EXPECT_EQ(AsmFindMessageByName(line, static_cast<int>(sizeof line)), msg::NO_CATCH);
    // The two characters NO begin NO_CATCH but are not the whole name of a row. A lookup that
    // compared just the given characters, without checking that the row's name ends there too,
    // would wrongly find one.
    EXPECT_EQ(AsmFindMessageByName(line, 2), -1);
}

// Bad arguments must give the same -1 as an unknown name, so a caller has one failure value to
// test for.
TEST(MessageLookup, NullNameOrNegativeLengthIsNotFound)
{
    // A null pointer with nothing to read. The result must be the plain not-found value, as for an
    // empty name.
    EXPECT_EQ(AsmFindMessageByName(nullptr, 0), -1);
    // Here the length promises 10 characters behind a null pointer, so the pointer has to be
    // checked before the first character is read.
    EXPECT_EQ(AsmFindMessageByName(nullptr, 10), -1);
    // The -1 of the case table stands for the whole text just inside that table. The lookup knows
    // no such convention, and a negative count is simply not found. Converted to an unsigned size,
    // -5 would become a huge length.
    EXPECT_EQ(AsmFindMessageByName("Syntax_Error", -5), -1);
}

// ---- the texts as formats ----------------------------------------------------------------------------------------

// The conversions of a text, in order ("sX" for "'%s' (0x%X)"); "!" marks a conversion the reporters cannot
// fill (anything but %s %d %X %x %c %u, or a % at the end of the text).
std::string Conversions(const char* text)
{
    // Collects one letter for each conversion, left to right, so the result describes both the
    // number and the order of the arguments. The text must not be null. An empty text gives an
    // empty string, the same as a text without conversions.
    std::string out;
    // The body may advance p itself, past the character that follows a percent sign. The increment
    // here then moves on to the first character after the pair.
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '%')
            continue;
        // Steps onto the conversion letter directly. Flags, widths and precisions are not parsed,
        // so in %5d the digit 5 stands where the letter is expected.
        ++p;
        // A doubled percent sign prints one percent sign and takes no argument. Both characters
        // are consumed together, since otherwise the second one would start a conversion of its
        // own.
        if (*p == '%')
            continue;
        // The test for the end of the text has to come first. The function strchr treats the
        // terminating zero as part of the string it searches, so it would find it in the list and
        // accept a percent sign at the end as a valid conversion.
        if (*p == '\0' || std::strchr("sdXxcu", *p) == nullptr) {
            // The mark stands in for the offending character, which keeps the result printable and
            // distinct from the six accepted letters.
            out += '!';
            // Leaves the loop while p is on the terminating zero. The loop's own increment would
            // step past it and read on beyond the text.
            if (*p == '\0')
                break;
            // What follows a rejected character is read as ordinary text again. For %5d the 5
            // gives the mark and the d is skipped as plain text, so the result is a single mark.
            continue;
        }
        // The letter is stored as it stands, so %x and %X count as different conversions although
        // both take an unsigned value.
        out += *p;
    }
    return out;
}

// Checks the helper before the message table is measured with it, since a helper that missed a
// conversion would let a wrong text through.
TEST(MessageFormat, TheConversionParserSeesWhatPrintfWould)
{
    EXPECT_EQ(Conversions("plain"), "");
    // If the pair were not consumed as one, the second percent sign would be followed by a blank
    // and give a mark.
    EXPECT_EQ(Conversions("100%% sure"), "");
    // Covers the six accepted letters in one text, with and without characters between them, and
    // shows that the order of the text is kept.
    EXPECT_EQ(Conversions("'%s' (0x%X) %d%c%u%x"), "sXdcux");
    // Valid for printf, yet marked, because the helper accepts bare conversions alone. A message
    // text that needs a width would require changing the helper first.
    EXPECT_EQ(Conversions("%5d"), "!");
    // This conversion stores through a pointer argument instead of printing a value, and it is not
    // among the accepted letters.
    EXPECT_EQ(Conversions("%n"), "!");
    // Exercises the early exit: the mark is added once and nothing is read behind the terminating
    // zero.
    EXPECT_EQ(Conversions("ends in %"), "!");
}

// Describes the arguments of one message in the notation that Conversions returns, so the two can
// be compared as plain strings.
struct IdConversions {
    int id;
    // One letter per argument in the order they are passed. For Err_RBANK, Xd means the address in
    // hexadecimal first and the bank in decimal second. Exchanging them in the text would print
    // each value in the wrong form.
    const char* conversions;
};

// The rows that take arguments and the arguments they take; every other row takes none.
const IdConversions kRowsWithArguments[] = {
    {msg::Jmp_Address_Error, "s"},
    {msg::Bad_Escape, "c"},
    {msg::Bad_EscChr, "d"},
    {msg::Bad_Dot, "c"},
    {msg::Cmd_X2_here, "s"},
    {msg::UnUse_Code, "XX"},
    {msg::Mult_Code, "XX"},
    {msg::Over_Def_Range, "XX"},
    {msg::File2_Null, "s"},
    {msg::Symbol_Redef2, "s"},
    {msg::ExtName_Redef, "s"},
    {msg::SymName_Predef, "s"},
    {msg::SymName_Redef, "s"},
    {msg::SymName_BadType, "s"},
    {msg::PubName_Unknow, "s"},
    {msg::Unresolved, "s"},
    {msg::IllegalUse, "ss"},
    {msg::NoVariable, "s"},
    {msg::MissBefore, "ss"},
    {msg::Array_Large, "s"},
    {msg::Data_Type, "s"},
    {msg::Allocate_Fail, "ds"},
    {msg::Macro_Redef, "s"},
    {msg::Macro_Param, "s"},
    {msg::DefineFmt2, "s"},
    {msg::DefineFmt3, "s"},
    {msg::Struct_Fmt1, "ss"},
    {msg::Struct_Fmt3, "s"},
    {msg::Struct_Fmt4, "ss"},
    {msg::Struct_Fmt5, "sss"},
    {msg::Struct_Fmt6, "sss"},
    {msg::Union_Fmt2, "s"},
    {msg::Union_Fmt3, "s"},
    {msg::Struct_Bit0, "s"},
    {msg::Struct_Bit1, "s"},
    {msg::Struct_Bit2, "s"},
    {msg::Typedef_Fmt1, "ss"},
    {msg::Endp_Loss, "s"},
    {msg::Param_TypeDiff, "d"},
    {msg::Param_Redef_Def, "d"},
    {msg::Param_See_Declar, "s"},
    {msg::Proc_P_Redefined, "s"},
    {msg::Var_Keyword, "s"},
    {msg::Var_Redefined, "s"},
    {msg::Local_Redefined, "s"},
    {msg::Local_Undef, "s"},
    {msg::Local_NotSupport, "s"},
    {msg::LIB_Symbol, "sss"},
    {msg::LIB_Symbol2, "sss"},
    {msg::Err_RBANK, "Xd"},
    {msg::RAM_XModify, "sX"},
    {msg::RAM_WriteHigh, "X"},
    {msg::RAM_WriteLow, "X"},
    {msg::Unique_Adr, "X"},
};

// Works in both directions. A listed row whose text lost a conversion fails, and so does an
// unlisted row whose text gained one. When a reporter's arguments change, the text and the list
// above have to change together, because a mismatch between a format and its arguments is
// undefined behaviour in the printf family.
TEST(MessageFormat, EveryTextTakesExactlyTheArgumentsItsReportersPass)
{
    for (int id = 0; id < kMessageCount; ++id) {
        // Starts empty for each id and stays so for a row that is not listed, which is how the
        // rule of no arguments is applied without naming those rows.
        std::string expected;
        // The list is searched in full for each id, so its order does not matter. If an id were
        // listed twice, the later entry would decide.
        for (const IdConversions& row : kRowsWithArguments) {
            if (row.id == id)
                expected = row.conversions;
        }
        // No entry of the list contains the mark for an unusable conversion, so a text with one
        // fails whatever is expected of it. Two conversions of the same letter look alike here:
        // exchanging the two names in IllegalUse would still read ss, and it takes the exact
        // wording below to notice that.
        EXPECT_EQ(Conversions(k_Messages[id].text), expected) << k_Messages[id].name << ": " << k_Messages[id].text;
    }
}

// ---- exact texts -------------------------------------------------------------------------------------------------

struct IdText {
    // Used directly as the index into k_Messages, so it has to be a row number from 0 up to
    // kMessageCount - 1.
    int id;
    // The raw format before any argument is filled in, with its percent signs intact. The
    // backslashes before quotes belong to the C++ literal and are not part of the text.
    const char* text;
};

// The rows whose wording the reporting layer and its neighbours rely on, as the system words them.
const IdText kReportingTexts[] = {
    {msg::Jmp_Address_Error, "the Use of Jmp Label \"%s\" is ilegal!!!"},
    {msg::Syntax_Error, "Syntax error happen !!!"},
    {msg::Detrop_SEnd, "Not Need ) but find !!!"},
    {msg::Miss_SStart, "Need ( but not find !!!"},
    {msg::Miss_SEnd, "Need ) but not find !!!"},
    {msg::Detrop_LEnd, "Not Need } but find !!!"},
    {msg::Miss_LEnd, "Need } but not find !!!"},
    {msg::Miss_MarkEnd, "Need */ but not find !!!"},
    {msg::Bad_Escape, "'%c' : unrecognized character escape sequence"},
    {msg::Bad_EscChr, "'%d' : too big for character"},
    {msg::Bad_Dot, "the xxx$%c can't be accessed !!!"},
    {msg::Cmd_X2_here, "The '%s' is invalid instruction in this chip"},
    {msg::Undef_Symbol, "Undefined Symbol !!!"},
    {msg::UnUse_Code, "The code never be used. 0x%X to 0x%X"},
    {msg::Mult_Code, "The code be used at Main_Program & Interrupt. 0x%X to 0x%X"},
    {msg::Over_Def_Range, "The value must limit 0x%X - 0x%X !!!"},
    {msg::Over_Range, "The value over range !!!"},
    {msg::Code_OverWrite, "The Code has overwrite from here, please check it !!!"},
    {msg::Data_OverWrite, "The Data has overwrite from here, please check it !!!"},
    {msg::Over_Code, "Over Program-Code Range !!!"},
    {msg::Over_Voice, "Over Voice-Code Range !!!"},
    {msg::Over_RAM, "Over RAM Range !!!"},
    {msg::Over_List, "The List buffer has over size, force disable list !!!"},
    {msg::Over_Stack, "Over Stack, Please check your program for loop-include !!!"},
    {msg::Over_TextEqu, "Over TextEqu, Please check your program for loop-textequ !!!"},
    {msg::Over_Buf2, "Over Stack, Please check your program for loop-macro !!!"},
    {msg::Over_EZLT, "Over Stack, Please check your program for loop-struct !!!"},
    {msg::Buffer_Over, "Buffer over range to record data !!!"},
    {msg::NewMem_Error, "Insufficient Memory Available !!!"},
    {msg::File2_Null, "File '%s' not exist, stop compile !!!"},
    {msg::No_Chip, "missing CHIP QLxxx at head of program !!!"},
    {msg::Loss_AA, "Need @@: / @@.name , but loss !!!"},
    {msg::Symbol_Redef2, "The Symbol '%s' has been defined"},
    {msg::ExtName_Redef, "Extern '%s' has other type !!!"},
    {msg::SymName_Predef, "The Symbol '%s' must be defined before used !!!"},
    {msg::SymName_Redef, "The Symbol '%s' has been defined !!!"},
    {msg::SymName_BadType, "The Symbol '%s' has other type !!!"},
    {msg::PubName_Unknow, "The public '%s' is unknown !!!"},
    {msg::Unresolved, "unresolved external symbol : %s"},
    {msg::IllegalUse, "'%s' : illegal use of type '%s'"},
    {msg::NoVariable, "ignored on left of '%s' when no variable is declared"},
    {msg::MissBefore, "syntax error : missing '%s' before '%s'"},
    {msg::Array_Large, "Array '%s' too large to allocate"},
    {msg::Data_Type, "Need the symbol which be defined by %s !!!"},
    {msg::Allocate_Fail, "Not enough %d WORD to allocate %s varibles"},
    {msg::Macro_New_Error, "Not enough MACRO buffer, stop compile !!!"},
    {msg::Macro_Redef, "'%s' : macro redefinition"},
    {msg::Macro_Param, "'%s' : unexpected in macro formal parameter list"},
    {msg::DefineFmt2, "not enough actual parameters for macro '%s'"},
    {msg::DefineFmt3, "too many actual parameters for macro '%s'"},
    {msg::Struct_Fmt1, "'%s' uses undefined struct '%s'"},
    {msg::Struct_Fmt3, "'%s' base class undefined"},
    {msg::Struct_Fmt4, "'%s::%s' is ambiguous"},
    {msg::Struct_Fmt5, "could be the '%s' in base '%s' of class '%s'"},
    {msg::Struct_Fmt6, "or the '%s' in base '%s' of class '%s'"},
    {msg::Union_Fmt2, "'%s' : union cannot have base classes"},
    {msg::Union_Fmt3, "untagged '%s' declared no symbols"},
    {msg::Struct_Bit0, "'%s' : named bit field cannot have zero width"},
    {msg::Struct_Bit1, "'%s' : type of bit field too small for number of bits"},
    {msg::Struct_Bit2, "'%s' : bit field cannot have indirection"},
    {msg::Typedef_Fmt1, "'typedef ' : ignored on left of '%s %s' when no variable is declared"},
    {msg::ERR_Force, "Forced error"},
    {msg::Endp_Loss, "The PROC '%s' loss ENDP !!"},
    {msg::Param_TypeDiff, "second ASM linkage of overloaded function not allowed : parameter %d"},
    {msg::Param_Redef_Def, "redefinition of default parameter : parameter %d"},
    {msg::Param_See_Declar, "         see declaration of '%s'"},
    {msg::Proc_P_Redefined, "redefinition of formal parameter '%s'"},
    {msg::Var_Keyword, "Can not use keyword : '%s' for variable !!!"},
    {msg::Var_Redefined, "'%s' : redefinition"},
    {msg::Local_Redefined, "The local name '%s' has been declared !!!"},
    {msg::Local_Undef, "The local name '%s' not be defined !!!"},
    {msg::Local_NotSupport, "LOCAL '%s' only support label type !!!"},
    {msg::LIB_Symbol, "%s : the %s symbol '%s' has other type ..."},
    {msg::LIB_Symbol2, "\"%s %s\" already defined in %s"},
    {msg::NO_CATCH, "No find such error at the command"},
    {msg::ERR_CATCH, "No defined the error command"},
    {msg::NULL_CATCH, ""},
    {msg::Bug_Q3832P, "Q38P, Q32P must use DW with high byte != 0"},
    {msg::Bug_ICE_AF, "Instant addressing mode can not use #0AFh, please call QUELT FAE"},
    {msg::TestCode_OverWrite, "Test-file has some bug, please call QuElT engineer ..."},
    {msg::Over_IP_Bound, "The code may be over 16K boundary, please check it !!!"},
    {msg::Err_RBANK, "Error RAM bank at access RAM 0x%X (RBANK = %d)"},
    {msg::RAM_XModify, "The \"Read then Modify Write\" instruction (e.g. ADD M, A) can't access the system register '%s' (0x%X)"},
    {msg::RAM_WriteHigh, "This value of A must or with 0x%X"},
    {msg::RAM_WriteLow, "This value of A must and with 0x%X"},
    {msg::Unique_Adr, "Unique_Code address only placed at the address 0x%X !!!"},
    {msg::Error_Return, ""},
};

// The comparison covers each byte, so case, punctuation and runs of blanks count, including the
// leading blanks of Param_See_Declar. Rewording one of these messages means changing this table in
// the same step.
TEST(MessageText, ReportingLayerTextsAreExact)
{
    // A mismatch is recorded under the name of its row and the loop goes on, so one run lists the
    // differing texts together. The two rows with an empty text are compared like the others, and
    // a null pointer would not pass for an empty string.
    for (const IdText& row : kReportingTexts)
        EXPECT_STREQ(k_Messages[row.id].text, row.text) << k_Messages[row.id].name;
}

// Texts that the individual reporters quote (directives, expression evaluator, encoders, linker checks).
const IdText kQuotedTexts[] = {
    {msg::Detrop_Space, "Not need space here !!!"},
    {msg::Detrop_Char, "Not need char here !!!"},
    {msg::Bad_Value, "Invalide value !!!"},
    {msg::Need_Bit, "Here need format : XX.bit !!!"},
    {msg::EQU_Fail, "Need a defined label or value !!!"},
    {msg::No_Operator, "Here +-*/!~() HIGH/LOW/MID can't access !!!"},
    {msg::Cmd_X_here, "The Command can't be used at here!!!"},
    {msg::Two_Undef, "Can't use over two undefined symbol at one express !!!"},
    {msg::Loss_Follow_Code, "Loss following code at here"},
    {msg::Loss_Jump_Code, "Jmp/Call to undef space"},
    {msg::Over_0x100, "The value must limit 0 - 0xFF !!!"},
    {msg::Over_0x10000, "The value must limit 0 - 0xFFFF !!!"},
    {msg::Over_Imm_Range, "The #nn value over range !!!"},
    {msg::Over_Bit1_Range, "The value (MM.b), MM value over range !!!"},
    {msg::Over_Bit2_Range, "The value (mm.B), B value over range !!!"},
    {msg::Over_RAM_Bank, "Over RAM bank limit !!!"},
    {msg::Jmp_Over, "JMP, CALL, ... command over range !!!"},
    {msg::Over_OJump, "Over the JUMP range !!!"},
    {msg::Play_Over, "PLAY command over range !!!"},
    {msg::Inter_Error, "Happen internal unknow error !!!"},
    {msg::File_Null, "File not exist, stop compile !!!"},
    {msg::Chip_Fail, "Wrong device selection !!!"},
    {msg::Not_In_System, "The command only be supported at system !!!"},
    {msg::Not_The_uC, "The command not be supported at the serial uC !!!"},
    {msg::ICE_Break_Format, "Here need format : .Command reg1, reg2 ... !!!"},
    {msg::Segment_Switch, "Can't switch SEGMENT at here !!!"},
    {msg::Org_Add_Rule, "only ORG $ + val can access !!!"},
    {msg::Align_Format, "Only access .ALIGN number, number = 2, 4, 8,.., 65536 !!!"},
    {msg::Text_Format, "Must use the format .TEXT { .. } !!"},
    {msg::Miss_Dot, "Need , but not found !!!"},
    {msg::Miss_ALU, "Need A but not found !!!"},
    {msg::Bad_AA, "Only @@: / @@.name: be accessed !!!"},
    {msg::Code_AA, "@@: only can be placed at .CODE !!!"},
    {msg::Symbol_Predef, "The Symbol must be defined before used !!!"},
    {msg::Symbol_Code, "The Symbol must be code label !!!"},
    {msg::Symbol_Data, "The Symbol must be data label !!!"},
    {msg::Resource_NoFind, "Resource file not be find !!!"},
    {msg::Resource_NoTran, "Resource file translate fail !!!"},
    {msg::MacroName_Error, "Macro_Name error, stop compile !!!"},
    {msg::Condiction_Error, "Condiction error, stop compile !!!"},
    {msg::Detrop_CASE, "Not need CASE here !!!"},
    {msg::Detrop_DEFAULT, "Not need DEFAULT here !!!"},
    {msg::Detrop_ENDS, "Not need ENDS here !!!"},
    {msg::LOG_ANDOR, "Only && || can be use for logic operator"},
    {msg::LOG_L00, "missing '(' before ')'"},
    {msg::LOG_L01, "missing ')' before EOL"},
    {msg::LOG_AELSE, "missing .IF before .ELSExx / .ENDIF"},
    {msg::LOG_BENDIF, "missing .ENDIF before EOF"},
    {msg::LOG_CHKCMD, "The command can't be used at logic boundary"},
    {msg::BAD_EXPRESS, "the expression is not valid !!!"},
    {msg::OP_NEED_INT, "the expression can't access label or reg for operator"},
    {msg::OP_SAME_TYPE, "the expression must use same type to operate"},
    {msg::LOSS_ENDIF, "Need .ENDIF before end of routine, but not found !!!"},
    {msg::Param_Match, "The parameter is not match to the PROC"},
    {msg::Public_Syntax, "Need format : Public name1 [[,] name2 ..]"},
    {msg::Bug_B0MOV_86, "In B0MOV M, #I, the #I can't be #0E6h, #0E7h"},
    {msg::Bug_B0XCH_80FF, "In B0XCH A, M, the address of M can't be 0x80 ~ 0xFF (system register)"},
    {msg::Need_AluImm, "Here need parament : ALU or #xx !!!"},
    {msg::Msg_LossIntr, "No find interrupt-routine at ORG 8"},
    {msg::Msg_AsmRETI, "Before RETI, please use <POP> <B0XCH A, m> to protect FZ"},
    {msg::Msg_AddPCL, "The JMP command over 256 boundary"},
    {msg::Over_0x8087, "The value must limit 0x80 - 0x87 !!!"},
    {msg::Over_0x808F, "The value must limit 0x80 - 0x8F !!!"},
    {msg::Over_B0cmd, "The B0xxx command only access memory < 0x100 !!!"},
    {msg::Chip_Format, "only <CHIP xx, PIC> can be access"},
    {msg::AsmOpt_Format, ".Assembly Option num title, str0, str1 !!"},
    {msg::AsmOpt3_Format, "Loss .Assembly MASK_TEST_CODE v4, v5, v6, v7 !!"},
    {msg::AsmOpt4_Format, ".INC format fail !!"},
    {msg::PicAsm1_Format, "Only [ Command Mem, W/F ] can access !!"},
    {msg::PicAsm2_Format, "Only [ Command Mem, Bit ( < 8) ] can access !!"},
    {msg::PicAsm3_Format, "Only 0xD1 .. 0xD7 can access !!"},
    {msg::Over_0x2000, "The value must limit 0 - 0x1FFF !!!"},
    {msg::DB_OneByte, "DB need one byte!!"},
};

// The same comparison for the second table, kept as a test of its own so that a failure tells
// which group of texts moved. A row in neither table, such as Syntax_No_Effect, is held just to
// having a text and the right conversions, so its wording can change without failing here.
TEST(MessageText, TextsQuotedByTheReportersAreExact)
{
    // The entries are independent of one another and may stand in a different order from the ids,
    // since each one carries the index of the row it checks.
    for (const IdText& row : kQuotedTexts)
        EXPECT_STREQ(k_Messages[row.id].text, row.text) << k_Messages[row.id].name;
}

}  // namespace
