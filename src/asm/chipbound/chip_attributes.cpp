#include "asm/chipbound/chip_attributes.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "asm/base/asm_globals.h"
#include "asm/encode/builtin_registers.h"
#include "asm/chipbound/chip_directive.h"
#include "asm/expr/expr_eval.h"
#include "asm/base/messages.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/front/statement_skip.h"
#include "asm/base/string_pool.h"
#include "asm/encode/symbol_file_load.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "chip/register_model.h"
#include "chip/sym_compiler.h"
#include "chip/sym_loader.h"
#include "platform/paths.h"
#include "platform/user_folders.h"

OptionRuleEmitFn g_OptionRuleEmitWord = nullptr;

namespace {

using namespace ChipAttributes;

// ---- small readers ---------------------------------------------------------------------------------------------

// Every failure of an attribute line ends the assembly (Stop).
using ChipDirective::DefineValueSymbol;
using ChipDirective::RunHandler;
using ChipDirective::Stop;
using ChipDirective::TokenIsComma;

// One word of raw text (the attribute key, a name, a value name). False when the line (or the input) ended first
// or a ',' came first; that character is then the token.
bool ReadWord(std::string& word)
{
    if (!AsmScanName(kScanRawWord))
        return false;
    word = g_NameStart;
    return true;
}

// The numeric value of one expression; the token after it is current.
uint32_t ReadValue()
{
    return AsmEvalExpr().value;
}

// The value after a token that has been read already (it is handed to the evaluator again).
uint32_t ReadValueFromToken()
{
    g_Tok.unread = 1;
    return ReadValue();
}

// "a, b": two expressions; the comma between them may be left out.
void ReadPair(uint32_t& a, uint32_t& b)
{
    a = ReadValue();
    b = TokenIsComma() ? ReadValue() : ReadValueFromToken();
}

// Up to `max` values to the end of the line, the separators optional. Returns how many were read.
int ReadValueList(int max, uint32_t* out)
{
    int count = 0;
    AsmNextToken();
    while (count < max && !AsmTokenIsLineEnd()) {
        if (TokenIsComma()) {
            AsmNextToken();
            continue;
        }
        out[count++] = ReadValueFromToken();
    }
    return count;
}

// A file name: one word, or a quoted text, and nothing after it on the line (67). "$:" stands for the program
// folder.
std::string ReadFileName()
{
    std::string name;
    int c = g_Reader.curChar;
    while (c != 10 && c != -1 && (AsmCharClass(c) & kCharBlank)) {
        AsmReadChar();
        c = g_Reader.curChar;
    }
    if (c == '"') {
        if (!AsmScanStringLiteral())
            Stop(msg::Source_Error);
        name = g_NameStart;
        // The literal reader leaves the character that ended it as the token.
        if (!AsmTokenIsLineEnd())
            Stop(msg::Source_Error);
    } else {
        if (!ReadWord(name))
            Stop(msg::Source_Error);
        AsmNextToken();
        if (!AsmTokenIsLineEnd())
            Stop(msg::Source_Error);
    }
    if (name.empty())
        Stop(msg::Source_Error);
    if (name.size() >= 2 && name[0] == '$' && name[1] == ':')
        name = AppProgramRelPath(std::string_view(name).substr(2));
    return name;
}

// The one-word operand of INSTRUMENT and BIT_FILE; the line ending first is message 66.
std::string ReadNameWord()
{
    std::string word;
    if (!ReadWord(word))
        Stop(msg::INI_Error);
    return word;
}

bool KeyIs(const std::string& key, const char* name)
{
    return AsmNameEquals(key.c_str(), name);
}

// ---- sizes -------------------------------------------------------------------------------------------------------

// The program image holds 0x10000 code words: a ROM beyond it could not be assembled or written whole.
uint32_t ReadRomSize()
{
    const uint32_t v = ReadValue();
    if (v > kCodeAddressCount)
        Stop(msg::AsmOpt4_Format);
    return v;
}

void KeyIncVer()
{
    IncVersion = ReadValue() & 0xFFFF;
    RamSize = 0;
    RomSize = 0;
    g_ChipRecord.romSize = 0;
    g_ChipRecord.codeSize = 0;
    UserRomSize = 0;
    TestStart = 0;
    OtpBodySize = 0;
    g_CurrentChip.testCodeName.clear();
    g_ChipLastingAttributes.bitFilePath.clear();
    for (int32_t& pins : PortPins)
        pins = 8;
    ChipClearBuiltinRegisterTables();
}

void KeyMaskBodySize()
{
    const uint32_t v = ReadRomSize();
    if (RomSize != 0)
        Stop(msg::AsmOpt4_Format);
    RomSize = v;
}

void KeyOtpBodySize()
{
    const uint32_t v = ReadRomSize();
    OtpBodySize = v;
    if (AsmFormat == 2 || RomSize == 0)
        RomSize = v;
}

void KeyUserRomSize()
{
    const uint32_t v = ReadRomSize();
    UserRomSize = v;
    g_ChipRecord.codeSize = v;
}

void KeyAsmFormat()
{
    const uint32_t v = ReadValue() & 0xFFFF;
    if (RomSize != 0 || (v != 1 && v != 2))
        Stop(msg::AsmOpt4_Format);
    AsmFormat = v;
}

void KeyTestStart()
{
    const uint32_t v = ReadValue();
    TestStart = v;
    if (v < UserRomSize) {
        UserRomSize = v;
        g_ChipRecord.codeSize = v;
    }
}

void KeyMaskTestCode()
{
    g_AsmRequest.runFlags |= kBuildRunMaskTestCode;
    for (int i = 0; i < 4; ++i) {
        const uint32_t v = ReadValue();
        MaskTestCode[i] = static_cast<uint16_t>(v & 0xFFFF);
        if (i < 3 && !TokenIsComma())
            Stop(msg::AsmOpt2_Format);
    }
}

void KeyPortPins()
{
    uint32_t values[8] = {};
    const int n = ReadValueList(8, values);
    for (int i = 0; i < 8; ++i)
        PortPins[i] = i < n ? static_cast<int32_t>(values[i]) : 0;
}

void KeyOtp2Msk()
{
    uint32_t values[19] = {};
    const int n = ReadValueList(19, values);
    if (n > 0)
        g_CodeOptions.andMask = values[0];
    if (n > 1)
        g_CodeOptions.orMask = values[1];
    if (n > 2)
        g_CodeOptions.xorMask = values[2];
    for (int i = 3; i < n; ++i) {
        const int swap = i - 3;  // 0..15: group swap / 4, position swap % 4
        const int group = swap / 4;
        if (swap % 4 == 3 && group < 3)
            std::memset(&g_CodeOptions.swapTable[(group + 1) * 4], 0, 4);
        g_CodeOptions.swapTable[swap] |= static_cast<uint8_t>(values[i] & 0xFF);
    }
}

void KeyCommand()
{
    struct Flag {
        const char* word;
        int32_t* flag;
    };
    static const Flag kFlags[] = {
        {"New_Checksum", &New_Checksum},
        {"EB_ICE", &EB_ICE},
        {"MUL", &MUL},
        {"SJMP", &SJMP},
        {"RETLW", &RETLW},
        {"PUSH", &PUSH},
        {"B0XCH_LIMIT", &B0XCH_LIMIT},
        {"NO_B0XCH", &NO_B0XCH},
        {"NO_B0MOV_MI", &NO_B0MOV_MI},
        {"B0MOV_MI_LIMIT", &B0MOV_MI_LIMIT},
        {"NO_DAA", &NO_DAA},
        {"ORG8_LIMIT", &ORG8_LIMIT},
        {"NO_BTS", &NO_BTS},
        {"SWAP_B0BTS_BTS", &SWAP_B0BTS_BTS},
        {"ENABLE_ORG4_7", &ENABLE_ORG4_7},
        {"PCL_LIMIT", &PCL_LIMIT},
        {"PCL_LIMIT_7384", &PCL_LIMIT_7384},
        {"PCL_READ_LIMIT", &PCL_READ_LIMIT},
        {"ORG0_LIMIT", &ORG0_LIMIT},
        {"ORG3E4_3FB_LIMIT", &ORG3E4_3FB_LIMIT},
        {"STACK_LIMIT", &STACK_LIMIT},
        {"RBANK_LIMIT", &RBANK_LIMIT},
        {"GREEN_B0BSET_LIMIT", &GREEN_B0BSET_LIMIT},
        {"GREEN_B0BSET_LIMIT_0XEF", &GREEN_B0BSET_LIMIT_0XEF},
        {"GREEN_NOP_LIMIT", &GREEN_NOP_LIMIT},
        {"B0_B_TS01_LIMIT", &B0_B_TS01_LIMIT},
        {"Instead_P6", &Instead_P6},
        {"PullUp_P0", &PullUp_P0},
        {"PullUp_P00", &PullUp_P00},
        {"PullUp_P54", &PullUp_P54},
        {"ENABLE_DUAL_CPU", &ENABLE_DUAL_CPU},
        {"ENABLE_ISP", &ENABLE_ISP},
        {"ENABLE_ISP_YZ", &ENABLE_ISP_YZ},
        {"NEW_CODEOPTION", &NEW_CODEOPTION},
        {"PGM_LVD_Regulator_trimmed_Data", &PGM_LVD_Regulator_trimmed_Data},
        {"PAGE_16WORD", &PAGE_16WORD},
        {"INFOR_PAGE_256WORD", &INFOR_PAGE_256WORD},
    };
    std::string word;
    for (;;) {
        if (!ReadWord(word)) {
            // A ',' between words is a separator; the end of the line ends the list (and is the token).
            if (TokenIsComma())
                continue;
            return;
        }
        for (const Flag& f : kFlags) {
            if (KeyIs(word, f.word)) {
                *f.flag = 1;
                if (f.flag == &ENABLE_ISP_YZ)
                    ENABLE_ISP = 1;
                break;
            }
        }
    }
}

void KeyInstrument()
{
    const std::string name = ReadNameWord();
    SymbolSetName = name;
    // The instruction set: the .SYM text (when there is one) is compiled into its .BOL form, which is loaded.
    // Without the text the compiled file is loaded: an installed program keeps the ones it compiled in the user's
    // cache, which is read first.
    std::string compiled;
    if (!ChipCompileSymFile(AppProgramFilePath("SYMBOL", name, ".SYM"), &compiled))
        Stop(msg::INI_Error);
    const int loaded = compiled.empty()
                           ? ChipLoadBolFile(AppReadableProgramPath(AppProgramFilePath("SYMBOL", name, ".BOL")))
                           : ChipLoadBolBytes(compiled);
    if (!loaded)
        Stop(msg::INI_Error);
    AsmNextToken();
}

void KeyBitFile()
{
    const std::string name = ReadNameWord();
    g_ChipLastingAttributes.bitFilePath = AppProgramFilePath("BIT_FILE", name, ".BIT");
    AsmNextToken();
}

void KeyIceMode()
{
    const uint32_t pass = g_AsmRequest.runFlags >> kBuildRunCountShift;
    g_AsmRequest.runFlags |= pass == 1 ? kBuildRunNoOutputs : kBuildRunRerun;
    DefineValueSymbol("ICE_MODE", pass);
    AsmNextToken();
}

// ---- option lines ------------------------------------------------------------------------------------------------

// Bit b of the option bit space in its block's 64-bit set.
void SetBlockBit(uint64_t* blocks, int bit)
{
    blocks[bit >> 6] |= uint64_t{1} << (bit & 63);
}

// Reads value names to the end of the line into `list` (after its name), `X` standing for an unnamed value, and
// pads the list to the option's length. No value, or more than sixteen, is message 285.
void ReadValueNames(OptionNameList& list)
{
    std::string word;
    int values = 0;
    for (;;) {
        if (!ReadWord(word)) {
            if (TokenIsComma())
                continue;
            break;
        }
        if (++values > kOptionValueMax)
            Stop(msg::AsmOpt_Format);
        list.push_back(KeyIs(word, "X") ? std::string() : word);
    }
    const int padded = ChipPaddedValueCount(values);
    if (padded == 0)
        Stop(msg::AsmOpt_Format);
    list.resize(static_cast<size_t>(padded) + 1);
}

int FindVirtualOption(const std::string& name)
{
    for (int i = 0; i < g_CodeOptions.tables.virtualCount; ++i) {
        const auto& names = g_CodeOptions.tables.virtualNames[i];
        if (!names.empty() && AsmNameEquals(names[0].c_str(), name.c_str()))
            return i;
    }
    return -1;
}

void OptionVirtual()
{
    std::string name;
    if (!ReadWord(name))
        Stop(msg::AsmOpt_Format);
    if (FindVirtualOption(name) >= 0)
        Stop(msg::AsmOpt_Format);
    // The table has room for sixteen; a seventeenth would be written past it.
    if (g_CodeOptions.tables.virtualCount >= kVirtualOptionMax)
        Stop(msg::AsmOpt_Format);
    OptionNameList list{name};
    ReadValueNames(list);
    const int index = g_CodeOptions.tables.virtualCount++;
    g_CodeOptions.tables.virtualNames[index] = std::move(list);
    g_CodeOptions.tables.currentOption = ChipOptionRowCount() + index;
}

// Rows 0..39 that nothing defines: no option's field covers them and no fixed set of block 0 holds them.
uint64_t UndefinedOptionBits()
{
    constexpr int kCheckedRows = 40;
    uint64_t covered = g_CodeOptions.fixedHigh[0] | g_CodeOptions.fixedLow[0];
    const int rows = ChipOptionRowCount();
    for (int row = 0; row < rows && row < kCheckedRows; ++row) {
        const OptionNameList& list = g_CodeOptions.tables.names[row];
        if (list.empty())
            continue;
        const int width = ChipFieldWidth(static_cast<int>(list.size()) - 1);
        for (int b = row; b < row + width && b < 64; ++b)
            covered |= uint64_t{1} << b;
    }
    const uint64_t checked = (uint64_t{1} << kCheckedRows) - 1;
    return ~covered & checked;
}

void OptionEndLine()
{
    if (OtpBodySize != 0) {
        if (AsmFormat == 1 && g_ChipRecord.codeSize >= OtpBodySize)
            Stop(msg::AsmOpt4_Format);
        if (AsmFormat == 2 && uint64_t{g_ChipRecord.codeSize} + 16 > OtpBodySize)
            Stop(msg::AsmOpt4_Format);
    }
    // The test area starts OTP_TEST_SIZE words below the end of the OTP body; a test area larger than the body
    // has no start, and the four option words need a ROM to stand in.
    if (OtpTestSize > OtpBodySize || RomSize < 4)
        Stop(msg::AsmOpt4_Format);
    OtpTestSize = OtpBodySize - OtpTestSize;
    g_CodeOptions.layout = 2;
    g_CodeOptions.validMask = ~uint64_t{0};
    g_ChipRecord.romSize = RomSize - 4;
    if (const uint64_t undefined = UndefinedOptionBits()) {
        // All forty rows are named: rows 32..39 sit above the low word of the set.
        char text[64];
        std::snprintf(text, sizeof text, ".Assembly Option %llX not defined !!!",
                      static_cast<unsigned long long>(undefined));
        AsmErrorTextStop(text);
        throw AsmAbandon{msg::Error_Return};
    }
    AsmNextToken();
}

void KeyOption(const std::string& key)
{
    const char* suffix = key.c_str() + 6;  // after "OPTION"
    bool hide = false;
    if (*suffix) {
        if (AsmNameEquals(suffix, "_VIRTUAL")) {
            OptionVirtual();
            return;
        }
        if (!AsmNameEquals(suffix, "_HIDE"))
            Stop(msg::AsmOpt_Format);
        hide = true;
    }
    AsmNextToken();
    const int tokenKind = g_Tok.token.Kind();
    if (tokenKind != kTokNumber && tokenKind != kSymEqu && tokenKind != kSymEquAssign)
        Stop(msg::AsmOpt_Format);
    const uint32_t n = g_Tok.token.value;
    if ((n & 0xFF) == 0xFF) {
        OptionEndLine();
        return;
    }
    const int rows = ChipOptionRowCount();
    const uint32_t row = NEW_CODEOPTION ? (n & 0xFFFF) : (n & 0x3F);
    // With NEW_CODEOPTION the row comes from a 16-bit field, the table ends at the chip's row count.
    if (row >= static_cast<uint32_t>(rows) || !g_CodeOptions.tables.names[row].empty())
        Stop(msg::AsmOpt_Format);

    std::string word;
    if (!ReadWord(word))
        Stop(msg::AsmOpt_Format);
    uint32_t last = row;
    bool range = false;
    if (word[0] == ':') {
        // "n : m" or "n :m": the end bit of a field, then the word after it.
        if (word.size() > 1)
            AsmPushBackText(word.c_str() + 1, 0);
        AsmNextToken();
        if (g_Tok.token.Kind() != kTokNumber || g_Tok.token.value < row ||
            g_Tok.token.value >= static_cast<uint32_t>(rows))
            Stop(msg::AsmOpt_Format);
        last = g_Tok.token.value;
        range = true;
        if (!ReadWord(word))
            Stop(msg::AsmOpt_Format);
    }
    const bool fixHigh = KeyIs(word, "Fix_High");
    if (fixHigh || KeyIs(word, "Fix_Low")) {
        for (uint32_t b = row; b <= last; ++b)
            SetBlockBit(fixHigh ? g_CodeOptions.fixedHigh : g_CodeOptions.fixedLow, static_cast<int>(b));
        AsmNextToken();
        return;
    }
    if (range)
        Stop(msg::AsmOpt_Format);
    OptionNameList list{word};
    ReadValueNames(list);
    // The field must fit the rows: an option at the top row with four values would reach past the bit space.
    const int width = ChipFieldWidth(static_cast<int>(list.size()) - 1);
    if (row + static_cast<uint32_t>(width) > static_cast<uint32_t>(rows))
        Stop(msg::AsmOpt_Format);
    g_CodeOptions.tables.names[row] = std::move(list);
    if (hide)
        SetBlockBit(g_CodeOptions.tables.hiddenRows, static_cast<int>(row));
    g_CodeOptions.tables.currentOption = static_cast<int>(row);
}

// ---- help texts ----------------------------------------------------------------------------------------------------

// Skips blanks, line ends and comments. A '/' that starts no comment is out of place: message `bad`.
void SkipBlanksAndLineEnds(int bad)
{
    for (;;) {
        const int c = g_Reader.curChar;
        if (c == 10 || (c != -1 && (AsmCharClass(c) & kCharBlank))) {
            AsmReadChar();
            continue;
        }
        if (c == ';') {
            AsmSkipLine();
            continue;
        }
        if (c == '/') {
            if (AsmSkipSlashComment() != AsmComment::None)
                continue;
            Stop(bad);
        }
        return;
    }
}

// A value name inside the braces: up to a blank, ':', '}' or the line end.
std::string ReadHelpName()
{
    std::string name;
    for (int c = g_Reader.curChar; c != -1 && c != 10 && c != ':' && c != '}' && c != '"' && c != ',' && c != ';' &&
                            !(AsmCharClass(c) & kCharBlank);
         c = g_Reader.curChar) {
        name.push_back(static_cast<char>(c));
        AsmReadChar();
    }
    return name;
}

// A quoted text on one line; a backslash takes the next character as it stands.
bool ReadHelpText(std::string& text)
{
    if (g_Reader.curChar != '"')
        return false;
    AsmReadChar();
    for (;;) {
        int c = g_Reader.curChar;
        if (c == -1 || c == 10)
            return false;
        AsmReadChar();
        if (c == '"')
            return true;
        if (c == '\\') {
            c = g_Reader.curChar;
            if (c == -1 || c == 10)
                return false;
            AsmReadChar();
        }
        text.push_back(static_cast<char>(c));
    }
}

}  // namespace

