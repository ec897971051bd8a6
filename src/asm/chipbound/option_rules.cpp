// The compiler of the option rules: the section QUELT_OPTION_RULE of the chip description, read through the
// assembler's input as a text of its own, one statement a line, with IF / ELSEIF / ELSE blocks compiled by the
// structured-flow compiler into test and jump words.
//
// Names are read as plain identifiers, never looked up: an option name must not become an undefined symbol of the
// program that is being built.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "asm/base/asm_globals.h"
#include "asm/front/file_names.h"
#include "asm/chipbound/chip_attributes.h"
#include "asm/chipbound/code_options.h"
#include "asm/flow/flow_compiler.h"
#include "asm/flow/flow_rule_tests.h"
#include "asm/base/messages.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/front/tokenizer.h"
#include "chip/chip_record.h"
#include "chip/description_files.h"
#include "chip/inc_lookup.h"
#include "platform/ascii.h"

namespace {

constexpr const char* kRuleSection = "QUELT_OPTION_RULE";

OptionRuleProgram* s_program = nullptr;

bool TokenIsChar(int c)
{
    return g_Tok.token.Kind() == kTokChar && g_Tok.token.value == static_cast<uint32_t>(c);
}

bool TokenIsOperator(int id)
{
    return g_Tok.token.Kind() == kTokOperator && AsmOperatorId(g_Tok.token) == id;
}

// The next identifier; "" when another token came (that token is then current).
std::string ReadName()
{
    return AsmScanName(kScanIdentifier) ? std::string(g_NameStart) : std::string();
}

void Emit(uint16_t word)
{
    // The program has a fixed size: a section that needs more is refused, never written past its end.
    if (g_Emit.locationCounter >= kOptionRuleWords)
        AsmErrorRecover(msg::Chk_Option_Rule);
    s_program->code[g_Emit.locationCounter++] = word;
    g_Emit.lastEmitState = 1;
}

// A value: a name of the row's list or "#k". -1 when it names none.
int ReadValue(int row)
{
    std::string word = ReadName();
    if (word.empty()) {
        if (!TokenIsChar('#'))
            return -1;
        AsmNextToken();
        if (g_Tok.token.Kind() != kTokNumber)
            return -1;
        word = "#" + std::to_string(g_Tok.token.value);
    }
    return ChipOptionValueIndex(row, word.c_str());
}

// Where a test may start: an option's name, or what groups tests.
FlowRuleStart ReadTestStart(int* row)
{
    const std::string name = ReadName();
    if (!name.empty()) {
        *row = ChipFindOptionRow(name.c_str());
        return *row < 0 ? FlowRuleStart::Bad : FlowRuleStart::Operand;
    }
    if (TokenIsChar(10))
        return FlowRuleStart::Skip;  // line ends inside a condition are skipped
    if (TokenIsChar('('))
        return FlowRuleStart::OpenGroup;
    if (TokenIsChar('!'))
        return FlowRuleStart::Not;
    return FlowRuleStart::Bad;
}

bool ReadOpenParen()
{
    return ReadName().empty() && TokenIsChar('(');
}

void ParseCondition()
{
    AsmFlowReadRuleCondition({.readStart = ReadTestStart,
                              .readOpenParen = ReadOpenParen,
                              .readValue = ReadValue,
                              .emit = Emit,
                              .jumpIfEqualWord = kRuleIfEqual,
                              .jumpIfNotEqualWord = kRuleIfNotEqual});
}

// "<option> <value>" of Option_Hide, or the value after "=": emits word, row, value.
void RowValueStatement(uint16_t word, int row)
{
    const int value = ReadValue(row);
    if (value < 0)
        AsmErrorRecover(msg::Chk_Option_NoDef1);
    Emit(word);
    Emit(static_cast<uint16_t>(row));
    Emit(static_cast<uint16_t>(value));
    AsmNextToken();
}

// "Option <row> <name> <value names...>" and "Option_Virtual <virtual option> <name> <value names...>".
void DisplayListStatement(int row)
{
    if (g_CodeOptions.tables.auxCount >= kOptionAuxListMax)
        AsmErrorRecover(msg::Over_AuxiOpt);
    OptionNameList list;
    for (;;) {
        if (!AsmScanName(kScanRawWord)) {
            if (TokenIsChar(','))
                continue;
            break;
        }
        const std::string word = g_NameStart;
        if (list.size() > kOptionValueMax)
            AsmErrorRecover(msg::Chk_Option_Rule);
        list.push_back(list.empty() || !AsciiEqualNoCase(word, "X") ? word : std::string());
    }
    const int padded = ChipPaddedValueCount(static_cast<int>(list.size()) - 1);
    if (list.size() < 2 || padded == 0)
        AsmErrorRecover(msg::Chk_Option_Rule);
    list.resize(static_cast<size_t>(padded) + 1);
    const int aux = g_CodeOptions.tables.auxCount++;
    g_CodeOptions.tables.auxLists[aux] = std::move(list);
    Emit(kRuleDisplay);
    Emit(static_cast<uint16_t>(aux));
    Emit(static_cast<uint16_t>(row));
    g_CodeOptions.tables.currentOption = ChipOptionRowCount() + kVirtualOptionMax + aux;
}

void ParseStatement(const std::string& word)
{
    const int rows = ChipOptionRowCount();
    if (AsciiEqualNoCase(word, "IF")) {
        AsmFlowIf();
    } else if (AsciiEqualNoCase(word, "ELSE")) {
        AsmFlowElse();
    } else if (AsciiEqualNoCase(word, "ELSEIF")) {
        AsmFlowElseIf();
    } else if (AsciiEqualNoCase(word, "Option_Hide")) {
        const int row = ChipFindOptionRow(ReadName().c_str());
        if (row < 0)
            AsmErrorRecover(msg::Chk_Option_NoDef1);
        RowValueStatement(kRuleHide, row);
    } else if (AsciiEqualNoCase(word, "Option")) {
        AsmNextToken();
        if (g_Tok.token.Kind() != kTokNumber)
            AsmErrorRecover(msg::Chk_Option_Rule);
        if (g_Tok.token.value > static_cast<uint32_t>(rows))
            AsmErrorRecover(msg::Over_Range);
        DisplayListStatement(static_cast<int>(g_Tok.token.value));
    } else if (AsciiEqualNoCase(word, "Option_Virtual")) {
        const int row = ChipFindOptionRow(ReadName().c_str());
        if (row < rows)
            AsmErrorRecover(msg::Chk_Option_NoDef1);
        DisplayListStatement(row);
    } else {
        const int row = ChipFindOptionRow(word.c_str());
        if (row < 0)
            AsmErrorRecover(msg::Chk_Option_NoDef1);
        AsmNextToken();
        if (!TokenIsOperator(kOpAssign))
            AsmErrorRecover(msg::Chk_Option_Rule);
        RowValueStatement(kRuleForce, row);
    }
}

// Returns at ENDP or at the end of the text.
void ParseSection()
{
    bool closePending = false;
    for (;;) {
        std::string word = ReadName();
        if (word.empty() && TokenIsChar(10))
            continue;
        if (g_Emit.locationCounter < kOptionRuleWords)
            s_program->positions[g_Emit.locationCounter] = {g_Reader.curLine, g_Reader.curFile};
        if (closePending) {
            closePending = false;
            if (AsciiEqualNoCase(word, "ELSE")) {
                AsmFlowElse();
                AsmFlowEndRuleStatement();
                continue;
            }
            if (AsciiEqualNoCase(word, "ELSEIF")) {
                AsmFlowElseIf();
                AsmFlowEndRuleStatement();
                continue;
            }
            // Any other statement ends the construct and is then taken as it stands.
            g_Tok.unread = 1;
            AsmFlowEndIf();
        }
        if (word.empty()) {
            if (TokenIsChar(-1))
                return;
            if (TokenIsChar('}')) {
                closePending = true;
                AsmNextToken();
                AsmFlowEndRuleStatement();
                continue;
            }
            if (TokenIsChar('.')) {
                if (!AsciiEqualNoCase(ReadName(), "Help"))
                    AsmErrorRecover(msg::Chk_Option_Rule);
                g_OptionRuleEmitWord = Emit;
                ChipParseOptionHelp();
                g_OptionRuleEmitWord = nullptr;
                // The help reader reads characters, up to and past the closing brace's line end: the next
                // statement starts with the next token.
                continue;
            }
            AsmErrorRecover(msg::Chk_Option_Rule);
        }
        if (AsciiEqualNoCase(word, "ENDP")) {
            Emit(kRuleEnd);
            AsmNextToken();
            AsmFlowEndRuleStatement();
            return;
        }
        ParseStatement(word);
        AsmFlowEndRuleStatement();
    }
}

}  // namespace

