#include "asm/decl/struct_members.h"

#include <string>

#include "asm/base/asm_globals.h"
#include "asm/front/statement_labels.h"
#include "asm/expr/expr_eval.h"
#include "asm/base/messages.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "asm/decl/typed_decl.h"
#include "asm/expr/user_types.h"
#include "platform/ascii.h"

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);
// Nested definitions deeper than this are refused (141), so that no input can exhaust the stack.
constexpr int kMaxNesting = 32;

// One definition being read: the outermost one or a nested one.
struct Level {
    bool isUnion = false;
    uint32_t base = 0;             // offset of this definition inside the outermost one (anonymous nesting)
    uint32_t size = 0;             // bytes so far (a union: its largest member)
    size_t first = kNone;          // block position of the first member
    std::vector<size_t> pending;   // members whose next link goes to the next member of this level
    std::vector<std::string> names;
    std::vector<std::pair<std::string, size_t>> nestedDefs;  // named nested definitions (kinds 3 and 8)
    // The storage unit of consecutive bit fields.
    int unitType = -1;
    uint32_t unitOffset = 0;
    uint32_t unitBits = 0;
    uint32_t bitPos = 0;
};

struct Parse {
    std::vector<uint8_t>* block = nullptr;
    std::vector<Level*> levels;
    const char* name = "";
};
Parse s_parse;
// Bodies whose '{' was read and whose '}' was not: what is left to pass over when the statement is abandoned.
int s_openBraces = 0;

std::vector<uint8_t>& Block() { return *s_parse.block; }

uint16_t At16(size_t pos) { return TypeGet16(Block().data() + pos); }
void Set16(size_t pos, uint32_t v) { TypeSet16(Block().data() + pos, static_cast<uint16_t>(v)); }

// Sizes and links that do not fit their 16-bit (or 14-bit) fields are out of range.
void RequireFits(uint32_t value, uint32_t limit)
{
    if (value > limit)
        AsmErrorAbort(msg::Over_Range);
}

void BodyError(int id, const char* text = nullptr)
{
    if (text != nullptr)
        AsmReportf(kReportError | kReportHere | kReportInvalid, id, text);
    else
        AsmReportf(kReportError | kReportHere | kReportInvalid, id);
}

// After an error in a member line: the rest of the line is passed over, but not a closing brace on it. A ';'
// comment runs to the line end, so a brace inside it closes nothing.
void SkipMemberLine()
{
    while (g_Reader.curChar != 10 && g_Reader.curChar != -1 && g_Reader.curChar != '}') {
        if (g_Reader.curChar == ';') {
            while (g_Reader.curChar != 10 && g_Reader.curChar != -1)
                AsmReadChar();
            return;
        }
        AsmReadChar();
    }
}

// A member of a type whose body is still open: 140 with the member's name (when one follows) and the type's.
void OpenTypeError(const char* typeName)
{
    std::string member;
    while (g_Reader.curChar == ' ' || g_Reader.curChar == '\t')
        AsmReadChar();
    while (AsmCharClass(g_Reader.curChar) & (kCharLetter | kCharDigit)) {
        member += static_cast<char>(g_Reader.curChar);
        AsmReadChar();
    }
    AsmReportf(kReportError | kReportHere | kReportInvalid, msg::Struct_Fmt1, member.c_str(), typeName);
    SkipMemberLine();
}

bool HasName(const Level& lv, const std::string& name)
{
    for (const std::string& n : lv.names)
        if (AsciiEqualNoCase(n, name))
            return true;
    return false;
}

// Appends a member record and links the level's pending members to it.
size_t AppendMember(Level& lv, int kind, uint32_t code, uint32_t count, uint32_t offset, const std::string& name)
{
    std::vector<uint8_t>& b = Block();
    const size_t pos = b.size();
    const uint32_t nameLength = static_cast<uint32_t>(name.size() + 1);
    RequireFits(nameLength, kMemberLinkMask);
    RequireFits(offset, 0xFFFF);
    b.resize(pos + kMemberHeaderSize, 0);
    Set16(pos, code);
    Set16(pos + 2, count);
    Set16(pos + 4, offset);
    Set16(pos + 6, nameLength);
    Set16(pos + 10, static_cast<uint32_t>(kind));
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
    if (kind == kMemberNested || kind == kMemberAnonymous || kind == kMemberNestedPending) {
        b.push_back(0);
        b.push_back(0);
    }
    for (size_t p : lv.pending) {
        RequireFits(static_cast<uint32_t>(pos - p), kMemberLinkMask);
        Set16(p + 8, static_cast<uint32_t>(pos - p));
    }
    lv.pending.assign(1, pos);
    if (lv.first == kNone)
        lv.first = pos;
    if (!name.empty())
        lv.names.push_back(name);
    return pos;
}

