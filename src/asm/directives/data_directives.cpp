#include "asm/directives/data_directives.h"

#include "asm/front/statement_labels.h"
#include "asm/base/asm_globals.h"
#include "asm/encode/emit.h"
#include "asm/expr/expr_eval.h"
#include "asm/front/listing.h"
#include "asm/base/messages.h"
#include "asm/encode/operands.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/directives/segment_directives.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "chip/program_image.h"
#include "platform/ascii.h"

namespace {

// Operand kinds of the data elements (fixup kinds).
constexpr int kKindDataDword = 25;
constexpr int kKindDataWord = 26;
constexpr int kKindDbLow = 133;
constexpr int kKindDbHigh = 134;
constexpr int kKindDbPairLow = 135;
constexpr int kKindDbPairHigh = 136;

constexpr uint32_t kMaxDsCount = 0xFFFF;  // the size field of a DS label

// The word "dup" (any case) after a DR count; it is no keyword, so it comes as a name.
bool TokenIsDup()
{
    const int kind = g_Tok.token.Kind();
    if (kind == kTokNumber || kind == kTokOperator || kind == kTokChar || g_NameStart == nullptr)
        return false;
    return AsciiEqualNoCase(g_NameStart, "dup");
}

// Reads the characters of a string whose opening quote was the token, and those of directly following strings
// (blanks, comments and `\` line continuations may stand between them), giving each to `put`. Leaves the token
// after the strings current.
template <class Put>
void ReadStrings(Put&& put)
{
    bool blanks = false;  // blanks stood between the last string and the token after it
    for (;;) {
        for (;;) {
            const int c = g_Reader.curChar;
            if (c == 10 || c == -1) {
                AsmErrorSkipStatement(msg::Bad_String);
                return;
            }
            AsmReadChar();
            if (c == '"')
                break;
            if (c == '\\') {
                if (g_Reader.curChar == 10 || g_Reader.curChar == -1) {
                    AsmErrorSkipStatement(msg::Bad_String);
                    return;
                }
                put(AsmReadEscape() & 0xFF);
                continue;
            }
            put(c & 0xFF);
        }
        // What stands between this string and a next one.
        for (;;) {
            while (g_Reader.curChar == ' ' || g_Reader.curChar == '\t') {
                blanks = true;
                AsmReadChar();
            }
            if (g_Reader.curChar == '\\') {
                AsmReadChar();
                while (g_Reader.curChar == ' ' || g_Reader.curChar == '\t')
                    AsmReadChar();
                if (g_Reader.curChar != 10) {
                    AsmErrorSkipStatement(msg::Bad_String);
                    return;
                }
                AsmReadChar();
                continue;
            }
            if (g_Reader.curChar == '/') {
                AsmReadChar();
                if (g_Reader.curChar == '/') {
                    AsmSkipLine();
                    break;
                }
                if (g_Reader.curChar == '*') {
                    AsmReadChar();
                    AsmSkipBlockCommentPast();
                    continue;
                }
                AsmErrorSkipStatement(msg::Bad_String);
                return;
            }
            break;
        }
        if (g_Reader.curChar != '"')
            break;
        AsmReadChar();
        blanks = false;
    }
    AsmNextToken();
    g_Tok.afterBlank |= blanks ? 1 : 0;
}

// After an element: the end of the line ends the list (false), a comma continues, and so does any other token
// that blanks preceded (it starts the next element, so it is read again).
bool NextElement()
{
    if (AsmTokenIsLineEnd())
        return false;
    if (AsmTokenIsChar(',')) {
        AsmNextToken();
        return true;
    }
    if (!g_Tok.afterBlank)
        AsmErrorSkipStatement(msg::Need_Space);
    return true;
}

// A `\` element: the list goes on on the next line.
bool SkipContinuation()
{
    if (!AsmTokenIsChar('\\'))
        return false;
    AsmSkipLine();
    if (g_Reader.curChar == 10)
        AsmReadChar();
    AsmNextToken();
    return true;
}

// The label of DW, DC, DD and DB: a code label at the location.
void DefineCodeLabelHere(SymbolRecord* label)
{
    g_Emit.lastEmitState = 1;
    if (label == nullptr)
        return;
    if (AsmInCodeSegment(g_Emit.segmentKind))
        AsmDefineLabel(label);
    else
        label->StampDefine(kSymCodeLabel, static_cast<int32_t>(g_Emit.locationCounter));
}

// The label of DR and DS in .DATA: a data label whose value carries the size above the address.
void DefineRamLabel(SymbolRecord* label, uint32_t value)
{
    const bool listed = label->kind == kSymDataLabel || label->kind == kSymLibDataLabel;
    label->StampDefineData(g_AsmRequest.libraryTarget ? kSymLibDataLabel : kSymDataLabel, static_cast<int32_t>(value));
    label->flags &= static_cast<uint8_t>(~kSymFlagValueInChain);
    if (!listed) {
        label->link = g_DataSymbols;
        g_DataSymbols = AsmSymbolOffset(label);
    }
}

void EmitDataWord(uint32_t value)
{
    AsmEmitDataWord(value & 0xFFFF);
}

void EmitCodeWord(uint32_t value)
{
    AsmEmitCodeWord(value & 0xFFFF);
}

}  // namespace

