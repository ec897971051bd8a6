/*
 * Switches between the data, constant, code and ROM segments, moves the location counter for ORG
 * and .ALIGN, and skips .TEXT blocks. A switch first closes the running segment, which saves its
 * counter, and then loads the saved counter of the new one; code and ROM share one saved position.
 * In an absolute build ORG and .ALIGN set real addresses. In a relocatable build the final
 * addresses are not known yet, so closed ranges, ORG blocks and alignment points are collected in
 * g_Placement instead. That makes the order of closing, saving and loading essential in every
 * directive here.
 */
#include "asm/directives/segment_directives.h"

#include "asm/base/asm_globals.h"
#include "asm/expr/expr_eval.h"
#include "asm/flow/flow_compiler.h"
#include "asm/base/messages.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "chip/chip_record.h"

PlacementLists g_Placement;
SegmentState g_Segments;

namespace {

constexpr uint32_t kLcdRamBase = 0xF00;
constexpr uint32_t kCodeSpace = 0x10000;

// A relocatable project build records placement data while its modules are assembled, not while they are linked.
bool RecordsPlacement()
{
    return g_AsmRequest.linkPlacementPending && !g_AsmRequest.linkStep;
}

// Every change of the location counter is shown at the next listing line.
void SetLocationCounter(uint32_t address)
{
    g_Emit.locationCounter = address;
    g_Emit.locationMark = address;
}

// Code-segment ORG and .ALIGN move code only at routine level of the structured-flow blocks.
void RequireRoutineLevel()
{
    if (!AsmFlowAtRoutineLevel())
        AsmErrorAbort(msg::Cmd_X_here);
    if (g_Emit.lastEmitState != 2)
        g_Emit.lastEmitState = 1;
}

void SwitchTo(uint8_t kind, uint32_t location)
{
    g_Emit.segmentKind = kind;
    SetLocationCounter(location);
}

}  // namespace

bool AsmDataLocationValid(uint32_t address)
{
    // Two areas are checked separately: addresses below 0xF00 against the RAM size, the rest
    // against the end of the LCD memory. With no LCD start given and an LCD size of 0x40, 0xF3F
    // passes and 0xF40 fails.
    if (address < kLcdRamBase)
        return address < ChipAttributes::RamSize;
    const uint64_t lcdEnd = static_cast<uint64_t>(ChipAttributes::LcdStartGiven ? ChipAttributes::LcdStart
                                                                                  : kLcdRamBase) +
                            ChipAttributes::LcdSize;
    return address < lcdEnd;
}

void AsmRecordSegmentRange(std::vector<SegmentRangeEntry>& chain, uint32_t start, uint32_t attribute)
{
    if (!RecordsPlacement())
        return;
    // The counter moves on by one before the length is taken, so even an empty range has length 1
    // and the next range starts at a new position. With start 0x100 and counter 0x120, the counter
    // becomes 0x121 and the length 0x21. Callers must therefore save the counter after this call.
    SetLocationCounter(g_Emit.locationCounter + 1);
    // A start of -1 means that no ORG block is open. While one is open, the closed stretch belongs
    // to it, and the start and attribute passed in are not used.
    if (g_Segments.orgBlockStart >= 0) {
        const auto blockStart = static_cast<uint32_t>(g_Segments.orgBlockStart);
        g_Placement.orgBlocks.push_back({blockStart, g_Segments.orgBlockTarget, g_Emit.locationCounter - blockStart});
        g_Segments.orgBlockStart = -1;
        return;
    }
    chain.push_back({start, attribute, g_Emit.locationCounter - start});
}

void AsmCloseSegment()
{
    switch (g_Emit.segmentKind) {
    case kSegData:
        g_Emit.dataSegPos = g_Emit.locationCounter;
        break;
    case kSegConst:
        g_Segments.constSegPos = g_Emit.locationCounter;
        break;
    case kSegCode:
        // Code cannot be left in the middle of a structured-flow block. The check comes first, so
        // nothing is recorded or saved when it fails.
        if (!AsmFlowAtRoutineLevel()) {
            AsmFatal(msg::Segment_Switch);
            return;
        }
        AsmRecordSegmentRange(g_Placement.codeRanges, g_Emit.codeSegPos, g_Segments.codeSegAttr);
        // Read after the range was recorded, since recording may have moved the counter.
        g_Emit.codeSegPos = g_Emit.locationCounter;
        break;
    case kSegRom:
        AsmRecordSegmentRange(g_Placement.romRanges, g_Segments.romSegStart, 0);
        // ROM data advances the code position too, so a following .CODE continues behind it.
        g_Segments.romSegStart = g_Emit.codeSegPos = g_Emit.locationCounter;
        break;
    default:
        break;
    }
}

