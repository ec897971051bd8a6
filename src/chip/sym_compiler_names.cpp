/*
 * Turns each "item : definition" line of [NAME] into a named item that later lines can refer to.
 * NameLine picks the form from the separators in the definition and passes it to one of five
 * builders. A builder reports bad input, adds the records and blob bytes its form needs, and
 * enters the item as its last step, so a line given up halfway leaves no item under its name.
 * Places in records_ and blob_ are kept as indexes and offsets because both vectors grow during a
 * line. ForEachLine catches both exceptions: LineAbandoned ends one line, TableFull the whole
 * compilation.
 */
#include "chip/sym_compiler.h"

#include <cstdio>

#include "chip/chip_record.h"
#include "chip/sym_compiler_internal.h"
#include "platform/ascii.h"
#include "platform/message_box.h"
#include "platform/message_format.h"
#include "platform/paths.h"

namespace symc {

// ---- NAME ----------------------------------------------------------------------------------------------------------

void SymCompiler::NameLine(const std::vector<std::string_view>& lines, size_t& i)
{
    const std::string_view line = lines[i];
    // The first colon ends the name, so the definition may hold further ones, as "#:" does. A line
    // without a colon is skipped without a message.
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    const std::string item(Trim(line.substr(0, colon)));
    const std::string_view def = Trim(line.substr(colon + 1));
    if (item.empty()) {
        Show(FormatPrintf("At [NAME] line %d : error at ':'", line_));
        return;
    }
    // From here on a TableFull message names the item instead of the whole line.
    item_ = item;
    // Checked once for all forms, because the builders assign into items_ and would silently
    // replace an earlier item. The map ignores case, so "Reg" and "REG" clash.
    if (items_.find(std::string_view(item)) != items_.end())
        Abandon(item, "redefined");
    // The order of these tests decides the form: a '~' anywhere makes a range, whatever else the
    // definition contains, and "||" wins over "#:".
    if (def.find('~') != std::string_view::npos)
        RangeItemLine(item, def);
    else if (def.find("||") != std::string_view::npos)
        AlternativesLine(item, def);
    else if (def.find("#:") != std::string_view::npos)
        NamedPatternLine(item, def);
    else if (def.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_; \t") ==
             std::string_view::npos) {
        // Plain names separated by semicolons; a blank inside a member makes it a pattern instead.
        bool plain = true;
        // "A;B" stays a group, while "A;B C" has a member of two tokens and becomes a list of
        // patterns. An empty definition counts as plain and is refused by GroupLine for having too
        // few members.
        for (std::string_view member : Split(def, ";"))
            if (Trim(member).find_first_of(" \t") != std::string_view::npos)
                plain = false;
        if (plain)
            GroupLine(item, def);
        else
            PatternAlternativesLine(item, def);
    } else {
        PatternAlternativesLine(item, def);
    }
}

// Handles "low~high" with an optional ",adjust", which defaults to 0.
void SymCompiler::RangeItemLine(const std::string& item, std::string_view def)
{
    const size_t tilde = def.find('~');
    const std::string_view lowText = Trim(def.substr(0, tilde));
    std::string_view highText = Trim(def.substr(tilde + 1));
    std::string_view adjustText = "0";
    const size_t comma = highText.find(',');
    if (comma != std::string_view::npos) {
        adjustText = Trim(highText.substr(comma + 1));
        highText = Trim(highText.substr(0, comma));
    }
    const std::optional<int64_t> low = ParseNumber(lowText), high = ParseNumber(highText),
                                 adjust = ParseNumber(adjustText);
    bool ok = true;
    // All three numbers are checked before giving up, so one run reports every bad one.
    for (auto [value, text] : {std::pair{low, lowText}, std::pair{high, highText}, std::pair{adjust, adjustText}})
        if (!value) {
            ItemMessage(text, "not value");
            ok = false;
        }
    if (!ok)
        return;
    // ParseNumber accepts signed and unsigned 32-bit values. Both end up as int32 here, so
    // 0xFFFFFFFF is -1 and 0~0xFFFFFFFF is refused as high below low.
    const int32_t lo = static_cast<int32_t>(static_cast<uint32_t>(*low));
    const int32_t hi = static_cast<int32_t>(static_cast<uint32_t>(*high));
    const int32_t adj = static_cast<int32_t>(static_cast<uint32_t>(*adjust));
    if (hi < lo)
        Abandon(highText, "< $1");
    // The span is a u16 of the range record and the adjustment an i16.
    const int64_t span = static_cast<int64_t>(hi) - lo;
    if (span > 0xFFFF)
        Abandon(highText, "too much");
    if (adj < -32768 || adj > 32767)
        Abandon(adjustText, "too much");
    if (ranges_.size() >= kMaxRanges)
        throw TableFull{};
    RangeItem range;
    range.record = NewRecord();
    range.low = lo;
    range.high = hi;
    SyntaxRecord& r = records_[static_cast<size_t>(range.record)];
    r.w[0] = static_cast<uint32_t>(lo);
    r.w[1] = static_cast<uint32_t>(span) | static_cast<uint32_t>(static_cast<uint16_t>(adj)) << 16;
    r.w[2] = 0;
    // The field holds the bit width of the span and the base. For 4~11,1 the span is 7, the width
    // 3 and the base 4 - 1 = 3. The subtraction is unsigned, so a base below zero wraps modulo
    // 2^32.
    range.field = static_cast<uint32_t>(blob_.size());
    Put8(static_cast<uint32_t>(BitsOf(static_cast<uint32_t>(span))));
    Put32(static_cast<uint32_t>(lo) - static_cast<uint32_t>(adj));
    ranges_.push_back(range);
    items_[AsciiUpper(item)] = {ItemKind::Range, static_cast<int>(ranges_.size() - 1)};
}

// Joins composites defined on earlier lines into a new one. An unknown name, or an item of another
// kind, is reported and left out; the rest still form the item, even if just one remains.
void SymCompiler::AlternativesLine(const std::string& item, std::string_view def)
{
    std::vector<int> alternatives;
    for (std::string_view part : Split(def, "||")) {
        const std::string name(Trim(part));
        const auto* found = FindItem(name);
        if (!found || found->first != ItemKind::Composite) {
            Show(FormatPrintf("At [NAME] line %d item %s : error %s", line_, item.c_str(), name.c_str()));
            continue;
        }
        alternatives.push_back(found->second);
    }
    if (alternatives.empty()) {
        Show(FormatPrintf("At [NAME] line %d item %s : no data", line_, item.c_str()));
        return;
    }
    if (composites_.size() >= kMaxComposites)
        throw TableFull{};
    Composite item8;
    int previous = -1;
    // Each alternative gets its own record pointing at that composite's first record, and the
    // child links chain these records in written order. The value mask is the union of all the
    // masks.
    for (int a : alternatives) {
        const int r = NewRecord();
        records_[static_cast<size_t>(r)] =
            SyntaxRecord::Typed(static_cast<uint32_t>(composites_[static_cast<size_t>(a)].firstRecord), kRecAlternative);
        if (previous < 0)
            item8.firstRecord = r;
        else
            records_[static_cast<size_t>(previous)].SetChild(static_cast<uint32_t>(r));
        previous = r;
        item8.valueMask |= composites_[static_cast<size_t>(a)].valueMask;
    }
    // The choice data is tag 10, the blob offset of each alternative's own choice data, and 0xFFFF
    // as the end mark.
    item8.choice = static_cast<uint32_t>(blob_.size());
    Put8(10);
    for (int a : alternatives)
        Put16(composites_[static_cast<size_t>(a)].choice);
    Put16(0xFFFF);
    composites_.push_back(item8);
    items_[AsciiUpper(item)] = {ItemKind::Composite, static_cast<int>(composites_.size() - 1)};
}

// Handles "pattern #: word placements". ParsePattern collects the parameters and moves p.level on;
// the text after "#:" then gives the instruction word and the bit position of each parameter.
void SymCompiler::NamedPatternLine(const std::string& item, std::string_view def)
{
    if (composites_.size() >= kMaxComposites)
        throw TableFull{};
    const size_t sep = def.find("#:");
    Composite c;
    c.firstRecord = NewRecord();
    // The choice record: tag 9, the word (filled in below), then the pattern's display items.
    c.choice = static_cast<uint32_t>(blob_.size());
    Put8(9);
    Put32(0);
    Pattern p;
    p.display = true;
    p.maxParams = kMaxPatternParams;
    p.level = c.firstRecord;
    ParsePattern(def.substr(0, sep), p);

    const std::string_view rest = def.substr(sep + 2);
    size_t pos = 0;
    while (pos < rest.size() && IsBlank(rest[pos]))
        ++pos;
    size_t end = pos;
    while (end < rest.size() && !IsBlank(rest[end]))
        ++end;
    const std::string_view wordText = rest.substr(pos, end - pos);
    if (wordText.empty())
        Abandon(def, "loss");
    const std::optional<uint32_t> word = ParseHexWord(wordText);
    // The closing record's key is the word + 1, which must not wrap to the empty key.
    if (!word || *word == 0xFFFFFFFFu)
        Abandon(wordText, "fail");
    pos = end;

    uint32_t positions = kAllShiftsUnused;
    uint32_t fieldBits = 0;
    std::vector<bool> placed(p.params.size(), false);
    // Errors in a placement are reported and the loop goes on, so the item is still built from the
    // placements that were accepted.
    while (pos < rest.size()) {
        const char ch = rest[pos];
        if (IsBlank(ch) || ch == ',' || ch == ';') {
            ++pos;
            continue;
        }
        if (ch != '$') {
            size_t stop = pos;
            while (stop < rest.size() && !IsBlank(rest[stop]) && rest[stop] != ',' && rest[stop] != ';')
                ++stop;
            ItemMessage(rest.substr(pos, stop - pos), "error");
            pos = stop;
            continue;
        }
        int param = 0, bit = 0;
        // A failed read resumes from pos, so ReadPlacement must move pos forward even then, or
        // this loop would not end.
        if (!ReadPlacement(rest, pos, param, bit))
            continue;
        if (param > static_cast<int>(kMaxPatternParams)) {
            ParamMessage(param, "over $7");
            continue;
        }
        if (param < 1 || static_cast<size_t>(param) > p.params.size() || placed[static_cast<size_t>(param - 1)] ||
            !p.params[static_cast<size_t>(param - 1)].needsPlacement) {
            ParamMessage(param, "redef");
            continue;
        }
        const Param& prm = p.params[static_cast<size_t>(param - 1)];
        // Set before the position is checked, so a parameter with a bad position is not also
        // reported as undefined below.
        placed[static_cast<size_t>(param - 1)] = true;
        // A position past the word is refused before it is used: it would shift past 64 bits, and the 5-bit
        // field cannot hold it.
        if (bit > 31) {
            ParamMessage(param, "mask error");
            continue;
        }
        // Computed in 64 bits so that a field running past bit 31 shows up: mask 0xFF at bit 28
        // gives 0xFF0000000 and is refused below.
        const uint64_t field = static_cast<uint64_t>(prm.mask) << bit;
        // Each parameter owns five bits of positions: $1 has bits 0-4, $2 bits 5-9. Placing $2 at
        // bit 8 stores 8 << 5 = 0x100. Six parameters take 30 bits, so raising kMaxPatternParams
        // above 6 would overflow the word.
        const uint32_t slot = 5u * static_cast<uint32_t>(param - 1);
        positions = (positions & ~(0x1Fu << slot)) | (static_cast<uint32_t>(bit) << slot);
        if (prm.shiftAt >= 0)
            blob_[static_cast<size_t>(prm.shiftAt)] = static_cast<uint8_t>(bit);
        // A field may touch neither the fixed one bits of the word nor an earlier field. Mask 0xF
        // at bit 4 is 0xF0: it fits word 0x1200 but collides with 0x1210.
        if (field > 0xFFFFFFFFull || (field & (fieldBits | *word))) {
            ParamMessage(param, "mask error");
            continue;
        }
        fieldBits |= static_cast<uint32_t>(field);
    }
    // One bit per parameter, shown in hexadecimal: if $1 and $3 lack a placement, the message says
    // "param 5 undef".
    uint32_t undefined = 0;
    for (size_t k = 0; k < p.params.size(); ++k)
        if (p.params[k].needsPlacement && !placed[k])
            undefined |= 1u << k;
    if (undefined)
        Show(FormatPrintf("At [NAME] line %d item %s : param %X undef", line_, item.c_str(), undefined));

    if (!InsertClose(p.level, *word + 1, static_cast<uint8_t>(p.params.size()), positions))
        Abandon(item, "redefined");
    Patch32(c.choice + 1, *word);
    c.valueMask = *word | fieldBits;
    composites_.push_back(c);
    items_[AsciiUpper(item)] = {ItemKind::Composite, static_cast<int>(composites_.size() - 1)};
}

// Members take consecutive codes from firstCode on, so nothing else may draw a code between the
// first member and the last. "A;;B;" gives three members, the middle one empty.
void SymCompiler::GroupLine(const std::string& item, std::string_view def)
{
    const std::vector<std::string_view> parts = Split(def, ";");
    std::vector<std::string_view> members;
    for (size_t k = 0; k < parts.size(); ++k) {
        const std::string_view m = Trim(parts[k]);
        // An empty member counts only between two semicolons.
        if (m.empty() && (k == 0 || k + 1 == parts.size()))
            continue;
        members.push_back(m);
    }
    if (members.size() < 2) {
        Show(FormatPrintf("At [NAME] line %d item %s : less 2 param", line_, item.c_str()));
        return;
    }
    // Tested before any code is drawn or member written, so a group that does not fit leaves
    // nothing half built.
    if (groups_.size() >= kMaxGroups || members.size() > kMaxGroupSize ||
        groupMembers_ + members.size() > kMaxGroupMembers)
        throw TableFull{};
    Group group;
    group.firstCode = nextCode_;
    for (std::string_view m : members) {
        if (m.empty()) {
            // The empty member still uses up a code, which keeps the codes of later members in
            // step with their positions.
            NewCode();
            group.members.push_back(-1);
            Put16(0xFFFF);
        } else {
            const int index = AddMemberCode(m);
            group.members.push_back(index);
            Put16(static_cast<uint32_t>(index));
        }
    }
    groupMembers_ += members.size();
    PutGroupHeader(group);
    AddGroup(group, AsciiUpper(item));
}

// Builds a choice among token patterns whose value is the number of the alternative, counted from
// 0. Unlike in GroupLine, no part is dropped, so an empty one also takes a number.
void SymCompiler::PatternAlternativesLine(const std::string& item, std::string_view def)
{
    const std::vector<std::string_view> alternatives = Split(def, ";");
    if (alternatives.size() < 2) {
        Show(FormatPrintf("At [NAME] line %d item %s : only %d param", line_, item.c_str(),
                          static_cast<int>(alternatives.size())));
        return;
    }
    if (composites_.size() >= kMaxComposites || alternatives.size() > kMaxChoiceCount)
        throw TableFull{};
    Composite c;
    c.firstRecord = NewRecord();
    std::vector<size_t> starts;
    for (size_t a = 0; a < alternatives.size(); ++a) {
        starts.push_back(blob_.size());
        int level = c.firstRecord;
        // Every alternative starts again at firstRecord and walks down one level per token. The
        // same tokens go into the blob as a list ended by 0xFFFF.
        for (const std::string& token : BlankTokens(alternatives[a])) {
            item_ = token;
            uint32_t key, entry;
            if (token.size() == 1) {
                const uint32_t ch = static_cast<uint8_t>(token[0]);
                // A character class repeated in both halves, the form CodeKey gives a name's code:
                // 'A' (0x41) has key 0xF041F041 and list entry 0x8041. Name entries are plain
                // indexes.
                key = (0xF000u + ch) * 0x10001u;
                entry = 0x8000u + ch;
            } else {
                const int name = NameForPattern(token);
                // Needs a name with at least one code, as front() on an empty list is undefined.
                key = CodeKey(names_[static_cast<size_t>(name)].codes.front());
                entry = static_cast<uint32_t>(name);
            }
            level = Insert(level, key, kRecMatch).child;
            Put16(entry);
        }
        Put16(0xFFFF);
        // The key is the alternative's number plus one, because key 0 means empty.
        if (!InsertClose(level, static_cast<uint32_t>(a) + 1, 0, 0))
            Abandon(Trim(alternatives[a]), "redefined");
    }
    // One distance byte per alternative, the last alternative's first, so that alternative 0 stands next to the
    // tag; each holds how far back its alternative's list begins.
    for (size_t k = alternatives.size(); k-- > 0;) {
        // The distance counts from the byte about to be written. Two lists of 4 bytes starting at
        // 0 and 4 end at 8: alternative 1 gets 8 - 4 = 4, then alternative 0 gets 9 - 0 = 9. One
        // byte limits the distance to 255.
        const size_t distance = blob_.size() - starts[k];
        if (distance > 0xFF)
            Abandon(item, "too much");
        Put8(static_cast<uint32_t>(distance));
    }
    // Wide enough for the highest number: 3 alternatives need BitsOf(2) = 2 bits, and so do 4.
    const int width = BitsOf(static_cast<uint32_t>(alternatives.size() - 1));
    c.choice = static_cast<uint32_t>(blob_.size());
    Put8(8);
    Put8(static_cast<uint32_t>(width));
    Put8(static_cast<uint32_t>(alternatives.size()));
    c.valueMask = LowMask(width);
    composites_.push_back(c);
    items_[AsciiUpper(item)] = {ItemKind::Composite, static_cast<int>(composites_.size() - 1)};
}

}  // namespace symc
