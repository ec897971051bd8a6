#include "asm/directives/macros.h"

#include <cstring>

#include "asm/base/addr_refs.h"
#include "asm/base/asm_globals.h"
#include "asm/front/pass_hooks.h"
#include "asm/front/keyword_tables.h"
#include "asm/front/macro_text.h"
#include "asm/base/messages.h"
#include "asm/encode/operands.h"
#include "asm/front/percent_format.h"
#include "asm/front/reader.h"
#include "asm/base/ref_chains.h"
#include "asm/base/report.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "asm/directives/text_macros.h"
#include "asm/front/tokenizer.h"
#include "platform/ascii.h"
#include "platform/message_format.h"

int g_MacroLocalsExist = 0;

namespace {

// The LOCAL names, oldest first; g_Reader.localLists.top[0] is their count.
std::vector<SymbolRecord*> s_locals;

// An invocation that is the last statement of a body ends that body's frame while its arguments are read, so a
// macro that invokes itself there would expand for ever in constant room. Each expansion frame therefore carries
// the number of such ended frames that it stands in for (the ones it would be nested in had they stayed), and the
// expansion stops where the frame area would have run full. The count follows the nesting, not the number of
// invocations: a macro that invokes another one twice nests no deeper for the second invocation.
constexpr uint32_t kTailExpansionLimit = kFrameAreaSize / (kFrameRecordSize + kFrameAuxSize);
struct TailDepth {
    uint32_t frame;  // the expansion frame's record
    uint32_t ended;  // the ended frames it stands in for
};
// The expansion frames, innermost last. Frames lie at rising records, so an entry above the frame being read
// belongs to a frame that has ended, and so does one at or above a new expansion frame's record.
std::vector<TailDepth> s_tailDepths;

// What the frame being read stands in for: that of the innermost expansion frame at or below it (a loop body or an
// include file inside an expansion counts with it); 0 outside every expansion.
uint32_t EndedFramesOfCurrent()
{
    while (!s_tailDepths.empty() && s_tailDepths.back().frame > g_Reader.frameRecord)
        s_tailDepths.pop_back();
    return s_tailDepths.empty() ? 0 : s_tailDepths.back().ended;
}

void NoteExpansionFrame(uint32_t ended)
{
    while (!s_tailDepths.empty() && s_tailDepths.back().frame >= g_Reader.frameRecord)
        s_tailDepths.pop_back();
    s_tailDepths.push_back({g_Reader.frameRecord, ended});
}

uint32_t Get16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }

// Blanks and comments between the arguments of an invocation. A "//" comment is read up to the line end here:
// nothing of it may stay behind for the body that is pushed next.
void SkipListBlanks()
{
    for (;;) {
        AsmMacroSkipBlanks();
        if (g_Reader.curChar != '/')
            return;
        const AsmComment comment = AsmSkipSlashComment();
        if (comment == AsmComment::Line)
            return;
        if (comment == AsmComment::None) {
            AsmMacroUnreadSlash();
            return;
        }
    }
}

// True at the end of an argument list: a line end, ';', "//" or the end of input.
bool AtListEnd()
{
    SkipListBlanks();
    return AsmMacroAtLineEnd() || g_Reader.curChar == ';';
}

bool IsNewName(const SymbolRecord* s)
{
    if (s == nullptr)
        return false;
    if (s->kind == kSymDeleted)
        return true;
    return s->kind == kSymUndefined && s->ChainHead() == 0 && !(s->flags & kSymFlagReferenced);
}

