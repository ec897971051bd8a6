#include "chip/sym_compiler.h"

#include <cstdio>

#include "chip/chip_record.h"
#include "chip/sym_compiler_internal.h"
#include "platform/ascii.h"
#include "platform/message_box.h"
#include "platform/message_format.h"
#include "platform/paths.h"
#include "platform/user_folders.h"

namespace symc {

// ---- sections ----------------------------------------------------------------------------------------------------

std::vector<std::string_view> SymCompiler::Section(const char* name)
{
    std::vector<std::string_view> body;
    const std::string header = std::string("[").append(name).append("]");
    size_t i = 0;
    for (; i < lines_.size(); ++i)
        if (AsciiStartsWithNoCase(lines_[i], header))
            break;
    size_t used = 1;  // the empty string that ends the buffer
    for (++i; i < lines_.size() && (lines_[i].empty() || lines_[i][0] != '['); ++i) {
        if (used + lines_[i].size() + 1 > kSectionBodyLimit) {
            section_ = name;
            line_ = static_cast<int>(body.size()) + 1;
            ItemMessage(name, "too much");
            break;
        }
        used += lines_[i].size() + 1;
        body.push_back(lines_[i]);
    }
    return body;
}

template <class Fn>
void SymCompiler::ForEachLine(const char* name, Fn&& fn)
{
    const std::vector<std::string_view> lines = Section(name);
    section_ = name;
    for (size_t i = 0; i < lines.size() && !full_; ++i) {
        line_ = static_cast<int>(i) + 1;
        item_ = lines[i];
        try {
            fn(lines, i);
        } catch (const LineAbandoned&) {
        } catch (const TableFull&) {
            ItemMessage(item_, "too much");
            full_ = true;
        }
    }
}

void SymCompiler::FuncSection()
{
    ForEachLine("FUNC_$", [this](const std::vector<std::string_view>& lines, size_t& i) {
        const std::string_view line = Trim(lines[i]);
        if (line.empty())
            return;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            Abandon(line, "loss");
        bool ok = true;
        const std::string_view letter = Trim(line.substr(0, eq));
        if (letter.empty()) {
            ItemMessage(letter, "loss");
            ok = false;
        } else if (letter.size() != 1 || !IsAsciiLetter(letter[0])) {
            ItemMessage(letter, "error");
            ok = false;
        }
        const std::vector<std::string_view> parts = Split(line.substr(eq + 1), ",");
        if (parts.size() < 3)
            Abandon(line, "loss");
        const std::string_view cls = Trim(parts[0]);
        // The rest after the second comma is the mask, so that stray text after it makes the mask a bad number.
        const std::string_view shiftText = Trim(parts[1]);
        const size_t maskAt = static_cast<size_t>(parts[2].data() - line.data());
        const std::string_view maskText = Trim(line.substr(maskAt));
        if (cls.empty() || shiftText.empty() || maskText.empty())
            Abandon(line, "loss");
        uint16_t flags = 0;
        if (cls.size() == 2) {
            switch (AsciiToUpper(cls[0])) {
            case 'A': flags |= 7; break;
            case 'L': flags |= 1; break;
            case 'R': flags |= 2; break;
            default: break;
            }
            if (flags) {
                switch (AsciiToUpper(cls[1])) {
                case 'A': flags |= 0x30; break;
                case 'C': flags |= 0x10; break;
                case 'D': flags |= 0x20; break;
                default: flags = 0; break;
                }
            }
        }
        if (!flags) {
            ItemMessage(cls, "unknown");
            ok = false;
        }
        const std::optional<int64_t> shift = ParseNumber(shiftText);
        // The suffix takes (value >> shift) & mask of a 32-bit value.
        if (!shift || *shift < 0 || *shift > 31) {
            ItemMessage(shiftText, "fail");
            ok = false;
        }
        const std::optional<int64_t> mask = ParseNumber(maskText);
        if (!mask) {
            ItemMessage(maskText, "fail");
            ok = false;
        }
        if (!ok)
            return;
        if (suffixes_.size() >= kMaxSuffixRows)
            Abandon(letter, "too much");
        suffixes_.push_back(AttributeSuffix{static_cast<uint8_t>(AsciiToUpper(letter[0])),
                                            static_cast<uint8_t>(*shift), flags, static_cast<uint32_t>(*mask)});
    });
}

void SymCompiler::IoListSection()
{
    Group group;
    group.firstCode = nextCode_;
    ForEachLine("IO_LIST", [&](const std::vector<std::string_view>& lines, size_t& i) {
        const std::vector<std::string_view> items = Split(lines[i], ",");
        for (size_t k = 0; k < items.size(); ++k) {
            const std::string_view name = Trim(items[k]);
            item_ = std::string(name);
            // An empty item before a comma leaves its address unused; one at the end of the line is no item.
            if (name.empty() && k + 1 == items.size())
                continue;
            if (group.members.size() >= kMaxGroupSize || groupMembers_ >= kMaxGroupMembers)
                throw TableFull{};
            if (name.empty()) {
                {
                    NewCode();
                    group.members.push_back(-1);
                    ++groupMembers_;
                    Put16(0xFFFF);
                }
                continue;
            }
            if (FindName(name) >= 0) {
                ItemMessage(name, "redefined");
                continue;
            }
            const int index = DefineName(name, NewCode());
            names_[static_cast<size_t>(index)].ioAddress = static_cast<int32_t>(group.members.size());
            group.members.push_back(index);
            ++groupMembers_;
            Put16(static_cast<uint32_t>(index));
        }
    });
    ioRegisterCount_ = static_cast<uint32_t>(names_.size());
    FinishSectionGroup(group, "IO_LIST", [] {});
}

void SymCompiler::IoBitSection()
{
    Group group;
    group.firstCode = nextCode_;
    std::vector<uint32_t> values;
    std::set<std::string> seen;
    ForEachLine("IOBIT_LIST", [&](const std::vector<std::string_view>& lines, size_t& i) {
        const std::string_view line = Trim(lines[i]);
        if (line.empty())
            return;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            Abandon(line, "loss");
        const std::string_view bit = Trim(line.substr(0, eq));
        const std::string_view rest = line.substr(eq + 1);
        const size_t dot = rest.find('.');
        if (bit.empty() || dot == std::string_view::npos)
            Abandon(line, "loss");
        const std::string_view reg = Trim(rest.substr(0, dot));
        const std::vector<std::string_view> numbers = Split(rest.substr(dot + 1), "~");
        if (reg.empty() || Trim(numbers[0]).empty() || (numbers.size() > 1 && Trim(numbers[1]).empty()))
            Abandon(line, "loss");
        bool ok = true;
        const int regIndex = FindName(reg);
        if (regIndex < 0 || names_[static_cast<size_t>(regIndex)].ioAddress < 0) {
            ItemMessage(reg, "unknown");
            ok = false;
        }
        std::optional<int64_t> lo = ParseNumber(numbers[0]);
        std::optional<int64_t> hi;
        if (!lo) {
            ItemMessage(Trim(numbers[0]), "fail");
            ok = false;
        }
        if (numbers.size() > 1) {
            const std::string_view hiText = Trim(rest.substr(dot + 1 + numbers[0].size() + 1));
            hi = ParseNumber(hiText);
            if (!hi) {
                ItemMessage(hiText, "fail");
                ok = false;
            }
        }
        // Bit names follow the register names in the name table, each once.
        if (!seen.insert(AsciiUpper(bit)).second || FindName(bit) >= 0) {
            ItemMessage(bit, "redefined");
            ok = false;
        }
        if (!ok)
            return;
        if (group.members.size() >= kMaxGroupSize || groupMembers_ >= kMaxGroupMembers)
            throw TableFull{};
        const uint32_t address = static_cast<uint32_t>(names_[static_cast<size_t>(regIndex)].ioAddress);
        uint32_t value;
        if (hi) {
            const uint32_t a = static_cast<uint32_t>(*lo), b = static_cast<uint32_t>(*hi);
            const uint32_t l = static_cast<int32_t>(a) <= static_cast<int32_t>(b) ? a : b;
            const uint32_t h = static_cast<int32_t>(a) <= static_cast<int32_t>(b) ? b : a;
            value = address | l << 16 | ((l * 4095u + h) << 20);
        } else {
            value = address | static_cast<uint32_t>(*lo) << 16;
        }
        const int index = DefineName(bit, NewCode());
        group.members.push_back(index);
        ++groupMembers_;
        Put16(static_cast<uint32_t>(index));
        values.push_back(value);
    });
    // The bit values follow the group's header.
    const bool added = FinishSectionGroup(group, "IOBIT_LIST", [&] {
        ioBitOffset_ = static_cast<uint32_t>(blob_.size());
        for (uint32_t v : values)
            Put32(v);
    });
    if (added)
        ioBitCount_ = static_cast<uint32_t>(values.size());
}

// Ends the group that a list section built from its members: no group when it has none or a table filled up,
// else its header after the members (and `tail`, the section's own bytes after the header), added under the
// section's name. A table that fills up now is said once, against the section's name. True when it was added.
template <class Tail>
bool SymCompiler::FinishSectionGroup(Group& group, const char* section, Tail&& tail)
{
    if (group.members.empty() || full_)
        return false;
    if (groups_.size() >= kMaxGroups) {
        ItemMessage(section, "too much");
        return false;
    }
    try {
        PutGroupHeader(group);
        tail();
    } catch (const TableFull&) {
        ItemMessage(section, "too much");
        full_ = true;
        return false;
    }
    AddGroup(group, section);
    return true;
}

// ---- the run -----------------------------------------------------------------------------------------------------

bool SymCompiler::Run(std::string_view text, BolImage& image)
{
    lines_ = SplitLines(text);
    records_.assign(1, SyntaxRecord::Typed(0, kRecFirst));
    ramEntries_.assign(kSymRamKindCount, -1);
    charEntries_.fill(-1);
    blob_.assign(2, 0);  // the link to the first display entry

    for (const char* word : k_BaseOperandKindNames)
        kindWords_.emplace_back(word);
    ChipAddRamAttributeKinds(kindWords_, kindWidths_, &firstRamKind_);
    ChipOperandLimitsDefault(kindLimits_);
    ChipAddRestrictionNames(ruleNames_);
    ChipSyntaxInitHook(&hookNames_);

    FuncSection();
    if (!full_)
        IoListSection();
    if (!full_)
        IoBitSection();
    if (!full_)
        ForEachLine("NAME", [this](const std::vector<std::string_view>& lines, size_t& i) { NameLine(lines, i); });
    if (!full_)
        ForEachLine("SYNTAX", [this](const std::vector<std::string_view>& lines, size_t& i) { SyntaxLine(lines, i); });

    image = BolImage{};
    for (const NameEntry& n : names_) {
        BolName out;
        out.text = n.text;
        out.syntaxEntry = n.joinRecord >= 0 ? n.joinRecord : n.syntaxEntry;
        out.codeIndex = static_cast<uint32_t>(image.codes.size());
        image.codes.insert(image.codes.end(), n.codes.begin(), n.codes.end());
        image.codes.push_back(0);
        image.names.push_back(std::move(out));
    }
    image.records = records_;
    image.ramEntries = ramEntries_;
    image.charEntries = charEntries_;
    image.suffixes = suffixes_;
    image.ioRegisterCount = ioRegisterCount_;
    image.ioBitCount = ioBitCount_;
    image.ioBitOffset = ioBitCount_ ? ioBitOffset_ : 0;
    image.blob = blob_;
    image.firstRamAttributeKind = firstRamKind_;
    return messages_ == 0;
}

}  // namespace symc

