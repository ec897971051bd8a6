// Watch items on a built program: names resolved into items of the kind table, their addresses, values and
// names through the value layer, the children a row expands into, member paths, names of code addresses and the
// data and register iterators.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "asm/base/symbols.h"
#include "asm/expr/user_types.h"
#include "debugger/built_program_fixture.h"
#include "debugger/symbol_names.h"
#include "debugger/target_values.h"
#include "debugger/tip_program.h"
#include "debugger/watch_items.h"
#include "platform/run_state.h"
#include "sim/sim_state.h"

namespace {

// Builds kTipProgram for each test, then turns names into watch items and checks their kinds,
// addresses, values and names. Text goes through DbgResolveWatchName into a WatchItem;
// DbgWatchItemAddress, DbgReadWatchItem and DbgNextWatchChild then work from that item alone,
// without the text. The tests share the symbol table of the built program, the simulator's RAM and
// several globals (debugger mode, lookup address and position, the list-all flag). Names resolve
// only while g_DebuggerMode is set, so the program is built and the mode set before a test body
// runs. Tests that change one of the lookup globals or the list-all flag put it back themselves.
class WatchItemTest : public BuiltProgramFixture {
protected:
    void SetUp() override
    {
        SetUpProgram("WATCH.ASM");
        BuildSource(kTipProgram);
        ClearRunSnapshot();
        // Without this, even a known name such as count resolves to kWiNotFound, and nearly all
        // the tests here would fail.
        g_DebuggerMode = 1;
    }
    void TearDown() override
    {
        g_DebuggerMode = 0;
        BuiltProgramFixture::TearDown();
    }

