// Typed declarations and user types: the layout of structs, unions, bit fields and bases, the type table, typed
// global variables with their TypeLinks, TYPEDEF and EXTERN, and the messages of bad declarations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/base/messages.h"
#include "asm/base/report.h"
#include "asm/base/symbols.h"
#include "declaration_fixture.h"

namespace {

using UserTypes = DeclarationFixture;

// A plain copy of the properties of one member, so that a whole layout can be compared with a
// literal list and printed when it differs.
struct MemberLayout {
    std::string name;
    int kind;
    uint16_t offset;
    uint16_t count;  // array count, or bit position | width << 8
};

// Flattens a definition into a list in walk order. An undefined type gives an empty list, so the
// comparison fails with a readable difference instead of reading through a null definition.
std::vector<MemberLayout> Members(TypeDef def)
{
    std::vector<MemberLayout> out;
    if (!def)
        return out;
    // This walk also enters anonymous nested definitions, so their members appear right after the
    // anonymous entry. A test that wants one level alone uses GetNext instead.
    for (TypeMember m = def.GetFirstMember(); m; m = m.GetNextInWalk())
        out.push_back({m.GetName(), m.GetKind(), m.GetOffset(), m.GetCount()});
    return out;
}

// GoogleTest compares the vectors element by element with this operator. It sits in the same
// namespace as MemberLayout so that argument-dependent lookup finds it.
bool operator==(const MemberLayout& a, const MemberLayout& b)
{
    return a.name == b.name && a.kind == b.kind && a.offset == b.offset && a.count == b.count;
}
// Lets a failed comparison print names and offsets instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const MemberLayout& m)
{
    return os << "{" << m.name << " kind " << m.kind << " at " << m.offset << " count " << m.count << "}";
}

// Packs a bit field the way the count of a member holds it. The shift binds tighter than the '|',
// so Bits(3, 4) is 3 | 0x400 = 0x0403.
uint16_t Bits(int position, int width) { return static_cast<uint16_t>(position | width << 8); }

// ---- layout ---------------------------------------------------------------------------------------------------------

TEST_F(UserTypes, StructMembersFollowEachOtherWithoutPadding)
{
    // The sizes are 1, 2 and 4 bytes, so the offsets are 0, 1 and 3 and the total is 7. Alignment
    // would have moved b to 2. This is the first type declared, so it gets the first user type
    // code, and a count of 0 marks a member that is not an array.
    Assemble("STRUCT s { BYTE a\n WORD b\n DWORD c }\n");
    ASSERT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    const TypeDef def = DefOf("s");
    ASSERT_TRUE(def);
    EXPECT_EQ(def.GetTypeCode(), kTypeFirstUser);
    EXPECT_EQ(def.GetSize(), 7u);
    EXPECT_EQ(Members(def), (std::vector<MemberLayout>{{"a", kMemberScalar, 0, 0},
                                                       {"b", kMemberScalar, 1, 0},
                                                       {"c", kMemberScalar, 3, 0}}));
    EXPECT_EQ(AsmGetTypeSize(kTypeFirstUser), 7u);
}

TEST_F(UserTypes, UnionMembersShareOffsetZero)
{
    Assemble("UNION u { BYTE a\n DWORD b }\n");
    const TypeDef def = DefOf("u");
    ASSERT_TRUE(def);
    // The size is that of the largest member, the DWORD, not the sum of 5.
    EXPECT_EQ(def.GetSize(), 4u);
    EXPECT_EQ(Members(def), (std::vector<MemberLayout>{{"a", kMemberScalar, 0, 0}, {"b", kMemberScalar, 0, 0}}));
}

TEST_F(UserTypes, BitFieldsShareAUnitUntilTheTypeChangesOrTheUnitIsFull)
{
    // x and y use 3 + 4 = 7 bits of the byte at 0. z has another type and opens a WORD at 1. w has
    // the same type as z, but 12 + 6 = 18 bits exceed 16, so it opens a second WORD at 3. The size
    // is 1 + 2 + 2 = 5.
    Assemble("STRUCT f { BYTE x : 3\n BYTE y : 4\n WORD z : 12\n WORD w : 6 }\n");
    ASSERT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    const TypeDef def = DefOf("f");
    ASSERT_TRUE(def);
    EXPECT_EQ(def.GetSize(), 5u);
    EXPECT_EQ(Members(def), (std::vector<MemberLayout>{{"x", kMemberBitField, 0, Bits(0, 3)},
                                                       {"y", kMemberBitField, 0, Bits(3, 4)},
                                                       {"z", kMemberBitField, 1, Bits(0, 12)},
                                                       {"w", kMemberBitField, 3, Bits(0, 6)}}));
}

TEST_F(UserTypes, ABaseStructIsAMemberAtTheStartAndItsMembersAreFound)
{
    // The base takes 7 bytes from offset 0, which puts e at 7 and makes the size 8. Only the base
    // itself is listed, not its members; the lookup below is what reaches into it.
    Assemble("STRUCT s { BYTE a\n WORD b\n DWORD c }\nSTRUCT d : s { BYTE e }\n");
    ASSERT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    const TypeDef def = DefOf("d");
    ASSERT_TRUE(def);
    EXPECT_EQ(def.GetSize(), 8u);
    const std::vector<MemberLayout> members = Members(def);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0], (MemberLayout{"s", kMemberBase, 0, 0}));
    EXPECT_EQ(members[1], (MemberLayout{"e", kMemberScalar, 7, 0}));
    uint32_t offset = 0;
    // The name is given in upper case and still matches c. The offset returned counts from the
    // start of d: 0 for the base plus 3 for c inside it.
    const TypeMember c = AsmLookupTypeMember(def.GetTypeCode(), "C", &offset, true);
    ASSERT_TRUE(c);
    EXPECT_EQ(offset, 3u);
}

