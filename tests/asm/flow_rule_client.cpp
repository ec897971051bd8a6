/*
 * Turns a rule text into 16-bit words in g_RuleClient.code, leaving the branching constructs to
 * the structured-flow compiler. CompileRulesFromInput installs the hooks and runs ParseSection,
 * which dispatches on the first word of each statement; the flow compiler gets its conditions
 * through ParseCondition and places words through Emit. Both sides share g_Tok as the current
 * token and g_Emit.locationCounter as the write index. The reading helpers advance before they
 * look, so plain statements step past their last token before AsmFlowEndRuleStatement is called.
 */
#include "asm/flow_rule_client.h"

#include <algorithm>
#include <string>

#include "asm/base/asm_globals.h"
#include "asm/flow/flow_rule_tests.h"
#include "asm/front/listing.h"
#include "asm/base/messages.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "platform/ascii.h"

namespace flowtest {

RuleClient g_RuleClient;

namespace {

struct Named {
    const char* name;
    uint16_t value;
};
constexpr Named kOptions[] = {{"A", 10}, {"B", 11}, {"C", 12}, {"D", 13}};
constexpr Named kValues[] = {{"OFF", 0}, {"ON", 1}};

// Set around the word of a GOTO so that Emit does not overwrite lastEmitState after
// AsmNoteJumpEmitted.
bool s_emittingJump = false;

bool TokenIsChar(int c)
{
    return g_Tok.token.Kind() == kTokChar && g_Tok.token.value == static_cast<uint32_t>(c);
}

// The identifier of the current token ("" for any other token).
std::string Word()
{
    if (g_Tok.token.Kind() == kTokChar || g_Tok.token.Kind() == kTokOperator || g_Tok.token.Kind() == kTokNumber ||
        g_Tok.curSymbol == nullptr)
        return "";
    return g_Tok.curSymbol->GetName();
}

// Yields the entry's value, not its index: "c" in kOptions gives 12. The -1 for an unknown or
// empty word cannot collide with a value, since values are unsigned.
template <size_t N>
int Lookup(const Named (&table)[N], const std::string& word)
{
    for (const Named& n : table) {
        if (AsciiEqualNoCase(n.name, word))
            return n.value;
    }
    return -1;
}

// The option or value named by the next token; a name that is none is Chk_Option_Rule.
template <size_t N>
uint16_t ReadNamed(const Named (&table)[N])
{
    AsmNextToken();
    const int v = Lookup(table, Word());
    if (v < 0)
        AsmErrorRecover(msg::Chk_Option_Rule);
    return static_cast<uint16_t>(v);
}

void Emit(uint16_t word)
{
    RuleClient& c = g_RuleClient;
    // Location 1023 still takes a word; at 1024 the buffer is full, and the check has to precede
    // the store.
    if (g_Emit.locationCounter >= kRuleWords)
        AsmErrorSkipStatement(msg::Buffer_Over);
    if (c.listWords && g_Listing.state == 2)
        AsmListAddRecord(static_cast<int32_t>(g_Emit.locationCounter), 4, word);
    c.code[g_Emit.locationCounter++] = word;
    if (!c.emitterKeepsState && !s_emittingJump)
        g_Emit.lastEmitState = 1;
}

// Where a test may start: an option's name, or what groups tests.
FlowRuleStart ReadTestStart(int* option)
{
    AsmNextToken();
    // In other line modes a line end falls through to the lookup, where its empty word gives Bad.
    if (TokenIsChar(10) && g_RuleClient.lineMode == kFlowLineEndSkipped)
        return FlowRuleStart::Skip;
    if (TokenIsChar('('))
        return FlowRuleStart::OpenGroup;
    if (TokenIsChar('!'))
        return FlowRuleStart::Not;
    *option = Lookup(kOptions, Word());
    return *option < 0 ? FlowRuleStart::Bad : FlowRuleStart::Operand;
}

bool ReadOpenParen()
{
    AsmNextToken();
    return TokenIsChar('(');
}

// The argument is ignored because every option takes the same two values; -1 marks any other word.
int ReadValue(int)
{
    AsmNextToken();
    return Lookup(kValues, Word());
}

void ParseCondition()
{
    AsmFlowReadRuleCondition({.readStart = ReadTestStart,
                              .readOpenParen = ReadOpenParen,
                              .readValue = ReadValue,
                              .emit = Emit,
                              .jumpIfEqualWord = 0,
                              .jumpIfNotEqualWord = 1});
}

void ParseSection()
{
    RuleClient& c = g_RuleClient;
    bool closePending = false;
    for (;;) {
        AsmNextToken();
        // Blank lines leave closePending set, so an ELSE may follow its "}" after empty lines.
        if (TokenIsChar(10))
            continue;
        // The statement's position, for the words it emits.
        if (g_Emit.locationCounter < kRuleWords)
            c.positions[g_Emit.locationCounter] = FlowSourceRecord{g_Reader.curLine, g_Reader.curFile};
        const std::string word = Word();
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
            // Any other statement ends the construct; the compiler reads its first token again.
            g_Tok.unread = 1;
            AsmFlowEndIf();
        }
        // Tested after the pending close, so that a "}" ending the text still gets its
        // AsmFlowEndIf. A second "}" likewise closes the inner block first, then becomes pending
        // itself.
        if (TokenIsChar(-1))
            return;
        if (TokenIsChar('}')) {
            closePending = true;
            AsmNextToken();
            AsmFlowEndRuleStatement();
            continue;
        }
        if (AsciiEqualNoCase(word, "IF")) {
            AsmFlowIf();
        } else if (AsciiEqualNoCase(word, "ELSE")) {
            AsmFlowElse();  // no "}" before it: the compiler finds no block to continue
        } else if (AsciiEqualNoCase(word, "ELSEIF")) {
            AsmFlowElseIf();
        } else if (AsciiEqualNoCase(word, "ENDP")) {
            Emit(6);
            AsmNextToken();
            AsmFlowEndRuleStatement();
            return;
        } else if (AsciiEqualNoCase(word, "GOTO")) {
            AsmNextToken();
            s_emittingJump = true;
            AsmNoteJumpEmitted();
            Emit(static_cast<uint16_t>(g_Tok.token.value));
            s_emittingJump = false;
            AsmNextToken();
        } else if (AsciiEqualNoCase(word, "SKIP")) {
            Emit(0x55);
            // Must follow Emit, which may have just set the state to 1.
            g_Emit.lastEmitState = 2;
            AsmNextToken();
        } else {
            // Anything else is an assignment. Names and operator are checked before the first
            // Emit, so "B = on" gives 2, 11, 1 and a bad name leaves no partial statement.
            const int row = Lookup(kOptions, word);
            if (row < 0)
                AsmErrorRecover(msg::Chk_Option_Rule);
            AsmNextToken();
            if (g_Tok.token.Kind() != kTokOperator || AsmOperatorId(g_Tok.token) != kOpAssign)
                AsmErrorRecover(msg::Chk_Option_Rule);
            const uint16_t value = ReadNamed(kValues);
            Emit(2);
            Emit(static_cast<uint16_t>(row));
            Emit(value);
            AsmNextToken();
        }
        AsmFlowEndRuleStatement();
    }
}

}  // namespace