void AsmSetLocation(uint32_t address)
{
    if (g_Emit.segmentKind == kSegData) {
        if (!AsmDataLocationValid(address))
            AsmErrorRecover(msg::Over_RAM);
    } else if (AsmInCodeSegment(g_Emit.segmentKind)) {
        if (address >= kCodeSpace)
            AsmErrorAbort(msg::Over_Voice);
        g_Emit.lastEmitState = 1;
    }
    // Segments that are neither data nor code take the address without a range check.
    SetLocationCounter(address);
}

void AsmReportWrongDataDirective()
{
    switch (g_Emit.segmentKind) {
    case kSegData:
        AsmErrorTextStop("At .DATA area, only DS can be accessed !!!");
        break;
    case kSegConst:
        AsmErrorTextStop("At .CONST area, only DS can be accessed !!!");
        break;
    case kSegRom:
        AsmErrorTextStop("At .ROM area, only DW can be accessed !!!");
        break;
    default:
        AsmErrorTextStop("At .CODE area, only DW can be accessed !!!");
        break;
    }
}

// ---- segment directives -------------------------------------------------------------------------------------------

void AsmDirData()
{
    // Closing must come before the saved position is read. When .DATA is repeated inside the data
    // segment, this stores the current counter and the next line loads it back, so nothing moves.
    AsmCloseSegment();
    SwitchTo(kSegData, g_Emit.dataSegPos);
    AsmNextToken();
}

void AsmDirConst()
{
    AsmCloseSegment();
    SwitchTo(kSegConst, g_Segments.constSegPos);
    AsmNextToken();
}

void AsmDirRom()
{
    AsmCloseSegment();
    // The code position may have moved since the last ROM stretch, so the start of the new stretch
    // is taken afresh after the close.
    g_Segments.romSegStart = g_Emit.codeSegPos;
    SwitchTo(kSegRom, g_Emit.codeSegPos);
    AsmNextToken();
}

void AsmDirCode()
{
    // The range being closed is recorded with g_Segments.codeSegAttr, so the old attribute must
    // still be in place here; it changes only further down.
    AsmCloseSegment();
    SwitchTo(kSegCode, g_Emit.codeSegPos);
    AsmNextToken();
    SymbolRecord* symbol = g_Tok.curKeyword == nullptr ? g_Tok.curSymbol : nullptr;
    if (symbol != nullptr && g_Tok.token.Kind() == kSymSegment && symbol->kind == kSymSegment) {
        // The index given to the name when it was first seen becomes the attribute of the ranges
        // recorded from now on.
        g_Segments.codeSegAttr = symbol->scope;
        AsmNextToken();
        return;
    }
    if (AsmTokenIsLineEnd()) {
        // Attribute 0 marks code without a segment name, as named segments are numbered from 1.
        g_Segments.codeSegAttr = 0;
        return;
    }
    if (!g_AsmRequest.linkPlacementPending)
        return;  // the statement loop judges what follows
    if (symbol != nullptr && g_Tok.token.Kind() == kTokUndefined && symbol->kind == kSymUndefined) {
        // A new segment name: its index is its place in the chain, counted from 1.
        symbol->kind = kSymSegment;
        symbol->flags |= kSymFlagValueInChain;
        symbol->value = 0;
        symbol->scope = static_cast<uint16_t>(++g_Segments.codeSegmentCount);
        // The names form a list linked by symbol offsets with the newest at the head, so the old
        // head is stored before it is replaced.
        symbol->link = g_Segments.codeSegmentNames;
        g_Segments.codeSegmentNames = AsmSymbolOffset(symbol);
        symbol->StampPosition();
        AsmNextToken();
        return;
    }
    AsmErrorTextStop("Need .CODE seg_name !!");
}

// ---- location -----------------------------------------------------------------------------------------------------