// Points the nested link of a kind-3, 6 or 8 member at the first member of its definition.
void LinkNested(size_t member, size_t first)
{
    if (first == kNone)
        return;
    const size_t at = member + kMemberHeaderSize + (At16(member + 6) & kMemberLinkMask);
    RequireFits(static_cast<uint32_t>(first - at), 0xFFFF);
    Set16(at, static_cast<uint32_t>(first - at));
}

// Storage for a member of `size` bytes: its offset in the outermost definition.
uint32_t AddStorage(Level& lv, uint32_t size)
{
    lv.unitType = -1;
    if (lv.isUnion) {
        if (size > lv.size)
            lv.size = size;
        RequireFits(lv.size, 0xFFFF);
        return lv.base;
    }
    const uint32_t offset = lv.size;
    lv.size += size;
    RequireFits(lv.size, 0xFFFF);
    RequireFits(lv.base + lv.size, 0xFFFF);
    return lv.base + offset;
}

// A bit field of `width` bits of a type word: its offset, and its bit position in *bit.
uint32_t AddBitField(Level& lv, uint16_t code, uint32_t width, int* bit)
{
    const uint32_t unitSize = AsmGetTypeSize(code);
    if (lv.isUnion) {
        if (unitSize > lv.size)
            lv.size = unitSize;
        *bit = 0;
        return lv.base;
    }
    if (lv.unitType != code || lv.bitPos + width > lv.unitBits) {
        lv.unitType = code;
        lv.unitOffset = lv.size;
        lv.unitBits = unitSize * 8;
        lv.bitPos = 0;
        lv.size += unitSize;
        RequireFits(lv.base + lv.size, 0xFFFF);
    }
    const uint32_t offset = lv.base + lv.unitOffset + lv.bitPos / 8;
    *bit = static_cast<int>(lv.bitPos % 8);
    lv.bitPos += width;
    if (lv.bitPos >= lv.unitBits)
        lv.unitType = -1;
    return offset;
}

// The kind-3 (or pending kind-8) member named `name` of the definitions being read, innermost first.
size_t FindNestedDef(const std::string& name, Level** owner)
{
    for (auto it = s_parse.levels.rbegin(); it != s_parse.levels.rend(); ++it)
        for (const auto& [n, pos] : (*it)->nestedDefs)
            if (AsciiEqualNoCase(n, name)) {
                if (owner != nullptr)
                    *owner = *it;
                return pos;
            }
    return kNone;
}

// What a member line's type specifier gave.
struct Spec {
    enum Kind { None, Word, User, NestedRef, Done } kind = None;
    uint16_t code = 0;
    size_t nested = kNone;  // NestedRef: the kind-3 member
};

bool BodyLevel(Level& lv, int depth);

// The token after a definition or declarator: a ',' goes on; anything else is given back to the member loop.
bool MoreDeclarators()
{
    if (AsmTokenIsChar(','))
        return true;
    g_Tok.unread = 1;
    return false;
}

// "[count]" after a member name (the '[' is the token): the count, or 0 after an error (118, 44).
uint32_t ReadArrayCount()
{
    const ExprValue count = AsmEvalExpr();
    if (!AsmTokenIsChar(']')) {
        AsmErrorSkipStatement(msg::Detrop_Char);
        return 0;
    }
    AsmNextToken();
    if (count.value == 0) {
        BodyError(msg::Array_0);
        return 0;
    }
    if (count.value > 0xFFFF) {
        BodyError(msg::Over_Range);
        return 0;
    }
    return count.value;
}

