// The symbol queries of the debugger and the editor: names with offsets to target addresses, the classes of watch
// and data-tip texts, the Search Symbol enumeration and the way to a definition.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "asm/expr/symbol_query.h"
#include "asm/expr/user_types.h"
#include "platform/run_state.h"
#include "symbol_table_fixture.h"

namespace {

// Runs the queries in debugger mode on an empty symbol table, with the search state, the type
// table and the typed data list reset before and after a test, so that a range or option set by
// one case does not reach the next.
class SymbolQueries : public symtest::SymbolTableFixture {
protected:
    void SetUp() override
    {
        // The base runs first: it empties the symbol table and gives the test a fresh lookup
        // context. The state of the queries is then reset on top of that.
        SymbolTableFixture::SetUp();
        savedHooks_ = g_QueryHooks;
        g_SymbolSearch = SymbolSearchState{};
        g_TypeTable = TypeTable{};
        g_TypedDataList = 0;
        // Watch names resolve in debugger mode; with 0 here even a defined label gives
        // kWatchNotFound, as OutsideDebuggerModeNothingIsFound checks.
        g_DebuggerMode = 1;
    }
    void TearDown() override
    {
        g_DebuggerMode = 0;
        // Tests put lambdas into the hooks that write into their own static variables, so the
        // saved hooks must come back before another test triggers them.
        g_QueryHooks = savedHooks_;
        g_SymbolSearch = SymbolSearchState{};
        g_TypeTable = TypeTable{};
        g_TypedDataList = 0;
        SymbolTableFixture::TearDown();
    }

    // Resolves the text on a new item. The class an item holds beforehand can influence the
    // result, so a case that needs a preset class builds its item itself.
    AsmWatchItem Watch(const std::string& text)
    {
        AsmWatchItem item;
        item.text = text;
        AsmResolveWatchName(&item);
        return item;
    }

