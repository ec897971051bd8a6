/*
 * Parses typed declarations and turns them into symbol records. Declaration statements funnel into
 * Declarators, which reads names and array counts and hands each one to the procedure code or to
 * DeclareGlobal. Struct and union statements first find or create the type's record, then
 * DefineBody runs the member parser under a recovery point and stores the finished block in the
 * pool. A type stays marked kSymFlagDeclaredOnly until that block is stored, and s_body carries
 * the request to the parser and its result back. The code switches between the raw current
 * character and the current token, so each step depends on where the previous one left the reader.
 */
#include "asm/decl/typed_decl.h"

#include <cstring>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/front/statement_labels.h"
#include "asm/front/pass_hooks.h"
#include "asm/expr/expr_eval.h"
#include "asm/flow/flow_compiler.h"
#include "asm/front/keyword_tables.h"
#include "asm/front/macro_text.h"
#include "asm/base/messages.h"
#include "asm/decl/procedures.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/base/segment_kinds.h"
#include "asm/base/string_pool.h"
#include "asm/decl/struct_members.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "asm/expr/user_types.h"
#include "platform/ascii.h"

namespace {

// Works on raw characters, so the current token stays as it was. A line end is not skipped, which
// lets AtStatementEnd see it afterwards.
void SkipBlanks()
{
    while (g_Reader.curChar == ' ' || g_Reader.curChar == '\t')
        AsmReadChar();
}

// Tests the raw character, not the token: 10 is the line feed and -1 the end of the input. A ';'
// or '/' counts as the end too, without a look at the character behind it.
bool AtStatementEnd()
{
    return g_Reader.curChar == 10 || g_Reader.curChar == -1 || g_Reader.curChar == ';' || g_Reader.curChar == '/';
}

// A null row is allowed, so the result of AsmTokenKeyword can be passed in unchecked when the
// token is no keyword.
bool KeywordIs(const KeywordEntry* row, const char* name)
{
    return row != nullptr && row->name != nullptr && AsciiEqualNoCase(row->name, name);
}

// The newest record of a name that a declaration meets (deleted ones are passed over).
SymbolRecord* ExistingNamed(const std::string& name)
{
    return AsmFindSymbolIf(name.c_str(), [](const SymbolRecord& s) { return s.kind != kSymDeleted; });
}

// Reads a name raw (no expansion, no record): the name, or "" when the statement ended or a delimiter came
// (the delimiter is then the token).
std::string ScanRawName()
{
    if (!AsmScanName(kScanIdentifier))
        return {};
    // The conversion to std::string copies the text, so the caller's name survives later scans
    // that move or overwrite g_NameStart.
    return g_NameStart;
}

// ---- typed global variables ------------------------------------------------------------------------------------

int CurrentVariableKind()
{
    return g_AsmRequest.libraryTarget ? static_cast<int>(kSymTypedLibVariable) : static_cast<int>(kSymTypedVariable);
}

// Stores the code in the first two bytes and the count in the next two. GetTypeLink gives both
// back as one number with the count in the upper half: code 3 and count 4 read as 0x00040003.
void SetTypeLink(SymbolRecord* s, uint16_t code, uint16_t count)
{
    TypeSet16(s->TypeLinkAt(), code);
    TypeSet16(s->TypeLinkAt() + 2, count);
}

// A typed global variable: a new name, or the checks of a name that exists already.
void DeclareGlobal(const std::string& name, uint16_t code, uint16_t count, bool external)
{
    const char* text = name.c_str();
    if (AsmFindKeyword(text) != nullptr) {
        AsmReportf(kReportError | kReportHere | kReportInvalid, external ? msg::ExtName_Redef : msg::SymName_BadType,
                   text);
        return;
    }
    SymbolRecord* existing = ExistingNamed(name);
    // The link must be allocated before the record and nothing may take pool memory in between,
    // because TypeLinkAt finds it by position alone. The address check below stops the assembly if
    // the two did not end up adjacent.
    if (existing == nullptr) {
        // The TypeLink goes right in front of the record.
        uint8_t* link = AsmPoolAlloc(4);
        if (link == nullptr)
            return;
        SymbolRecord* s = AsmDefineSymbol(text);
        if (s == nullptr)
            return;
        if (reinterpret_cast<uint8_t*>(s) != link + 4) {
            AsmErrorStop(msg::Inter_Error);
            return;
        }
        s->kind = static_cast<uint8_t>(CurrentVariableKind());
        s->flags |= kSymFlagValueInChain;
        if (external)
            s->flags |= kSymFlagDeclaredOnly;
        s->StampPosition();
        // Pushes the record on the front of the typed-data list, so the list runs from the newest
        // variable to the oldest. The old head must be saved in link before the head is replaced.
        s->link = g_TypedDataList;
        g_TypedDataList = AsmSymbolOffset(s);
        SetTypeLink(s, code, count);
        return;
    }
    const int kind = existing->kind;
    if (kind == kSymUndefined) {
        AsmReportf(kReportError | kReportHere | kReportInvalid, msg::SymName_Predef, text);
        return;
    }
    // A name that is already a data label may be declared EXTERN, provided the sizes agree. The
    // label keeps its kind and gets no type link; only a definition of the same name is refused.
    if (kind == kSymDataLabel || kind == kSymLibDataLabel) {
        if (!external) {
            AsmReportf(kReportError | kReportHere | kReportInvalid, msg::SymName_Redef, text);
            return;
        }
        // The label's byte size is in the upper 16 bits of its value. With 0x00080120 it is 8,
        // which matches an EXTERN of four 2-byte elements.
        const uint32_t labelSize = static_cast<uint32_t>(existing->value) >> 16;
        if (labelSize != AsmGetTypeCountSize(code, count))
            AsmReportf(kReportError | kReportHere | kReportInvalid, msg::ExtName_Redef, text);
        return;
    }
    if (kind == kSymTypedVariable || kind == kSymTypedLibVariable) {
        existing->kind = static_cast<uint8_t>(CurrentVariableKind());
        // The first definition after an EXTERN clears the declared-only flag; a further one finds
        // it cleared and is reported. A repeated EXTERN changes nothing here. In all these cases
        // the type comparison below still runs.
        if (!external) {
            if (existing->flags & kSymFlagDeclaredOnly) {
                existing->flags &= static_cast<uint8_t>(~kSymFlagDeclaredOnly);
            } else {
                AsmReportf(kReportError | kReportHere | kReportInvalid, msg::SymName_Redef, text);
                AsmReportSeeDeclaration(existing);
            }
        }
        // Code and count must both match, so a single variable (count 0) differs from an array of
        // one element (count 1). The record keeps its first type on a mismatch.
        const uint32_t link = existing->GetTypeLink();
        if ((link & 0xFFFF) != code || (link >> 16) != count) {
            AsmReportf(kReportError | kReportHere | kReportInvalid,
                       external ? msg::ExtName_Redef : msg::SymName_BadType, text);
            AsmReportSeeDeclaration(existing);
        }
        return;
    }
    AsmReportf(kReportError | kReportHere | kReportInvalid, external ? msg::ExtName_Redef : msg::SymName_BadType, text);
}

// The declarators of a typed declaration after its type: name [ "[" count "]" ] { "," ... }, up to the line end.
void Declarators(uint16_t code, bool external)
{
    bool first = true;
    for (;;) {
        const std::string name = ScanRawName();
        if (name.empty()) {
            // Without a first name the message tells the type that lacks a variable. After a
            // comma, the missing name is reported as a stray character instead.
            if (first)
                AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::NoVariable,
                           AsmTypeReportName(code));
            else
                AsmErrorSkipStatement(msg::Detrop_Char);
            return;
        }
        const bool firstName = first;
        first = false;
        AsmNextToken();
        // The parenthesis is tested before the void check below, since void is valid as the return
        // type of a prototype but not as the type of a variable.
        if (AsmTokenIsChar('(')) {
            if (external) {
                AsmErrorAbort(msg::Extern_Format);
                return;
            }
            AsmDeclareProcPrototype(code, name.c_str());
            if (AsmTokenIsLineEnd())
                return;
            // A prototype that starts the statement ends it.
            if (firstName) {
                AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::MissBefore, ";", "???");
                return;
            }
            if (!AsmTokenIsChar(',')) {
                AsmErrorSkipStatement(msg::Detrop_Char);
                return;
            }
            // The comma is the current token, so the next round scans the name behind it. Only
            // prototypes that follow another declarator get here, as in BYTE a, f(...), b.
            continue;
        }
        if (code == kTypeVoid) {
            AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::IllegalUse, name.c_str(),
                       "void");
            return;
        }
        // Count 0 means no brackets were given. That is why an explicit [0] is refused below: it
        // would be stored exactly like a single variable.
        uint32_t count = 0;
        if (AsmTokenIsChar('[')) {
            const ExprValue value = AsmEvalExpr();
            if (!AsmTokenIsChar(']')) {
                AsmErrorSkipStatement(msg::Detrop_Char);
                return;
            }
            if (value.value == 0) {
                AsmErrorAbort(msg::Array_0);
                return;
            }
            // The count is kept in 16 bits. Without this limit 65536 would be cut to 0 by the
            // casts below and turn the array into a single variable.
            if (value.value > 0xFFFF) {
                AsmErrorAbort(msg::Over_Range);
                return;
            }
            count = value.value;
            AsmNextToken();
        }
        // Variables are declared in the code segments only.
        if (!AsmRequireSegment(kSegCode))
            return;
        // Inside a procedure a plain declaration makes a local, while EXTERN still goes to the
        // global symbols.
        if (!external && AsmCurrentProc() != nullptr)
            AsmDeclareProcLocal(name.c_str(), code, static_cast<uint16_t>(count));
        else
            DeclareGlobal(name, code, static_cast<uint16_t>(count), external);
        if (AsmTokenIsLineEnd())
            return;
        if (!AsmTokenIsChar(',')) {
            AsmErrorSkipStatement(msg::Detrop_Char);
            return;
        }
    }
}

