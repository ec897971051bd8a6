/*
 * Holds the constant tables that tie a board's strap word to its JTAG wiring, chip family and
 * bitstream file, and a family number to its identification word. IceJtagIdentify walks a kind
 * table by strap word, while IceT0FindEvKind goes from an identification word through the family
 * table to a row. Both return row indexes, so the order of the rows is part of the result.
 */
#include "ice/board/ice_ev_kinds.h"

namespace {

// The JTAG values every kind shares: instruction register of 5 bits, a 32-bit IDCODE, all ones shifted first,
// capture 1 under mask 3, IDCODE instruction 9, the IDCODE expected under its mask; a bitstream file.
constexpr EvKindEntry Kind(const uint32_t* ids, uint32_t wiring, uint32_t family, const char* file)
{
    // The last mask leaves out the top four bits of the IDCODE, its version field, so chip
    // revisions compare equal.
    return {ids, wiring, family, 5, 0x20, 0xFFFFFFFF, 1, 3, 9, 0x00610093, 0x0FFFFFFF, 2, file};
}
// Its kind of 0 ends the walks over the tables, so each kind table must finish with it.
constexpr EvKindEntry kEnd = {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ""};

// Each list holds whole strap words, compared for equality, and ends with 0.
constexpr uint32_t kIds1[] = {0x04200800, 0};
constexpr uint32_t kIds2[] = {0x04082000, 0};
constexpr uint32_t kIds3[] = {0x20104000, 0};
constexpr uint32_t kIds4[] = {0x40102000, 0};
constexpr uint32_t kIds5[] = {0x10402000, 0};
constexpr uint32_t kIds6[] = {0x10204000, 0};
constexpr uint32_t kIds7[] = {0x40201000, 0};
constexpr uint32_t kIds8[] = {0x20401000, 0};
constexpr uint32_t kIds9[] = {0x08020400, 0};
// Two strap words lead to the same kind.
constexpr uint32_t kIds10[] = {0x04081000, 0x04001004, 0};
constexpr uint32_t kUsbIds[] = {1, 0};

}  // namespace

// Wiring 0x300 contains bit 8 and puts the JTAG lines on the data port; 0x200 does not, so that
// kind is clocked through the control port.
const EvKindEntry k_IceEvKinds[] = {
    Kind(kIds1, 0x300, 17, "Q3KE_V5.bit"), Kind(kIds2, 0x300, 17, "Q3KE_V5.bit"),
    Kind(kIds3, 0x300, 17, "Q3KE_V5.bit"), Kind(kIds4, 0x300, 17, "Q3KE_V5.bit"),
    Kind(kIds5, 0x300, 17, "Q3KE_V5.bit"), Kind(kIds6, 0x300, 17, "Q3KE_V5.bit"),
    Kind(kIds7, 0x300, 17, "Q3KE.bit"),    Kind(kIds8, 0x300, 17, "Q3KC8.bit"),
    Kind(kIds9, 0x300, 1, "Q3KC7.bit"),    Kind(kIds10, 0x200, 0, "Q3KC6.bit"),
    kEnd,
};

const EvKindEntry k_IceUsbEvKinds[] = {Kind(kUsbIds, 0x300, 18, "Q3KE.bit"), kEnd};

// Indexed by family number, so rows must not be moved or removed; the extra last row is the end
// mark.
const IceFamilyRow k_IceFamilyTable[kIceFamilyCount + 1] = {
    {0, 0x8802, 0xFFFE, 0, 2, 0x007},  {0, 0x8811, 0xFFFE, 0, 2, 0x107},  {1, 0x1401, 0, 0, 0, 0x000},
    {1, 0x1502, 0xFFFE, 0, 2, 0x107},  {1, 0x1602, 0xFFFE, 0, 2, 0x107},  {3, 0x1703, 0xFFFE, 0, 2, 0x103},
    {2, 0x1513, 0xFFFE, 0, 2, 0x103},  {5, 0x1715, 0xFFFE, 0, 2, 0x103},  {2, 0x1612, 0, 0, 2, 0x101},
    {2, 0x1512, 0xFFFE, 0, 2, 0x103},  {1, 0x2000, 0, 0, 0, 0x108},       {2, 0x2103, 0, 0, 0, 0x102},
    {0, 0x1310, 0x1E, 0, 2, 0x110},    {1, 0x1502, 0xFFFE, 0, 2, 0x103},  {7, 0x1502, 0xFFFE, 0, 2, 0x107},
    {7, 0x1502, 0xFFFE, 0, 2, 0x107},  {8, 0x1703, 0xFFFE, 0, 2, 0x103},  {10, 0x8822, 0xFFFE, 0, 2, 0x103},
    {10, 0x8822, 0x7E, 0, 2, 0x103},   {0, kIceFamilyTableEnd, 0, 0, 0, 0},
};

// Both answer 1 for now, so the board check excludes no row in either search.
int IceEvBoardCheck(int) { return 1; }
int IceEvBoardReady() { return 1; }

// Returns the first matching row or -1. Rows of one family cannot be told apart here: the
// identification word of family 17 gives row 0, although eight rows carry that family.
int IceT0FindEvKind(uint32_t id)
{
    for (int row = 0; k_IceEvKinds[row].kind != 0; ++row) {
        // The range test must stand before the lookup, since the family number is used directly as
        // an index.
        const uint32_t family = k_IceEvKinds[row].family;
        // A family number outside the table (none in the tables above) matches nothing.
        if (family < kIceFamilyCount && k_IceFamilyTable[family].idWord == id && IceEvBoardCheck(row))
            return row;
    }
    return -1;
}
