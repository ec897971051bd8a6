/*
 * Carries out the loop directives by reading the loop's head, collecting its body and pushing an
 * input frame that the reader then repeats. The body is collected even when no pass is due, which
 * takes its lines out of the input. Line and file are noted on entry, because collecting moves the
 * reader on, and go to SetBodyOrigin just before the push. EXITM works the other way round and
 * removes a frame. The handlers become reachable through AsmInstallLoopDirectives.
 */
#include "asm/directives/loop_directives.h"

#include <cstring>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/expr/expr_eval.h"
#include "asm/front/keyword_tables.h"
#include "asm/front/macro_text.h"
#include "asm/base/messages.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/base/string_pool.h"
#include "asm/front/tokenizer.h"

namespace {

// The body's lines are numbered from the line after the loop's when the source counts lines.
void SetBodyOrigin(uint32_t line, uint32_t file)
{
    if (AsmFrameCountsLines()) {
        g_Reader.pendingOriginLine = line + 1;
        g_Reader.pendingOriginFile = file;
    } else {
        // Zero in both fields clears an origin, for a loop whose own text comes from a frame that
        // does not count lines.
        g_Reader.pendingOriginLine = 0;
        g_Reader.pendingOriginFile = 0;
    }
}

// A copy of the body in the pool, where it stays for the loop's passes.
const uint8_t* PoolBody(const std::vector<uint8_t>& body)
{
    uint8_t* p = AsmPoolAlloc(body.size());
    if (p == nullptr)
        return nullptr;
    std::memcpy(p, body.data(), body.size());
    return p;
}

// The loop parameter of FOR and FORC, the comma after it and the '<' that must follow (left current). False
// after the fatal report.
bool ReadLoopHead(MacroParam* param)
{
    AsmMacroSkipBlanks();
    std::string name;
    // The test for -1, the end of input, comes first so that the class lookup is not made with it.
    while (g_Reader.curChar != -1 && (AsmCharClass(g_Reader.curChar) & (kCharDigit | kCharLetter))) {
        name.push_back(static_cast<char>(g_Reader.curChar));
        AsmReadChar();
    }
    if (name.empty()) {
        AsmFatal(msg::Macro_Error);
        return false;
    }
    AsmMacroSkipBlanks();
    if (g_Reader.curChar != ',') {
        AsmFatal(msg::Macro_Error);
        return false;
    }
    AsmReadChar();
    AsmMacroSkipBlanks();
    // The bracket stays unread because the callers differ: FOR steps over it and splits the list
    // itself, FORC lets AsmCollectMacroArg take the bracketed text whole.
    if (g_Reader.curChar != kMacroOpen) {
        AsmFatal(msg::Macro_Error);
        return false;
    }
    param->name = name;
    return true;
}

// The rest of the loop's line must be empty (a comment may stand there).
void RequireLineEnd()
{
    AsmMacroSkipBlanks();
    if (g_Reader.curChar == ';')
        AsmSkipLine();
    else if (g_Reader.curChar == '/' && AsmSkipSlashComment() == AsmComment::None)
        AsmFatal(msg::Macro_Error);
    AsmMacroSkipBlanks();
    if (!AsmMacroAtLineEnd())
        AsmFatal(msg::Macro_Error);
}

}  // namespace

void AsmDirRepeat()
{
    const uint32_t line = g_Reader.curLine;
    const uint32_t file = g_Reader.curFile;
    const ExprValue count = AsmEvalExpr();
    // Anything left after the count is an error, and no body is collected.
    if (!AsmTokenIsLineEnd()) {
        AsmErrorSkipStatement(msg::Detrop_Char);
        return;
    }
    if (g_Tok.token.value != 10u) {
        AsmFatal(msg::Macro_Error);  // the end of input where the body should start
        return;
    }
    const std::vector<uint8_t> body = AsmCollectMacroBody({}, AsmPoolRoom(), false, true);
    if (body.empty())
        return;
    AsmSetLineEndToken();
    // Tested only after the body was collected; returning earlier would leave the body's lines in
    // the input to be assembled once.
    if (count.value == 0)
        return;
    SetBodyOrigin(line, file);
    FrameAux aux;
    aux.count = count.value;
    AsmPushInputFrame(kFrameRepeat, body.data(), aux);
    AsmSetLineEndToken();
}