// One argument of an invocation.
std::string ReadArgument(bool vararg)
{
    if (g_Reader.curChar == kMacroOpen)
        return AsmCollectMacroArg(kMacroOpen, kMacroClose, msg::Macro_Error, kMacroArgWord, vararg);
    if (g_Reader.curChar == '%') {
        AsmReadChar();
        if (g_Reader.curChar == '$') {
            AsmReadChar();
            return FormatPrintf("0x%X", static_cast<unsigned>(g_Emit.locationCounter));
        }
        std::string format;
        if (!AsmParsePercentFormat(&format)) {
            AsmFatal(msg::Tran_Param_Val);
            return {};
        }
        return AsmFormatValueToken(format);
    }
    return AsmCollectMacroArg(0, 0, msg::Macro_Error, kMacroArgWord);
}

}  // namespace

// ---- macro texts ----------------------------------------------------------------------------------------------------

uint32_t AsmStoreMacroText(const std::vector<MacroParam>& params, const std::vector<uint8_t>& body)
{
    // Each parameter's entry: its size (2 bytes, the size counted in), type, 0, name, 0, and for a default its
    // text, 0 and the text's length (2 bytes). The sizes are checked first and the text is then written in place.
    auto entrySize = [](const MacroParam& p) {
        size_t size = 2 + p.name.size() + 1;
        if (p.type == kMacroParamDefault)
            size += p.defaultText.size() + 1 + 2;
        return size;
    };
    size_t total = 1 + body.size();
    for (const MacroParam& p : params) {
        const size_t size = entrySize(p);
        if (size + 2 > 0xFFFF) {
            AsmFatal(msg::Macro_Error);
            return 0;
        }
        total += size + 2;
    }
    uint8_t* stored = AsmPoolAlloc(total);
    if (stored == nullptr)
        return 0;
    uint8_t* at = stored;
    auto put16 = [&at](size_t v) {
        *at++ = static_cast<uint8_t>(v & 0xFF);
        *at++ = static_cast<uint8_t>((v >> 8) & 0xFF);
    };
    auto putText = [&at](const std::string& text) {
        if (!text.empty())
            std::memcpy(at, text.data(), text.size());
        at += text.size();
        *at++ = 0;
    };
    *at++ = static_cast<uint8_t>(params.size());
    for (const MacroParam& p : params) {
        put16(entrySize(p) + 2);
        *at++ = p.type;
        *at++ = 0;
        putText(p.name);
        if (p.type == kMacroParamDefault) {
            putText(p.defaultText);
            put16(p.defaultText.size());
        }
    }
    if (!body.empty())
        std::memcpy(at, body.data(), body.size());
    return AsmPoolOffset(stored);
}

bool AsmMacroViewOf(const SymbolRecord* symbol, MacroView* view)
{
    if (symbol == nullptr || (symbol->kind != kSymMacro && symbol->kind != kSymExpandMacro))
        return false;
    const uint8_t* p = AsmPoolPtr(static_cast<uint32_t>(symbol->value));
    if (p == nullptr)
        return false;
    view->params.clear();
    const uint32_t count = *p++;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t size = Get16(p);
        MacroParam param;
        param.type = p[2];
        param.name = reinterpret_cast<const char*>(p + 4);
        if (param.type == kMacroParamDefault)
            param.defaultText = reinterpret_cast<const char*>(p + 4 + param.name.size() + 1);
        view->params.push_back(std::move(param));
        p += size;
    }
    view->body = p;
    return true;
}

// ---- definitions ----------------------------------------------------------------------------------------------------

void AsmDefineMacro(SymbolRecord* symbol, int flags)
{
    if (symbol == nullptr)
        return;
    symbol->StampPosition();
    const uint32_t definitionLine = g_Reader.curLine;
    const bool countsLines = AsmFrameCountsLines();
    // The list and the body are read into room kept from one definition to the next; the macro text stored
    // below is the definition's own copy.
    static std::vector<MacroParam> params;
    static std::vector<uint8_t> body;
    AsmParseMacroParams(&params);
    if (!AsmCollectMacroBody(&body, params, AsmPoolRoom()))
        return;
    const uint32_t text = AsmStoreMacroText(params, body);
    if (text == 0)
        return;
    symbol->kind = static_cast<uint8_t>((flags & 1) && countsLines ? kSymExpandMacro : kSymMacro);
    symbol->value = static_cast<int32_t>(text);
    symbol->scope = 1;  // the body starts on the line after the definition
    (void)definitionLine;
    AsmSetLineEndToken();
}

