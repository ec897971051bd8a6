#include "chip/sym_compiler.h"

#include <cstdio>

#include "chip/chip_record.h"
#include "chip/sym_compiler_internal.h"
#include "platform/ascii.h"
#include "platform/message_box.h"
#include "platform/message_format.h"
#include "platform/paths.h"

namespace symc {

// ---- SYNTAX ------------------------------------------------------------------------------------------------------

void SymCompiler::SyntaxLine(const std::vector<std::string_view>& lines, size_t& i)
{
    const std::string_view line = lines[i];
    const size_t sep = line.find("#:");
    if (sep == std::string_view::npos)
        return;
    const std::string_view pattern = line.substr(0, sep);
    const std::string_view rest = line.substr(sep + 2);
    const bool display = rest.find('\\') == std::string_view::npos;
    const int firstLine = line_;

    // The lines that continue the statement belong to it even when it is abandoned, so that none of them is
    // taken for a statement of its own.
    const size_t first = i;
    size_t last = i;
    for (std::string_view r = rest; r.find('\\') != std::string_view::npos && last + 1 < lines.size();) {
        ++last;
        const size_t s = lines[last].find("#:");
        if (s == std::string_view::npos)
            break;
        r = std::string_view(lines[last]).substr(s + 2);
    }
    struct Consume {
        size_t& at;
        size_t last;
        ~Consume() { at = last; }
    } consume{i, last};

    if (Trim(pattern).empty())
        Abandon("#:", "loss");

    // The display entry's head comes first; its items follow as the pattern is read.
    int entryAt = -1;
    if (display) {
        entryAt = static_cast<int>(blob_.size());
        Put16(0);
        Put32(0);
        Put32(0);
    }
    Pattern p;
    p.statement = true;
    p.display = display;
    ParsePattern(pattern, p);

    const InsertResult end = Insert(p.level, kSymLineEndKey, kRecMatch);
    std::vector<WordSpec> words(1);
    std::vector<bool> placedAny(p.params.size(), false);
    bool more = ParseStatementWord(rest, p, words.back());
    for (size_t k = 0; k < p.params.size(); ++k)
        if (words.back().placed[k])
            placedAny[k] = true;
    for (size_t at = first + 1; more; ++at) {
        if (at > last) {
            ItemMessage("\\", "loss");
            break;
        }
        line_ = static_cast<int>(at) + 1;
        const std::string_view next = lines[at];
        const size_t nextSep = next.find("#:");
        if (nextSep == std::string_view::npos) {
            ItemMessage(Trim(next), "loss");
            break;
        }
        words.emplace_back();
        more = ParseStatementWord(next.substr(nextSep + 2), p, words.back());
        for (size_t k = 0; k < p.params.size(); ++k)
            if (words.back().placed[k])
                placedAny[k] = true;
    }
    line_ = firstLine;

    // The instruction records: the first takes the line end's child; a statement that repeats an earlier one to
    // its end replaces the earlier one's words there (its records stay behind, unreachable).
    int at = end.child;
    if (!end.created) {
        at = NewRecord();
        records_[static_cast<size_t>(end.record)].SetChild(static_cast<uint32_t>(at));
    }
    for (size_t k = 0; k < words.size(); ++k) {
        const WordSpec& w = words[k];
        if (k > 0)
            at = NewRecord();
        SyntaxRecord& r = records_[static_cast<size_t>(at)];
        r.w[0] = w.word;
        r.w[1] = w.shiftsA | (w.rules.empty() ? 0 : kShiftsARules) | (w.dd ? kShiftsADoubleWord : 0);
        r.w[2] = w.shiftsB | (k + 1 < words.size() ? kShiftsBMore : 0);
        for (size_t n = 0; n < w.rules.size(); n += 3) {
            const int ruleAt = NewRecord();
            for (size_t m = 0; m < 3 && n + m < w.rules.size(); ++m)
                records_[static_cast<size_t>(ruleAt)].w[m] =
                    w.rules[n + m] | (n + m + 1 < w.rules.size() ? kRuleFollows : 0);
        }
    }

    uint32_t undefined = 0;
    for (size_t k = 0; k < p.params.size(); ++k)
        if (p.params[k].needsPlacement && !placedAny[k])
            undefined |= 1u << k;
    if (undefined)
        Show(FormatPrintf("At [SYNTAX] line %d : param %X undef", line_, undefined));

    if (display) {
        const WordSpec& w = words.front();
        Patch32(static_cast<size_t>(entryAt) + 2, ~w.fieldBits);
        Patch32(static_cast<size_t>(entryAt) + 6, w.word | (w.dd ? 0x80000000u : 0));
        Patch16(lastDisplayEntry_ < 0 ? 0 : static_cast<size_t>(lastDisplayEntry_), static_cast<uint32_t>(entryAt));
        lastDisplayEntry_ = entryAt;
    }
}

// Reads "$<parameter><separator><bit position>" at pos (on the '$'). The parameter number is read as far as its
// digits go, so that parameters 10-12 can be placed too; the position has one or two decimal digits. An extended
// placement (":hook:width)" after the position) names a value hook, and this system has none. False after a
// message; pos is then past the placement.
bool SymCompiler::ReadPlacement(std::string_view s, size_t& pos, int& param, int& bit)
{
    ++pos;
    auto skipRest = [&]() {
        while (pos < s.size() && !IsBlank(s[pos]) && s[pos] != ',' && s[pos] != ';')
            ++pos;
    };
    param = 0;
    size_t digits = 0;
    while (pos < s.size() && IsAsciiDigit(s[pos])) {
        if (param < 1000)
            param = param * 10 + (s[pos] - '0');
        ++pos;
        ++digits;
    }
    if (digits == 0 || pos >= s.size()) {
        ParamMessage(param, "format error");
        skipRest();
        return false;
    }
    ++pos;  // the separator
    bit = 0;
    digits = 0;
    while (pos < s.size() && IsAsciiDigit(s[pos]) && digits < 2) {
        bit = bit * 10 + (s[pos] - '0');
        ++pos;
        ++digits;
    }
    if (digits == 0) {
        ParamMessage(param, "format error");
        skipRest();
        return false;
    }
    if (pos < s.size() && s[pos] == ':') {
        // A value hook: ':' name ':' width ')'. The list of hooks is empty, so no name can be known.
        ParamMessage(param, "format error");
        const size_t close = s.find(')', pos);
        pos = close == std::string_view::npos ? s.size() : close + 1;
        return false;
    }
    return true;
}

// The text after a statement line's separator: the width word, the instruction word, placements, rules and an
// optional backslash. Returns true when a backslash asks for a further word on the next line.
bool SymCompiler::ParseStatementWord(std::string_view text, Pattern& p, WordSpec& w)
{
    w.placed.assign(p.params.size(), false);
    size_t pos = 0;
    auto skipBlanks = [&]() {
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
    };
    auto takeToken = [&]() {
        skipBlanks();
        const size_t start = pos;
        while (pos < text.size() && !IsBlank(text[pos]) && text[pos] != '\\')
            ++pos;
        return text.substr(start, pos - start);
    };
    const std::string_view widthWord = takeToken();
    const std::string_view wordText = takeToken();
    if (widthWord.empty() || wordText.empty())
        Abandon(Trim(text), "loss");
    w.dd = AsciiEqualNoCase(widthWord, "DD");
    const std::optional<uint32_t> word = ParseHexWord(wordText);
    if (!word) {
        ItemMessage(wordText, "fail");
    } else {
        w.word = *word;
        if (!w.dd && w.word > 0xFFFF)
            ItemMessage(wordText, ": bad DW");
        if (w.dd && w.word >= (ChipAttributes::LongRomSize ? 0xF0000000u : 0x40000000u))
            ItemMessage(wordText, ": bad DD");
    }

    bool stopped = false;
    while (pos < text.size()) {
        const char ch = text[pos];
        if (IsBlank(ch) || ch == ',' || ch == ';') {
            ++pos;
            continue;
        }
        if (ch == '\\')
            return true;  // what follows the backslash is not read
        if (ch == '$') {
            int param = 0, bit = 0;
            if (ReadPlacement(text, pos, param, bit))
                PlaceStatementParam(p, w, param, bit, stopped);
            continue;
        }
        if (text.compare(pos, 2, "=>") == 0) {
            pos += 2;
            while (pos < text.size() && (IsBlank(text[pos]) || text[pos] == ',' || text[pos] == ';'))
                ++pos;
            const size_t start = pos;
            while (pos < text.size() && !IsBlank(text[pos]) && text[pos] != ',' && text[pos] != ';' &&
                   text[pos] != '\\')
                ++pos;
            const std::string_view rule = text.substr(start, pos - start);
            if (rule.empty()) {
                ItemMessage("=>", "loss");
                continue;
            }
            const int number = RuleNumber(rule);
            if (number < 0 || w.rules.size() >= kSymMaxRulesPerWord)
                ItemMessage(rule, "unknown");
            else
                w.rules.push_back(static_cast<uint32_t>(number));
            continue;
        }
        // Anything else, such as a second rule after one "=>", would be lost: each rule needs its own "=>".
        const size_t start = pos;
        while (pos < text.size() && !IsBlank(text[pos]) && text[pos] != ',' && text[pos] != ';' && text[pos] != '\\')
            ++pos;
        ItemMessage(text.substr(start, pos - start), "error");
    }
    return false;
}

void SymCompiler::PlaceStatementParam(Pattern& p, WordSpec& w, int param, int bit, bool& stopped)
{
    if (stopped)
        return;
    if (param > static_cast<int>(kMaxStatementParams)) {
        ParamMessage(param, "over $13");
        stopped = true;  // the placements of this word end here
        return;
    }
    if (param < 1 || static_cast<size_t>(param) > p.params.size()) {
        ParamMessage(param, "undef");
        return;
    }
    const size_t k = static_cast<size_t>(param - 1);
    // One shift field per word and parameter: a second placement would silently replace the first.
    if (w.placed[k]) {
        ParamMessage(param, "redef");
        return;
    }
    const Param& prm = p.params[k];
    w.placed[k] = true;
    // Position 31 marks an unused value and nothing wider fits the 5-bit field, whatever the core. Such a position
    // is refused before it is stored or used (a shift past 64 bits would be undefined).
    if (bit > 30) {
        ParamMessage(param, "mask error");
        return;
    }
    const uint32_t slot = 5u * static_cast<uint32_t>(k % 6);
    uint32_t& shifts = k < 6 ? w.shiftsA : w.shiftsB;
    shifts = (shifts & ~(0x1Fu << slot)) | (static_cast<uint32_t>(bit) << slot);
    if (prm.shiftAt >= 0)
        blob_[static_cast<size_t>(prm.shiftAt)] = static_cast<uint8_t>(bit);
    const uint64_t field = static_cast<uint64_t>(prm.mask) << bit;
    const bool bad = !ChipAttributes::SmallCore &&
                     (prm.mask == 0 || field > 0xFFFFFFFFull || (field & (w.fieldBits | w.word)) != 0);
    if (bad) {
        ParamMessage(param, "mask error");
        return;
    }
    w.fieldBits |= static_cast<uint32_t>(field);
}

// ---- patterns ------------------------------------------------------------------------------------------------------

void SymCompiler::ParsePattern(std::string_view text, Pattern& p)
{
    // Blank-separated tokens; "KIND(width)" is split before its parenthesis.
    std::vector<std::string> tokens;
    for (std::string& t : BlankTokens(text)) {
        const size_t paren = t.find('(');
        if (paren != std::string::npos && paren > 0 && (t.back() == ')' || KindWord(t.substr(0, paren)) >= 0)) {
            tokens.push_back(t.substr(0, paren));
            tokens.push_back(t.substr(paren));
        } else {
            tokens.push_back(t);
        }
    }
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        item_ = t;
        if (i == 0 && p.statement)
            StatementEntry(t, p);
        if (t.size() == 1 && !IsAsciiAlnum(t[0])) {
            const uint32_t ch = static_cast<uint8_t>(t[0]);
            p.level = Insert(p.level, (0xF000u + ch) * 0x10001u, kRecMatch).child;
            if (p.display) {
                Put8(1);
                Put8(ch);
            }
            continue;
        }
        if (t.size() == 2 && t[0] == '/') {
            // An optional character: its record's next is its own child level, so the statement may go on
            // without it.
            const uint32_t ch = static_cast<uint8_t>(t[1]);
            const InsertResult r = Insert(p.level, (0xF000u + ch) * 0x10001u, kRecMatch);
            SyntaxRecord& rec = records_[static_cast<size_t>(r.record)];
            if (r.created && rec.Next() == 0)
                rec.SetNext(static_cast<uint32_t>(r.child));
            else if (rec.Next() != r.child)
                ItemMessage(t, "error");  // the character is already required here by another line
            p.level = r.child;
            continue;
        }
        if (const auto* found = FindItem(t)) {
            switch (found->first) {
            case ItemKind::Group: {
                const Group& g = groups_[static_cast<size_t>(found->second)];
                p.level = Insert(p.level, g.firstCode | g.lastCode << 16, kRecMatch).child;
                AddParam(p, LowMask(g.width), DisplayShift(p, 3));
                if (p.display)
                    Put16(g.header);
                break;
            }
            case ItemKind::Range: {
                const RangeItem& r = ranges_[static_cast<size_t>(found->second)];
                p.level = Insert(p.level, static_cast<uint32_t>(r.record), kRecRange).child;
                if (r.high == r.low) {
                    if (p.display) {
                        Put8(1);
                        Put8(0x30u | static_cast<uint32_t>(r.low));
                    }
                    AddParam(p, 0, -1, false);
                } else {
                    AddParam(p, static_cast<uint32_t>(r.high) - static_cast<uint32_t>(r.low), DisplayShift(p, 4));
                    if (p.display)
                        Put16(r.field);
                }
                break;
            }
            case ItemKind::Composite: {
                const Composite& c = composites_[static_cast<size_t>(found->second)];
                p.level = Insert(p.level, static_cast<uint32_t>(c.firstRecord), kRecCall).child;
                AddParam(p, c.valueMask, DisplayShift(p, 7));
                if (p.display)
                    Put16(c.choice);
                break;
            }
            }
            continue;
        }
        if (const int ram = RamWord(t); ram >= 0) {
            p.level = Insert(p.level, static_cast<uint32_t>(ram) + 1, kRecRamWord).child;
            AddParam(p, k_RamOperandMasks[ram], DisplayShift(p, 6));
            if (p.display)
                Put8(static_cast<uint32_t>(ram));
            continue;
        }
        if (const int kind = KindWord(t); kind >= 0) {
            int width = kindWidths_[kind];
            if (i + 1 < tokens.size() && !tokens[i + 1].empty() && tokens[i + 1][0] == '(') {
                const std::string& w = tokens[++i];
                if (w.size() < 2 || w.back() != ')')
                    Abandon(t, "loss (val)");
                const std::optional<int64_t> n = ParseNumber(std::string_view(w).substr(1, w.size() - 2));
                // The width is the key's low 24 bits and the value mask 2^width - 1: 1 to 32 bits.
                if (!n || *n < 1 || *n > 32)
                    Abandon(w, "fail");
                width = static_cast<int>(*n);
            } else if (width == 0) {
                Abandon(t, "loss (val)");
            }
            const uint32_t mask = (kind < kBaseOperandKindCount && kindLimits_[kind] != 0)
                                      ? static_cast<uint32_t>(kindLimits_[kind])
                                      : LowMask(width);
            p.level = Insert(p.level, static_cast<uint32_t>(kind) << 24 | static_cast<uint32_t>(width), kRecOperand)
                          .child;
            AddParam(p, mask, DisplayShift(p, 5));
            if (p.display) {
                Put8(static_cast<uint32_t>(kind));
                Put8(static_cast<uint32_t>(width));
            }
            continue;
        }
        const int name = NameForPattern(t);
        p.level = Insert(p.level, CodeKey(names_[static_cast<size_t>(name)].codes.front()), kRecMatch).child;
        if (p.display) {
            Put8(2);
            Put16(static_cast<uint32_t>(name));
        }
    }
    if (p.display)
        Put8(0);
}

