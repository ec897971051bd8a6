// The editor's keyword hash: the assembler's directive and instruction names, looked up case-insensitively by
// whole word when a line is coloured.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr int kEditKeywordBuckets = 1024;
constexpr int kEditKeywordNodeCount = 192;

// Bits of EditKeywordNode::flags.
enum : uint32_t {
    kEditKeywordSetShift = 28,            // bits 28-31: the keyword set the node belongs to
    kEditKeywordEmphasis = 1u << 19,      // drawn emphasised (colour class 16) instead of as a keyword (12)
    kEditKeywordUser = 1u << 27,          // added by the user
};

struct EditKeywordNode {
    uint32_t flags = 0;
    std::string name;
    int next = -1;  // next node of the bucket; -1 ends it
};

// The bucket of a name: the XOR of its bytes taken as little-endian 16-bit pairs (an odd last byte pairs with 0),
// folded to 10 bits. Letters are taken upper-cased, so a name and its lower-case spelling share a bucket.
int EditKeywordHash(std::string_view name);

// Empties the hash and fills it from the assembler's keyword tables (as many names as the node array holds) and
// the fixed "ENDM". The assembler's tables must have been built.
void EditBuildKeywordHash();

// The node of a whole word in the keyword set, case-insensitively; null when it is no keyword.
const EditKeywordNode* EditFindKeyword(std::string_view word, uint32_t keywordSet);