void AsmDirMacro(SymbolRecord* label)
{
    if (!IsNewName(label)) {
        AsmFatal(msg::MacroName_Error);
        return;
    }
    AsmDefineMacro(label, 0);
}

void AsmDirExpand(SymbolRecord* label)
{
    if (!IsNewName(label)) {
        AsmFatal(msg::MacroName_Error);
        return;
    }
    AsmDefineMacro(label, 1);
}

void AsmDirPurge()
{
    AsmSetLineEndToken();
    AsmNextToken();
    const int kind = g_Tok.token.Kind();
    if (AsmTokenIsLineEnd()) {
        AsmFatal(msg::MacroName_Error);
        return;
    }
    if ((kind == kSymMacro || kind == kSymExpandMacro) && g_Tok.curSymbol != nullptr) {
        g_Tok.curSymbol->kind = kSymDeleted;
        g_Tok.curSymbol->value = 0;
    }
    AsmNextToken();
}

// ---- invocations ----------------------------------------------------------------------------------------------------

void AsmExpandMacro(SymbolRecord* macro)
{
    MacroView view;
    if (!AsmMacroViewOf(macro, &view)) {
        AsmErrorStop(msg::Inter_Error);
        return;
    }
    uint32_t ended = EndedFramesOfCurrent();
    const uint32_t frameBefore = g_Reader.frameRecord;
    const uint8_t typeBefore = g_Reader.inputFrameType;
    const size_t n = view.params.size();
    std::vector<std::string> args(n);
    std::vector<bool> given(n, false);
    size_t index = 0;
    bool any = false;
    for (;;) {
        SkipListBlanks();
        if (g_Reader.curChar == kMacroContinue) {
            AsmSkipContinuation(msg::Macro_Error);
            continue;
        }
        if (AtListEnd())
            break;
        if (index >= n) {
            if (n > 0 && view.params[n - 1].type == kMacroParamVararg) {
                // Further arguments join the VARARG text.
                std::string more = g_Reader.curChar == ',' ? std::string() : ReadArgument(true);
                args[n - 1] += "," + more;
                SkipListBlanks();
                if (g_Reader.curChar == ',') {
                    AsmReadChar();
                    continue;
                }
                break;
            }
            break;  // more than the parameters: the statement does not end here
        }
        const bool vararg = view.params[index].type == kMacroParamVararg;
        const bool plainWord = g_Reader.curChar != kMacroOpen && g_Reader.curChar != '%' && g_Reader.curChar != ',';
        std::string arg = g_Reader.curChar == ',' ? std::string() : ReadArgument(vararg);
        if (!any && plainWord && (AsciiEqualNoCase(arg, "MACRO") || AsciiEqualNoCase(arg, "EXPAND"))) {
            SkipListBlanks();
            AsmDefineMacro(macro, AsciiEqualNoCase(arg, "MACRO") ? 2 : 3);
            return;
        }
        any = true;
        if (!arg.empty() || g_Reader.curChar == ',') {
            args[index] = std::move(arg);
            given[index] = !args[index].empty();
        }
        SkipListBlanks();
        if (vararg) {
            // The rest of the list belongs to this parameter.
            index = n;
            if (g_Reader.curChar == ',') {
                AsmReadChar();
                continue;
            }
            break;
        }
        ++index;
        if (g_Reader.curChar == ',') {
            AsmReadChar();
            continue;
        }
        break;
    }
    // Parameters without an argument.
    for (size_t i = 0; i < n; ++i) {
        if (given[i])
            continue;
        switch (view.params[i].type) {
        case kMacroParamReq:
            AsmFatal(msg::Loss_Param);
            return;
        case kMacroParamDefault:
            args[i] = view.params[i].defaultText;
            break;
        default:
            break;
        }
    }
    SkipListBlanks();
    if (!AtListEnd()) {
        // A macro without parameters took no argument: MACRO or EXPAND after its name defines it again.
        if (!any && g_Reader.curChar != kMacroOpen && g_Reader.curChar != '%' && g_Reader.curChar != ',') {
            const std::string word = AsmCollectMacroArg(0, 0, msg::Macro_Error, kMacroArgWord);
            if (AsciiEqualNoCase(word, "MACRO") || AsciiEqualNoCase(word, "EXPAND")) {
                SkipListBlanks();
                AsmDefineMacro(macro, AsciiEqualNoCase(word, "MACRO") ? 2 : 3);
                return;
            }
        }
        AsmErrorSkipStatement(msg::Detrop_Char);
        return;
    }
    if (g_Reader.frameRecord < frameBefore) {
        // The body ended under the arguments and the reader moved on to the line after its invocation; the
        // statement still stands on the invocation's line.
        if (typeBefore == kFrameMacro && g_Reader.curLine > 0)
            --g_Reader.curLine;
        if (++ended > kTailExpansionLimit) {
            AsmFatal(msg::Over_Buf2);
            return;
        }
    }
    std::vector<const char*> pointers;
    for (const std::string& a : args)
        pointers.push_back(a.c_str());
    uint32_t extra = 0;
    if (!AsmStoreFrameArguments(pointers.data(), static_cast<uint32_t>(pointers.size()), &extra))
        return;
    if (macro->kind == kSymExpandMacro && AsmFrameCountsLines()) {
        g_Reader.pendingOriginLine = AsmPositionLine(macro->position) + macro->scope;
        g_Reader.pendingOriginFile = AsmPositionFile(macro->position);
    } else {
        g_Reader.pendingOriginLine = 0;
        g_Reader.pendingOriginFile = 0;
    }
    if (AsmPushInputFrame(kFrameMacro, view.body, FrameAux{}, extra)) {
        NoteExpansionFrame(ended);
        AsmSetLineEndToken();
    }
}

