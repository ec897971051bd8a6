// The template interpreter of the disassembler: the display entries of the syntax blob tried in order, the
// template of the first entry whose mask and match value fit the word run on the bits the match leaves.
#include "debugger/disassembler.h"

#include <cstdio>

#include "asm/encode/ram_operand_kinds.h"
#include "asm/encode/symbol_file_load.h"
#include "chip/program_image.h"

namespace {

// Template item codes.
enum : uint8_t {
    kItemEnd = 0,
    kItemChar = 1,
    kItemName = 2,
    kItemChosenName = 3,
    kItemNumber = 4,
    kItemOperand = 5,
    kItemRamWord = 6,
    kItemSub = 7,
};
// Sub-template codes.
enum : uint8_t { kSubTokens = 8, kSubBits = 9, kSubAlternatives = 10 };

// Ends a token list (sub-template 8) and a list of alternatives (sub-template 10). It lies above
// the character tokens, so it cannot be taken for one.
constexpr uint32_t kNoMoreTokens = 0xFFFFu;
constexpr uint32_t kNoName = 0xFFFFu;
// Tokens below this are name indexes; 0x8000 to 0x80FF carry a character in the low byte, so
// 0x8028 prints "(".
constexpr uint32_t kCharToken = 0x8000u;
// The u16 link, u32 mask and u32 match value; the template starts right behind them.
constexpr size_t kEntryHeadSize = 10;
constexpr int kRamWordUserBit = 4;

// Computed in 64 bits so that a width of 32 is still defined and callers can shift the mask left
// without losing bits before they truncate it.
uint64_t LowMask(uint32_t width)
{
    return width >= 32 ? 0xFFFFFFFFull : (1ull << width) - 1;
}

// One decode of one word. Each item takes its field out of the bits still unexplained, and an
// entry fits only when nothing is left over. The text and the operand list exclude each other:
// given a text, the list is ignored.
class Decoder {
public:
    Decoder(const DbgSyntaxView& syntax, std::string* text, std::vector<DbgDecodedOperand>* operands)
        : s_(syntax), text_(text), operands_(text ? nullptr : operands)
    {
    }

    int Decode(uint32_t word)
    {
        if (text_)
            text_->clear();
        if (!Has(0, 2))
            return 0;
        // The first entry must lie at 2 or later, behind the u16 that points to it; starting
        // previous at 1 makes the order test in the loop cover that too.
        size_t entry = U16(0);
        size_t previous = 1;
        while (entry != 0) {
            // Entries lie one after the other; an entry that does not is the end of a damaged table.
            if (entry <= previous || !Has(entry, kEntryHeadSize) || !Step())
                return 0;
            const uint32_t mask = U32(entry + 2);
            const uint32_t match = U32(entry + 6);
            // With mask 0xFF00 and match 0x1200, the word 0x1234 fits and leaves 0x34, which the
            // template must use up. A template that fails is no final answer: its output is taken
            // back and the next entry is tried.
            if ((word & mask) == match) {
                const size_t listed = operands_ ? operands_->size() : 0;
                uint32_t rest = word & ~mask;
                if (Template(entry + kEntryHeadSize, rest, 0, true)) {
                    // Every token is written with a blank behind it, so the last one leaves one
                    // too many.
                    if (text_ && !text_->empty() && text_->back() == ' ')
                        text_->pop_back();
                    return 1;
                }
                if (text_)
                    text_->clear();
                // Cut back to the earlier length, not cleared: the caller's list may already hold
                // operands from before this decode.
                if (operands_)
                    operands_->resize(listed);
            }
            previous = entry;
            entry = U16(entry);
        }
        return 0;
    }

private:
    // Written as a subtraction so that a large offset cannot wrap around and pass. U16 and U32 do
    // not check for themselves; call this for the bytes first.
    bool Has(size_t at, size_t count) const { return at <= s_.size && count <= s_.size - at; }
    uint32_t U16(size_t at) const { return s_.blob[at] | static_cast<uint32_t>(s_.blob[at + 1]) << 8; }
    uint32_t U32(size_t at) const { return U16(at) | U16(at + 2) << 16; }
    // Charges one step to a budget shared by all entries and nested templates of the decode; once
    // it is spent, everything that asks fails.
    bool Step() { return ++steps_ <= kDbgDisasmMaxSteps; }