TEST_F(UserTypes, ANameInTwoBasesIsAmbiguous)
{
    Assemble("STRUCT p { BYTE a }\nSTRUCT q { BYTE a }\nSTRUCT r : p, q { BYTE z }\n");
    const TypeDef def = DefOf("r");
    ASSERT_TRUE(def);
    uint32_t offset = 0;
    // With true as the last argument the lookup stays silent and an ambiguous name looks the same
    // as one not found. The exact list of messages below confirms that this first call added none.
    EXPECT_FALSE(AsmLookupTypeMember(def.GetTypeCode(), "a", &offset, true));
    const int abandoned = AsmWithRecovery([&] { AsmLookupTypeMember(def.GetTypeCode(), "a", &offset, false); });
    EXPECT_NE(abandoned, 0);  // the third message abandons the statement
    // The bases are named from the last to the first, so q comes before p although p was declared
    // first.
    EXPECT_EQ(PaneTexts(), (std::vector<std::string>{"'r::a' is ambiguous",
                                                     "could be the 'a' in base 'q' of class 'r'",
                                                     "or the 'a' in base 'p' of class 'r'"}));
}

TEST_F(UserTypes, AnonymousNestedMembersJoinTheEnclosingChain)
{
    // The union starts at 1 and takes the 2 bytes of its largest member, so d follows at 3 and the
    // size is 4. The offsets of b and c are already relative to n, not to the union, so the lookup
    // of c has nothing to add to its 1.
    Assemble("STRUCT n { BYTE a\n UNION { WORD b\n BYTE c }\n BYTE d }\n");
    ASSERT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    const TypeDef def = DefOf("n");
    ASSERT_TRUE(def);
    EXPECT_EQ(def.GetSize(), 4u);
    EXPECT_EQ(Members(def), (std::vector<MemberLayout>{{"a", kMemberScalar, 0, 0},
                                                       {"", kMemberAnonymous, 1, 2},
                                                       {"b", kMemberScalar, 1, 0},
                                                       {"c", kMemberScalar, 1, 0},
                                                       {"d", kMemberScalar, 3, 0}}));
    uint32_t offset = 0;
    ASSERT_TRUE(AsmLookupTypeMember(def.GetTypeCode(), "c", &offset, true));
    EXPECT_EQ(offset, 1u);
}

