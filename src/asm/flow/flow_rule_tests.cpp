#include "asm/flow/flow_rule_tests.h"

#include "asm/base/asm_globals.h"
#include "asm/flow/flow_compiler.h"
#include "asm/base/messages.h"
#include "asm/base/report.h"
#include "asm/front/tokenizer.h"

namespace {

// The test being compiled: the flow compiler calls its emitters, which take no arguments, while the condition is
// read or when it ends.
struct RuleTest {
    FlowRuleTestClient client;
    uint16_t operand = 0;
    uint16_t value = 0;
};
RuleTest s_test;

void EmitTest(uint16_t word)
{
    s_test.client.emit(word);
    s_test.client.emit(s_test.operand);
    s_test.client.emit(s_test.value);
}
void EmitTestEqual() { EmitTest(s_test.client.jumpIfEqualWord); }
void EmitTestNotEqual() { EmitTest(s_test.client.jumpIfNotEqualWord); }

bool TokenIsOperator(int id)
{
    return g_Tok.token.Kind() == kTokOperator && AsmOperatorId(g_Tok.token) == id;
}

// Reads up to a test's operand, opening the groups in front of it.
int ReadOperand(const FlowRuleTestClient& client)
{
    for (;;) {
        int operand = -1;
        switch (client.readStart(&operand)) {
        case FlowRuleStart::Operand:
            return operand;
        case FlowRuleStart::Skip:
            continue;
        case FlowRuleStart::OpenGroup:
            AsmFlowOpenParen(false);
            continue;
        case FlowRuleStart::Not:
            if (!client.readOpenParen())
                AsmErrorRecover(msg::Chk_Option_Rule);
            AsmFlowOpenParen(true);
            continue;
        case FlowRuleStart::Bad:
            AsmErrorRecover(msg::Chk_Option_Rule);
            continue;
        }
    }
}

}  // namespace

void AsmFlowReadRuleCondition(const FlowRuleTestClient& client)
{
    do {
        const int operand = ReadOperand(client);
        AsmNextToken();
        const bool equal = TokenIsOperator(kOpEqual);
        if (!equal && !TokenIsOperator(kOpNotEqual))
            AsmErrorRecover(msg::Chk_Option_Rule);
        const int value = client.readValue(operand);
        if (value < 0)
            AsmErrorRecover(msg::Chk_Option_Rule);
        s_test = RuleTest{client, static_cast<uint16_t>(operand), static_cast<uint16_t>(value)};
        // "==": the jump is taken on equality after the first test word, on inequality after the second; "!=" the
        // reverse.
        if (equal)
            AsmFlowSetConditionTests(EmitTestEqual, EmitTestNotEqual);
        else
            AsmFlowSetConditionTests(EmitTestNotEqual, EmitTestEqual);
    } while (AsmFlowCompileCondition());
}

uint16_t AsmFlowMapIdentity(uint32_t location)
{
    return static_cast<uint16_t>(location);
}

void AsmFlowEndRuleStatement()
{
    if (!AsmTokenIsLineEnd())
        AsmErrorRecover(msg::Detrop_Char);
}
