#include "chip/sym_loader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#include "chip/chip_record.h"
#include "chip/ram_attribute_kinds.h"
#include "platform/paths.h"

namespace {

// A .BOL that fills every table to its capacity stays far below this; anything larger is not one of ours.
constexpr size_t kMaxBolFileSize = 8u << 20;
constexpr int kMaxChoiceDepth = 64;

// ---- writing ------------------------------------------------------------------------------------------------------

void Put8(std::string& out, uint32_t v) { out.push_back(static_cast<char>(v & 0xFF)); }
void Put16(std::string& out, uint32_t v)
{
    const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    out.append(bytes, 2);
}
void Put32(std::string& out, uint32_t v)
{
    const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    out.append(bytes, 4);
}

// ---- reading ------------------------------------------------------------------------------------------------------

class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    size_t Left() const { return bytes_.size() - pos_; }
    bool U8(uint32_t& v)
    {
        if (Left() < 1)
            return false;
        v = static_cast<uint8_t>(bytes_[pos_++]);
        return true;
    }
    bool U16(uint32_t& v)
    {
        uint32_t lo, hi;
        if (Left() < 2 || !U8(lo) || !U8(hi))
            return false;
        v = lo | hi << 8;
        return true;
    }
    bool U32(uint32_t& v)
    {
        uint32_t lo, hi;
        if (Left() < 4 || !U16(lo) || !U16(hi))
            return false;
        v = lo | hi << 16;
        return true;
    }
    // A count of items of the given size that must fit in what is left of the file and in the table.
    bool Count(uint32_t& n, size_t itemSize, size_t capacity)
    {
        return U32(n) && n <= capacity && static_cast<uint64_t>(n) * itemSize <= Left();
    }
    // The text up to the next line feed, which is consumed.
    bool Line(std::string& text, size_t maxLength)
    {
        const size_t end = bytes_.find('\n', pos_);
        if (end == std::string_view::npos || end - pos_ > maxLength)
            return false;
        text.assign(bytes_.substr(pos_, end - pos_));
        pos_ = end + 1;
        return true;
    }
    bool Bytes(std::vector<uint8_t>& out, size_t n)
    {
        if (Left() < n)
            return false;
        out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
        return true;
    }

private:
    std::string_view bytes_;
    size_t pos_ = 0;
};

bool Fail(std::string* reason, const char* why)
{
    if (reason)
        *reason = why;
    return false;
}

uint32_t Blob16(const std::vector<uint8_t>& blob, size_t at) { return blob[at] | blob[at + 1] << 8; }

// Checks the blob's display entries and every structure they reach. The display items and choice records are
// the disassembler's to interpret; here they are only proven to stay inside the blob and to name existing names.
class BlobChecker {
public:
    BlobChecker(const std::vector<uint8_t>& blob, size_t nameCount)
        : blob_(blob), names_(nameCount), choiceState_(blob.size(), 0)
    {
    }

    bool Check()
    {
        if (blob_.size() < 2)
            return Bad("display link");
        size_t entry = Blob16(blob_, 0);
        size_t last = 1;
        while (entry != 0) {
            // Entries are chained in the order they were written, so each lies after the one before.
            if (entry <= last || entry + 10 > blob_.size())
                return Bad("display entry");
            if (!Items(entry + 10, 0))
                return false;
            last = entry;
            entry = Blob16(blob_, entry);
        }
        return true;
    }

    // What the last failing check found wrong.
    const char* Why() const { return why_; }

private:
    bool NameIndex(uint32_t index) const { return index < names_; }
    bool Bad(const char* why)
    {
        why_ = why;
        return false;
    }

    // A list of display items ended by item 0.
    bool Items(size_t at, int depth)
    {
        for (;;) {
            if (at >= blob_.size())
                return Bad("display items");
            const uint8_t tag = blob_[at];
            switch (tag) {
            case 0:
                return true;
            case 1:  // literal character
                at += 2;
                break;
            case 2:  // name
                if (at + 3 > blob_.size() || !NameIndex(Blob16(blob_, at + 1)))
                    return Bad("display name");
                at += 3;
                break;
            case 3:  // group: shift, offset of the group header
                if (at + 4 > blob_.size())
                    return Bad("display items");
                if (!GroupHeader(Blob16(blob_, at + 2)))
                    return false;
                at += 4;
                break;
            case 4:  // range number field: shift, offset
                if (at + 4 > blob_.size())
                    return Bad("display items");
                if (static_cast<size_t>(Blob16(blob_, at + 2)) + 5 > blob_.size() || Blob16(blob_, at + 2) < 2)
                    return Bad("range field");
                at += 4;
                break;
            case 5:  // operand kind: shift, kind, width
                if (at + 4 > blob_.size() || blob_[at + 2] >= kOperandKindCount)
                    return Bad("display operand kind");
                at += 4;
                break;
            case 6:  // RAM operand word: shift, RAM kind
                if (at + 3 > blob_.size() || blob_[at + 2] >= kSymRamKindCount)
                    return Bad("display RAM operand word");
                at += 3;
                break;
            case 7:  // composite item: shift, offset of its choice record
                if (at + 4 > blob_.size())
                    return Bad("display items");
                if (!Choice(Blob16(blob_, at + 2), depth + 1))
                    return false;
                at += 4;
                break;
            default:
                return Bad("display item");
            }
        }
    }