TEST_F(UserTypes, ANamedNestedDefinitionTakesNoStorageUntilAMemberUsesIt)
{
    // One declaration both defines the type "in" and declares m with it. The definition entry
    // shares offset 1 with m because it takes no room: a uses 1 byte, m 4 and the two elements of
    // k 8, for a total of 13.
    Assemble("STRUCT o { BYTE a\n STRUCT in { WORD x\n WORD y } m\n in k[2] }\n");
    ASSERT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    const TypeDef def = DefOf("o");
    ASSERT_TRUE(def);
    EXPECT_EQ(def.GetSize(), 1u + 4u + 8u);
    std::vector<MemberLayout> chain;
    // GetNext stays on this level, so x and y are not listed; they are reached through the nested
    // type of a member. For the definition entry the count column holds 4, the byte size of its
    // body, while for k it holds the array count of 2.
    for (TypeMember m = def.GetFirstMember(); m; m = m.GetNext())
        chain.push_back({m.GetName(), m.GetKind(), m.GetOffset(), m.GetCount()});
    EXPECT_EQ(chain, (std::vector<MemberLayout>{{"a", kMemberScalar, 0, 0},
                                                {"in", kMemberNested, 1, 4},
                                                {"m", kMemberOfNested, 1, 0},
                                                {"k", kMemberOfNested, 5, 2}}));
    // Two steps from a lead over the definition entry to m, the first member that uses it.
    const TypeMember m = def.GetFirstMember().GetNext().GetNext();
    EXPECT_EQ(std::string(m.GetNestedType().GetName()), "in");
    EXPECT_EQ(std::string(m.GetNestedType().GetNested().GetName()), "x");
    // A member's size is its type's size times its array count: the definition itself takes none.
    std::vector<uint32_t> sizes;
    for (TypeMember member = def.GetFirstMember(); member; member = member.GetNext())
        sizes.push_back(member.GetSize());
    EXPECT_EQ(sizes, (std::vector<uint32_t>{1, 0, 4, 8}));
    // k is an array of two of in's 4-byte bodies: its second element's y is at 5 + 4 + 2.
    TypeAccess access;
    std::string why;
    ASSERT_TRUE(AsmResolveTypeAccess(def.GetTypeCode(), 0, ".k[1].y", &access, &why)) << why;
    EXPECT_EQ(access.offset, 11u);
    EXPECT_EQ(access.typeCode, kTypeWord);
    // Valid indexes for a count of 2 are 0 and 1, so 2 is already outside.
    EXPECT_FALSE(AsmResolveTypeAccess(def.GetTypeCode(), 0, ".k[2]", &access, &why));
    EXPECT_FALSE(AsmResolveTypeAccess(def.GetTypeCode(), 0, ".k.x", &access, &why)) << "an element comes first";
    EXPECT_FALSE(AsmResolveTypeAccess(def.GetTypeCode(), 0, ".m[0]", &access, &why)) << "m is no array";
}

TEST_F(UserTypes, UnsignedAndTypedefNamesGiveTheirCodes)
{
    // A typedef of a built-in type resolves to that type's code and creates none of its own.
    // Unsigned short is the WORD code and unsigned char the BYTE code, while plain char keeps a
    // separate code. The size is 2 + 1 + 1 = 4.
    Assemble("TYPEDEF unsigned short counter\nSTRUCT t { counter c\n unsigned char u\n char s }\n");
    ASSERT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    const TypeDef def = DefOf("t");
    ASSERT_TRUE(def);
    EXPECT_EQ(def.GetSize(), 4u);
    const TypeMember first = def.GetFirstMember();
    EXPECT_EQ(first.GetTypeCode(), kTypeWord);
    EXPECT_EQ(first.GetNext().GetTypeCode(), kTypeByte);
    EXPECT_EQ(first.GetNext().GetNext().GetTypeCode(), kTypeChar);
}

// ---- the type table -------------------------------------------------------------------------------------------------