// ---- definitions ---------------------------------------------------------------------------------------------

// The struct or union whose body is being read (AsmDeclareInScope runs a plain routine).
struct BodyRequest {
    SymbolRecord* symbol = nullptr;
    bool isUnion = false;
    bool closed = false;
    std::vector<uint8_t> block;
};
// File-level state is needed because AsmDeclareInScope takes a function pointer without arguments.
// DefineBody fills it before the call and reads it after.
BodyRequest s_body;

// If the parser is abandoned through the recovery point, the assignment never happens and closed
// keeps the false set by DefineBody.
void ReadBody()
{
    s_body.closed = AsmParseStructBody(s_body.isUnion, s_body.symbol->GetName(), AsmStructTypeCode(s_body.symbol),
                                       &s_body.block);
}

// Reads the body of a struct or union (the current character starts it) and completes the type. False when the
// body could not be read: the type stays open.
bool DefineBody(SymbolRecord* symbol, bool isUnion)
{
    // A declared-only type is still open and may receive its body. Once the flag is cleared, a
    // second body for the same name is a redefinition.
    if (!(symbol->flags & kSymFlagDeclaredOnly)) {
        AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::SymName_Redef,
                   symbol->GetName());
        return false;
    }
    // Starts from an empty request, so that neither the closed flag nor the block of an earlier
    // definition is carried over.
    s_body = BodyRequest{};
    s_body.symbol = symbol;
    s_body.isUnion = isUnion;
    // Inside the braces an abandoned member line is skipped up to the next ',' or '}', not to the line end, so
    // that no closing brace is passed unseen.
    const int savedBracketMode = g_Tok.bracketMode;
    g_Tok.bracketMode = 2;
    const int abandoned = AsmDeclareInScope(ReadBody);
    // Restored before the result is looked at, so both the abandoned and the completed path
    // continue in the caller's mode.
    g_Tok.bracketMode = savedBracketMode;
    if (abandoned != 0) {
        // The rest of the body is passed over, so that its lines are not read as statements.
        int depth = AsmStructBodyOpenBraces();
        // A '}' that is already the token has left the reader, so the loop below cannot meet it.
        // With two braces open and that token current, just one more '}' has to be found.
        if (AsmTokenIsChar('}'))
            --depth;  // read as the token after the point where the statement was abandoned
        // Nested opening braces raise the depth again, so the loop ends behind the brace that
        // closes the whole body. The test for -1 ends it when the source runs out first.
        while (depth > 0 && g_Reader.curChar != -1) {
            if (g_Reader.curChar == '{')
                ++depth;
            else if (g_Reader.curChar == '}')
                --depth;
            else if (g_Reader.curChar == ';') {
                // Braces in the text after ';' must not be counted. The continue bypasses the read
                // below, so the character at which AsmSkipLine stops is itself examined.
                AsmSkipLine();
                continue;
            }
            AsmReadChar();
        }
        AsmSetLineEndToken();
        AsmAbortStatement();
        return false;
    }
    if (!s_body.closed)
        return false;
    // The block is copied from the temporary vector into the pool, where the record can refer to
    // it by offset. If the allocation fails, the record is left untouched and the type stays open.
    uint8_t* stored = AsmPoolAlloc(s_body.block.size());
    if (stored == nullptr)
        return false;
    std::memcpy(stored, s_body.block.data(), s_body.block.size());
    // Until now value held the type code; from here it is the pool offset of the block, and link
    // is its size in bytes. Code that needs the type code therefore asks AsmStructTypeCode instead
    // of reading value.
    symbol->value = static_cast<int32_t>(AsmPoolOffset(stored));
    symbol->link = static_cast<uint32_t>(s_body.block.size());
    symbol->flags &= static_cast<uint8_t>(~kSymFlagDeclaredOnly);
    return true;
}