void AsmDirFor()
{
    const uint32_t line = g_Reader.curLine;
    const uint32_t file = g_Reader.curFile;
    MacroParam param;
    if (!ReadLoopHead(&param))
        return;
    AsmReadChar();
    std::vector<std::string> values;
    for (;;) {
        AsmMacroSkipBlanks();
        // The list has to be closed on its own line, so a line end or a comment inside it is
        // fatal.
        if (AsmMacroAtLineEnd() || g_Reader.curChar == ';') {
            AsmFatal(msg::Macro_Error);
            return;
        }
        if (g_Reader.curChar == kMacroClose) {
            // "<>" has no value; a ',' before '>' leaves an empty last one.
            if (!values.empty())
                values.emplace_back();
            AsmReadChar();
            break;
        }
        // Stays empty when a ',' stands where a value should begin: "<a,,b>" gives "a", "" and
        // "b".
        std::string value;
        if (g_Reader.curChar != ',')
            value = AsmCollectMacroArg(kMacroOpen, kMacroClose, msg::Macro_Error, kMacroArgWordOrClose);
        values.push_back(std::move(value));
        AsmMacroSkipBlanks();
        if (g_Reader.curChar == ',') {
            AsmReadChar();
            continue;
        }
        if (g_Reader.curChar != kMacroClose) {
            AsmFatal(msg::Macro_Error);
            return;
        }
        AsmReadChar();
        break;
    }
    RequireLineEnd();
    const std::vector<uint8_t> body = AsmCollectMacroBody({param}, AsmPoolRoom(), true, true);
    AsmSetLineEndToken();
    // An empty list makes no pass, but its body has been consumed by now.
    if (body.empty() || values.empty())
        return;
    const uint8_t* stored = PoolBody(body);
    // The values in order up the pool, each behind the offset of the next.
    std::vector<uint8_t*> texts;
    for (const std::string& v : values) {
        // Four bytes for the link, the text and its NUL: the value "ab" takes 4 + 2 + 1 = 7 bytes.
        uint8_t* p = AsmPoolAlloc(4 + v.size() + 1);
        if (p == nullptr)
            return;
        std::memset(p, 0, 4);
        std::memcpy(p + 4, v.c_str(), v.size() + 1);
        texts.push_back(p + 4);
    }
    // Links are pool offsets and lead to the next text, not to the start of its block. With three
    // values the first leads to the second, the second to the third, and the third keeps the 0 set
    // above. Writing the condition as i + 1 avoids subtracting from an unsigned size.
    for (size_t i = 0; i + 1 < texts.size(); ++i) {
        const uint32_t link = AsmPoolOffset(texts[i + 1]);
        std::memcpy(texts[i] - 4, &link, 4);
    }
    if (stored == nullptr)
        return;
    SetBodyOrigin(line, file);
    FrameAux aux;
    // The frame gets only the first text; the others are reached through the link in the four
    // bytes before it.
    aux.text = texts.front();
    AsmPushInputFrame(kFrameFor, stored, aux);
    AsmSetLineEndToken();
}

void AsmDirForc()
{
    const uint32_t line = g_Reader.curLine;
    const uint32_t file = g_Reader.curFile;
    MacroParam param;
    if (!ReadLoopHead(&param))
        return;
    const std::string text = AsmCollectMacroArg(kMacroOpen, kMacroClose, msg::Macro_Error, kMacroArgWord);
    RequireLineEnd();
    const std::vector<uint8_t> body = AsmCollectMacroBody({param}, AsmPoolRoom(), true, true);
    AsmSetLineEndToken();
    if (body.empty() || text.empty())
        return;
    const uint8_t* stored = PoolBody(body);
    // The characters are copied because the local string ends with this function, while the frame
    // is read afterwards. "abc" needs 4 bytes with its NUL.
    uint8_t* chars = AsmPoolAlloc(text.size() + 1);
    if (stored == nullptr || chars == nullptr)
        return;
    std::memcpy(chars, text.c_str(), text.size() + 1);
    SetBodyOrigin(line, file);
    FrameAux aux;
    aux.text = chars;
    AsmPushInputFrame(kFrameForc, stored, aux);
    AsmSetLineEndToken();
}

void AsmDirExitm()
{
    // The rest of the line is checked while its frame is still the current one; after the pop the
    // reader would be looking at other input.
    RequireLineEnd();
    // Relies on the numbering of the frame types: those that EXITM may end start at kFrameMacro.
    if (g_Reader.inputFrameType < kFrameMacro) {
        AsmErrorRecover(msg::EXITM_Fail);
        return;
    }
    AsmPopMacroFrame();
    AsmSetLineEndToken();
}

// Run this before AsmInstallDirectiveTables, which copies the slots into the keyword rows; until
// then the four keywords have no routine.
void AsmInstallLoopDirectives()
{
    AsmDirHandlerSlot(DirHandler::AsmDirRepeat).routine = AsmDirRepeat;
    AsmDirHandlerSlot(DirHandler::AsmDirFor).routine = AsmDirFor;
    AsmDirHandlerSlot(DirHandler::AsmDirForc).routine = AsmDirForc;
    AsmDirHandlerSlot(DirHandler::AsmDirExitm).routine = AsmDirExitm;
}