TEST_F(UserTypes, The257thTypePagesTheTableAndEarlierCodesStay)
{
    // Type number i is given a size of i + 1 bytes, so a table entry that ends up in the wrong
    // place shows by its size as well as by its name.
    std::string source;
    for (int i = 0; i < 257; ++i)
        source += "STRUCT t" + std::to_string(i) + " { BYTE m[" + std::to_string(i + 1) + "] }\n";
    Assemble(source);
    ASSERT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    EXPECT_EQ(g_TypeTable.count, 257u);
    // Checks both ends of the first 256 entries and the first one beyond them. A type code is
    // kTypeFirstUser plus the index, so the codes handed out before the table grew must still lead
    // to the same records.
    for (int i : {0, 1, 255, 256}) {
        const std::string name = "t" + std::to_string(i);
        const SymbolRecord* s = AsmTypeTableAt(static_cast<uint32_t>(i));
        ASSERT_NE(s, nullptr) << i;
        EXPECT_STREQ(s->GetName(), name.c_str());
        EXPECT_EQ(AsmGetTypeSize(static_cast<uint16_t>(kTypeFirstUser + i)), static_cast<uint32_t>(i + 1));
    }
    // With 257 types the last index is 256, and the first unused one gives null.
    EXPECT_EQ(AsmTypeTableAt(257), nullptr);
}

TEST_F(UserTypes, BeyondTheLastTypeCodeIsTooManyTypesNotAWrap)
{
    SymbolRecord* s = Define("extra", kSymStructType, 0);
    // Pretends that the table is full instead of declaring that many types. The add must fail
    // before it changes the count, which is checked below.
    g_TypeTable.count = kMaxUserTypes;
    uint16_t code = 1;
    const int abandoned = AsmWithRecovery([&] { code = AsmAddUserType(s); });
    EXPECT_NE(abandoned, 0);
    EXPECT_EQ(code, 1);  // nothing returned: the call left through the recovery point
    EXPECT_EQ(g_TypeTable.count, kMaxUserTypes);
    EXPECT_TRUE(PaneHas("too many types"));
}

// ---- typed variables ------------------------------------------------------------------------------------------------

uint32_t TypeLinkOf(const char* name)
{
    // Filters by kind so that another symbol of the same name is not picked up. A missing variable
    // gives 0xFFFFFFFF, which makes the comparison fail without reading through a null record.
    SymbolRecord* s = AsmFindSymbolIf(name, [](const SymbolRecord& r) { return r.kind == kSymTypedVariable; });
    return s != nullptr ? s->GetTypeLink() : 0xFFFFFFFFu;
}

TEST_F(UserTypes, TypedVariablesCarryTheirTypeLinkAndJoinTheTypedDataList)
{
    Assemble("BYTE a, b[4]\nSTRUCT s { WORD w }\ns v[3]\nTYPEDEF DWORD big\nbig z\n");
    ASSERT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    EXPECT_EQ(TypeLinkOf("a"), 3u);
    // The low 16 bits hold the type code and the high 16 bits the array count, so BYTE b[4] is 3 +
    // 4 * 65536 = 0x00040003. A variable that is not an array has a count of 0.
    EXPECT_EQ(TypeLinkOf("b"), 3u | 4u << 16);
    EXPECT_EQ(TypeLinkOf("v"), kTypeFirstUser | 3u << 16);
    // The variable stores the code of DWORD itself; the typedef name "big" leaves no trace in the
    // link.
    EXPECT_EQ(TypeLinkOf("z"), 7u);
    std::vector<std::string> list;
    for (SymbolRecord* s = AsmSymbolAt(g_TypedDataList); s; s = AsmSymbolAt(s->link))
        list.push_back(s->GetName());
    // Each new variable is put at the head of the list, so the walk returns them in reverse order
    // of declaration.
    EXPECT_EQ(list, (std::vector<std::string>{"z", "v", "b", "a"}));
    // Three elements of s at 2 bytes each.
    EXPECT_EQ(AsmGetTypeCountSize(kTypeFirstUser, 3), 6u);
}

TEST_F(UserTypes, VariablesAreDeclaredInBothCodeSegments)
{
    Assemble(".ROM\nWORD r\n");
    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    EXPECT_EQ(TypeLinkOf("r"), 5u);
    Assemble(".DATA\nWORD d\n");
    // The declaration accepted after .ROM is refused after .DATA, with this message.
    EXPECT_TRUE(PaneHas("The command only be accessed At .CODE segment !!!"));
}