// The declarators of a member line: names, each with an optional array count or bit width.
void Declarators(Level& lv, const Spec& spec)
{
    for (;;) {
        if (!AsmScanName(kScanIdentifier)) {
            BodyError(msg::Struct_Fmt2);
            if (AsmTokenIsChar('}'))
                g_Tok.unread = 1;
            return;
        }
        const std::string name = g_NameStart;
        if (HasName(lv, name))
            BodyError(msg::SymName_Redef, name.c_str());
        AsmNextToken();
        if (AsmTokenIsChar(':')) {
            const uint32_t width = AsmEvalExpr().value;
            if (spec.kind != Spec::Word) {
                BodyError(msg::Struct_Fmt2);
            } else if (width == 0) {
                BodyError(msg::Struct_Bit0, name.c_str());
            } else if (width > 8 * AsmGetTypeSize(spec.code)) {
                BodyError(msg::Struct_Bit1, name.c_str());
            } else {
                int bit = 0;
                const uint32_t offset = AddBitField(lv, spec.code, width, &bit);
                AppendMember(lv, kMemberBitField, spec.code, static_cast<uint32_t>(bit) | width << 8, offset, name);
            }
        } else {
            uint32_t count = 0;
            if (AsmTokenIsChar('['))
                count = ReadArrayCount();
            if (spec.kind == Spec::NestedRef) {
                const size_t pos = Block().size();
                const uint32_t nestedSize = At16(spec.nested + 2);
                const uint32_t offset = AddStorage(lv, count ? nestedSize * count : nestedSize);
                const int32_t link = static_cast<int32_t>(spec.nested) - static_cast<int32_t>(pos);
                if (link < -0x8000)
                    AsmErrorAbort(msg::Over_Range);
                AppendMember(lv, kMemberOfNested, static_cast<uint16_t>(static_cast<int16_t>(link)), count, offset,
                             name);
            } else {
                const uint32_t offset = AddStorage(lv, AsmGetTypeCountSize(spec.code, static_cast<uint16_t>(count)));
                AppendMember(lv, spec.code < kTypeFirstUser ? kMemberScalar : kMemberUserType, spec.code, count,
                             offset, name);
            }
        }
        if (!MoreDeclarators())
            return;
    }
}

// The names on the line of a nested definition's closing brace: members of that definition's type.
void NamesAfterNested(Level& lv, size_t nested)
{
    while (g_Reader.curChar == ' ' || g_Reader.curChar == '\t')
        AsmReadChar();
    if (!(AsmCharClass(g_Reader.curChar) & kCharLetter))
        return;
    Spec spec;
    spec.kind = Spec::NestedRef;
    spec.nested = nested;
    Declarators(lv, spec);
}