    // The header {width, member count} with one u16 per member in front of it.
    bool GroupHeader(size_t at)
    {
        if (at < 2 || at + 2 > blob_.size())
            return Bad("group header");
        const size_t count = blob_[at + 1];
        if (count * 2 > at - 2)
            return Bad("group header");
        for (size_t i = 0; i < count; ++i) {
            const uint32_t member = Blob16(blob_, at - 2 * count + 2 * i);
            if (member != 0xFFFF && !NameIndex(member))
                return Bad("group member");
        }
        return true;
    }

    bool Choice(size_t at, int depth)
    {
        if (at < 2 || at >= blob_.size() || depth > kMaxChoiceDepth)
            return Bad("choice record");
        if (choiceState_[at] == 2)
            return true;
        if (choiceState_[at] == 1)
            return Bad("choice record that reaches itself");
        choiceState_[at] = 1;
        bool ok = false;
        switch (blob_[at]) {
        case 8:
            ok = ValueTable(at);
            break;
        case 9:
            ok = at + 5 <= blob_.size() ? Items(at + 5, depth) : Bad("choice record");
            break;
        case 10:
            ok = Alternatives(at, depth);
            break;
        default:
            ok = Bad("choice record");
            break;
        }
        choiceState_[at] = ok ? 2 : 0;
        return ok;
    }

    // Tag 8: lists of u16 entries ended by 0xFFFF, then one distance byte per alternative (alternative 0 nearest
    // the tag), then the tag, the width and the count.
    bool ValueTable(size_t at)
    {
        if (at + 3 > blob_.size())
            return Bad("value table");
        const size_t count = blob_[at + 2];
        if (count > at - 2)
            return Bad("value table");
        const size_t listsEnd = at - count;
        for (size_t i = 0; i < count; ++i) {
            const size_t byteAt = at - 1 - i;
            const size_t distance = blob_[byteAt];
            if (distance > byteAt || byteAt - distance < 2)
                return Bad("value table");
            size_t p = byteAt - distance;
            for (;;) {
                if (p + 2 > listsEnd)
                    return Bad("value table");
                const uint32_t entry = Blob16(blob_, p);
                p += 2;
                if (entry == 0xFFFF)
                    break;
                if (entry < 0x8000 ? !NameIndex(entry) : entry > 0x80FF)
                    return Bad("value table entry");
            }
        }
        return true;
    }

    bool Alternatives(size_t at, int depth)
    {
        for (size_t p = at + 1;; p += 2) {
            if (p + 2 > blob_.size())
                return Bad("alternatives");
            const uint32_t offset = Blob16(blob_, p);
            if (offset == 0xFFFF)
                return true;
            if (!Choice(offset, depth + 1))
                return false;
        }
    }

    const std::vector<uint8_t>& blob_;
    size_t names_;
    std::vector<uint8_t> choiceState_;  // per blob offset: 0 unchecked, 1 being checked, 2 good
    const char* why_ = "";
};

// Checks the records that a statement can reach from its entries, in the roles the statement assembler gives
// them: every index it follows must name a record of the array, and instruction records with the records behind
// them must lie inside it.
class RecordChecker {
public:
    explicit RecordChecker(const std::vector<SyntaxRecord>& records)
        : records_(records), seen_(records.size(), false)
    {
    }

    bool Entry(int32_t entry)
    {
        if (entry == -1)
            return true;
        if (entry <= 0 || static_cast<size_t>(entry) >= records_.size())
            return Bad("entry record");
        return Walk(static_cast<uint32_t>(entry));
    }
    // What the last failing check found wrong.
    const char* Why() const { return why_; }
    // The class ranges (lo, hi) of the match records walked so far, the line end left out.
    const std::vector<std::pair<uint32_t, uint32_t>>& MatchRanges() const { return ranges_; }

private:
    bool Index(uint32_t i) const { return i != 0 && i < records_.size(); }
    bool Bad(const char* why)
    {
        why_ = why;
        return false;
    }