TEST_F(UserTypes, ExternThenDefinitionKeepsOneVariable)
{
    Assemble("EXTERN WORD x, y\nWORD x\n");
    ASSERT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    SymbolRecord* x = Linked("x");
    SymbolRecord* y = Linked("y");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    // The definition of x must clear the flag that EXTERN set. y was only announced, so its flag
    // stays.
    EXPECT_FALSE(x->flags & kSymFlagDeclaredOnly);
    EXPECT_TRUE(y->flags & kSymFlagDeclaredOnly);
}

// ---- messages -------------------------------------------------------------------------------------------------------

struct MessageCase {
    // Becomes part of the test's name, so it has to be unique in the table and use only letters,
    // digits and underscores.
    const char* name;
    const char* source;
    std::vector<std::string> texts;  // the Build pane's texts, in order
};
// PrintToStringParamName, used at the instantiation, takes the name of a case from this operator.
std::ostream& operator<<(std::ostream& os, const MessageCase& c) { return os << c.name; }

class UserTypeMessages : public DeclarationFixture, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(UserTypeMessages, AreReportedAtTheirStatement)
{
    Assemble(GetParam().source);
    // Compares the complete list, so a follow-up message caused by the same mistake would fail the
    // case as well.
    EXPECT_EQ(PaneTexts(), GetParam().texts);
}

// Several cases stand right at a limit: 65536 elements is one more than a 16-bit count can hold,
// 65535 + 1 bytes is one more than a 16-bit size can hold, and 9 bits is one more than a BYTE has.
// A repeated declaration gives two texts, the second pointing to the earlier one. Where a body is
// bad, its remaining lines must not produce messages of their own.
INSTANTIATE_TEST_SUITE_P(
    Declarations, UserTypeMessages,
    ::testing::Values(
        MessageCase{"ArrayOfZero", "WORD w[0]\n", {"Array size can't be 0 !!!"}},
        MessageCase{"ArrayBeyondSixteenBits", "WORD w[65536]\n", {"The value over range !!!"}},
        MessageCase{"TypeWithoutVariable", "BYTE\n", {"ignored on left of 'BYTE' when no variable is declared"}},
        MessageCase{"VoidVariable", "void v\n", {"'v' : illegal use of type 'void'"}},
        MessageCase{"UnsignedAlone", "unsigned x\n", {"Not need char here !!!"}},
        MessageCase{"DefinitionTwice", "WORD x\nWORD x\n",
                    {"The Symbol 'x' has been defined !!!", "         see declaration of 'x'"}},
        MessageCase{"ExternOfOtherType", "EXTERN WORD x\nBYTE x\n",
                    {"The Symbol 'x' has other type !!!", "         see declaration of 'x'"}},
        MessageCase{"ExternOfAnotherKind", "EXTERN long x\n", {"Need format : EXTERN type name !!!"}},
        MessageCase{"UsedBeforeDeclared", "DW x\nBYTE x\n", {"The Symbol 'x' must be defined before used !!!"}},
        MessageCase{"StructUsedBeforeItsBody", "STRUCT s\ns v\n", {"'v' uses undefined struct 's'"}},
        MessageCase{"RecursiveStruct", "STRUCT s { s inner }\n", {"'inner' uses undefined struct 's'"}},
        MessageCase{"MemberOfUnknownType", "STRUCT s { nothing x }\n", {"Unknown storage type !!!"}},
        // The ';' comment after a bad member runs to the line end: a brace in it closes nothing.
        MessageCase{"UnknownMemberTypeBeforeAComment", "STRUCT SM {\nFOO ma ; comment }\nBYTE b\n}\n",
                    {"Unknown storage type !!!"}},
        MessageCase{"UnknownTypeWordBeforeAComment", "STRUCT s { BYTEx ; c\n}\n", {"Unknown storage type !!!"}},
        MessageCase{"MemberNameTwice", "STRUCT s { BYTE a\n WORD a }\n", {"The Symbol 'a' has been defined !!!"}},
        MessageCase{"BodyReadTwice", "STRUCT s { BYTE a }\nSTRUCT s { BYTE a }\n",
                    {"The Symbol 's' has been defined !!!"}},
        MessageCase{"UnionWithABase", "STRUCT b { BYTE a }\nUNION u : b { BYTE c }\n",
                    {"'u' : union cannot have base classes"}},
        MessageCase{"BaseStillOpen", "STRUCT b\nSTRUCT d : b { BYTE c }\n",
                    {"'b' base class undefined"}},
        MessageCase{"BitFieldOfZeroWidth", "STRUCT s { BYTE a : 0 }\n",
                    {"'a' : named bit field cannot have zero width"}},
        MessageCase{"BitFieldWiderThanItsType", "STRUCT s { BYTE a : 9 }\n",
                    {"'a' : type of bit field too small for number of bits"}},
        MessageCase{"AnonymousMemberNameTwice", "STRUCT s { BYTE a\n STRUCT { BYTE a } }\n",
                    {"'a' : redefinition"}},
        MessageCase{"StructOverSixteenBits", "STRUCT s { BYTE a[65535]\n BYTE b }\n", {"The value over range !!!"}},
        MessageCase{"TypedefStructWithoutAlias", "TYPEDEF STRUCT s { BYTE a }\n",
                    {"'typedef ' : ignored on left of 'struct s' when no variable is declared"}},
        MessageCase{"TypedefOfAStructName", "STRUCT s { BYTE a }\nTYPEDEF s t\n", {"Unknown storage type !!!"}},
        MessageCase{"TypedefNameWithAnotherType", "TYPEDEF BYTE t\nTYPEDEF WORD t\n", {"'t' : redefinition"}},
        MessageCase{"EndOfFileInsideABody", "STRUCT s { BYTE a\n", {"syntax error in struct definition"}}),
    ::testing::PrintToStringParamName());

