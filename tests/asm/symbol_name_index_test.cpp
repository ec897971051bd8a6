// The lookups of the symbol table step through the records of one name only, in the order of their bucket. These
// tests hold them to what a walk of the bucket itself gives, also when thousands of names share the buckets, when
// records are linked behind others, and when the buckets are changed without the symbol table's own routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "asm/symbol_table_fixture.h"

using namespace symtest;

namespace {

// The records of a name as a walk of its bucket meets them, newest first.
std::vector<SymbolRecord*> BucketWalk(const char* name)
{
    std::vector<SymbolRecord*> found;
    for (SymbolRecord* s = AsmSymbolBucketHead(AsmHashName(name)); s; s = s->NextInBucket())
        if (AsmNameEquals(s->GetName(), name))
            found.push_back(s);
    return found;
}

// The records of a name as the lookups step through them.
std::vector<SymbolRecord*> NamedWalk(const char* name)
{
    std::vector<SymbolRecord*> found;
    SymbolNameCursor cursor;
    for (SymbolRecord* s = AsmFirstSymbolNamed(name, &cursor); s && found.size() < 100000;
         s = AsmNextSymbolNamed(&cursor))
        found.push_back(s);
    return found;
}

// Links a record of that name right behind `behind` (a record of the same bucket), as the tokenizer does for a new
// name that must not hide the scoped records of the name.
SymbolRecord* LinkBehind(const char* name, SymbolRecord* behind)
{
    std::strcpy(AsmNameSlot(), name);
    return AsmLinkPreparedRecord(behind);
}

// A name other than `name` that falls into the same bucket.
std::string OtherNameInBucketOf(const std::string& name)
{
    const uint32_t bucket = AsmHashName(name.c_str());
    for (int i = 0;; ++i) {
        const std::string other = "Q" + std::to_string(i);
        if (AsmHashName(other.c_str()) == bucket && !AsmNameEquals(other.c_str(), name.c_str()))
            return other;
    }
}

class SymbolNameIndexTest : public SymbolTableFixture {
protected:
    void ExpectSameWalks(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            const std::vector<SymbolRecord*> want = BucketWalk(name.c_str());
            EXPECT_EQ(NamedWalk(name.c_str()), want) << name;
            EXPECT_EQ(Linked(name.c_str()), want.empty() ? nullptr : want.front()) << name;
        }
    }
};

TEST_F(SymbolNameIndexTest, ThousandsOfNamesInSharedBucketsAreFoundAsTheBucketWalkFindsThem)
{
    // Generated names crowd a small part of the 1024 buckets; some names are defined again, in other cases.
    std::vector<std::string> names;
    std::map<uint32_t, int> perBucket;
    for (int i = 0; i < 6000; ++i) {
        names.push_back("Loop_" + std::to_string(i));
        ++perBucket[AsmHashName(names.back().c_str())];
        ASSERT_NE(Define(names.back().c_str(), kSymCodeLabel, i), nullptr);
    }
    int longest = 0;
    for (const auto& [bucket, count] : perBucket)
        longest = std::max(longest, count);
    ASSERT_GT(longest, 20);  // the walks below do meet many other names on the way
    for (int i = 0; i < 6000; i += 7)
        ASSERT_NE(Define(("LOOP_" + std::to_string(i)).c_str(), kSymEqu, -i), nullptr);
    for (int i = 0; i < 6000; i += 13)
        ASSERT_NE(Define(("loop_" + std::to_string(i)).c_str(), kSymImmediate, i), nullptr);

    names.push_back("Loop_6000");  // never defined
    names.push_back("Loop_");
    ExpectSameWalks(names);
    // The newest record of a name comes first, whatever the case it was written in.
    SymbolRecord* s = Linked("lOoP_91");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, kSymImmediate);
    EXPECT_EQ(s->value, 91);
    EXPECT_EQ(NamedWalk("LOOP_91").size(), 3u);
}

TEST_F(SymbolNameIndexTest, NamesThatDifferOnlyInTheCaseBitOfOtherBytesAreKeptApart)
{
    // Each pair differs in bit 0x20 of a byte that is no letter, so the names are different names: each is found
    // as itself, whichever of them was defined first.
    const std::vector<std::string> names = {"\xC4x", "\xE4x", "@at", "`at", "A1", std::string("A\x11"), "Q?", "Q\x1F"};
    for (size_t i = 0; i < names.size(); ++i)
        ASSERT_NE(Define(names[i].c_str(), kSymCodeLabel, static_cast<int32_t>(i)), nullptr);
    for (size_t i = 0; i < names.size(); ++i) {
        const SymbolRecord* s = Linked(names[i].c_str());
        ASSERT_NE(s, nullptr) << i;
        EXPECT_EQ(s->value, static_cast<int32_t>(i)) << i;
    }
    ExpectSameWalks(names);
}