    bool Walk(uint32_t start)
    {
        std::vector<uint32_t> stack{start};
        while (!stack.empty()) {
            const uint32_t at = stack.back();
            stack.pop_back();
            if (seen_[at])
                continue;
            seen_[at] = true;
            const SyntaxRecord& r = records_[at];
            // A link of 0 is none; any other must name a record.
            auto follow = [&](uint32_t i) {
                if (i == 0)
                    return true;
                if (!Index(i))
                    return Bad("record link");
                stack.push_back(i);
                return true;
            };
            switch (r.Type()) {
            case kRecMatch: {
                const uint32_t lo = r.Key() & 0xFFFF, hi = r.Key() >> 16;
                if (lo <= kSymLineEndClass && kSymLineEndClass <= hi) {
                    // The line end: its child is the statement's first instruction record and nothing else.
                    if (r.Key() != kSymLineEndKey)
                        return Bad("class range over the line end");
                    if (!Instructions(r.Child()))
                        return false;
                    break;
                }
                if (!r.IsEmpty() && lo <= hi)
                    ranges_.emplace_back(lo, hi);
                if (!follow(r.Child()))
                    return false;
                break;
            }
            case kRecRange:
                if (!Index(r.Key()))
                    return Bad("range record");
                if (!follow(r.Child()))
                    return false;
                break;
            case kRecOperand:
                if ((r.Key() >> 24) >= kOperandKindCount)
                    return Bad("operand kind");
                if (!follow(r.Child()))
                    return false;
                break;
            case kRecCall:
            case kRecAlternative:
                if (!Index(r.Key()))
                    return Bad("record link");
                if (!follow(r.Key()) || !follow(r.Child()))
                    return false;
                break;
            case kRecRamWord:
                if (r.Key() < 1 || r.Key() > kSymRamKindCount)
                    return Bad("RAM operand word");
                if (!follow(r.Child()))
                    return false;
                break;
            case kRecClose:
                continue;  // child and next hold value positions, not links
            default:
                return Bad("record type");
            }
            if (!follow(r.Next()))
                return false;
        }
        return true;
    }

    // An instruction record and what follows it: its value-hook record, its rule records, the next instruction.
    bool Instructions(uint32_t at)
    {
        for (size_t guard = 0; guard < records_.size(); ++guard) {
            if (!Index(at))
                return Bad("instruction record");
            const uint32_t shiftsA = records_[at].w[1], shiftsB = records_[at].w[2];
            ++at;
            if (shiftsB & kShiftsBValueHook) {
                if (!Index(at))
                    return Bad("value-hook record");
                // No value hooks exist here, so a hook record can only hold empty entries.
                for (uint32_t e : records_[at].w)
                    if (e != 0)
                        return Bad("value hook");
                ++at;
            }
            if (shiftsA & kShiftsARules) {
                int rules = 0;
                for (bool more = true; more; ++at) {
                    if (!Index(at))
                        return Bad("rule record");
                    for (int k = 0; k < 3 && more; ++k) {
                        const uint32_t rule = records_[at].w[k];
                        if ((rule & ~kRuleFollows) >= kRestrictionRuleCount)
                            return Bad("rule");
                        if (++rules > kSymMaxRulesPerWord)
                            return Bad("rule count");
                        more = (rule & kRuleFollows) != 0;
                    }
                }
            }
            if (!(shiftsB & kShiftsBMore))
                return true;
        }
        return Bad("instruction record");
    }

    const std::vector<SyntaxRecord>& records_;
    std::vector<bool> seen_;
    std::vector<std::pair<uint32_t, uint32_t>> ranges_;
    const char* why_ = "";
};