// ---- DW, DC, DD ---------------------------------------------------------------------------------------------------

void AsmEmitDataDword(uint32_t value)
{
    AsmEmitDataWord(value & 0xFFFF);
    AsmEmitDataWord(value >> 16);
}

void AsmDefineDataList(SymbolRecord* label, void (*emit)(uint32_t), int bytes, int kind)
{
    DefineCodeLabelHere(label);
    AsmNextToken();
    do {
        if (SkipContinuation())
            continue;
        if (AsmTokenIsChar('"')) {
            uint32_t element = 0;
            int filled = 0;
            ReadStrings([&](int c) {
                element |= static_cast<uint32_t>(c) << (8 * filled);
                if (++filled == bytes) {
                    emit(element);
                    element = 0;
                    filled = 0;
                }
            });
            if (filled != 0)
                emit(element);
            continue;
        }
        g_Tok.unread = 1;
        emit(AsmEvalOperand(kind).value);
    } while (NextElement());
}

void AsmDirDw(SymbolRecord* label)
{
    AsmDefineDataList(label, EmitDataWord, 2, kKindDataWord);
}

void AsmDirDc(SymbolRecord* label)
{
    AsmDefineDataList(label, EmitCodeWord, 2, kKindDataWord);
}

void AsmDirDd(SymbolRecord* label)
{
    AsmDefineDataList(label, AsmEmitDataDword, 4, kKindDataDword);
}

// ---- DB ---------------------------------------------------------------------------------------------------------------

void AsmDirDb(SymbolRecord* label)
{
    DefineCodeLabelHere(label);
    if (!AsmInCodeSegment(g_Emit.segmentKind)) {
        AsmReportWrongDataDirective();
        return;
    }
    const bool paired = g_Emit.dbPair.mode && g_DataBlockOpen;
    uint32_t word = 0;
    bool lowPending = false;  // a first byte waits for its second
    int bytesInStatement = 0;
    auto put = [&](uint32_t byte) {
        if (paired && ++bytesInStatement > 1)
            AsmErrorAbort(msg::DB_OneByte);
        if (!lowPending) {
            word = byte & 0xFF;
            lowPending = true;
            return;
        }
        AsmEmitDataWord(word | (byte & 0xFF) << 8);
        lowPending = false;
    };
    AsmNextToken();
    do {
        if (SkipContinuation())
            continue;
        if (AsmTokenIsChar('"')) {
            ReadStrings([&](int c) { put(static_cast<uint32_t>(c)); });
            continue;
        }
        g_Tok.unread = 1;
        int kind = lowPending ? kKindDbHigh : kKindDbLow;
        if (paired)
            kind = g_Emit.dbPair.index == 0 ? kKindDbPairLow : kKindDbPairHigh;
        put(AsmEvalOperand(kind).value);
    } while (NextElement());

    if (paired) {
        // The byte fills its half of the pair's word: the first half is emitted with a high byte 0, the second
        // is merged into it by the emitter.
        if (++g_Emit.dbPair.index == 2)
            g_Emit.dbPair.merge = 1;
    }
    if (lowPending)
        AsmEmitDataWord(word);
    g_Emit.dbPair.merge = 0;
    g_Emit.dbPair.mode = 0;
}