    // The field of `width` bits at `shift`, cleared from the remaining bits.
    static uint32_t TakeField(uint32_t& bits, uint32_t shift, uint32_t width)
    {
        if (shift >= 32)
            return 0;
        // For bits 0x1234, shift 8 and width 4 the mask is 0xF00: the field is 2 and 0x1034
        // remains. A field reaching past bit 31 is cut off there.
        const uint64_t mask = LowMask(width) << shift;
        const uint32_t field = static_cast<uint32_t>((bits & mask) >> shift);
        bits &= static_cast<uint32_t>(~mask);
        return field;
    }

    bool AppendName(uint32_t index)
    {
        // Checked without a text as well, so that a decode for operands accepts the same entries
        // as one for text.
        if (s_.names == nullptr || index >= s_.names->size())
            return false;
        if (text_) {
            *text_ += (*s_.names)[index];
            *text_ += ' ';
        }
        return true;
    }

    // Needs text_ to be set; callers test it first.
    void AppendFormatted(const char* format, uint32_t value)
    {
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, format, value);
        *text_ += buffer;
    }

    // A template: items up to item 0. At the top, it succeeds only when no bits of the word are left; in a
    // sub-template the bits it leaves go back to the template that ran it.
    bool Template(size_t at, uint32_t& bits, int depth, bool top)
    {
        for (;;) {
            if (!Has(at, 1) || !Step())
                return false;
            switch (s_.blob[at]) {
            case kItemEnd:
                // Leftover bits at the top mean that the word is not fully explained by this
                // entry, so the entry is rejected.
                return !top || bits == 0;
            case kItemChar:
                if (!Has(at, 2))
                    return false;
                if (text_) {
                    *text_ += static_cast<char>(s_.blob[at + 1]);
                    *text_ += ' ';
                }
                at += 2;
                break;
            case kItemName:
                if (!Has(at, 3) || !AppendName(U16(at + 1)))
                    return false;
                at += 3;
                break;
            case kItemChosenName:
                if (!Has(at, 4) || !ChosenName(s_.blob[at + 1], U16(at + 2), bits))
                    return false;
                at += 4;
                break;
            case kItemNumber:
                if (!Has(at, 4) || !Number(s_.blob[at + 1], U16(at + 2), bits))
                    return false;
                at += 4;
                break;
            case kItemOperand: {
                if (!Has(at, 4))
                    return false;
                const int cls = s_.blob[at + 2];
                // The item's bytes are shift, kind, width. The field is taken whether or not
                // anything is printed, since the bits must be used up for the entry to fit.
                const uint32_t field = TakeField(bits, s_.blob[at + 1], s_.blob[at + 3]);
                // A plain number is not listed when decoding without text; it names no RAM, bit or
                // register.
                if (cls < s_.operandClassBase) {
                    if (text_)
                        AppendFormatted("0x%X ", field);
                } else {
                    DbgFormatOperand(text_, operands_, field, cls - s_.operandClassBase);
                }
                at += 4;
                break;
            }
            case kItemRamWord: {
                if (!Has(at, 3))
                    return false;
                const int type = s_.blob[at + 2];
                // A user bit needs 11 bits: 8 of address and 3 of bit number.
                const uint32_t field = TakeField(bits, s_.blob[at + 1], type == kRamWordUserBit ? 11 : 8);
                DbgFormatOperandField(text_, operands_, field, type);
                at += 3;
                break;
            }
            case kItemSub: {
                if (!Has(at, 4))
                    return false;
                const uint32_t shift = s_.blob[at + 1];
                if (shift >= 32)
                    return false;
                // The bits below the shift are hidden from the sub-template and joined again
                // afterwards. With bits 0x1234 and shift 8, low is 0x34 and the sub-template sees
                // 0x12; if it takes the lowest 4 bits, 0x10 comes back and bits becomes 0x1034.
                const uint32_t low = static_cast<uint32_t>(bits & LowMask(shift));
                uint32_t above = static_cast<uint32_t>(static_cast<uint64_t>(bits) >> shift);
                if (!Sub(U16(at + 2), above, depth + 1))
                    return false;
                bits = low | static_cast<uint32_t>(static_cast<uint64_t>(above) << shift);
                at += 4;
                break;
            }
            default:
                // An unknown code is passed over as a single byte; the size and step checks still
                // end the walk.
                ++at;
                break;
            }
        }
    }