// Whether each name is a token of the statements: a statement begins with it, or a match record accepts one of its
// codes (as a name of its own, or as a member of a group).
std::vector<bool> NamesInPatterns(const BolImage& image, const std::vector<std::pair<uint32_t, uint32_t>>& ranges)
{
    // The ranges merged into disjoint ones, in ascending order, so that a code is looked up by a binary search.
    std::vector<std::pair<uint32_t, uint32_t>> merged(ranges);
    std::sort(merged.begin(), merged.end());
    size_t count = 0;
    for (const auto& range : merged) {
        if (count != 0 && range.first <= merged[count - 1].second + 1)
            merged[count - 1].second = std::max(merged[count - 1].second, range.second);
        else
            merged[count++] = range;
    }
    merged.resize(count);
    auto covered = [&merged](uint32_t code) {
        auto after = std::upper_bound(merged.begin(), merged.end(), code,
                                      [](uint32_t c, const std::pair<uint32_t, uint32_t>& r) { return c < r.first; });
        return after != merged.begin() && code <= std::prev(after)->second;
    };
    std::vector<bool> used(image.names.size(), false);
    for (size_t i = 0; i < image.names.size(); ++i) {
        const BolName& name = image.names[i];
        bool matched = name.syntaxEntry >= 0;
        for (size_t k = name.codeIndex; !matched && k < image.codes.size() && image.codes[k] != 0; ++k)
            matched = covered(image.codes[k]);
        used[i] = matched;
    }
    return used;
}

}  // namespace

std::string ChipSerializeBolImage(const BolImage& image)
{
    std::string out;
    size_t size = 64 + 2 * image.codes.size() + 12 * image.records.size() + 4 * image.ramEntries.size() +
                  4 * kSymCharEntryCount + 8 * image.suffixes.size() + image.blob.size();
    for (const BolName& name : image.names)
        size += name.text.size() + 9;
    out.reserve(size);
    Put32(out, kBolMagic);
    Put32(out, static_cast<uint32_t>(image.codes.size()));
    for (uint16_t code : image.codes)
        Put16(out, code);
    Put32(out, static_cast<uint32_t>(image.names.size()));
    for (const BolName& name : image.names) {
        out += name.text;
        Put8(out, 0x0A);
        Put32(out, static_cast<uint32_t>(name.syntaxEntry));
        Put32(out, name.codeIndex);
    }
    Put8(out, 0x0A);
    Put32(out, static_cast<uint32_t>(image.records.size()));
    for (const SyntaxRecord& r : image.records)
        for (uint32_t word : r.w)
            Put32(out, word);
    Put32(out, static_cast<uint32_t>(image.ramEntries.size()));
    for (int32_t e : image.ramEntries)
        Put32(out, static_cast<uint32_t>(e));
    for (int32_t e : image.charEntries)
        Put32(out, static_cast<uint32_t>(e));
    Put32(out, static_cast<uint32_t>(image.suffixes.size()));
    for (const AttributeSuffix& row : image.suffixes) {
        Put8(out, row.letter);
        Put8(out, row.shift);
        Put16(out, row.flags);
        Put32(out, row.mask);
    }
    Put32(out, image.ioRegisterCount);
    Put32(out, image.ioBitCount);
    Put32(out, image.ioBitOffset);
    Put32(out, static_cast<uint32_t>(image.blob.size()));
    out.append(image.blob.begin(), image.blob.end());
    Put32(out, static_cast<uint32_t>(image.firstRamAttributeKind));
    return out;
}

