// The condition reader of a rule-text client of the structured-flow compiler. A condition is made of tests
// "<operand> == <value>" and "<operand> != <value>", joined by the compiler's operators and grouped by "(" and "!(".
// A test is emitted as three words: the client's test word for a jump on equality or on inequality, the operand and
// the value. The option rules of a chip description are such a client.
#pragma once

#include <cstdint>

// What the client found where a test may start.
enum class FlowRuleStart {
    Operand,    // a test's operand
    Skip,       // a token the client passes over (a line end inside the condition)
    OpenGroup,  // "("
    Not,        // "!": a "(" must follow
    Bad,        // anything else
};

struct FlowRuleTestClient {
    // Reads where the next test may start; at Operand, *operand is the operand's number.
    FlowRuleStart (*readStart)(int* operand) = nullptr;
    // After "!": reads on and tells whether "(" came.
    bool (*readOpenParen)() = nullptr;
    // After the operator: the value of a test of that operand; -1 when there is none.
    int (*readValue)(int operand) = nullptr;
    void (*emit)(uint16_t word) = nullptr;
    uint16_t jumpIfEqualWord = 0;
    uint16_t jumpIfNotEqualWord = 0;
};

// Reads the tests of a condition until the flow compiler says it has ended (the client's condition parser calls
// it). A test that is not well formed is Chk_Option_Rule.
void AsmFlowReadRuleCondition(const FlowRuleTestClient& client);
// The location mapper of a client whose words are numbered from 0 like its locations.
uint16_t AsmFlowMapIdentity(uint32_t location);
// The end of a rule statement: anything but a line end is Detrop_Char.
void AsmFlowEndRuleStatement();