    // Item 3: the field chooses one of the u16 name indexes that lie just before the descriptor {width, count}.
    bool ChosenName(uint32_t shift, size_t descriptor, uint32_t& bits)
    {
        if (!Has(descriptor, 2))
            return false;
        const uint32_t count = s_.blob[descriptor + 1];
        const uint32_t v = TakeField(bits, shift, s_.blob[descriptor]);
        // The second test keeps the index from lying before the start of the blob.
        if (v >= count || descriptor < 2 * static_cast<size_t>(count - v))
            return false;
        // Value 0 is farthest from the descriptor. With the descriptor at 100, count 4 and v 1,
        // the index is read at 94.
        const uint32_t index = U16(descriptor - 2 * (count - v));
        if (index == kNoName)
            return false;
        // Only names chosen by a field are listed as symbols; fixed names of a template are not
        // operands.
        if (!text_ && operands_) {
            if (s_.names == nullptr || index >= s_.names->size())
                return false;
            DbgDecodedOperand o;
            o.use = DbgOperandUse::kSymbol;
            o.nameIndex = index;
            operands_->push_back(o);
            return true;
        }
        return AppendName(index);
    }

    // Item 4: the field with the descriptor's addend {width, i32 addend}: decimal when there is an addend.
    bool Number(uint32_t shift, size_t descriptor, uint32_t& bits)
    {
        if (!Has(descriptor, 5))
            return false;
        const uint32_t field = TakeField(bits, shift, s_.blob[descriptor]);
        if (text_) {
            const uint32_t addend = U32(descriptor + 1);
            char buffer[24];
            // The sum wraps at 32 bits and is printed signed: addend 0xFFFFFFFE with field 1 gives
            // "-1".
            if (addend != 0)
                std::snprintf(buffer, sizeof buffer, "%d ", static_cast<int32_t>(addend + field));
            else
                std::snprintf(buffer, sizeof buffer, "0x%X ", field);
            *text_ += buffer;
        }
        return true;
    }

    bool Sub(size_t at, uint32_t& bits, int depth)
    {
        // Depth grows with each nested sub-template, which bounds the recursion even when offsets
        // in the blob form a cycle.
        if (depth > kDbgDisasmMaxDepth || !Has(at, 1) || !Step())
            return false;
        switch (s_.blob[at]) {
        case kSubTokens:
            return Tokens(at, bits);
        case kSubBits: {
            if (!Has(at, 5))
                return false;
            const uint32_t required = U32(at + 1);
            // Only set bits can be demanded: with required 0x80, bits 0x85 pass and leave 5 for
            // the template, while zeros are not tested.
            if ((bits & required) != required)
                return false;
            bits &= ~required;
            return Template(at + 5, bits, depth, false);
        }
        case kSubAlternatives:
            for (size_t p = at + 1;; p += 2) {
                if (!Has(p, 2) || !Step())
                    return false;
                const uint32_t offset = U16(p);
                if (offset == kNoMoreTokens)
                    return false;
                const size_t textSize = text_ ? text_->size() : 0;
                const size_t listed = operands_ ? operands_->size() : 0;
                // Each alternative works on a copy of the bits, and its text and operands are
                // rolled back on failure, so the next one starts from the same state. The first
                // that succeeds is kept; a later failure in the enclosing template does not return
                // here to try the others.
                uint32_t tried = bits;
                if (Sub(offset, tried, depth + 1)) {
                    bits = tried;
                    return true;
                }
                if (text_)
                    text_->resize(textSize);
                if (operands_)
                    operands_->resize(listed);
            }
        default:
            return false;
        }
    }