TEST_F(SymbolNameIndexTest, RecordsLinkedBehindOthersKeepTheirPlaceInTheWalk)
{
    SymbolRecord* oldest = Define("Arg", kSymProcParam, 1);
    SymbolRecord* middle = Define("ARG", kSymProcParam, 2);
    const std::string other = OtherNameInBucketOf("arg");
    SymbolRecord* stranger = Define(other.c_str(), kSymCodeLabel, 3);
    SymbolRecord* newest = Define("arg", kSymCodeLabel, 4);

    // Behind a record of the same name, behind one of another name, and behind the oldest record of the bucket.
    SymbolRecord* behindMiddle = LinkBehind("aRG", middle);
    SymbolRecord* behindStranger = LinkBehind("Arg", stranger);
    SymbolRecord* behindOldest = LinkBehind("ARg", oldest);
    ASSERT_NE(behindMiddle, nullptr);
    ASSERT_NE(behindStranger, nullptr);
    ASSERT_NE(behindOldest, nullptr);

    EXPECT_EQ(NamedWalk("arg"),
              (std::vector<SymbolRecord*>{newest, behindStranger, middle, behindMiddle, oldest, behindOldest}));
    ExpectSameWalks({"arg", other});

    // The lookups with their rules take the first record they accept in that order.
    EXPECT_EQ(AsmFindSymbolIf("ARG", [](const SymbolRecord& s) { return s.kind == kSymUndefined; }),
              behindStranger);
    EXPECT_EQ(AsmFindSymbolOfKind("arg", kSymProcParam), middle);
    newest->kind = kSymDeleted;
    EXPECT_EQ(AsmLookupSymbol("arg", 0), behindStranger);
}

TEST_F(SymbolNameIndexTest, BucketsChangedBehindTheTableAreFollowed)
{
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i) {
        names.push_back("Name" + std::to_string(i));
        ASSERT_NE(Define(names.back().c_str(), kSymCodeLabel, i), nullptr);
    }
    // The fullest bucket.
    uint32_t bucket = 0;
    size_t most = 0;
    for (uint32_t b = 0; b < kNameHashBuckets; ++b) {
        size_t n = 0;
        for (SymbolRecord* s = AsmSymbolBucketHead(b); s; s = s->NextInBucket())
            ++n;
        if (n > most) {
            most = n;
            bucket = b;
        }
    }
    ASSERT_GE(most, 3u);
    SymbolRecord* head = AsmSymbolBucketHead(bucket);
    const std::string headName = head->GetName();

    // A bucket whose head is dropped: its name is gone from the lookups, the names behind it stay.
    g_SymbolHash[0][bucket] = AsmSymbolOffset(head->NextInBucket());
    ExpectSameWalks(names);
    EXPECT_EQ(Linked(headName.c_str()), nullptr);
    EXPECT_NE(Linked(AsmSymbolBucketHead(bucket)->GetName()), nullptr);

    // The whole hash cleared: nothing is found, and what is defined afterwards is.
    std::memset(g_SymbolHash[0], 0, kNameHashBuckets * sizeof(uint32_t));
    EXPECT_EQ(Linked("Name7"), nullptr);
    SymbolRecord* again = Define("name7", kSymEqu, 77);
    EXPECT_EQ(Linked("NAME7"), again);
    EXPECT_EQ(NamedWalk("Name7"), std::vector<SymbolRecord*>{again});
    EXPECT_EQ(Linked("Name8"), nullptr);
    ExpectSameWalks(names);

    // A walk under which the table is built anew goes on from the record it stood on.
    SymbolRecord* oldest = Define("Walk", kSymCodeLabel, 1);
    SymbolRecord* middle = Define("WALK", kSymCodeLabel, 2);
    SymbolRecord* newest = Define("walk", kSymCodeLabel, 3);
    std::string elsewhere = "Z";
    while (AsmHashName(elsewhere.c_str()) == AsmHashName("walk"))
        elsewhere += "z";
    ASSERT_NE(Define(elsewhere.c_str(), kSymEqu, 4), nullptr);
    SymbolNameCursor cursor;
    EXPECT_EQ(AsmFirstSymbolNamed("wAlK", &cursor), newest);
    // Everything but the walked name goes, so that the table built anew holds its records elsewhere.
    for (uint32_t b = 0; b < kNameHashBuckets; ++b)
        if (b != AsmHashName("walk"))
            g_SymbolHash[0][b] = 0;
    EXPECT_EQ(Linked(elsewhere.c_str()), nullptr);  // the lookup builds the table anew
    EXPECT_EQ(AsmNextSymbolNamed(&cursor), middle);
    EXPECT_EQ(AsmNextSymbolNamed(&cursor), oldest);
    EXPECT_EQ(AsmNextSymbolNamed(&cursor), nullptr);

    // A reset empties the table.
    AsmResetSymbolTable();
    EXPECT_EQ(Linked("name7"), nullptr);
    EXPECT_NE(Define("Name7", kSymEqu, 1), nullptr);
    ExpectSameWalks({"Name7", "Name8"});
}