// A new struct or union type of that name, or the existing one; null after a message.
SymbolRecord* DeclareStructName(bool isUnion)
{
    const int kind = isUnion ? kSymUnionToken : kSymStructToken;
    SymbolRecord* symbol = nullptr;
    // Only a new record (result 1) is set up here. For a result of 0, symbol is either the
    // existing type or null after a message, and is returned as it is.
    if (AsmExpectTypeName(kind, &symbol) == 1) {
        // The record takes the kind one above the token kind, which is the second of the two kinds
        // AsmExpectTypeName accepts when the name comes up again.
        symbol->kind = static_cast<uint8_t>(kind + 1);
        symbol->flags |= kSymFlagDeclaredOnly;
        symbol->StampPosition();
        const uint16_t code = AsmAddUserType(symbol);
        symbol->value = code;
        if (code == 0)
            return nullptr;
    }
    return symbol;
}

// Handles three forms: a name alone, which leaves the type open for a later body; a name with a
// body; and a body followed by variables of the new type.
void StructOrUnion(bool isUnion)
{
    SymbolRecord* symbol = DeclareStructName(isUnion);
    if (symbol == nullptr)
        return;
    SkipBlanks();
    if (AtStatementEnd()) {
        // The end was only seen as a raw character; this makes it the current token, as the
        // statement's caller expects after a complete statement.
        AsmNextToken();
        return;
    }
    if (!DefineBody(symbol, isUnion))
        return;
    // After the closing brace: variables of the new type, or the end of the line.
    SkipBlanks();
    if (AtStatementEnd()) {
        AsmNextToken();
        return;
    }
    // Checked on the raw character, so that anything but a name after the brace gets the struct
    // format message rather than the missing-variable one of Declarators.
    if (!(AsmCharClass(g_Reader.curChar) & kCharLetter)) {
        AsmErrorSkipStatement(msg::Struct_Fmt2);
        return;
    }
    Declarators(AsmStructTypeCode(symbol), false);
}