// ---- LOCAL names ----------------------------------------------------------------------------------------------------

namespace {

SymbolRecord* NewLocalRecord(const char* name)
{
    const size_t length = std::strlen(name);
    uint8_t* p = AsmPoolAlloc(SymbolRecord::kHeaderSize + length + 1);
    if (p == nullptr)
        return nullptr;
    auto* r = reinterpret_cast<SymbolRecord*>(p);
    r->ClearAsUndefined();
    std::memcpy(r->GetName(), name, length + 1);
    r->StampPosition();
    return r;
}

// A message about a LOCAL name, at the line that declared it.
void ReportAtDeclaration(int id, const SymbolRecord* r)
{
    g_Report.reportPos = ReportPosition{AsmPositionLine(r->position), AsmPositionFile(r->position)};
    AsmReportf(kReportInvalid, id, r->GetName());
}

uint32_t LocalTop() { return std::min<uint32_t>(g_Reader.localLists.top[0], static_cast<uint32_t>(s_locals.size())); }

}  // namespace

void AsmDeclareLocals()
{
    if (g_Reader.inputFrameType < kFrameMacro) {
        AsmErrorSkipStatement(msg::Local_Error);
        return;
    }
    bool first = true;
    for (;;) {
        AsmMacroSkipBlanks();
        if (!AsmScanName(kScanIdentifier)) {
            if (first || !AsmTokenIsLineEnd()) {
                AsmErrorSkipStatement(first ? msg::Local_Syntax : msg::Detrop_Char);
                return;
            }
            return;
        }
        first = false;
        const std::string name = g_NameStart;
        SymbolRecord* earlier = nullptr;
        for (uint32_t i = std::min(g_Reader.localLists.frameBoundary, LocalTop()); i < LocalTop(); ++i)
            if (AsmNameEquals(s_locals[i]->GetName(), name.c_str()))
                earlier = s_locals[i];
        if (earlier != nullptr) {
            ReportAtDeclaration(msg::Local_Redefined, earlier);
        } else if (SymbolRecord* r = NewLocalRecord(name.c_str())) {
            s_locals.resize(LocalTop());
            s_locals.push_back(r);
            g_Reader.localLists.top[0] = static_cast<uint32_t>(s_locals.size());
            g_MacroLocalsExist = 1;
        }
        const int sep = AsmMatchSeparator(",");
        if (sep == 0) {
            AsmSetLineEndToken();
            return;
        }
        if (sep == 1) {
            AsmMacroSkipBlanks();
            if (!AsmIsMacroWordChar(g_Reader.curChar)) {
                AsmErrorSkipStatement(msg::Detrop_Char);
                return;
            }
            continue;
        }
        if (!AsmIsMacroWordChar(g_Reader.curChar)) {
            AsmErrorSkipStatement(msg::Detrop_Char);
            return;
        }
    }
}