// Every record that the walk of the buckets meets, and every record that the unordered visit gives, in address
// order.
std::vector<SymbolRecord*> BucketRecords()
{
    std::vector<SymbolRecord*> found;
    AsmForEachSymbol([&found](SymbolRecord& s) { found.push_back(&s); });
    std::sort(found.begin(), found.end());
    return found;
}
std::vector<SymbolRecord*> UnorderedRecords()
{
    std::vector<SymbolRecord*> found;
    AsmForEachSymbolUnordered([&found](SymbolRecord& s) { found.push_back(&s); });
    std::sort(found.begin(), found.end());
    return found;
}

TEST_F(SymbolNameIndexTest, TheUnorderedVisitMeetsEachRecordOfTheBucketsOnce)
{
    EXPECT_TRUE(UnorderedRecords().empty());
    std::vector<std::string> names;
    for (int i = 0; i < 500; ++i) {
        names.push_back("Visit" + std::to_string(i));
        ASSERT_NE(Define(names.back().c_str(), kSymCodeLabel, i), nullptr);
    }
    SymbolRecord* again = Define("VISIT7", kSymEqu, 7);
    ASSERT_NE(LinkBehind("visit7", again), nullptr);
    EXPECT_EQ(UnorderedRecords().size(), 502u);
    EXPECT_EQ(UnorderedRecords(), BucketRecords());

    // Buckets changed behind the table: the visit follows them.
    const uint32_t bucket = AsmHashName("Visit3");
    g_SymbolHash[0][bucket] = AsmSymbolOffset(AsmSymbolBucketHead(bucket)->NextInBucket());
    EXPECT_EQ(UnorderedRecords(), BucketRecords());
    g_SymbolHash[0][AsmHashName("Visit4")] = 0;
    EXPECT_EQ(UnorderedRecords(), BucketRecords());
    std::memset(g_SymbolHash[0], 0, kNameHashBuckets * sizeof(uint32_t));
    EXPECT_TRUE(UnorderedRecords().empty());
}

TEST_F(SymbolNameIndexTest, AnIndexGrownOverMegabytesKeepsEveryRecord)
{
    // Enough names that the index outgrows its first memory several times over.
    constexpr int kNames = 200000;
    std::vector<std::string> sampled;
    for (int i = 0; i < kNames; ++i) {
        const std::string name = "Big" + std::to_string(i);
        ASSERT_NE(Define(name.c_str(), kSymCodeLabel, i), nullptr) << name;
        if (i % 997 == 0) {
            ASSERT_NE(Define(("BIG" + std::to_string(i)).c_str(), kSymEqu, -i), nullptr);
            sampled.push_back(name);
        } else if (i % 1009 == 0) {
            sampled.push_back(name);
        }
    }
    sampled.push_back("Big" + std::to_string(kNames));  // never defined
    ExpectSameWalks(sampled);
    const SymbolRecord* s = Linked("big1994");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->value, -1994);
    EXPECT_EQ(UnorderedRecords().size(), static_cast<size_t>(kNames + kNames / 997 + 1));
    EXPECT_EQ(UnorderedRecords(), BucketRecords());

    // A reset, and a table as big again on the grown index.
    AsmResetSymbolTable();
    EXPECT_EQ(Linked("Big5"), nullptr);
    EXPECT_TRUE(UnorderedRecords().empty());
    for (int i = 0; i < kNames; i += 2)
        ASSERT_NE(Define(("Big" + std::to_string(i)).c_str(), kSymEqu, i + 1), nullptr);
    EXPECT_EQ(Linked("Big5"), nullptr);
    s = Linked("BIG1994");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->value, 1995);
    EXPECT_EQ(UnorderedRecords().size(), static_cast<size_t>(kNames / 2));
    ExpectSameWalks(sampled);
}

}  // namespace