void AsmDirOrg()
{
    g_Emit.dbPair.index = 0;
    g_Emit.dbPair.merge = 0;
    if (!AsmInCodeSegment(g_Emit.segmentKind)) {
        AsmSetLocation(AsmEvalExpr().value);
        return;
    }
    RequireRoutineLevel();
    if (g_AsmRequest.linkPlacementPending) {
        if (AsmMatchChar('$')) {
            // Only a distance from here keeps the code relocatable.
            if (!AsmMatchChar('+'))
                AsmErrorAbort(msg::Org_Add_Rule);
            const uint32_t distance = AsmEvalExpr().value;
            SetLocationCounter(g_Emit.locationCounter + distance);
        } else {
            const uint32_t target = AsmEvalExpr().value;
            // An ORG block that is still open gets recorded by this close with the old target, so
            // the new target may be stored only afterwards. The new start is also taken after it,
            // because recording moves the counter. For ORG 0x200 followed by ORG 0x400, the first
            // block is thus recorded with 0x200.
            AsmCloseSegment();
            g_Segments.orgBlockTarget = target;
            g_Segments.orgBlockStart = g_Emit.locationCounter;
        }
    } else {
        AsmSetLocation(AsmEvalExpr().value);
    }
    g_Emit.locationMark = g_Emit.locationCounter;
    g_Emit.overwriteReported = 0;
}

void AsmDirAlign()
{
    const uint32_t n = AsmEvalExpr().value;
    // Only powers of two from 2 to 65536 pass. For 12, 12 & 11 is 8, so it is refused.
    if (n < 2 || n > 0x10000 || (n & (n - 1)) != 0) {
        AsmErrorAbort(msg::Align_Format);
        return;
    }
    uint32_t exponent = 0;
    while ((1u << exponent) < n)
        ++exponent;
    // Rounds up to the next multiple of n and leaves an aligned address alone: 0x123 with n = 16
    // gives 0x132, masked to 0x130. The sum is 64 bits wide so that a counter near the top cannot
    // wrap to a small address; it is capped at 0xFFFFFFFF below.
    const uint64_t rounded = (static_cast<uint64_t>(g_Emit.locationCounter) + n - 1) & ~static_cast<uint64_t>(n - 1);
    if (!AsmInCodeSegment(g_Emit.segmentKind)) {
        AsmSetLocation(static_cast<uint32_t>(rounded > 0xFFFFFFFFu ? 0xFFFFFFFFu : rounded));
    } else if (g_AsmRequest.linkPlacementPending) {
        // The padding depends on where the code is finally placed, so only the point and the
        // exponent are noted. At 0x123 with n = 16 the counter becomes 0x124 and the entry is
        // {0x124, 4}.
        SetLocationCounter(g_Emit.locationCounter + 1);
        g_Placement.alignPoints.push_back({g_Emit.locationCounter, exponent});
    } else {
        RequireRoutineLevel();
        AsmSetLocation(static_cast<uint32_t>(rounded > 0xFFFFFFFFu ? 0xFFFFFFFFu : rounded));
    }
    g_Emit.locationMark = g_Emit.locationCounter;
}

// ---- .TEXT ------------------------------------------------------------------------------------------------------------

void AsmDirText()
{
    // Up to the opening brace, across lines.
    for (;;) {
        AsmNextToken();
        if (AsmTokenIsChar('{'))
            break;
        // The value 0xFFFFFFFF is -1 as a character token, the end of the input.
        if (g_Tok.token.Kind() == kTokChar && g_Tok.token.value == 0xFFFFFFFFu) {
            AsmError(msg::Text_Format);
            return;
        }
    }
    // The block, braces counted; braces inside comments do not count.
    int depth = 0;
    // From here the text is read as raw characters, since it need not consist of valid tokens. The
    // opening brace is already consumed, so depth counts only inner ones: in "{ a { b } c }" it
    // goes to 1, back to 0, and the last brace ends the loop.
    for (;;) {
        const int c = g_Reader.curChar;
        if (c == -1) {
            AsmError(msg::Text_Format);
            return;
        }
        AsmReadChar();
        if (c == '/' && g_Reader.curChar == '/') {
            AsmSkipLine();
            continue;
        }
        if (c == '/' && g_Reader.curChar == '*') {
            AsmReadChar();
            AsmSkipBlockCommentPast();
            continue;
        }
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (depth == 0)
                break;
            --depth;
        }
    }
    // Replaces the opening brace, still the current token, by a newline character, so that the
    // statement ends here as at a line end.
    g_Tok.token = ExprValue{};
    g_Tok.token.SetKind(kTokChar);
    g_Tok.token.value = 10;
}

// ---- lifecycle ----------------------------------------------------------------------------------------------------