// A TYPEDEF of a type code: the new name becomes a TYPEDEF name (kind 24).
void TypedefName(uint16_t code)
{
    const std::string name = ScanRawName();
    if (name.empty()) {
        AsmErrorSkipStatement(msg::Detrop_Char);
        return;
    }
    if (AsmFindKeyword(name.c_str()) != nullptr) {
        AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::Var_Redefined, name.c_str());
        return;
    }
    SymbolRecord* s = ExistingNamed(name);
    // An undefined record can be taken over only while nothing uses it: its chain is empty and it
    // is not marked as referenced. A name already used in the source is refused instead.
    if (s == nullptr || (s->kind == kSymUndefined && s->ChainHead() == 0 && !(s->flags & kSymFlagReferenced))) {
        if (s == nullptr)
            s = AsmDefineSymbol(name.c_str());
        if (s == nullptr)
            return;
        s->kind = kSymTypedefName;
        // Stores the type code itself, not a reference to another name. After TYPEDEF BYTE A, a
        // TYPEDEF A B gives B the code of BYTE directly, so no chain of names has to be followed.
        s->value = code;
        s->StampPosition();
    } else if (s->kind == kSymTypedefName && static_cast<uint16_t>(s->value) == code) {
        s->StampIfUnplaced();
    } else {
        AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::Var_Redefined, name.c_str());
        return;
    }
    AsmNextToken();
}