int ChipCompileOptionRules(OptionRuleProgram* program, bool sayWhenMissing)
{
    if (!program)
        return 0;
    std::unique_ptr<IncFile> inc = ChipOpenIncFile();
    if (!inc)
        return 0;
    // The section is optional: a chip without rules builds as one whose rules leave every choice to the source.
    const int markerLine = ChipFindIncSection(inc, kRuleSection, !sayWhenMissing);
    if (markerLine == 0)
        return 0;
    // The rules start on the line after the marker.
    size_t start = inc->text.find('\n', inc->pos);
    start = start == std::string::npos ? inc->text.size() : start + 1;
    std::string text = inc->text.substr(start);
    FILE* file = text.empty() ? nullptr : fmemopen(text.data(), text.size(), "r");
    if (!file)
        return 0;

    s_program = program;
    // The build goes on after the rules: what reading them changes of the assembler's position is put back.
    const uint32_t savedLocation = g_Emit.locationCounter;
    const int savedEmitState = g_Emit.lastEmitState;
    const uint32_t savedLine = g_Reader.curLine;
    const uint32_t savedFile = g_Reader.curFile;
    const int savedListState = g_Listing.state;
    const ExprValue savedToken = g_Tok.token;
    const std::string path = ChipFindDescriptionFile(inc->chip);
    if (!path.empty())
        g_Reader.curFile = AsmRegisterSourceFile(path);
    int abandoned = 1;
    if (AsmBeginTextSource(file, static_cast<uint32_t>(markerLine) + 1)) {
        g_Emit.locationCounter = 0;
        AsmFlowBeginRoutine();
        FlowCodegenHooks hooks;
        hooks.conditionParser = ParseCondition;
        hooks.targetMapper = AsmFlowMapIdentity;
        hooks.wordEmitter = Emit;
        hooks.codeBuffer = program->code;
        hooks.sourceBuffer = reinterpret_cast<FlowSourceRecord*>(program->positions);
        hooks.instructionMode = 0;
        hooks.lineMode = kFlowLineEndSkipped;
        hooks.bufferWords = kOptionRuleWords;
        AsmSetFlowCodegenHooks(hooks);
        abandoned = AsmWithRecovery([] { ParseSection(); });
        AsmFlowEndRoutine();
        g_FlowHooks = FlowCodegenHooks{};
        AsmPushOrPopFileFrame(0, nullptr);
    }
    g_OptionRuleEmitWord = nullptr;
    g_Reader.curLine = savedLine;
    g_Reader.curFile = savedFile;
    g_Listing.state = savedListState;
    g_Tok.token = savedToken;
    g_Emit.locationCounter = savedLocation;
    g_Emit.lastEmitState = savedEmitState;
    s_program = nullptr;
    std::fclose(file);
    return abandoned == 0 && g_Report.asmOutputValid ? 1 : 0;
}
