#include "asm/directives/hash_directives.h"

#include <cstring>

#include "asm/base/asm_globals.h"
#include "asm/front/keyword_tables.h"
#include "asm/front/macro_text.h"
#include "asm/base/messages.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "platform/ascii.h"

namespace {

constexpr int kEndOfInput = -1;
constexpr int kLineEnd = 10;

bool IsNameStart(int c) { return c < 0 ? c != kEndOfInput : (AsmCharClass(c) & kCharLetter) != 0; }
bool IsNameChar(int c) { return c < 0 ? c != kEndOfInput : (AsmCharClass(c) & (kCharLetter | kCharDigit)) != 0; }
bool IsBlank(int c) { return c == ' ' || c == '\t'; }

// A definition whose replacement ends in a use of itself ends its own frame before it expands again, so such a
// chain runs in constant room and never moves on in the source. Expansions made while the reader stands where it
// stood at the one before are counted, and stop where the frame area would have run full had the frames stayed.
constexpr uint32_t kChainedExpansionLimit = kFrameAreaSize / (kFrameRecordSize + kFrameAuxSize);
uint32_t s_chainedExpansions = 0;
struct ReaderSpot {
    uint32_t frame = 0, line = 0, bufferPos = 0;
    int column = 0;
    bool operator==(const ReaderSpot&) const = default;
};
ReaderSpot s_lastExpansion;

void SkipBlanks()
{
    while (IsBlank(g_Reader.curChar))
        AsmReadChar();
}

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// The parameter whose name is `name` (ASCII case ignored): its number from 1, or 0.
int ParamNumber(const std::vector<std::string>& params, const std::string& name)
{
    for (size_t i = 0; i < params.size(); ++i)
        if (AsciiEqualNoCase(params[i], name))
            return static_cast<int>(i + 1);
    return 0;
}

// A name read character by character from the input (the current character starts it).
std::string ReadNameChars()
{
    std::string name;
    while (IsNameChar(g_Reader.curChar)) {
        name += static_cast<char>(g_Reader.curChar);
        AsmReadChar();
    }
    return name;
}

// The formal parameter list after '(' (current): names separated by commas up to ')'. Anything else stops the
// assembly with 131 and the text that was met.
bool ReadParamList(std::vector<std::string>* params)
{
    AsmReadChar();
    SkipBlanks();
    if (g_Reader.curChar == ')') {
        AsmReadChar();
        return true;
    }
    for (;;) {
        SkipBlanks();
        if (!IsNameStart(g_Reader.curChar))
            break;
        params->push_back(ReadNameChars());
        SkipBlanks();
        if (g_Reader.curChar == ',') {
            AsmReadChar();
            continue;
        }
        if (g_Reader.curChar == ')') {
            AsmReadChar();
            return true;
        }
        break;
    }
    std::string text;
    while (g_Reader.curChar != kLineEnd && g_Reader.curChar != kEndOfInput && g_Reader.curChar != ',' &&
           g_Reader.curChar != ')' && text.size() < 64) {
        text += static_cast<char>(g_Reader.curChar);
        AsmReadChar();
    }
    AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon | kReportStop, msg::Macro_Param,
               text.c_str());
    return false;
}

// The raw replacement up to the line end; a backslash right before a line end continues it on the next line and
// leaves a line end (byte 10) in the text.
std::string ReadRawText()
{
    std::string raw;
    for (;;) {
        const int c = g_Reader.curChar;
        if (c == kLineEnd || c == kEndOfInput)
            break;
        if (c == 0) {
            // The end of a substituted text: no byte of the definition (a 0 would end or mark its text).
            AsmReadChar();
            continue;
        }
        if (c == '\\') {
            AsmReadChar();
            if (g_Reader.curChar == kLineEnd) {
                raw += static_cast<char>(kLineEnd);
                AsmReadChar();
                continue;
            }
            raw += '\\';
            continue;
        }
        raw += static_cast<char>(c);
        AsmReadChar();
    }
    return raw;
}