// TYPEDEF STRUCT name { ... } alias [, alias ...]
void TypedefStruct(bool isUnion)
{
    const char* word = isUnion ? "union" : "struct";
    SymbolRecord* symbol = DeclareStructName(isUnion);
    if (symbol == nullptr)
        return;
    SkipBlanks();
    // Unlike a plain STRUCT statement, this form needs a body. The name has already been entered
    // as an open type when the message is given.
    if (AtStatementEnd()) {
        AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::Typedef_Fmt1, word,
                   symbol->GetName());
        return;
    }
    if (!DefineBody(symbol, isUnion))
        return;
    SkipBlanks();
    bool any = false;
    for (;;) {
        const std::string alias = ScanRawName();
        if (alias.empty())
            break;
        any = true;
        SymbolRecord* s = ExistingNamed(alias);
        // An alias must be unused, and unlike in TypedefName even an identical earlier alias is
        // refused.
        if (AsmFindKeyword(alias.c_str()) != nullptr ||
            (s != nullptr && !(s->kind == kSymUndefined && s->ChainHead() == 0 && !(s->flags & kSymFlagReferenced)))) {
            AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::Var_Redefined, alias.c_str());
            return;
        }
        if (s == nullptr)
            s = AsmDefineSymbol(alias.c_str());
        if (s == nullptr)
            return;
        // The alias becomes a full struct or union record that shares the stored block. This has
        // to follow DefineBody, because value and link refer to the block only once the body is
        // complete. Clearing the flags also marks the alias as a complete type.
        s->kind = symbol->kind;
        s->flags = 0;
        s->value = symbol->value;
        s->link = symbol->link;
        s->StampPosition();
        AsmNextToken();
        if (!AsmTokenIsChar(','))
            break;
    }
    // At least one alias is required. The struct itself is already defined at this point and stays
    // so.
    if (!any) {
        AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::Typedef_Fmt1, word,
                   symbol->GetName());
        return;
    }
}

}  // namespace

// ---- the declaration-mode runner and the name check -------------------------------------------------------------

int AsmDeclareInScope(void (*routine)())
{
    // The previous mode is saved rather than assumed, so calls can nest. AsmWithRecovery returns
    // here even when the routine is abandoned, which guarantees the restore.
    const int savedMode = g_Tok.multiLineMode;
    g_Tok.multiLineMode = 2;
    const int abandoned = AsmWithRecovery(routine);
    g_Tok.multiLineMode = savedMode;
    return abandoned;
}

// A result of 0 covers both a known type and a failure, so callers have to test *symbol: it is
// null after a failure.
int AsmExpectTypeName(int kind, SymbolRecord** symbol)
{
    *symbol = nullptr;
    const std::string name = ScanRawName();
    if (name.empty()) {
        AsmErrorSkipStatement(msg::Detrop_Char);
        return 0;
    }
    if (AsmFindKeyword(name.c_str()) != nullptr) {
        AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::SymName_BadType, name.c_str());
        return 0;
    }
    SymbolRecord* s = ExistingNamed(name);
    if (s == nullptr) {
        *symbol = AsmDefineSymbol(name.c_str());
        return *symbol != nullptr ? 1 : 0;
    }
    if (s->kind == kSymUndefined) {
        AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::SymName_Predef, name.c_str());
        return 0;
    }
    // Either kind of the pair passes, but a union name given in a STRUCT statement, or the
    // reverse, is refused.
    if (s->kind != kind && s->kind != kind + 1) {
        AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::SymName_BadType, name.c_str());
        return 0;
    }
    *symbol = s;
    return 0;
}