bool ChipParseBolImage(std::string_view bytes, BolImage& image, std::string* reason)
{
    image = BolImage{};
    Reader in(bytes);
    uint32_t v = 0, n = 0;
    if (!in.U32(v) || v != kBolMagic)
        return Fail(reason, "magic");

    // The code table can hold no more than the file does.
    if (!in.Count(n, 2, bytes.size()))
        return Fail(reason, "code table count");
    image.codes.resize(n);
    for (uint16_t& code : image.codes) {
        in.U16(v);
        code = static_cast<uint16_t>(v);
    }

    // Each name takes at least its line feed and two words.
    if (!in.Count(n, 9, kSymMaxNames))
        return Fail(reason, "name count");
    image.names.resize(n);
    for (BolName& name : image.names) {
        uint32_t entry = 0;
        if (!in.Line(name.text, kSymMaxNameLength) || !in.U32(entry) || !in.U32(name.codeIndex))
            return Fail(reason, "name entry");
        name.syntaxEntry = static_cast<int32_t>(entry);
        // An empty line would end the list early; a NUL would cut the symbol's name short.
        if (name.text.empty() || name.text.find('\0') != std::string::npos)
            return Fail(reason, "name text");
        // The name's code run must end with its 0 inside the table.
        if (name.codeIndex >= image.codes.size())
            return Fail(reason, "code index");
        size_t end = name.codeIndex;
        while (end < image.codes.size() && image.codes[end] != 0)
            ++end;
        if (end == image.codes.size())
            return Fail(reason, "code run");
    }
    if (!in.U8(v) || v != 0x0A)
        return Fail(reason, "end of names");

    if (!in.Count(n, 12, kSymMaxRecords) || n == 0)
        return Fail(reason, "record count");
    image.records.resize(n);
    for (SyntaxRecord& r : image.records)
        for (uint32_t& word : r.w)
            in.U32(word);
    if (image.records[0].Type() != kRecFirst)
        return Fail(reason, "record 0");

    if (!in.Count(n, 4, kSymRamKindCount))
        return Fail(reason, "RAM entry count");
    image.ramEntries.resize(n);
    for (int32_t& e : image.ramEntries) {
        in.U32(v);
        e = static_cast<int32_t>(v);
    }
    for (int32_t& e : image.charEntries) {
        if (!in.U32(v))
            return Fail(reason, "character entries");
        e = static_cast<int32_t>(v);
    }

    if (!in.Count(n, 8, kAttributeSuffixRows))
        return Fail(reason, "suffix count");
    image.suffixes.resize(n);
    for (AttributeSuffix& row : image.suffixes) {
        uint32_t letter = 0, shift = 0, flags = 0, mask = 0;
        in.U8(letter);
        in.U8(shift);
        in.U16(flags);
        in.U32(mask);
        if (letter < 'A' || letter > 'Z')
            return Fail(reason, "suffix letter");
        row = AttributeSuffix{static_cast<uint8_t>(letter), static_cast<uint8_t>(shift),
                              static_cast<uint16_t>(flags), mask};
    }

    uint32_t blobSize = 0;
    if (!in.U32(image.ioRegisterCount) || !in.U32(image.ioBitCount) || !in.U32(image.ioBitOffset) ||
        !in.Count(blobSize, 1, kSymMaxBlob) || !in.Bytes(image.blob, blobSize))
        return Fail(reason, "I/O counts or blob");
    if (!in.U32(v))
        return Fail(reason, "first RAM-attribute kind");
    image.firstRamAttributeKind = static_cast<int32_t>(v);
    if (in.Left() != 0)
        return Fail(reason, "bytes after the last field");

    // The first names are the I/O registers, then the I/O bits.
    if (static_cast<uint64_t>(image.ioRegisterCount) + image.ioBitCount > image.names.size())
        return Fail(reason, "I/O counts");
    if (image.ioBitCount && static_cast<uint64_t>(image.ioBitOffset) + 4ull * image.ioBitCount > image.blob.size())
        return Fail(reason, "I/O bit values");
    // The RAM-attribute kinds follow the ten base kinds and fill the operand routine table to its end.
    if (image.firstRamAttributeKind != kBaseOperandKindCount)
        return Fail(reason, "first RAM-attribute kind");

    RecordChecker records(image.records);
    for (const BolName& name : image.names)
        if (!records.Entry(name.syntaxEntry))
            return Fail(reason, records.Why());
    for (int32_t e : image.ramEntries)
        if (!records.Entry(e))
            return Fail(reason, records.Why());
    for (int32_t e : image.charEntries)
        if (!records.Entry(e))
            return Fail(reason, records.Why());
    BlobChecker blob(image.blob, image.names.size());
    if (!blob.Check())
        return Fail(reason, blob.Why());
    image.namesInPatterns = NamesInPatterns(image, records.MatchRanges());
    return true;
}

BolReadResult ChipReadBolFile(const std::string& path, BolImage& image)
{
    std::FILE* f = AppOpenFileNoCase(path, "rb");
    if (!f)
        return BolReadResult::Missing;
    std::string bytes;
    bool readOk = true;
    char buffer[65536];
    for (;;) {
        const size_t got = std::fread(buffer, 1, sizeof buffer, f);
        bytes.append(buffer, got);
        if (got < sizeof buffer) {
            readOk = !std::ferror(f);
            break;
        }
        if (bytes.size() > kMaxBolFileSize)
            break;
    }
    std::fclose(f);
    if (!readOk)
        return BolReadResult::Damaged;
    return ChipReadBolBytes(bytes, image);
}

BolReadResult ChipReadBolBytes(std::string_view bytes, BolImage& image)
{
    auto magicOf = [&]() -> uint32_t {
        if (bytes.size() < 4)
            return 0;
        return static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8 |
               static_cast<uint8_t>(bytes[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[3])) << 24;
    };
    if (magicOf() != kBolMagic)
        return BolReadResult::OldVersion;
    if (bytes.size() > kMaxBolFileSize || !ChipParseBolImage(bytes, image))
        return BolReadResult::Damaged;
    return BolReadResult::Ok;
}

