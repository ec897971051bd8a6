#include "chip/sym_compiler.h"

#include <cstdio>

#include "chip/chip_record.h"
#include "chip/sym_compiler_internal.h"
#include "platform/ascii.h"
#include "platform/message_box.h"
#include "platform/message_format.h"
#include "platform/paths.h"

namespace symc {

// ---- tables ------------------------------------------------------------------------------------------------------

// A group's code range ends at the last code given out; its header (the field width of a member index and the
// member count) goes into the blob after the members.
void SymCompiler::PutGroupHeader(Group& group)
{
    group.lastCode = nextCode_ - 1;
    group.width = BitsOf(static_cast<uint32_t>(group.members.size() - 1));
    group.header = static_cast<uint32_t>(blob_.size());
    Put8(static_cast<uint32_t>(group.width));
    Put8(static_cast<uint32_t>(group.members.size()));
}

void SymCompiler::AddGroup(const Group& group, const std::string& item)
{
    groups_.push_back(group);
    items_[item] = {ItemKind::Group, static_cast<int>(groups_.size() - 1)};
}

int SymCompiler::NewRecord()
{
    if (records_.size() >= static_cast<size_t>(kSymMaxRecords))
        throw TableFull{};
    records_.emplace_back();
    return static_cast<int>(records_.size() - 1);
}

// Finds or makes the record of a token at a level and returns the level below it. A level is a chain of records
// along their next links; a closing record (type 7) always ends its chain, because its next half holds value
// positions: a token that must follow it takes its place and the closing record moves behind the token.
InsertResult SymCompiler::Insert(int level, uint32_t key, uint8_t type)
{
    int r = level;
    for (size_t guard = 0; guard <= records_.size(); ++guard) {
        const SyntaxRecord rec = records_[static_cast<size_t>(r)];
        // Records of different types may carry the same key (a range record index, a RAM kind, a CONST width),
        // so the type must match as well.
        if (rec.Type() != kRecClose && rec.Key() == key && rec.Type() == type)
            return {r, rec.Child(), false};
        if (rec.IsEmpty()) {
            records_[static_cast<size_t>(r)] = SyntaxRecord::Typed(key, type);
            const int child = NewRecord();
            records_[static_cast<size_t>(r)].SetChild(static_cast<uint32_t>(child));
            return {r, child, true};
        }
        if (rec.Type() == kRecClose) {
            const int moved = NewRecord();
            records_[static_cast<size_t>(moved)] = rec;
            records_[static_cast<size_t>(r)] = SyntaxRecord::Typed(key, type);
            const int child = NewRecord();
            records_[static_cast<size_t>(r)].SetChild(static_cast<uint32_t>(child));
            records_[static_cast<size_t>(r)].SetNext(static_cast<uint32_t>(moved));
            return {r, child, true};
        }
        if (rec.Next() == 0) {
            const int added = NewRecord();
            records_[static_cast<size_t>(r)].SetNext(static_cast<uint32_t>(added));
            records_[static_cast<size_t>(added)] = SyntaxRecord::Typed(key, type);
            const int child = NewRecord();
            records_[static_cast<size_t>(added)].SetChild(static_cast<uint32_t>(child));
            return {added, child, true};
        }
        r = rec.Next();
    }
    throw TableFull{};  // a level longer than the array: cannot happen with the links made here
}

// Ends an alternative of a composite item at a level. False when an earlier alternative with the same tokens
// already ended there (the new one could never be chosen).
bool SymCompiler::InsertClose(int level, uint32_t key, uint8_t count, uint32_t positions)
{
    SyntaxRecord close = SyntaxRecord::Typed(key, kRecClose, count);
    close.w[1] = positions;
    int r = level;
    for (size_t guard = 0; guard <= records_.size(); ++guard) {
        const SyntaxRecord rec = records_[static_cast<size_t>(r)];
        if (rec.IsEmpty()) {
            records_[static_cast<size_t>(r)] = close;
            return true;
        }
        if (rec.Type() == kRecClose)
            return false;
        if (rec.Next() == 0) {
            const int added = NewRecord();
            records_[static_cast<size_t>(r)].SetNext(static_cast<uint32_t>(added));
            records_[static_cast<size_t>(added)] = close;
            return true;
        }
        r = rec.Next();
    }
    throw TableFull{};
}

uint32_t SymCompiler::NewCode()
{
    if (nextCode_ > kMaxCode)
        throw TableFull{};
    return nextCode_++;
}

int SymCompiler::FindName(std::string_view text) const
{
    const auto it = nameIndex_.find(text);
    return it == nameIndex_.end() ? -1 : it->second;
}

int SymCompiler::DefineName(std::string_view text, uint32_t code)
{
    if (names_.size() >= static_cast<size_t>(kSymMaxNames))
        throw TableFull{};
    if (text.size() > static_cast<size_t>(kSymMaxNameLength))
        Abandon(text.substr(0, 32), "too much");
    NameEntry n;
    n.text = std::string(text);
    n.codes.push_back(static_cast<uint16_t>(code));
    names_.push_back(std::move(n));
    nameIndex_[AsciiUpper(text)] = static_cast<int>(names_.size() - 1);
    return static_cast<int>(names_.size() - 1);
}

// A name as a pattern token: its first code, or a new name with a new code.
int SymCompiler::NameForPattern(std::string_view text)
{
    const int found = FindName(text);
    if (found >= 0)
        return found;
    if (names_.size() >= static_cast<size_t>(kSymMaxNames))
        throw TableFull{};
    return DefineName(text, NewCode());
}

// A member of a group: every member receives a code of its own, a further one for a name that exists.
int SymCompiler::AddMemberCode(std::string_view text)
{
    const int found = FindName(text);
    if (found < 0) {
        if (names_.size() >= static_cast<size_t>(kSymMaxNames))
            throw TableFull{};
        return DefineName(text, NewCode());
    }
    names_[static_cast<size_t>(found)].codes.push_back(static_cast<uint16_t>(NewCode()));
    return found;
}

const std::pair<ItemKind, int>* SymCompiler::FindItem(std::string_view name) const
{
    const auto it = items_.find(name);
    return it == items_.end() ? nullptr : &it->second;
}

int SymCompiler::KindWord(std::string_view text) const
{
    for (size_t k = 0; k < kindWords_.size(); ++k)
        if (AsciiEqualNoCase(text, kindWords_[k]))
            return static_cast<int>(k);
    return -1;
}

int SymCompiler::RamWord(std::string_view text) const
{
    for (int k = 0; k < kSymRamKindCount; ++k)
        if (AsciiEqualNoCase(text, k_RamOperandWords[k]))
            return k;
    return -1;
}

int SymCompiler::RuleNumber(std::string_view text) const
{
    for (size_t k = 0; k < ruleNames_.size(); ++k)
        if (AsciiEqualNoCase(text, ruleNames_[k]))
            return static_cast<int>(k);
    return -1;
}

}  // namespace symc