using namespace symc;

bool ChipCompileSymText(std::string_view text, BolImage& image)
{
    SymCompiler compiler;
    return compiler.Run(text, image);
}

int ChipCompileSymFile(const std::string& symPath, std::string* bolBytes)
{
    bolBytes->clear();
    std::string actual;
    std::FILE* f = AppOpenFileNoCase(symPath, "rb", &actual);
    if (!f)
        return 1;  // no symbol source: the .BOL that exists is loaded as it is
    std::fclose(f);
    const std::optional<std::string> text = ReadWholeFile(actual);
    if (!text) {
        AppMessageBox("Can't find the symbol file !!!", kMbOk | kMbIconQuestion);
        return 0;
    }
    // The messages were shown; the file is made whatever they said.
    BolImage image;
    ChipCompileSymText(*text, image);
    *bolBytes = ChipSerializeBolImage(image);

    // Replace the .BOL that the loader would find for this name; a new one goes beside the .SYM. A file that holds
    // these bytes already is left as it is, and one that cannot be written costs nothing: the compiled form is
    // loaded from memory. An installed program's folder is only read: its compiled files go to the user's cache.
    const std::optional<std::string> existing = AppFindFileNoCase(AppPathWithExt(symPath, ".BOL"));
    const std::string bolPath = AppWritableProgramPath(existing ? *existing : AppPathWithExt(actual, ".BOL"));
    const std::optional<std::string> onDisk = ReadWholeFile(bolPath);
    if (!onDisk || *onDisk != *bolBytes)
        WriteFileAtomic(bolPath, *bolBytes, AtomicSync::kReplaceOnly);
    else
        AppRemoveStaleTempFiles(bolPath);  // what a killed build left, though the file itself stands
    return 1;
}
