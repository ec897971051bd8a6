// Expressions of the plain form, read straight from the buffered source line.
//
// Most expressions are numbers and EQU names joined by binary operators, perhaps in parentheses: an EQU value, an
// IF condition, an operand. For those the evaluator need not take one token at a time through the tokenizer: the
// bytes of the expression lie in the reader's file buffer, and one pass over them finds the value. The pass looks
// before it reads: anything it does not take (another kind of name, an undefined name, a prefix operator, '?',
// a built-in, a number that would be reported, an operation that would report, the end of the buffer, a line
// that is not plain) leaves everything as it was, and the general evaluator reads the expression instead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "asm/base/asm_globals.h"

struct SymbolHead;
struct SymbolRecord;

// One expression of the plain form: Read looks, Take reads.
class AsmPlainExpr {
public:
    // At the start of the outermost evaluation, under the reference mode it runs in (g_Tok.refMode): whether the
    // expression from the reader's position on (or from the current token, when g_Tok.unread says it comes again)
    // has the plain form. Changes nothing; the value is then Value().
    bool Read();
    const ExprValue& Value() const { return value_; }
    // After Read said yes: leaves the reader and the tokenizer as reading the expression's tokens would have:
    // every character up to the end of the last operand read (the token after the expression is still to be
    // scanned, as after any operand), each name's reference recorded, '$' noted, the register tracking answered.
    void Take();

private:
    static constexpr int kMaxNames = 8;  // names whose references are recorded when the expression is taken

    bool Level(ExprValue* result, int depth, const ExprValue* first);
    bool Operand(ExprValue* operand, int depth);
    bool Number(ExprValue* operand);
    bool Name(ExprValue* operand);
    bool TakeCurrentToken(ExprValue* operand);
    bool NoteName(SymbolRecord* s);
    void NoteFirstOperand(SymbolHead* named)
    {
        if (!firstOperandRead_)
            firstNamed_ = named;
        firstOperandRead_ = true;
    }
    void NoteText(const uint8_t* from, const uint8_t* to)
    {
        textFrom_ = from;
        textLength_ = static_cast<size_t>(to - from);
    }
    void SkipBlanks();
    void Commit() const;

    ExprValue value_;
    const uint8_t* from_ = nullptr;  // the current character's byte in the buffer
    const uint8_t* p_ = nullptr;
    const uint8_t* limit_ = nullptr;  // every byte read lies before it, and two more behind it for the operators
    const uint8_t* end_ = nullptr;    // the character after the last operand
    SymbolRecord* names_[kMaxNames];  // written before read, up to nameCount_
    int nameCount_ = 0;
    SymbolRecord* lastScanned_ = nullptr;  // the last name read here (not the token that came again)
    bool firstOperandRead_ = false;
    SymbolHead* firstNamed_ = nullptr;     // the register the first operand names, for the register tracking
    bool dollar_ = false;
    const uint8_t* textFrom_ = nullptr;    // the text the tokenizer would leave in the name slot
    size_t textLength_ = 0;
};