namespace {
void ParseOptionHelp()
{
    const int rows = ChipOptionRowCount();
    const int current = g_CodeOptions.tables.currentOption;
    const OptionNameList* option = nullptr;
    bool displayList = false;
    if (current >= 0 && current < rows) {
        option = &g_CodeOptions.tables.names[current];
    } else if (current >= rows && current < rows + g_CodeOptions.tables.virtualCount) {
        option = &g_CodeOptions.tables.virtualNames[current - rows];
    } else if (current >= rows + kVirtualOptionMax &&
               current < rows + kVirtualOptionMax + g_CodeOptions.tables.auxCount && g_OptionRuleEmitWord) {
        option = &g_CodeOptions.tables.auxLists[current - rows - kVirtualOptionMax];
        displayList = true;
    }
    if (!option || option->empty())
        Stop(msg::Chk_Option_Pos2);
    if (g_CodeOptions.tables.auxCount >= kOptionAuxListMax)
        Stop(msg::Over_AuxiOpt);

    SkipBlanksAndLineEnds(msg::AsmOpt_Format);
    if (g_Reader.curChar != '{')
        Stop(msg::AsmOpt_Format);
    AsmReadChar();

    const size_t valueCount = option->size() - 1;
    // The help list has the option's shape: its name, then one text per value.
    OptionNameList texts(option->size());
    texts[0] = (*option)[0];
    for (;;) {
        SkipBlanksAndLineEnds(msg::HelpOpt_Format);
        if (g_Reader.curChar == '}') {
            AsmReadChar();
            break;
        }
        if (g_Reader.curChar == ',') {
            AsmReadChar();
            continue;
        }
        const std::string name = ReadHelpName();
        size_t position = valueCount;
        if (!name.empty())
            for (size_t i = 0; i < valueCount; ++i)
                if (!(*option)[i + 1].empty() && AsmNameEquals((*option)[i + 1].c_str(), name.c_str())) {
                    position = i;
                    break;
                }
        if (position == valueCount)
            Stop(msg::HelpOpt_Format);
        SkipBlanksAndLineEnds(msg::HelpOpt_Format);
        if (g_Reader.curChar != ':')
            Stop(msg::HelpOpt_Format);
        AsmReadChar();
        SkipBlanksAndLineEnds(msg::HelpOpt_Format);
        std::string text;
        if (!ReadHelpText(text))
            Stop(msg::HelpOpt_Format);
        texts[position + 1] = std::move(text);
    }

    const int list = g_CodeOptions.tables.auxCount++;
    g_CodeOptions.tables.auxLists[list] = std::move(texts);
    if (displayList) {
        g_OptionRuleEmitWord(5);
        g_OptionRuleEmitWord(static_cast<uint16_t>(list));
    } else {
        g_CodeOptions.tables.helpIndex[current] = static_cast<uint8_t>(list);
    }
    g_CodeOptions.tables.currentOption = -1;
    AsmNextToken();
}

void ParseUnblankRanges()
{
    int count = 0;
    AsmNextToken();
    while (!AsmTokenIsLineEnd()) {
        if (TokenIsComma()) {
            AsmNextToken();
            continue;
        }
        if (count == 4)
            Stop(msg::AsmOpt4_Format);
        const uint32_t start = ReadValueFromToken();
        if (!TokenIsComma())
            Stop(msg::Miss_Dot);
        const uint32_t length = ReadValue();
        if (start >= 0x10000 || length < 1 || length > 255 || uint64_t{start} + length > RomSize)
            Stop(msg::AsmOpt4_Format);
        UnblankRanges[count].start = static_cast<uint16_t>(start);
        UnblankRanges[count].length = static_cast<uint8_t>(length);
        ++count;
    }
}

void HandleAssemblyDirective()
{
    if (g_ChipAttributes.assemblyLineState == 3) {
        AsmSkipRestOfLine();
        return;
    }
    if (g_ChipAttributes.assemblyLineState != 0)
        Stop(msg::AsmOpt4_Format);

    std::string key;
    if (!ReadWord(key))
        Stop(msg::AsmOpt_Format);

    struct ValueKey {
        const char* key;
        int32_t* target;
    };
    static const ValueKey kTrimKeys[] = {
        {"LVD_Trim_ADR", &LVD_Trim_ADR},
        {"IHRC_VALUE", &IHRC_VALUE},
        {"INFO_PROGRAM_LEN", &INFO_PROGRAM_LEN},
        {"LVD_VALUE", &LVD_VALUE},
        {"LVD_VALUE_INVERSE", &LVD_VALUE_INVERSE},
        {"Regulator_VALUE", &Regulator_VALUE},
        {"Regulator_VALUE_INVERSE", &Regulator_VALUE_INVERSE},
        {"Infor_Trim1_CP_Adr", &Infor_Trim1_CP_Adr},
        {"Infor_Trim1_FT_Adr", &Infor_Trim1_FT_Adr},
        {"Infor_Trim1_TEMPVal", &Infor_Trim1_TEMPVal},
        {"Infor_Trim1_Bit", &Infor_Trim1_Bit},
        {"Infor_Trim2_Adr", &Infor_Trim2_Adr},
        {"Infor_Trim2_Bit", &Infor_Trim2_Bit},
        {"CO_Trim1_Adr", &CO_Trim1_Adr},
        {"CO_Trim2_Adr", &CO_Trim2_Adr},
        {"InformationBlock_SIZE", &InfoBlockSize},
        {"CHIP_ID", &ChipId},
    };

    if (KeyIs(key, "INC_VER")) {
        KeyIncVer();
    } else if (KeyIs(key, "SKIP_NEXT")) {
        g_ChipAttributes.assemblyLineState = 3;
        AsmNextToken();
    } else if (KeyIs(key, "RAM_SIZE")) {
        RamSize = ReadValue();
    } else if (KeyIs(key, "MASK_BODY_SIZE")) {
        KeyMaskBodySize();
    } else if (KeyIs(key, "OTP_BODY_SIZE")) {
        KeyOtpBodySize();
    } else if (KeyIs(key, "USER_ROM_SIZE")) {
        KeyUserRomSize();
    } else if (KeyIs(key, "OTP_TEST_SIZE")) {
        OtpTestSize = ReadValue();
    } else if (KeyIs(key, "PGM_TYPE")) {
        PgmType = ReadValue() & 0xFFFF;
    } else if (KeyIs(key, "ASM_FORMAT")) {
        KeyAsmFormat();
    } else if (KeyIs(key, "UNBLANK_SPACE")) {
        ParseUnblankRanges();
    } else if (KeyIs(key, "OTP_TEST_FILE")) {
        const std::string name = ReadFileName();
        if (KeyIs(name, "QL38P") || KeyIs(name, "QL32P"))
            OtpDwRule = 1;
    } else if (KeyIs(key, "MASK_TEST_FILE")) {
        ReadFileName();
    } else if (KeyIs(key, "TEST_START")) {
        KeyTestStart();
    } else if (KeyIs(key, "MASK_TEST_CODE")) {
        KeyMaskTestCode();
    } else if (KeyIs(key, "TEST_CODE")) {
        g_CurrentChip.testCodeName = ReadFileName();
    } else if (KeyIs(key, "OUTPUT")) {
        OutputName = ReadFileName();
    } else if (KeyIs(key, "PORT_PINS")) {
        KeyPortPins();
    } else if (KeyIs(key, "LCD_SIZE")) {
        uint32_t a, b;
        ReadPair(a, b);
        LcdSize = a;
        LcdBits = static_cast<int32_t>(b);
        HasLcd = 1;
    } else if (KeyIs(key, "USB_FIFO_SIZE")) {
        uint32_t a, b;
        ReadPair(a, b);
        UsbFifoSize[0] = static_cast<int32_t>(a);
        UsbFifoSize[1] = static_cast<int32_t>(b);
    } else if (KeyIs(key, "USB_FIFO_Start_Address")) {
        uint32_t a, b;
        ReadPair(a, b);
        UsbFifoGiven = 1;
        UsbFifoStart[0] = static_cast<int32_t>(a);
        UsbFifoStart[1] = static_cast<int32_t>(b);
    } else if (KeyIs(key, "LCD_Start_Address")) {
        LcdStart = ReadValue();
        LcdStartGiven = 1;
    } else if (KeyIs(key, "RedWrt_FORMAT")) {
        if ((ReadValue() & 0xFFFF) != 1)
            Stop(msg::AsmOpt4_Format);
    } else if (KeyIs(key, "OTP2MSK")) {
        KeyOtp2Msk();
    } else if (KeyIs(key, "L_ROM_Size")) {
        LongRomSize = ReadValue() & 0xFFFF;
    } else if (KeyIs(key, "Op_Code_13Bit")) {
        SmallCore = ReadValue() & 0xFFFF;
    } else if (KeyIs(key, "INSTRUMENT")) {
        KeyInstrument();
    } else if (KeyIs(key, "BIT_FILE")) {
        KeyBitFile();
    } else if (KeyIs(key, "ICE_MODE")) {
        KeyIceMode();
    } else if (KeyIs(key, "COMMAND")) {
        KeyCommand();
    } else if (KeyIs(key, "CO_Trim1_Bit") || KeyIs(key, "CO_Trim2_Bit")) {
        int32_t* pair = KeyIs(key, "CO_Trim1_Bit") ? CO_Trim1_Bit : CO_Trim2_Bit;
        uint32_t a, b;
        ReadPair(a, b);
        pair[0] = static_cast<int32_t>(a);
        pair[1] = static_cast<int32_t>(b);
    } else if (key.size() >= 6 && AsmNameEquals(key.substr(0, 6).c_str(), "OPTION")) {
        KeyOption(key);
    } else {
        for (const ValueKey& k : kTrimKeys) {
            if (KeyIs(key, k.key)) {
                *k.target = static_cast<int32_t>(ReadValue());
                return;
            }
        }
        Stop(msg::AsmOpt_Format);
    }
}
}  // namespace

void ChipParseOptionHelp()
{
    RunHandler(ParseOptionHelp);
}

void ChipParseUnblankRanges()
{
    RunHandler(ParseUnblankRanges);
}

void ChipHandleAssemblyDirective()
{
    RunHandler(HandleAssemblyDirective);
}