    // Sub-template 8 {width, count}: alternative v = the low `width` bits; its token list starts `distance` bytes
    // before its distance byte, which lies v + 1 bytes before the tag.
    bool Tokens(size_t at, uint32_t& bits)
    {
        if (!Has(at, 3))
            return false;
        const uint32_t count = s_.blob[at + 2];
        const uint32_t v = TakeField(bits, 0, s_.blob[at + 1]);
        if (v >= count || at < v + 1)
            return false;
        // With the tag at 50 and v 2, the distance byte is at 47; if it holds 10, the token list
        // starts at 37.
        const size_t distanceAt = at - 1 - v;
        const size_t distance = s_.blob[distanceAt];
        if (distance > distanceAt)
            return false;
        for (size_t p = distanceAt - distance;; p += 2) {
            if (!Has(p, 2) || !Step())
                return false;
            const uint32_t token = U16(p);
            if (token == kNoMoreTokens)
                return true;
            if (token < kCharToken) {
                if (!AppendName(token))
                    return false;
            } else if (token <= kCharToken + 0xFF) {
                if (text_) {
                    *text_ += static_cast<char>(token & 0xFF);
                    *text_ += ' ';
                }
            } else {
                return false;
            }
        }
    }

    // Held by reference, so the view must outlive the decoder.
    const DbgSyntaxView& s_;
    std::string* text_;
    std::vector<DbgDecodedOperand>* operands_;
    // Not reset between entries, so a Decoder serves a single decode.
    int steps_ = 0;
};

}  // namespace

// The view points into g_ChipSyntax without copying, so take a new one after the tables change.
// When nothing is loaded the blob stays null, which DbgDecodeWith answers with 0.
DbgSyntaxView DbgChipSyntaxView()
{
    DbgSyntaxView view;
    if (!g_ChipSyntax.loaded)
        return view;
    view.blob = g_ChipSyntax.blob.data();
    view.size = g_ChipSyntax.blob.size();
    view.names = &g_ChipSyntax.names;
    // Without RAM-attribute kinds every operand kind is a plain number.
    view.operandClassBase = g_RamAttributeFirstKind >= 0 ? g_RamAttributeFirstKind : 0x100;
    return view;
}

int DbgDecodeWith(const DbgSyntaxView& syntax, uint32_t word, std::string* text,
                  std::vector<DbgDecodedOperand>* operands)
{
    if (syntax.blob == nullptr) {
        if (text)
            text->clear();
        return 0;
    }
    return Decoder(syntax, text, operands).Decode(word);
}

// Takes the view anew on each call, so a newly loaded table is used from the next decode on.
int DbgDecodeInstruction(uint32_t word, std::string* text, std::vector<DbgDecodedOperand>* operands)
{
    return DbgDecodeWith(DbgChipSyntaxView(), word, text, operands);
}

uint32_t DbgFetchCodeWord(uint32_t* cursor)
{
    const uint32_t word = ImgGetCodeWord(*cursor);
    ++*cursor;
    return word;
}

// The cursor moves even when the word is unknown, so a caller walking through code gets past it.
int DbgDisassemble(uint32_t* cursor, std::string* text, std::vector<DbgDecodedOperand>* operands)
{
    const uint32_t word = DbgFetchCodeWord(cursor);
    if (DbgDecodeInstruction(word, text, operands))
        return 1;
    // A failed decode leaves the text empty; the placeholder is put in here, so callers of
    // DbgDecodeInstruction do not see it.
    if (text)
        *text = kDbgUnknownInstruction;
    return 0;
}