FlowCodegenHooks RuleHooks()
{
    FlowCodegenHooks h;
    h.conditionParser = ParseCondition;
    h.targetMapper = AsmFlowMapIdentity;
    h.wordEmitter = Emit;
    h.codeBuffer = g_RuleClient.code;
    h.sourceBuffer = g_RuleClient.positions;
    h.instructionMode = 0;
    // Set lineMode before compiling: it is handed over once here, while ReadTestStart consults
    // g_RuleClient at each test.
    h.lineMode = g_RuleClient.lineMode;
    h.bufferWords = kRuleWords;
    return h;
}

int CompileRules(FILE* text, uint32_t firstLine)
{
    // On this failure c.words still holds the previous compilation's result.
    if (!AsmBeginTextSource(text, firstLine))
        return 0;
    return CompileRulesFromInput();
}

int CompileRulesFromInput()
{
    RuleClient& c = g_RuleClient;
    const uint32_t savedLocation = g_Emit.locationCounter;
    g_Emit.locationCounter = 0;
    AsmFlowBeginRoutine();
    AsmSetFlowCodegenHooks(RuleHooks());
    const int abandoned = AsmWithRecovery([] { ParseSection(); });
    AsmFlowEndRoutine();
    // Taken before the counter is restored, and also after an abandoned parse, when it holds the
    // words emitted up to that point.
    c.words.assign(c.code, c.code + std::min(g_Emit.locationCounter, kRuleWords));
    g_Emit.locationCounter = savedLocation;
    return abandoned == 0 && g_Report.asmOutputValid ? 1 : 0;
}

}  // namespace flowtest