void DropTrailingBlanks(std::vector<uint8_t>& out, size_t floor)
{
    while (out.size() > floor && IsBlank(out.back()))
        out.pop_back();
}

// The newest record of a name (the one a lookup meets first), or null.
SymbolRecord* NewestNamed(const char* name)
{
    SymbolNameCursor cursor;
    return AsmFirstSymbolNamed(name, &cursor);
}

// A record of kind 40 that nothing refers to yet: a name that is new to the source.
bool IsUnusedUndefined(const SymbolRecord* s)
{
    return s->kind == kSymUndefined && s->ChainHead() == 0 && !(s->flags & kSymFlagReferenced);
}

}  // namespace

std::vector<uint8_t> AsmEncodeDefineText(const std::string& raw, const std::vector<std::string>* params)
{
    std::vector<uint8_t> out;
    if (params == nullptr) {
        out.assign(raw.begin(), raw.end());
        out.push_back(0);
        out.push_back(0);
        return out;
    }
    const size_t n = raw.size();
    auto at = [&](size_t i) -> int { return i < n ? static_cast<unsigned char>(raw[i]) : kEndOfInput; };
    auto nameStartAt = [&](size_t i) { return i < n && IsNameStart(static_cast<int8_t>(raw[i])); };
    auto nameEnd = [&](size_t i) {
        while (i < n && IsNameChar(static_cast<int8_t>(raw[i])))
            ++i;
        return i;
    };
    size_t i = 0;
    while (i < n) {
        const int c = at(i);
        if (nameStartAt(i)) {
            const size_t end = nameEnd(i);
            const std::string name = raw.substr(i, end - i);
            if (const int k = ParamNumber(*params, name)) {
                out.push_back(0);
                out.push_back(static_cast<uint8_t>(k));
            } else {
                out.insert(out.end(), name.begin(), name.end());
            }
            i = end;
            continue;
        }
        if (c >= '0' && c <= '9') {
            // A number (with its letters) is no name.
            const size_t end = nameEnd(i);
            out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(i),
                       raw.begin() + static_cast<std::ptrdiff_t>(end));
            i = end;
            continue;
        }
        if (c != '#') {
            out.push_back(static_cast<uint8_t>(c));
            ++i;
            continue;
        }
        size_t hashes = 0;
        while (at(i + hashes) == '#')
            ++hashes;
        if (hashes == 3 && !nameStartAt(i + 3)) {
            out.insert(out.end(), 3, '#');
            i += 3;
            continue;
        }
        if (hashes == 2 || hashes == 3) {
            // Two hash characters join the tokens on either side.
            DropTrailingBlanks(out, 0);
            i += 2;
            if (hashes == 2)
                while (i < n && IsBlank(raw[i]))
                    ++i;
            continue;
        }
        if (hashes == 1 && nameStartAt(i + 1)) {
            const size_t end = nameEnd(i + 1);
            if (const int k = ParamNumber(*params, raw.substr(i + 1, end - i - 1))) {
                // The argument becomes a quoted string.
                out.push_back('"');
                out.push_back(0);
                out.push_back(static_cast<uint8_t>(k));
                out.push_back('"');
                i = end;
                continue;
            }
        }
        out.insert(out.end(), hashes, '#');
        i += hashes;
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

bool AsmDefineViewOf(const SymbolRecord* symbol, DefineView* view)
{
    if (symbol == nullptr || symbol->kind != kSymDefine)
        return false;
    const uint8_t* block = AsmPoolPtr(static_cast<uint32_t>(symbol->value));
    if (block == nullptr)
        return false;
    const uint8_t* p = block;
    view->params.clear();
    view->paramCount = *p == kDefineNoParamList ? -1 : *p;
    ++p;
    for (int i = 0; i < view->paramCount; ++i) {
        const uint32_t size = static_cast<uint32_t>(p[0] | p[1] << 8);
        view->params.emplace_back(reinterpret_cast<const char*>(p + 4));
        p += size;
    }
    view->text = p;
    const uint8_t* end = p;
    while (end[0] != 0 || end[1] != 0)
        ++end;
    view->blockLength = static_cast<uint32_t>(end + 2 - block);
    return true;
}

void AsmDirDefine()
{
    // The name is read raw: a name that is a #DEFINE already must not be expanded here.
    SkipBlanks();
    if (!IsNameStart(g_Reader.curChar)) {
        AsmFatal(msg::MacroName_Error);
        return;
    }
    const std::string name = ReadNameChars();
    const bool keyword = AsmFindKeyword(name.c_str()) != nullptr;
    SymbolRecord* symbol = keyword ? nullptr : NewestNamed(name.c_str());
    const bool taken = symbol != nullptr && symbol->kind != kSymDeleted && symbol->kind != kSymDefine &&
                       !IsUnusedUndefined(symbol);
    if (keyword || taken) {
        AsmFatal(msg::MacroName_Error);
        return;
    }

    std::vector<std::string> params;
    const bool hasList = g_Reader.curChar == '(';
    if (hasList && !ReadParamList(&params))
        return;
    if (params.size() > 254) {
        AsmFatal(msg::Macro_Param);
        return;
    }
    SkipBlanks();
    const std::string raw = ReadRawText();

    std::vector<uint8_t> block;
    block.push_back(hasList ? static_cast<uint8_t>(params.size()) : kDefineNoParamList);
    for (const std::string& p : params) {
        const size_t entry = 4 + p.size() + 1;
        if (entry > 0xFFFF) {
            AsmFatal(msg::Macro_Param);
            return;
        }
        Put16(block, static_cast<uint32_t>(entry));
        block.push_back(1);
        block.push_back(0);
        block.insert(block.end(), p.begin(), p.end());
        block.push_back(0);
    }
    const std::vector<uint8_t> text = AsmEncodeDefineText(raw, hasList ? &params : nullptr);
    block.insert(block.end(), text.begin(), text.end());

    if (symbol != nullptr && symbol->kind == kSymDefine) {
        // The same definition again (case ignored) is accepted; another one keeps the first in force.
        DefineView old;
        const bool same = AsmDefineViewOf(symbol, &old) && old.blockLength == block.size() &&
                          AsciiEqualNoCase(std::string_view(reinterpret_cast<const char*>(block.data()), block.size()),
                                           std::string_view(reinterpret_cast<const char*>(AsmPoolPtr(
                                                                static_cast<uint32_t>(symbol->value))),
                                                            old.blockLength));
        if (!same) {
            AsmReportWithDeclaration(msg::Macro_Redef, AsmPositionLine(symbol->position),
                                     AsmPositionFile(symbol->position), symbol->GetName(), symbol->GetName());
            return;
        }
        // The definition stays the one of its first position.
        AsmNextToken();
        return;
    }

    uint8_t* stored = AsmPoolAlloc(block.size());
    if (stored == nullptr)
        return;
    std::memcpy(stored, block.data(), block.size());
    if (symbol == nullptr) {
        symbol = AsmDefineSymbol(name.c_str());
        if (symbol == nullptr)
            return;
    }
    symbol->kind = kSymDefine;
    symbol->flags = 0;
    symbol->value = static_cast<int32_t>(AsmPoolOffset(stored));
    symbol->StampPosition();
    AsmNextToken();
}

void AsmDirUndef()
{
    SkipBlanks();
    if (!IsNameStart(g_Reader.curChar)) {
        AsmFatal(msg::MacroName_Error);
        return;
    }
    const std::string name = ReadNameChars();
    if (SymbolRecord* symbol = NewestNamed(name.c_str()); symbol != nullptr && symbol->kind == kSymDefine) {
        symbol->kind = kSymDeleted;
        symbol->value = 0;
    }
    AsmNextToken();
}

bool AsmExpandDefine(SymbolRecord* symbol)
{
    DefineView view;
    if (!AsmDefineViewOf(symbol, &view)) {
        AsmErrorStop(msg::Inter_Error);
        return false;
    }
    const ReaderSpot spot{g_Reader.frameRecord, g_Reader.line, g_Reader.fileBufferPos, g_Reader.column};
    if (!(spot == s_lastExpansion)) {
        s_lastExpansion = spot;
        s_chainedExpansions = 0;
    } else if (++s_chainedExpansions > kChainedExpansionLimit) {
        s_chainedExpansions = 0;
        AsmFatal(msg::Over_Buf2);
        return false;
    }
    if (AsmFrameCountsLines()) {
        g_Reader.pendingOriginLine = AsmPositionLine(symbol->position);
        g_Reader.pendingOriginFile = AsmPositionFile(symbol->position);
    } else {
        g_Reader.pendingOriginLine = 0;
        g_Reader.pendingOriginFile = 0;
    }
    if (view.paramCount < 0) {
        const bool pushed = AsmPushLoopFrame(view.text);
        if (pushed)
            AsmSetLineEndToken();
        return pushed;
    }

    const uint32_t frameBefore = g_Reader.frameRecord;
    SkipBlanks();
    if (g_Reader.curChar != '(') {
        AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::DefineFmt1);
        return false;
    }
    AsmReadChar();
    std::vector<std::string> args;
    const size_t n = static_cast<size_t>(view.paramCount);
    bool closed = false;
    std::string arg;
    for (;;) {
        const int c = g_Reader.curChar;
        if (c == kEndOfInput)
            break;
        if (c == ';') {
            AsmSkipLine();
            continue;
        }
        if (c == '/') {
            if (AsmSkipSlashComment() != AsmComment::None)
                continue;
            arg += '/';
            continue;
        }
        if (c == kLineEnd || c == ',' || c == ')' || c == '\\') {
            // A line end ends the argument; the list goes on on the next line.
            if (c == kLineEnd && arg.empty()) {
                AsmReadChar();
                continue;
            }
            while (!arg.empty() && IsBlank(arg.back()))
                arg.pop_back();
            size_t first = 0;
            while (first < arg.size() && IsBlank(arg[first]))
                ++first;
            args.push_back(arg.substr(first));
            arg.clear();
            AsmReadChar();
            if (c == ')') {
                closed = true;
                break;
            }
            if (c == '\\')
                break;
            continue;
        }
        arg += static_cast<char>(c);
        AsmReadChar();
    }
    // "()" for a definition without parameters gives one empty argument.
    if (closed && n == 0 && args.size() == 1 && args[0].empty())
        args.clear();
    if (!closed || args.size() != n) {
        AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::DefineFmt2, symbol->GetName());
        return false;
    }
    if (g_Reader.frameRecord < frameBefore) {
        // The arguments ran past the end of the frame that named the definition.
        AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::DefineFmt2, symbol->GetName());
        return false;
    }
    std::vector<const char*> pointers;
    for (const std::string& a : args)
        pointers.push_back(a.c_str());
    uint32_t extra = 0;
    if (!AsmStoreFrameArguments(pointers.data(), static_cast<uint32_t>(pointers.size()), &extra))
        return false;
    const bool pushed = AsmPushInputFrame(kFrameLoop, view.text, FrameAux{}, extra);
    if (pushed)
        AsmSetLineEndToken();
    return pushed;
}

void AsmInstallHashDirectives()
{
    AsmDirHandlerSlot(DirHandler::AsmDirDefine).routine = AsmDirDefine;
    AsmDirHandlerSlot(DirHandler::AsmDirUndef).routine = AsmDirUndef;
    g_TokenizerHooks.expandDefine = AsmExpandDefine;
}