SymbolRecord* AsmFindMacroLocal(const char* name)
{
    if (!g_MacroLocalsExist || name == nullptr)
        return nullptr;
    const uint32_t top = LocalTop();
    const uint32_t bottom = std::min(g_Reader.localLists.boundary[0], top);
    for (uint32_t i = top; i > bottom; --i)
        if (AsmNameEquals(s_locals[i - 1]->GetName(), name))
            return s_locals[i - 1];
    return nullptr;
}

bool AsmIsMacroLocal(const SymbolRecord* symbol)
{
    const uint32_t top = LocalTop();
    for (uint32_t i = top; i > 0; --i)
        if (s_locals[i - 1] == symbol)
            return true;
    return false;
}

void AsmDropLocals(int list, uint32_t boundary)
{
    if (list != 0) {
        AsmDropFileLocals(list, boundary);
        return;
    }
    for (uint32_t i = LocalTop(); i > boundary; --i) {
        SymbolRecord* r = s_locals[i - 1];
        switch (r->kind) {
        case kSymUndefined:
            if (r->ChainHead() != 0 || (r->flags & kSymFlagReferenced)) {
                if (!g_Report.asmStopped)
                    ReportAtDeclaration(msg::Local_Undef, r);
                AsmDefineSymbolValue(r, kSymCodeLabel, 0);
            }
            break;
        case kSymCodeLabel:
            break;
        case kSymRelocCodeLabel:
            AsmHandReferencesToAddrTable(r);
            break;
        default:
            if (!g_Report.asmStopped)
                ReportAtDeclaration(msg::Local_NotSupport, r);
            break;
        }
    }
    s_locals.resize(std::min<size_t>(boundary, s_locals.size()));
}

void AsmResetMacroLists()
{
    s_locals.clear();
    g_MacroLocalsExist = 0;
    s_tailDepths.clear();
}

// ---- installation ---------------------------------------------------------------------------------------------------

void AsmInstallMacroProcessor()
{
    g_ReaderHooks.dropLocals = AsmDropLocals;
    g_ReaderHooks.resetLists = AsmResetMacroLists;
    g_TokenizerHooks.findMacroLocal = AsmFindMacroLocal;
    g_PassHooks.expandMacro = AsmExpandMacro;
    g_PassHooks.isNewMacroLocal = [](const SymbolRecord* s) { return AsmIsMacroLocal(s); };
    AsmDirHandlerSlot(DirHandler::AsmDirMacro).labelRoutine = AsmDirMacro;
    AsmDirHandlerSlot(DirHandler::AsmDirExpand).labelRoutine = AsmDirExpand;
    AsmDirHandlerSlot(DirHandler::AsmDirPurge).routine = AsmDirPurge;
    AsmDirHandlerSlot(DirHandler::AsmDeclareLocals).routine = AsmDeclareLocals;
    AsmInstallTextMacros();
}
