/*
 * Builds a hash table of the assembler's keyword names and looks words up in it without regard to
 * ASCII case. Names in one bucket are chained by node index, and -1 ends a chain.
 * EditBuildKeywordHash empties and refills the table; until it has run, EditFindKeyword finds
 * nothing.
 */
#include "editor/edit_keywords.h"

#include <array>

#include "asm/base/symbols.h"
#include "platform/ascii.h"

namespace {

struct KeywordHash {
    std::array<int, kEditKeywordBuckets> heads;
    std::array<EditKeywordNode, kEditKeywordNodeCount + 1> nodes;  // the collected names and "ENDM"
};

// A zero head would point at node 0, so the heads must start at -1.
KeywordHash g_hash = [] {
    KeywordHash h;
    h.heads.fill(-1);
    return h;
}();

unsigned char Upper(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

void Link(int index)
{
    const int bucket = EditKeywordHash(g_hash.nodes[static_cast<size_t>(index)].name);
    g_hash.nodes[static_cast<size_t>(index)].next = g_hash.heads[static_cast<size_t>(bucket)];
    g_hash.heads[static_cast<size_t>(bucket)] = index;
}

}  // namespace

int EditKeywordHash(std::string_view name)
{
    uint32_t h = 0;
    for (size_t i = 0; i < name.size(); i += 2) {
        uint32_t pair = Upper(static_cast<unsigned char>(name[i]));
        if (i + 1 < name.size())
            pair |= static_cast<uint32_t>(Upper(static_cast<unsigned char>(name[i + 1]))) << 8;
        h ^= pair;
    }
    // Joins the low five bits of both bytes of the folded value, which gives 0 to 1023: for ax the
    // value is 0x5841, whose bytes yield 1 and 0x300, together 769.
    return static_cast<int>((h & 0x1F) | ((h >> 3) & 0x3E0));
}

void EditBuildKeywordHash()
{
    g_hash.heads.fill(-1);
    for (EditKeywordNode& node : g_hash.nodes)
        node = EditKeywordNode{};
    const char* names[kEditKeywordNodeCount] = {};
    int first = kEditKeywordNodeCount;  // filled from the end; ends as the index of the first filled node
    AsmCollectKeywordNames(names, &first);
    for (int i = first; i < kEditKeywordNodeCount; ++i) {
        if (!names[i] || !*names[i])
            continue;
        g_hash.nodes[static_cast<size_t>(i)] = EditKeywordNode{1, names[i], -1};
        Link(i);
    }
    g_hash.nodes[kEditKeywordNodeCount] = EditKeywordNode{1, "ENDM", -1};
    Link(kEditKeywordNodeCount);
}

const EditKeywordNode* EditFindKeyword(std::string_view word, uint32_t keywordSet)
{
    if (word.empty())
        return nullptr;
    for (int i = g_hash.heads[static_cast<size_t>(EditKeywordHash(word))]; i >= 0;) {
        const EditKeywordNode& node = g_hash.nodes[static_cast<size_t>(i)];
        // Different names can share a bucket, and a name can belong to another set, so both are
        // compared.
        if ((node.flags >> kEditKeywordSetShift) == keywordSet && AsciiEqualNoCase(node.name, word))
            return &node;
        i = node.next;
    }
    return nullptr;
}