// A STRUCT or UNION keyword inside a member list (the keyword is the token).
void NestedDefinition(Level& lv, bool isUnion, int depth)
{
    std::string tag;
    if (AsmScanName(kScanIdentifier)) {
        tag = g_NameStart;
        if (!AsmMatchChar('{')) {
            // A struct or union type used as the member type ...
            const SymbolRecord* type = AsmFindSymbolIf(tag.c_str(), [](const SymbolRecord& s) {
                return s.kind == kSymStructType || s.kind == kSymUnionType;
            });
            if (type != nullptr) {
                Spec spec;
                if (type->flags & kSymFlagDeclaredOnly) {
                    OpenTypeError(tag.c_str());
                    return;
                }
                spec.kind = Spec::User;
                spec.code = AsmStructTypeCode(type);
                Declarators(lv, spec);
                return;
            }
            // ... or a nested definition whose body comes later.
            if (FindNestedDef(tag, nullptr) != kNone || HasName(lv, tag)) {
                BodyError(msg::SymName_Redef, tag.c_str());
                return;
            }
            const size_t pos =
                AppendMember(lv, kMemberNestedPending, 0, 0, lv.isUnion ? lv.base : lv.base + lv.size, tag);
            lv.nestedDefs.emplace_back(tag, pos);
            return;
        }
    } else if (!AsmTokenIsChar('{')) {
        BodyError(msg::Struct_Fmt2);
        if (AsmTokenIsChar('}'))
            g_Tok.unread = 1;
        return;
    }
    if (depth >= kMaxNesting)
        AsmErrorAbort(msg::Struct_Fmt2);

    // The body of the nested definition follows its member record.
    bool named = !tag.empty();
    size_t member = kNone;
    Level* owner = nullptr;
    if (named) {
        const size_t earlier = FindNestedDef(tag, &owner);
        if (earlier != kNone && owner == &lv && (At16(earlier + 10) & 0xF) == kMemberNestedPending) {
            member = earlier;  // completes the definition announced before
            Set16(member + 10, kMemberNested);
        } else if (earlier != kNone || HasName(lv, tag)) {
            BodyError(msg::SymName_Redef, tag.c_str());
        }
        if (member == kNone) {
            member = AppendMember(lv, kMemberNested, 0, 0, lv.isUnion ? lv.base : lv.base + lv.size, tag);
            lv.nestedDefs.emplace_back(tag, member);
        }
    } else {
        // Anonymous: a member name after the brace makes it a nameless type (kind 3), else its members are the
        // enclosing definition's own (kind 6).
        member = AppendMember(lv, kMemberAnonymous, 0, 0, lv.isUnion ? lv.base : lv.base + lv.size, "");
    }
    Level child;
    child.isUnion = isUnion;
    child.base = (!named) ? At16(member + 4) : 0;
    s_parse.levels.push_back(&child);
    const bool closed = BodyLevel(child, depth + 1);
    s_parse.levels.pop_back();
    Set16(member + 2, child.size);
    LinkNested(member, child.first);
    if (!closed)
        return;

    if (named) {
        NamesAfterNested(lv, member);
        return;
    }
    while (g_Reader.curChar == ' ' || g_Reader.curChar == '\t')
        AsmReadChar();
    if (AsmCharClass(g_Reader.curChar) & kCharLetter) {
        // A nameless type with members of it: the members of the body stay its own.
        Set16(member + 10, kMemberNested);
        Set16(member + 4, 0);
        // Its members were laid out from the enclosing offset: move them back to the definition's start.
        for (size_t p = child.first; p != kNone && p < Block().size();) {
            Set16(p + 4, At16(p + 4) - child.base);
            const uint16_t next = At16(p + 8) & kMemberLinkMask;
            p = next ? p + next : kNone;
        }
        NamesAfterNested(lv, member);
        return;
    }
    // The members of an anonymous definition join the enclosing one: their names must be new there, the last of
    // them links on to the enclosing definition's next member, and the definition counts as one member.
    for (const std::string& n : child.names) {
        if (HasName(lv, n))
            BodyError(msg::Var_Redefined, n.c_str());
        lv.names.push_back(n);
    }
    const uint32_t offset = AddStorage(lv, child.size);
    Set16(member + 4, offset);
    lv.pending.insert(lv.pending.end(), child.pending.begin(), child.pending.end());
}

// One member line; the first token of the line is current.
void MemberLine(Level& lv, int depth)
{
    const KeywordEntry* row = AsmTokenKeyword();
    const int kind = g_Tok.token.Kind();
    Spec spec;
    if (row != nullptr && row->kind == kKwDirective && row->name != nullptr &&
        (AsciiEqualNoCase(row->name, "STRUCT") || AsciiEqualNoCase(row->name, "UNION"))) {
        NestedDefinition(lv, AsciiEqualNoCase(row->name, "UNION"), depth);
        return;
    }
    if (row != nullptr && row->kind == kKwTypeWord) {
        const int code = AsmTypeWordCode(row);
        if (code < 0) {
            BodyError(msg::Detrop_Char);
            SkipMemberLine();
            return;
        }
        spec.kind = Spec::Word;
        spec.code = static_cast<uint16_t>(code);
    } else if (row == nullptr && g_Tok.curSymbol != nullptr && kind == kSymTypedefName) {
        spec.code = static_cast<uint16_t>(g_Tok.curSymbol->value);
        spec.kind = spec.code < kTypeFirstUser ? Spec::Word : Spec::User;
    } else if (row == nullptr && g_Tok.curSymbol != nullptr && (kind == kSymStructToken || kind == kSymUnionToken)) {
        if (g_Tok.curSymbol->flags & kSymFlagDeclaredOnly) {
            OpenTypeError(g_Tok.curSymbol->GetName());
            return;
        }
        spec.kind = Spec::User;
        spec.code = AsmStructTypeCode(g_Tok.curSymbol);
    } else if (row == nullptr && g_Tok.curSymbol != nullptr &&
               FindNestedDef(g_Tok.curSymbol->GetName(), nullptr) != kNone) {
        spec.kind = Spec::NestedRef;
        spec.nested = FindNestedDef(g_Tok.curSymbol->GetName(), nullptr);
        if ((At16(spec.nested + 10) & 0xF) == kMemberNestedPending) {
            OpenTypeError(g_Tok.curSymbol->GetName());
            return;
        }
    } else {
        BodyError(msg::Storage_Fail);
        SkipMemberLine();
        return;
    }
    if (spec.kind == Spec::User && spec.code >= kTypeFirstUser && !AsmUserTypeDef(spec.code)) {
        OpenTypeError(AsmUserTypeSymbol(spec.code) ? AsmUserTypeSymbol(spec.code)->GetName() : "");
        return;
    }
    Declarators(lv, spec);
}

