// The disassembler over a syntax blob read from a damaged file: the input is the blob itself, with a name table of
// every index a blob can name. Whatever the bytes, each decode ends inside the blob (the sanitizers watch every
// read), a word that no entry matches has no text, and a decode without text reaches the same verdict as one with
// text. (A matched text loses its last blank only: a template that ends in two blanks leaves one.) The words tried are those the blob's own entries match, with
// and without their field bits, so that the templates behind the entries run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "chip/ram_attribute_kinds.h"
#include "chip/sym_loader.h"
#include "debugger/disassembler.h"
#include "fuzz_env.h"

namespace {

const std::vector<std::string>& Names()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (int i = 0; i < kSymMaxNames; ++i)
            v.push_back("N" + std::to_string(i));
        return v;
    }();
    return names;
}

uint32_t Read16(const std::vector<uint8_t>& b, size_t at) { return b[at] | static_cast<uint32_t>(b[at + 1]) << 8; }
uint32_t Read32(const std::vector<uint8_t>& b, size_t at) { return Read16(b, at) | Read16(b, at + 2) << 16; }

void CheckWord(const DbgSyntaxView& view, uint32_t word)
{
    std::string text;
    const int matched = DbgDecodeWith(view, word, &text, nullptr);
    FUZZ_CHECK(matched == 0 || matched == 1, "a decode tells matched or not");
    if (!matched)
        FUZZ_CHECK(text.empty(), "a word that no entry matches has no text");
    std::vector<DbgDecodedOperand> operands;
    FUZZ_CHECK(DbgDecodeWith(view, word, nullptr, &operands) == matched, "with or without text, the same verdict");
    if (!matched)
        FUZZ_CHECK(operands.empty(), "a word that no entry matches lists no operand");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Setup();
    // A copy of exactly the input's size, so that a read past the blob is a sanitizer error.
    const std::vector<uint8_t> blob(data, data + size);
    DbgSyntaxView view;
    view.blob = blob.data();
    view.size = blob.size();
    view.names = &Names();
    view.operandClassBase = kBaseOperandKindCount;

    std::vector<uint32_t> words = {0, 0xFFFF};
    if (blob.size() >= 2) {
        size_t entry = Read16(blob, 0);
        for (int n = 0; n < 64 && entry != 0 && entry + 10 <= blob.size(); ++n) {
            const uint32_t mask = Read32(blob, entry + 2);
            const uint32_t match = Read32(blob, entry + 6);
            words.push_back(match & 0xFFFF);
            words.push_back((match | ~mask) & 0xFFFF);
            words.push_back((match | (~mask & 0x5555)) & 0xFFFF);
            const size_t next = Read16(blob, entry);
            if (next <= entry)
                break;
            entry = next;
        }
    }
    for (uint32_t w : words)
        CheckWord(view, w);
    return 0;
}
