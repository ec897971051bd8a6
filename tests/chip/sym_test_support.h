// Helpers for the tests of the symbol-file compiler and loader: a recorder for the message boxes, a small symbol
// file, and a walk of a compiled syntax graph that follows a statement's tokens to its instruction record.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "chip/ram_attribute_kinds.h"
#include "chip/sym_loader.h"
#include "platform/message_box.h"

namespace symtest {

// Records every message box text while alive.
class MessageRecorder {
public:
    MessageRecorder()
    {
        old_ = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned type) {
            texts.push_back(text);
            types.push_back(type);
            return kIdOk;
        });
    }
    ~MessageRecorder() { SetMessageBoxHandler(old_); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    std::vector<std::string> texts;
    std::vector<unsigned> types;

private:
    MessageBoxHandler old_;
};

// A small symbol file whose compiled bytes the compiler test derives field by field: a suffix row, an I/O list
// with an unused address, a range and one statement with two rules.
inline constexpr const char* kSmallSym =
    "[FUNC_$]\n"
    "H = AC, 8, 0xFF\n"
    "[IO_LIST]\n"
    "P0, , P2\n"
    "[NAME]\n"
    "N : 1 ~ 8\n"
    "[SYNTAX]\n"
    "INC IO_LIST , N #: DW 3000 $1:4 $2:0 => NO_BTS0 => NO_BTS1\n";

// One token of a statement as the graph keys it; kAnyKey matches any record of the type.
constexpr uint32_t kAnyKey = 0xFFFFFFFFu;
struct Tok {
    uint8_t type;
    uint32_t key;
};

inline int NameIndex(const BolImage& image, const std::string& name)
{
    for (size_t i = 0; i < image.names.size(); ++i)
        if (image.names[i].text == name)
            return static_cast<int>(i);
    return -1;
}
inline uint32_t FirstCode(const BolImage& image, const std::string& name)
{
    const int i = NameIndex(image, name);
    return i < 0 ? 0 : image.codes[image.names[static_cast<size_t>(i)].codeIndex];
}
inline Tok NameTok(const BolImage& image, const std::string& name)
{
    const uint32_t code = FirstCode(image, name);
    return {kRecMatch, code | code << 16};
}
inline Tok CharTok(char c) { return {kRecMatch, (0xF000u + static_cast<uint8_t>(c)) * 0x10001u}; }
inline Tok KindTok(const char* kind, uint32_t width)
{
    for (int k = 0; k < kBaseOperandKindCount; ++k)
        if (std::string(kind) == k_BaseOperandKindNames[k])
            return {kRecOperand, static_cast<uint32_t>(k) << 24 | width};
    for (int k = 0; k < kRamAttributeKindCount; ++k)
        if (std::string(kind) == k_RamAttributeKindNames[k])
            return {kRecOperand, static_cast<uint32_t>(kBaseOperandKindCount + k) << 24 | width};
    ADD_FAILURE() << "no operand kind " << kind;
    return {0, 0};
}

// The record of a token in a level (following next links), or nothing.
inline std::optional<uint32_t> FindInLevel(const BolImage& image, uint32_t level, Tok tok)
{
    for (size_t guard = 0; level != 0 && level < image.records.size() && guard < image.records.size(); ++guard) {
        const SyntaxRecord& r = image.records[level];
        if (r.Type() == tok.type && (r.Key() == tok.key || tok.key == kAnyKey))
            return level;
        if (r.Type() == kRecClose)
            return std::nullopt;
        level = r.Next();
    }
    return std::nullopt;
}

// Follows the tokens of a statement from an entry record (through the type-8 chain of a name with several
// entries) to its line end; returns the index of the first instruction record.
inline std::optional<uint32_t> StatementWord(const BolImage& image, int32_t entry, const std::vector<Tok>& tokens)
{
    std::vector<uint32_t> starts;
    if (entry > 0 && image.records[static_cast<size_t>(entry)].Type() == kRecAlternative) {
        for (uint32_t at = static_cast<uint32_t>(entry); at != 0; at = image.records[at].Child())
            starts.push_back(image.records[at].Key());
    } else if (entry > 0) {
        starts.push_back(static_cast<uint32_t>(entry));
    }
    for (uint32_t level : starts) {
        bool ok = true;
        for (const Tok& t : tokens) {
            const std::optional<uint32_t> r = FindInLevel(image, level, t);
            if (!r) {
                ok = false;
                break;
            }
            level = image.records[*r].Child();
        }
        if (!ok)
            continue;
        const std::optional<uint32_t> end = FindInLevel(image, level, Tok{kRecMatch, kSymLineEndKey});
        if (end)
            return image.records[*end].Child();
    }
    return std::nullopt;
}

// A statement that begins with a name: the name's own token first.
inline std::optional<uint32_t> StatementOf(const BolImage& image, const std::string& first,
                                           std::vector<Tok> rest)
{
    const int i = NameIndex(image, first);
    if (i < 0)
        return std::nullopt;
    rest.insert(rest.begin(), NameTok(image, first));
    return StatementWord(image, image.names[static_cast<size_t>(i)].syntaxEntry, rest);
}

}  // namespace symtest