// Writes a display item's tag and its shift byte (filled in when the parameter is placed); returns the shift
// byte's offset, or -1 while display is off.
int SymCompiler::DisplayShift(const Pattern& p, uint8_t tag)
{
    if (!p.display)
        return -1;
    Put8(tag);
    const int at = static_cast<int>(blob_.size());
    Put8(0);
    return at;
}

int SymCompiler::AddParam(Pattern& p, uint32_t mask, int shiftAt, bool needsPlacement)
{
    if (p.params.size() >= p.maxParams)
        Abandon(item_, "too much");
    p.params.push_back(Param{mask, shiftAt, needsPlacement});
    return static_cast<int>(p.params.size());
}

void SymCompiler::StatementEntry(const std::string& token, Pattern& p)
{
    if (const auto it = firstTokens_.find(std::string_view(token)); it != firstTokens_.end()) {
        p.level = it->second;
        return;
    }
    if (firstTokens_.size() >= kMaxFirstTokens)
        throw TableFull{};
    int entry = -1;
    if (token.size() == 1 && !IsAsciiAlnum(token[0])) {
        const uint8_t ch = static_cast<uint8_t>(token[0]);
        if (ch >= kSymCharEntryCount)
            Abandon(token, "error");
        entry = NewRecord();
        charEntries_[ch] = entry;
    } else if (const auto* found = FindItem(token)) {
        // Only a group's members can begin a statement; a range, a composite item or an operand never stands
        // where a statement is looked up.
        if (found->first != ItemKind::Group)
            Abandon(token, "error");
        entry = NewRecord();
        for (int member : groups_[static_cast<size_t>(found->second)].members)
            if (member >= 0)
                AddStatementEntry(member, entry);
    } else if (const int ram = RamWord(token); ram >= 0) {
        entry = NewRecord();
        ramEntries_[static_cast<size_t>(ram)] = entry;
    } else if (token[0] == '/' || KindWord(token.substr(0, token.find('('))) >= 0) {
        Abandon(token, "error");
    } else {
        const int name = NameForPattern(token);
        entry = NewRecord();
        AddStatementEntry(name, entry);
    }
    firstTokens_[AsciiUpper(token)] = entry;
    p.level = entry;
}

void SymCompiler::AddStatementEntry(int name, int entry)
{
    NameEntry& n = names_[static_cast<size_t>(name)];
    if (n.syntaxEntry < 0) {
        n.syntaxEntry = entry;
        return;
    }
    // From the second entry on, the name's statements are tried in turn through a chain of type-8 records.
    if (n.joinRecord < 0) {
        const int first = NewRecord();
        const int second = NewRecord();
        records_[static_cast<size_t>(first)] = SyntaxRecord::Typed(static_cast<uint32_t>(n.syntaxEntry), kRecAlternative);
        records_[static_cast<size_t>(first)].SetChild(static_cast<uint32_t>(second));
        records_[static_cast<size_t>(second)] = SyntaxRecord::Typed(static_cast<uint32_t>(entry), kRecAlternative);
        n.joinRecord = first;
        n.joinTail = second;
        return;
    }
    const int more = NewRecord();
    records_[static_cast<size_t>(more)] = SyntaxRecord::Typed(static_cast<uint32_t>(entry), kRecAlternative);
    records_[static_cast<size_t>(n.joinTail)].SetChild(static_cast<uint32_t>(more));
    n.joinTail = more;
}

}  // namespace symc