    AsmQueryHooks savedHooks_;
};

// ---- addresses ----------------------------------------------------------------------------------------------------

struct OffsetCase {
    const char* text;
    // kNoTargetAddress marks a text that must be refused as a whole, such as one with a plus sign
    // but no number behind it.
    int32_t address;
};
std::ostream& operator<<(std::ostream& os, const OffsetCase& c) { return os << c.text; }

class NameOffsets : public SymbolQueries, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(NameOffsets, GiveTheTargetAddress)
{
    // With the base at 0x20, "TABLE+10H" and "TABLE+0x10" both give 0x20 + 0x10 = 0x30, while
    // "TABLE+3" is read as decimal. "TABLE+1x" is refused instead of being read as far as the 1.
    Define("TABLE", kSymEqu, 0x20);
    EXPECT_EQ(AsmExprToTargetAddress(GetParam().text), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NameOffsets,
    ::testing::Values(OffsetCase{"TABLE", 0x20}, OffsetCase{"TABLE+3", 0x23}, OffsetCase{"TABLE+0x10", 0x30},
                      OffsetCase{"TABLE+10H", 0x30}, OffsetCase{"TABLE+10h", 0x30}, OffsetCase{"table+2", 0x22},
                      OffsetCase{"TABLE+", kNoTargetAddress}, OffsetCase{"TABLE+0x", kNoTargetAddress},
                      OffsetCase{"+3", kNoTargetAddress}, OffsetCase{"TABLE+1x", kNoTargetAddress},
                      OffsetCase{"NOWHERE", kNoTargetAddress}, OffsetCase{"NOWHERE+1", kNoTargetAddress}));

TEST_F(SymbolQueries, EachKindHasItsTargetAddressForm)
{
    struct Case {
        const char* name;
        int kind;
        int32_t value;
        int32_t offset;
        int32_t address;
    };
    // A system register keeps the low 16 bits of its value, adds the offset and sets 0x60000000:
    // 0x12345 with offset 1 gives 0x2345 + 1 = 0x2346, hence 0x60002346. A bit field takes no
    // offset. Bytes and EQU values lose bit 0x4000, so 0x14085 becomes 0x85. A bit keeps its value
    // and gains 0x40000000. Code labels have no target address.
    const Case cases[] = {
        {"SYSREG", kSymSysRegister, 0x12345, 1, 0x60002346},
        {"FIELD", kSymSysRegBits, 0x60001234, 0, 0x1234},
        {"FIELD1", kSymSysRegBits, 0x60001234, 1, kNoTargetAddress},
        {"BYTE1", kSymDataLabel, 0x14085, 0, 0x85},
        {"HIGHRAM", kSymEqu, 0x4001, 0, 0x0001},
        {"FLAG", kSymBit, 0x30085, 0, 0x40030085},
        {"CODE", kSymCodeLabel, 0x100, 0, kNoTargetAddress},
    };
    for (const Case& c : cases) {
        SymbolRecord* s = Define(c.name, c.kind, c.value);
        EXPECT_EQ(AsmSymbolToTargetAddress(s, c.offset), c.address) << c.name;
    }
    // No record gives the same answer as a kind without an address, so the result of a failed
    // lookup can be passed straight in.
    EXPECT_EQ(AsmSymbolToTargetAddress(nullptr, 0), kNoTargetAddress);
}

TEST_F(SymbolQueries, ANameWithKeywordsResolvesARegisterKeywordFirst)
{
    Define("FLAG", kSymBit, 0x30085);
    EXPECT_EQ(AsmNameToTargetAddress("FLAG"), 0x40030085);
    EXPECT_EQ(AsmNameToTargetAddress("MISSING"), kNoTargetAddress);
}

// ---- watch items ---------------------------------------------------------------------------------------------------

TEST_F(SymbolQueries, OutsideDebuggerModeNothingIsFound)
{
    Define("V", kSymDataLabel, 0x10040);
    g_DebuggerMode = 0;
    EXPECT_EQ(Watch("V").GetClass(), kWatchNotFound);
}

TEST_F(SymbolQueries, DataLabelsTakeAnIndexOrABit)
{
    // The high half of a data label's value is its size in bytes and the low half its address:
    // 0x40040 is 4 bytes at 0x40, so the indexes 0 to 3 are valid.
    Define("ARR", kSymDataLabel, 0x40040);  // 4 bytes at 0x40
    Define("ONE", kSymDataLabel, 0x10050);
    Define("BITNO", kSymEqu, 6);
    struct Case {
        const char* text;
        int cls;
        int32_t value;
        int32_t index;
    };
    // An index needs a label of more than one byte, so even ONE[0] is a bad suffix. A bit suffix
    // builds a bit address from 0x40000000, the bit number shifted by 16 and the byte address:
    // ONE.5 gives 0x40050050. Bit numbers end at 7, and a symbol such as BITNO may supply one.
    const Case cases[] = {
        {"ARR", kWatchRamByte, 0x40, 0},
        {"ARR[3]", kWatchRamByte, 0x40, 3},
        {"ARR[4]", kWatchBadSuffix, 0, 0},
        {"ONE[0]", kWatchBadSuffix, 0, 0},
        {"ONE.5", kWatchAddress, 0x40050050, 0},
        {"ONE.BITNO", kWatchAddress, 0x40060050, 0},
        {"ONE.8", kWatchBadSuffix, 0, 0},
        {"ONE+", kWatchBadSuffix, 0, 0},
        {"NOTHING", kWatchNotFound, 0, 0},
    };
    for (const Case& c : cases) {
        const AsmWatchItem item = Watch(c.text);
        EXPECT_EQ(item.GetClass(), c.cls) << c.text;
        // Value and index are compared just for texts that resolve; the zeros in the refused rows
        // are not expectations.
        if (c.cls != kWatchBadSuffix && c.cls != kWatchNotFound) {
            EXPECT_EQ(item.value, c.value) << c.text;
            EXPECT_EQ(item.index, c.index) << c.text;
        }
    }
}

TEST_F(SymbolQueries, ABitSymbolOverADataLabelIsNoted)
{
    SymbolRecord* flags = Define("FLAGS", kSymDataLabel, 0x10085);
    SymbolRecord* bit = Define("READY", kSymBit, 0x30085);
    // The link holds a pool offset, not a pointer. READY is bit 3 of byte 0x85, the very byte that
    // FLAGS names.
    flags->link = AsmSymbolOffset(bit);
    EXPECT_EQ(Watch("FLAGS").GetClass(), kWatchRamByteBit);
    EXPECT_EQ(Watch("READY").GetClass(), kWatchBit);
    AsmWatchItem kept;
    kept.text = "FLAGS";
    // The same text gave kWatchRamByteBit above; an item that enters with this class must keep it.
    kept.SetClass(kWatchKeepRamByte);
    AsmResolveWatchName(&kept);
    EXPECT_EQ(kept.GetClass(), kWatchKeepRamByte);
}

TEST_F(SymbolQueries, RegistersAndTheirFields)
{
    SymbolRecord* reg = Define("PORT", kSymSysRegister, 0x12);
    SymbolRecord* field = Define("PFIELD", kSymSysRegBits, 0x60000012);
    EXPECT_EQ(Watch("PORT").GetClass(), kWatchSysRegister);
    EXPECT_EQ(Watch("PFIELD").GetClass(), kWatchBitField);
    // Once linked, the register answers with the class and the value of its field, not with its
    // own value 0x12.
    reg->link = AsmSymbolOffset(field);
    EXPECT_EQ(Watch("PORT").GetClass(), kWatchSysRegBits);
    EXPECT_EQ(Watch("PORT").value, 0x60000012);
    // A suffix on a register makes the name not found, unlike a data label, where it would be
    // kWatchBadSuffix.
    EXPECT_EQ(Watch("PORT[1]").GetClass(), kWatchNotFound);
}

TEST_F(SymbolQueries, TypedVariablesGoToTheMemberResolver)
{
    // A TypeLink in front of the record: WORD, 3 elements.
    uint8_t* link = AsmPoolAlloc(4);
    ASSERT_NE(link, nullptr);
    SymbolRecord* v = Define("TV", kSymTypedVariable, 0x30);
    // The type link is found by its place, the four bytes right in front of the record, so nothing
    // may be allocated from the pool between the two calls.
    ASSERT_EQ(reinterpret_cast<uint8_t*>(v), link + 4);
    TypeSet16(link, kTypeWord);
    TypeSet16(link + 2, 3);
    EXPECT_EQ(Watch("TV[2]").GetClass(), kWatchRamByte);
    // A WORD takes two bytes, so element 2 lies at 0x30 + 2 * 2 = 0x34. Index 3 is one past the
    // last of the three elements.
    EXPECT_EQ(Watch("TV[2]").value, 0x34);
    EXPECT_EQ(Watch("TV[3]").GetClass(), kWatchBadSuffix);

    // Static variables can be written by a lambda that captures nothing.
    static uint32_t seenLink;
    static std::string seenRest;
    g_QueryHooks.resolveWatchItem = [](AsmWatchItem* item, uint32_t typeLink, const SymbolRecord*, const char* rest) {
        seenLink = typeLink;
        seenRest = rest;
        item->SetClass(kWatchRamByte);
    };
    Watch("TV[1]");
    // The hook gets both halves of the link in one word, the type in the low 16 bits and the
    // element count 3 above it, and the text from the bracket on.
    EXPECT_EQ(seenLink, kTypeWord | 3u << 16);
    EXPECT_EQ(seenRest, "[1]");
}

TEST_F(SymbolQueries, SuffixParsers)
{
    Define("B3", kSymEqu, 3);
    int value = -1;
    // The result tells the form of the suffix: 0 for none, 1 for a bad one, 2 for an index and 3
    // for a bit number. The first argument is the size that the index is checked against, so [0]
    // is bad when it is 1.
    EXPECT_EQ(AsmParseIndexBitSuffix(4, "", &value), 0);
    EXPECT_EQ(AsmParseIndexBitSuffix(4, "[2]", &value), 2);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(AsmParseIndexBitSuffix(4, "[0x3]", &value), 2);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(AsmParseIndexBitSuffix(4, ".B3", &value), 3);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(AsmParseIndexBitSuffix(4, "[2", &value), 1);
    EXPECT_EQ(AsmParseIndexBitSuffix(1, "[0]", &value), 1);
    const char* text = "[12]rest";
    // On success the pointer moves behind the closing bracket, so the caller can go on parsing
    // there.
    EXPECT_EQ(AsmParseBracketIndex(&text), 12);
    EXPECT_STREQ(text, "rest");
    const char* none = "[12";
    EXPECT_EQ(AsmParseBracketIndex(&none), -1);
    EXPECT_EQ(AsmParseBitNumber("7"), 7);
    EXPECT_EQ(AsmParseBitNumber("B3"), 3);
    EXPECT_EQ(AsmParseBitNumber("nothing"), -1);
}

// ---- search and goto ------------------------------------------------------------------------------------------------

std::set<std::string> AllNames()
{
    // Steps the search to its null end, after which the next call starts over. The set leaves the
    // order of the names open.
    std::set<std::string> names;
    for (const char* n = AsmNextSymbolSearchName(); n != nullptr; n = AsmNextSymbolSearchName())
        names.insert(n);
    return names;
}

TEST_F(SymbolQueries, TheSearchListsTheKindsOfItsFilter)
{
    Define("START", kSymCodeLabel, 0);
    Define("LOOP", kSymCodeLabel, 4);
    Define("BUF", kSymDataLabel, 0x10040);
    Define("K", kSymEqu, 1);
    Define("R", kSymSysRegister, 0x12);
    Define("F", kSymBit, 0x10040);
    // Filled beforehand, so that the empty captions below prove that the call overwrites them.
    std::string c1 = "x", c2 = "y";
    AsmBeginSymbolSearch(0x100, &c1, &c2);
    EXPECT_EQ(c1, "");
    EXPECT_EQ(c2, "");
    EXPECT_EQ(AllNames(), (std::set<std::string>{"START", "LOOP"}));
    // The end restarts the enumeration.
    EXPECT_EQ(AllNames(), (std::set<std::string>{"START", "LOOP"}));

    AsmBeginSymbolSearch(0x10000, &c1, &c2);
    EXPECT_EQ(c1, "EQU access");
    EXPECT_EQ(c2, "BIT access");
    EXPECT_EQ(g_SymbolSearch.range, 0u);
    EXPECT_EQ(AllNames(), (std::set<std::string>{"BUF"}));
    // The options take effect without a new AsmBeginSymbolSearch, as the last enumeration ran to
    // its end. The first one adds system registers as well as EQU symbols.
    g_SymbolSearch.registerOption = 1;
    EXPECT_EQ(AllNames(), (std::set<std::string>{"BUF", "K", "R"}));
    g_SymbolSearch.bitOption = 1;
    EXPECT_EQ(AllNames(), (std::set<std::string>{"BUF", "K", "R", "F"}));
}

TEST_F(SymbolQueries, GotoShowsTheLineAboveTheDefinitionOrPlacesAWatch)
{
    static std::vector<std::pair<uint32_t, uint32_t>> shown;
    static std::vector<std::pair<int, int32_t>> watches;
    // Static vectors outlive the test body, so a repeated run would otherwise start with old
    // entries.
    shown.clear();
    watches.clear();
    g_QueryHooks.showSourcePosition = [](uint32_t line, uint32_t file) { shown.emplace_back(line, file); };
    g_QueryHooks.setWatchEntry = [](int page, const char*, int32_t address) { watches.emplace_back(page, address); };
    Define("ENTRY", kSymCodeLabel, 0x10);
    ImgGetSourceRecord(0x12)->Set(2, 40);
    ImgGetSourceRecord(0x10)->Set(1, 1);
    ImgGetSourceRecord(0x15)->Clear();
    AsmGotoSymbolDefinition("ENTRY+2");
    AsmGotoSymbolDefinition("ENTRY");
    AsmGotoSymbolDefinition("ENTRY+5");  // no source line there
    EXPECT_EQ(shown, (std::vector<std::pair<uint32_t, uint32_t>>{{39, 2}, {1, 1}}));

    Define("VAR", kSymDataLabel, 0x10044);
    // The low half of the range supplies the watch page, here 2, and the address is 0x44 + 1 =
    // 0x45.
    g_SymbolSearch.range = 0x10002;
    AsmGotoSymbolDefinition("VAR+1");
    EXPECT_EQ(watches, (std::vector<std::pair<int, int32_t>>{{2, 0x45}}));
    // Clears the source records set above, so that later tests do not meet these lines at the same
    // addresses.
    ImgGetSourceRecord(0x12)->Clear();
    ImgGetSourceRecord(0x10)->Clear();
}

}  // namespace