// Just `unsigned` advances the token; for other type words the current token stays, so in both
// cases the last word of the type is current on success.
int AsmTypeWordCode(const KeywordEntry* row)
{
    if (row->value != kTypeUnsigned)
        return row->value;
    AsmNextToken();
    const KeywordEntry* next = AsmTokenKeyword();
    if (next == nullptr || next->kind != kKwTypeWord ||
        (next->value != kTypeChar && next->value != kTypeShort && next->value != kTypeLong))
        return -1;
    // Relies on the numbering of the type codes: the unsigned code directly follows the signed one
    // for char, short and long.
    return next->value + 1;
}

// ---- statements ---------------------------------------------------------------------------------------------------

void AsmDirTypeWord()
{
    const KeywordEntry* row = AsmTokenKeyword();
    if (row == nullptr)
        return;
    const int code = AsmTypeWordCode(row);
    if (code < 0) {
        AsmErrorSkipStatement(msg::Detrop_Char);
        return;
    }
    Declarators(static_cast<uint16_t>(code), false);
}

// A TYPEDEF name holds its type code in value, while a struct's value may be a pool offset, so the
// two are resolved differently.
void AsmDeclareVariablesOfType(SymbolRecord* type)
{
    if (type == nullptr)
        return;
    if (type->kind == kSymTypedefName) {
        Declarators(static_cast<uint16_t>(type->value), false);
        return;
    }
    Declarators(AsmStructTypeCode(type), false);
}

void AsmDeclareExternTyped()
{
    const KeywordEntry* row = AsmTokenKeyword();
    // Among the type words only these three can be declared EXTERN; a struct or TYPEDEF name has
    // no keyword row and fails here too.
    if (row == nullptr || !(row->value == kTypeByte || row->value == kTypeWord || row->value == kTypeDword)) {
        AsmErrorAbort(msg::Extern_Format);
        return;
    }
    Declarators(static_cast<uint16_t>(row->value), true);
}

void AsmDirStruct() { StructOrUnion(false); }
void AsmDirUnion() { StructOrUnion(true); }

// The order of the tests matters little to the keywords, but the last one needs row to be null:
// only a token that is no keyword can be an existing TYPEDEF name. A base type matching none of
// the forms is an error.
void AsmDirTypedef()
{
    AsmNextToken();
    const KeywordEntry* row = AsmTokenKeyword();
    if (KeywordIs(row, "STRUCT") || KeywordIs(row, "UNION")) {
        TypedefStruct(KeywordIs(row, "UNION"));
        return;
    }
    if (row != nullptr && row->kind == kKwTypeWord) {
        const int code = AsmTypeWordCode(row);
        if (code < 0) {
            AsmErrorSkipStatement(msg::Detrop_Char);
            return;
        }
        TypedefName(static_cast<uint16_t>(code));
        return;
    }
    if (row == nullptr && g_Tok.curSymbol != nullptr && g_Tok.token.Kind() == kSymTypedefName) {
        TypedefName(static_cast<uint16_t>(g_Tok.curSymbol->value));
        return;
    }
    AsmErrorAbort(msg::Storage_Fail);
}

// Has to run before the first statement is dispatched, since the directive table, the pass hooks
// and the flow services reach these routines only through the pointers set here.
void AsmInstallTypedDeclarations()
{
    AsmDirHandlerSlot(DirHandler::AsmDirTypeWord).routine = AsmDirTypeWord;
    AsmDirHandlerSlot(DirHandler::AsmDirTypedef).routine = AsmDirTypedef;
    AsmDirHandlerSlot(DirHandler::AsmDirStruct).routine = AsmDirStruct;
    AsmDirHandlerSlot(DirHandler::AsmDirUnion).routine = AsmDirUnion;
    g_PassHooks.declareVariable = AsmDeclareVariablesOfType;
    // The block-local frame sizes its variables by their types.
    g_FlowServices.typeSize = AsmGetTypeSize;
}