// The member lines of one definition after its '{', up to and past its '}'. False at the end of the input.
bool BodyLevel(Level& lv, int depth)
{
    ++s_openBraces;
    for (;;) {
        AsmNextToken();
        if (AsmTokenIsChar('}')) {
            --s_openBraces;
            return true;
        }
        if (g_Tok.token.Kind() == kTokChar && g_Tok.token.value == 0xFFFFFFFFu) {
            BodyError(msg::Struct_Fmt2);
            return false;
        }
        if (g_Tok.token.Kind() == kTokChar || g_Tok.token.Kind() == kTokNumber || g_Tok.token.Kind() == kTokOperator) {
            BodyError(msg::Storage_Fail);
            SkipMemberLine();
            continue;
        }
        MemberLine(lv, depth);
    }
}

// ", base" ... after the ':' of a STRUCT: each base becomes a kind-4 member at the current offset.
void BaseList(Level& lv)
{
    do {
        if (!AsmScanName(kScanIdentifier)) {
            BodyError(msg::Struct_Fmt2);
            return;
        }
        const std::string baseName = g_NameStart;
        const SymbolRecord* base = AsmFindSymbolIf(baseName.c_str(), [](const SymbolRecord& s) {
            return s.kind == kSymStructType || s.kind == kSymUnionType;
        });
        if (base == nullptr) {
            BodyError(msg::Struct_Fmt2);
            continue;
        }
        if (base->flags & kSymFlagDeclaredOnly) {
            BodyError(msg::Struct_Fmt3, baseName.c_str());
            continue;
        }
        const uint16_t code = AsmStructTypeCode(base);
        const uint32_t offset = AddStorage(lv, AsmGetTypeSize(code));
        AppendMember(lv, kMemberBase, code, 0, offset, base->GetName());
    } while (AsmMatchChar(','));
}

}  // namespace

int AsmStructBodyOpenBraces() { return s_openBraces; }

bool AsmParseStructBody(bool isUnion, const char* name, uint16_t typeCode, std::vector<uint8_t>* block)
{
    block->assign(kTypeDefSize, 0);
    s_parse.block = block;
    s_parse.levels.clear();
    s_parse.name = name;
    s_openBraces = 0;
    TypeSet16(block->data(), typeCode);
    Level top;
    top.isUnion = isUnion;
    s_parse.levels.push_back(&top);
    struct Done {
        ~Done() { s_parse.levels.clear(); }
    } done;

    if (AsmMatchChar(':')) {
        if (isUnion) {
            // A union has no bases: the list is passed over.
            BodyError(msg::Union_Fmt2, name);
            while (g_Reader.curChar != '{' && g_Reader.curChar != 10 && g_Reader.curChar != -1)
                AsmReadChar();
        } else {
            BaseList(top);
        }
    }
    if (!AsmMatchChar('{')) {
        BodyError(msg::Struct_Fmt2);
        return false;
    }
    const bool closed = BodyLevel(top, 1);
    TypeSet16(block->data() + 2, static_cast<uint16_t>(top.size));
    TypeSet16(block->data() + 4, top.first == kNone ? 0 : static_cast<uint16_t>(top.first));
    return closed;
}