TEST_F(UserTypes, ADefinitionBlockBeyondTheMemberLinkIsOutOfRange)
{
    // A nested definition whose members take more room than a 14-bit link can jump over.
    std::string source = "STRUCT s { STRUCT in {";
    // The members take just 1400 bytes of storage, far below the 16-bit size limit, so the range
    // message must come from the link. A 14-bit number ends at 16383, and a smaller member count
    // might no longer pass it.
    for (int i = 0; i < 1400; ++i)
        source += " BYTE member_" + std::to_string(i) + "\n";
    source += "} m\n BYTE last }\n";
    Assemble(source);
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{"The value over range !!!"});
    // A body that fails this way must not leave a usable definition behind.
    EXPECT_FALSE(DefOf("s"));
}

TEST_F(UserTypes, ATypedefOfAStructSharesItsDefinition)
{
    Assemble("TYPEDEF STRUCT pt { BYTE x\n BYTE y } point, spot\npoint p\n");
    ASSERT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    // Compares the pointers of the definitions: both aliases lead to the same one as pt, so there
    // is a single type. That is also why p carries the first user type code, with a count of 0 for
    // a variable that is not an array.
    EXPECT_EQ(DefOf("point").p, DefOf("pt").p);
    EXPECT_EQ(DefOf("spot").p, DefOf("pt").p);
    EXPECT_EQ(TypeLinkOf("p"), kTypeFirstUser);
}

TEST_F(UserTypes, AnAbandonedBodyLeavesTheTypeOpenAndItsLinesUnread)
{
    // The array size is 2^28 * 16 = 2^32, which does not fit 32 bits and abandons the statement in
    // the middle of the body. The lines up to the closing brace must then be passed over, so that
    // DW 7 emits the first word. Since s was never completed, declaring v with it is refused.
    Assemble("STRUCT s { BYTE a[0x10000000 * 16]\n WORD b\n}\nDW 7\ns v\n");
    EXPECT_EQ(Words(1), std::vector<uint16_t>{7});
    EXPECT_TRUE(PaneHas("'v' uses undefined struct 's'"));
    // Abandoned inside a nested body: the enclosing body's lines are passed over too.
    Assemble("STRUCT t { STRUCT { BYTE a[0x10000000 * 16]\n }\n WORD b\n}\nDW 8\n");
    // The second source continues behind the first, so its 8 lands after the 7. Had the skip ended
    // at the inner brace, the rest of the outer body would have been read as statements.
    EXPECT_EQ(Words(2), (std::vector<uint16_t>{7, 8})) << ::testing::PrintToString(PaneTexts());
    EXPECT_EQ(Linked("b"), nullptr);  // "WORD b" was not read as a declaration of its own
}