    // Gives the low 16 bits of a typed global's value. A missing symbol gives 0xFFFFFFFF, which no
    // masked value can equal, so a range check such as where < 0x100 catches it.
    static uint32_t AddressOf(const char* name)
    {
        const SymbolRecord* s = AsmFindSymbolOfKind(name, kSymTypedVariable);
        return s != nullptr ? static_cast<uint32_t>(s->value) & 0xFFFF : 0xFFFFFFFF;
    }
    static std::string NameOf(const WatchItem& item)
    {
        std::string name;
        int info = 0;
        DbgReadWatchItem(item, &name, &info);
        return name;
    }
    // Walks the children with a cursor that starts at 0 and is advanced by each call until the
    // iterator returns false. Each child must lie exactly one level below its parent.
    static std::vector<std::string> ChildSteps(const WatchItem& item)
    {
        std::vector<std::string> steps;
        uint32_t cursor = 0;
        WatchItem child;
        std::string step;
        while (DbgNextWatchChild(item, &cursor, &child, &step)) {
            EXPECT_EQ(child.depth, item.depth + 1);
            steps.push_back(step);
            // Ends the walk at the 65th step, so an iterator that never finishes fails the
            // comparison instead of hanging the test.
            if (steps.size() > 64)
                break;
        }
        return steps;
    }
};

TEST_F(WatchItemTest, NamesResolveIntoTheKindTable)
{
    struct Case {
        const char* text;
        int kind;
        uint32_t address;  // what DbgWatchItemAddress gives
        const char* name;
    };
    // An element's address is the array's start plus its index: table starts at 0x21, so table[3]
    // is 0x24. TargetBitField takes the byte, the first bit and the width, so ready, an EQU for
    // flags.1, is (0x25, 1, 1). A whole array has no single target and gives kWiNoTarget.
    const Case cases[] = {
        {"count", kWiElement, 0x20, "count"},
        {"table[3]", kWiElement, 0x24, "table[3]"},
        {"table[0]", kWiElement, 0x21, "table[0]"},
        {"flags", kWiData, 0x25, "flags"},  // the bit symbol ready lies over it
        {"table", kWiWholeArray, kWiNoTarget, "table"},
        {"ready", kWiBit, TargetBitField(0x25, 1, 1), "ready"},
        {"count.6", kWiAddress, TargetBitField(0x20, 6, 1), nullptr},
        {"R", kWiRegister, TargetAddressOf(kSpaceRamSymbol, 0x82), "R"},
        {"FZ", kWiRegBits, 0xA0000086u, "FZ"},
    };
    for (const Case& c : cases) {
        const WatchItem item = DbgResolveWatchName(c.text);
        EXPECT_EQ(item.GetKind(), c.kind) << c.text;
        EXPECT_EQ(DbgWatchItemAddress(item), c.address) << c.text;
        // A null name in the table leaves the name of that item unchecked, as for count.6.
        if (c.name != nullptr)
            EXPECT_EQ(NameOf(item), c.name) << c.text;
    }
}

TEST_F(WatchItemTest, WhatDoesNotResolveIsKindThree)
{
    // An index equal to the count is an error; the count minus 1 is the last element.
    EXPECT_EQ(DbgResolveWatchName("table[3]").GetKind(), kWiElement);
    // The texts fail for different reasons: an index past the end, an unknown name or member, a
    // bit above 7, an expression, an unclosed bracket, a bit of a bit, an index on a scalar, an
    // empty text and a code label.
    for (const char* text : {"table[4]", "nothing", "count.8", "count+1", "table[", "where.z", "arr[3]", "where.y.1.2",
                             "Total[0]", "", "Start"}) {
        const WatchItem item = DbgResolveWatchName(text);
        EXPECT_EQ(item.GetKind(), kWiNotFound) << text;
        // Starts at a value other than 0, so the check below proves that the failed read wrote
        // info.
        int info = 5;
        EXPECT_EQ(DbgReadWatchItem(item, nullptr, &info), -1) << text;
        EXPECT_EQ(info, 0) << text;
    }
    // Outside a debug session nothing resolves.
    g_DebuggerMode = 0;
    EXPECT_EQ(DbgResolveWatchName("count").GetKind(), kWiNotFound);
}

TEST_F(WatchItemTest, ValuesAndChangeStatesComeFromTheValueLayer)
{
    // Address 0x23 is table[2], as 0x21 + 2. The 0x02 stored at 0x25 sets only bit 1 of flags,
    // which is the bit that ready names, so ready reads 1.
    g_SimRam[0x23] = 0xC3;
    g_SimRam[0x25] = 0x02;
    int info = 0;
    EXPECT_EQ(DbgReadWatchItem(DbgResolveWatchName("table[2]"), nullptr, &info), 0xC3);
    // The high half of info holds the width in bits and the low half the change state, so this is
    // width 8 with state 2.
    EXPECT_EQ(info, 8 << 16 | 2);  // a byte, changed since the run's start
    const WatchItem ready = DbgResolveWatchName("ready");
    EXPECT_EQ(DbgReadWatchItem(ready, nullptr, &info), 1);
    EXPECT_EQ(info >> 16, 1);
    EXPECT_EQ(ready.GetFormat(), kWfBinary);
    EXPECT_EQ(DbgFormatWatchValue(ready, 1, info), "1");
    WatchItem hex = DbgResolveWatchName("table[2]");
    // The formatter works on the value and info passed in, not on RAM. One value, 0xC3, gives C3,
    // 195 and 11000011 as the item's format changes; hexadecimal is the format a fresh byte item
    // has.
    EXPECT_EQ(DbgFormatWatchValue(hex, 0xC3, 8 << 16 | 1), "C3");
    hex.SetFormat(kWfDecimal);
    EXPECT_EQ(DbgFormatWatchValue(hex, 0xC3, 8 << 16 | 1), "195");
    hex.SetFormat(kWfBinary);
    EXPECT_EQ(DbgFormatWatchValue(hex, 0xC3, 8 << 16 | 1), "11000011");
    hex.SetFormat(kWfChar);
    EXPECT_EQ(DbgFormatWatchValue(hex, 0x41, 8 << 16 | 1), "A");
    // A byte that is no printable character is shown as a dot.
    EXPECT_EQ(DbgFormatWatchValue(hex, 0x07, 8 << 16 | 1), ".");
}

TEST_F(WatchItemTest, TypedNamesFollowTheirMembers)
{
    const uint32_t where = AddressOf("where");
    const uint32_t arr = AddressOf("arr");
    // Stops here if where was not found, as the expected addresses below are computed from it.
    ASSERT_LT(where, 0x100u);
    struct Case {
        const char* text;
        int kind;
        uint32_t address;
        std::string name;
    };
    // In struct pt, x is at offset 0, y at 1, and m and n share the byte at 2: m takes bits 0 to
    // 2, n bit 3. An index typed in decimal comes back in hexadecimal, so arr[2] is named
    // arr[0x2].
    const Case cases[] = {
        {"Total", kWiMemberPath, AddressOf("Total"), "Total"},
        {"where.y", kWiMemberPath, where + 1, "where.y"},
        {"where.m", kWiMemberPath, TargetBitField(where + 2, 0, 3), "where.m"},
        {"where.n", kWiMemberPath, TargetBitField(where + 2, 3, 1), "where.n"},
        {"where.x.5", kWiMemberPath, TargetBitField(where, 5, 1), "where.x.5"},
        {"arr[2]", kWiMemberPath, arr + 2, "arr[0x2]"},
        {"where", kWiMemberList, kWiNoTarget, "where"},
        {"arr", kWiMemberList, kWiNoTarget, "arr"},
    };
    for (const Case& c : cases) {
        const WatchItem item = DbgResolveWatchName(c.text);
        EXPECT_EQ(item.GetKind(), c.kind) << c.text;
        EXPECT_EQ(DbgWatchItemAddress(item), c.address) << c.text;
        EXPECT_EQ(NameOf(item), c.name) << c.text;
    }
    // A member list shows its offset as its value.
    int info = 0;
    EXPECT_EQ(DbgReadWatchItem(DbgResolveWatchName("where"), nullptr, &info), 0);
    EXPECT_EQ(info, kWatchOffsetInfo);
}

TEST_F(WatchItemTest, RowsExpandIntoTheirChildren)
{
    // Steps of a data label's array carry decimal indexes, those of a typed array hexadecimal
    // ones.
    EXPECT_EQ(ChildSteps(DbgResolveWatchName("table")), (std::vector<std::string>{"[0]", "[1]", "[2]", "[3]"}));
    EXPECT_EQ(ChildSteps(DbgResolveWatchName("arr")), (std::vector<std::string>{"[0x0]", "[0x1]", "[0x2]"}));
    EXPECT_EQ(ChildSteps(DbgResolveWatchName("where")), (std::vector<std::string>{".x", ".y", ".m", ".n"}));
    EXPECT_TRUE(ChildSteps(DbgResolveWatchName("count")).empty());
    EXPECT_FALSE(DbgWatchItemHasChildren(DbgResolveWatchName("count")));
    EXPECT_TRUE(DbgWatchItemHasChildren(DbgResolveWatchName("where")));

    // The children of a struct read their members, named by their paths.
    const WatchItem where = DbgResolveWatchName("where");
    uint32_t cursor = 0;
    WatchItem child;
    std::vector<std::string> names;
    std::vector<uint32_t> addresses;
    while (DbgNextWatchChild(where, &cursor, &child)) {
        names.push_back(NameOf(child));
        addresses.push_back(DbgWatchItemAddress(child));
    }
    const uint32_t at = AddressOf("where");
    EXPECT_EQ(names, (std::vector<std::string>{"where.x", "where.y", "where.m", "where.n"}));
    EXPECT_EQ(addresses, (std::vector<uint32_t>{at, at + 1, TargetBitField(at + 2, 0, 3), TargetBitField(at + 2, 3, 1)}));

    // Elements of a data array are the element items a typed name gives.
    cursor = 0;
    // The position is kept in the cursor, not in the item, so a freshly resolved parent can be
    // passed each time. The first call gives [0], the second [1].
    ASSERT_TRUE(DbgNextWatchChild(DbgResolveWatchName("table"), &cursor, &child));
    ASSERT_TRUE(DbgNextWatchChild(DbgResolveWatchName("table"), &cursor, &child));
    EXPECT_EQ(child, [] {
        // A name resolved directly is a top-level row; it gets the child's depth of 1 so that the
        // two items can compare equal.
        WatchItem i = DbgResolveWatchName("table[1]");
        i.depth = 1;
        return i;
    }());
}

TEST_F(WatchItemTest, BitFieldsAndBitsAreTheChildrenOfTheirByte)
{
    // The first child of a symbol is its list link when that is a bit field; with the list-all flag any link.
    const SymbolRecord* flags = AsmFindSymbolOfKind("flags", kSymDataLabel);
    ASSERT_NE(flags, nullptr);
    ASSERT_NE(flags->link, 0u);
    EXPECT_EQ(ChipFirstChildSymbol(flags), nullptr);  // its link is the data label before it
    // This flag is global and must go back to 0, or the expansions checked below would follow
    // links that are not bit fields.
    g_WatchListAllChildren = 1;
    EXPECT_EQ(ChipFirstChildSymbol(flags), AsmSymbolAt(flags->link));
    g_WatchListAllChildren = 0;
    // A data byte with bit symbols over it expands into them.
    EXPECT_EQ(ChildSteps(DbgResolveWatchName("flags")), std::vector<std::string>{"ready"});

    // Every register whose link leads to bit fields expands into them, each a kind 1 row of that register.
    int expanded = 0;
    // A return inside the lambda only skips to the next symbol.
    AsmForEachSymbol([&](SymbolRecord& s) {
        if (s.kind != kSymSysRegister || ChipFirstChildSymbol(&s) == nullptr)
            return;
        const WatchItem row = DbgResolveWatchName(s.GetName());
        if (row.GetKind() != kWiRegisterBits)
            return;  // a keyword row of the same name comes first
        ++expanded;
        uint32_t cursor = 0;
        WatchItem child;
        int n = 0;
        // The count limits the walk if a chain of links should loop.
        while (DbgNextWatchChild(row, &cursor, &child) && n < 64) {
            ++n;
            EXPECT_EQ(child.GetKind(), kWiRegBits) << s.GetName();
            // Only the low 16 bits are compared, since the child's target also carries which bits
            // it covers.
            EXPECT_EQ(DbgWatchItemAddress(child) & 0xFFFF, static_cast<uint32_t>(s.value) & 0xFFFF) << s.GetName();
        }
        EXPECT_GT(n, 0) << s.GetName();
    });
    // The checks above run only for registers that expand; this keeps the test from passing when
    // none did.
    EXPECT_GT(expanded, 0);
}

TEST_F(WatchItemTest, MemberPathsNameTheMemberAtAnOffset)
{
    const SymbolRecord* pt = AsmFindSymbolOfKind("pt", kSymStructType);
    ASSERT_NE(pt, nullptr);
    const uint16_t code = AsmStructTypeCode(pt);
    struct Case {
        uint16_t count;
        uint32_t offset;
        int bit;
        std::string path;
        int left;
        int selector;
    };
    // A count of 0 means a single struct, otherwise an array of that many. A struct takes 3 bytes,
    // so offset 4 in an array of two is 1 * 3 + 1, giving [0x1].y, and offset 6 is past the end.
    const Case cases[] = {
        {0, 0, -1, ".x", 0, -1},
        {0, 1, -1, ".y", 0, -1},
        {0, 2, 1, ".m", 0, 0x20},   // first bit 0, width 3
        {0, 2, 3, ".n", 0, 0x03},   // first bit 3, width 1
        {0, 2, 5, "", -1, -1},      // no member holds bit 5
        {0, 3, -1, "", -1, -1},     // beyond the struct
        {2, 4, -1, "[0x1].y", 0, -1},
        {2, 6, -1, "", -1, -1},
    };
    for (const Case& c : cases) {
        std::string path;
        // The selector goes in as a bit number, or -1 for none, and comes back as the field's
        // place: width less 1 in the high digit, first bit in the low one. For m that is 0x20, for
        // n 0x03.
        int selector = c.bit;
        EXPECT_EQ(DbgMemberPath(code, c.count, c.offset, &selector, &path), c.left) << c.offset;
        // After a result of -1 the path and the selector are not compared.
        if (c.left >= 0) {
            EXPECT_EQ(path, c.path) << c.offset;
            EXPECT_EQ(selector, c.selector) << c.offset;
        }
    }
    std::string one;
    // The last argument limits the path to one step, so it ends at the element; 4 less one struct
    // of 3 bytes leaves 1.
    EXPECT_EQ(DbgMemberPath(code, 2, 4, nullptr, &one, 1), 1);
    EXPECT_EQ(one, "[0x1]");
}

TEST_F(WatchItemTest, CodeAddressesAreNamedByTheirProcedure)
{
    // Add2 covers words 8 to 11, the last being ENDP's return. Word 12 has the label Start, but a
    // label is no procedure, so the address itself is given in six hexadecimal digits.
    EXPECT_EQ(DbgProcNameAt(8), "Add2");
    EXPECT_EQ(DbgProcNameAt(11), "Add2");
    EXPECT_EQ(DbgProcNameAt(12), "$ 00000C");
    EXPECT_EQ(DbgProcNameAt(0), "$ 000000");
    EXPECT_EQ(DbgProcNameAt(0x12345), "$ 012345");
}

TEST_F(WatchItemTest, ScopeTestsFollowTheLookupAddressAndPosition)
{
    // A local is in scope where its procedure is, so sum stands for the extent of Add2 in both
    // tests below.
    const SymbolRecord* sum = AsmFindSymbolOfKind("sum", kSymProcLocal);
    ASSERT_NE(sum, nullptr);
    const uint32_t before = g_SymbolLookup.address;
    for (uint32_t address : {8u, 10u, 11u}) {
        g_SymbolLookup.address = address;
        EXPECT_EQ(DbgProcContainsAddress(sum), 1) << address;
    }
    // The words directly before and after Add2 pin both ends of the range.
    for (uint32_t address : {7u, 12u}) {
        g_SymbolLookup.address = address;
        EXPECT_EQ(DbgProcContainsAddress(sum), 0) << address;
    }
    g_SymbolLookup.address = before;
    // Add2 runs from line 20 (its first word) to line 23 (ENDP's return) of file 0.
    const DbgLookupPosition saved = g_LookupPosition;
    const int lines[][2] = {{20, 1}, {23, 1}, {19, 0}, {24, 0}};
    for (const auto& l : lines) {
        g_LookupPosition = {0, l[0]};
        EXPECT_EQ(DbgProcContainsLine(sum), l[1]) << l[0];
    }
    // The same line number in another file is not in the procedure.
    g_LookupPosition = {1, 20};
    EXPECT_EQ(DbgProcContainsLine(sum), 0);
    g_LookupPosition = saved;
}

TEST_F(WatchItemTest, IteratorsListDataAndRegisterNamesOnce)
{
    // A multiset keeps repeats, so a name listed twice gives a count of 2 and fails.
    std::multiset<std::string> data;
    uint64_t cursor = 0;
    for (const char* n = DbgNextDataSymbolName(&cursor); n != nullptr && data.size() < 1000;
         n = DbgNextDataSymbolName(&cursor))
        data.insert(n);
    // The iterator sets the cursor back to 0 when it ends, which lets the register walk below
    // start with the same variable.
    EXPECT_EQ(cursor, 0u);
    for (const char* name : {"count", "table", "flags", "Total", "where", "arr", "sum"})
        EXPECT_EQ(data.count(name), 1u) << name;
    // Code labels and bit symbols are left out of the data names, while the procedure local sum is
    // in.
    EXPECT_EQ(data.count("Start"), 0u);
    EXPECT_EQ(data.count("ready"), 0u);

    std::multiset<std::string> registers;
    for (const char* n = DbgNextRegisterSymbolName(&cursor); n != nullptr && registers.size() < 1000;
         n = DbgNextRegisterSymbolName(&cursor))
        registers.insert(n);
    EXPECT_EQ(registers.count("R"), 1u);
    EXPECT_EQ(registers.count("count"), 0u);
    EXPECT_EQ(registers.count("FZ"), 0u);
}

}  // namespace