// ---- DR -----------------------------------------------------------------------------------------------------------

void AsmStoreRamByte(uint32_t value, bool reserve)
{
    const uint32_t at = g_Emit.locationCounter;
    if (g_Emit.segmentKind == kSegData && !AsmDataLocationValid(at))
        AsmErrorRecover(msg::Over_RAM);
    if (!reserve && g_SimRam != nullptr && at < kSimRamCells)
        g_SimRam[at] = value & 0xFF;
    g_Emit.locationCounter = at + 1;
}

void AsmDirDr(SymbolRecord* label)
{
    if (g_Emit.segmentKind != kSegData) {
        AsmReportWrongDataDirective();
        return;
    }
    if (label != nullptr)
        DefineRamLabel(label, g_Emit.locationCounter + 0x10000);
    // The line shows where its first byte went.
    g_Emit.locationMark = g_Emit.locationCounter;
    AsmNextToken();
    uint32_t count = 1;
    do {
        if (SkipContinuation())
            continue;
        if (AsmTokenIsChar('"')) {
            const uint32_t start = g_Emit.locationCounter;
            ReadStrings([&](int c) { AsmStoreRamByte(static_cast<uint32_t>(c)); });
            // A repeated string: the stored run is copied from the RAM image.
            const uint32_t length = g_Emit.locationCounter - start;
            for (uint32_t n = 1; n < count; ++n)
                for (uint32_t i = 0; i < length; ++i) {
                    const uint32_t from = start + i;
                    AsmStoreRamByte(g_SimRam != nullptr && from < kSimRamCells ? g_SimRam[from] : 0);
                }
            count = 1;
            continue;
        }
        if (AsmTokenIsChar('?')) {
            for (uint32_t n = 0; n < count; ++n)
                AsmStoreRamByte(0, true);
            count = 1;
            AsmNextToken();
            continue;
        }
        g_Tok.unread = 1;
        const uint32_t value = AsmEvalExpr().value;
        if (TokenIsDup()) {
            // "n dup": the count of the next element.
            const uint64_t product = static_cast<uint64_t>(count) * value;
            if (product > 0xFFFFFFFFu)
                AsmErrorRecover(msg::Over_Range);
            count = static_cast<uint32_t>(product);
            AsmNextToken();
            g_Tok.afterBlank = 1;
            continue;
        }
        if (value >= 0x100)
            AsmErrorRecover(msg::Over_0x100);
        for (uint32_t n = 0; n < count; ++n)
            AsmStoreRamByte(value);
        count = 1;
    } while (NextElement());
}

// ---- DS -----------------------------------------------------------------------------------------------------------

void AsmDirDs(SymbolRecord* label)
{
    if (AsmInCodeSegment(g_Emit.segmentKind)) {
        AsmReportWrongDataDirective();
        return;
    }
    const uint32_t location = g_Emit.locationCounter;
    g_Emit.locationMark = location;
    if (g_Listing.state == 2)
        AsmListAddRecord(static_cast<int32_t>(location), kListNoWord, 0);
    const uint32_t count = AsmEvalExpr().value;
    if (count > kMaxDsCount)
        AsmErrorRecover(msg::Over_Range);
    if (label != nullptr) {
        if (g_Emit.segmentKind == kSegData)
            DefineRamLabel(label, count << 16 | location);
        else
            label->StampDefine(kSymEqu, static_cast<int32_t>(location));
    }
    if (count == 0) {
        AsmSetLocation(location);
        return;
    }
    const uint32_t end = location + count - 1;
    if (g_Emit.segmentKind == kSegData && location < 0x100 && end > 0x7F) {
        AsmFatal(msg::Over_RAM_Bank);
        return;
    }
    if (location >= 0x100)
        g_HighRamBitSeen = 1;
    AsmSetLocation(end);
    g_Emit.locationCounter = g_Emit.locationMark = end + 1;
}