// ---- typed access ---------------------------------------------------------------------------------------------------

TEST_F(UserTypes, AnAccessTextLeadsToItsOffset)
{
    // The layout is a at 0, b from 1 to 6, and f and g sharing the byte at 7, for a size of 8.
    Assemble("STRUCT s { BYTE a\n WORD b[3]\n BYTE f : 1\n BYTE g : 2 }\n");
    ASSERT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    TypeAccess access;
    std::string why;
    // The second argument is the array count of the variable, here 2, so the text may start with
    // an index. A count of 0 means no array, and the text then starts with a member.
    ASSERT_TRUE(AsmResolveTypeAccess(kTypeFirstUser, 2, "[1].b[2]", &access, &why)) << why;
    EXPECT_EQ(access.offset, 8u + 1u + 4u);  // the second element, then the third WORD of b
    EXPECT_EQ(access.typeCode, kTypeWord);
    ASSERT_TRUE(AsmResolveTypeAccess(kTypeFirstUser, 0, "::g", &access, &why)) << why;
    EXPECT_EQ(access.offset, 7u);
    // f takes bit 0 of the shared byte, so g starts at bit 1.
    EXPECT_EQ(access.bitPosition, 1);
    EXPECT_EQ(access.bitWidth, 2);
    // The count is 2, so an index of 2 is one too far.
    EXPECT_FALSE(AsmResolveTypeAccess(kTypeFirstUser, 2, "[2]", &access, &why));
    EXPECT_FALSE(AsmResolveTypeAccess(kTypeFirstUser, 0, ".nothing", &access, &why));
    // An index needs an array: a plain WORD with a count of 0 has no elements, not even element 0.
    EXPECT_FALSE(AsmResolveTypeAccess(kTypeWord, 0, "[0]", &access, &why));
}

TEST_F(UserTypes, AnAccessTextEntersNamedNestedDefinitionsAndNamesBases)
{
    // u: x 0, in (a named nested definition) then m of its type at 1 (p 1, q 2); d: base u at 0 (size 3), e at 3.
    Assemble("STRUCT u { BYTE x\n STRUCT inner { BYTE p\n BYTE q } m\n }\nSTRUCT d : u { BYTE e }\n");
    ASSERT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    TypeAccess access;
    std::string why;
    ASSERT_TRUE(AsmResolveTypeAccess(kTypeFirstUser, 0, ".m.q", &access, &why)) << why;
    // m is at 1 and q at 1 inside its type, which gives 2.
    EXPECT_EQ(access.offset, 2u);
    EXPECT_EQ(access.typeCode, kTypeByte);
    // d was declared second, hence the code plus 1. Naming the base adds its offset of 0, then m
    // adds 1 and p adds 0.
    ASSERT_TRUE(AsmResolveTypeAccess(kTypeFirstUser + 1, 0, ".u::m.p", &access, &why)) << why;
    EXPECT_EQ(access.offset, 1u);
    // q belongs to m's type, not to u.
    EXPECT_FALSE(AsmResolveTypeAccess(kTypeFirstUser + 1, 0, ".q", &access, &why));
    ASSERT_TRUE(AsmResolveTypeAccess(kTypeFirstUser + 1, 0, ".e", &access, &why)) << why;
    // e follows the 3 bytes of the base: x and the two bytes of m.
    EXPECT_EQ(access.offset, 3u);
    // The nested definition itself takes no storage.
    EXPECT_FALSE(AsmResolveTypeAccess(kTypeFirstUser, 0, ".inner", &access, &why));
    EXPECT_FALSE(AsmResolveTypeAccess(kTypeFirstUser, 0, ".x.y", &access, &why));
}

}  // namespace
