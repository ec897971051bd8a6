/*
 * Builds the table of built-in registers and their bits, decides which rows the current chip has,
 * and turns the enabled ones into assembler symbols or into an emulator's write-mask map.
 * ChipBuildBuiltinRegisters has to run first; it stores pointers to live fields of the chip model,
 * not their values, so a later change of the model takes effect without a rebuild.
 * ChipBuiltinRowEnabled reads those fields for both the symbol registration and the map. Both walk
 * the table in order and rely on a register's bit rows standing directly below it.
 */
#include "asm/encode/builtin_registers.h"

#include <cstddef>

#include "chip/chip_record.h"
#include "chip/register_model.h"

// One slot more than the row limit, so that even a full table still ends in a closing row.
KeywordEntry k_BuiltinRegisters[kBuiltinRegisterRows + 1];
const int32_t* k_BuiltinRegisterFlags[kBuiltinRegisterRows + 1];
KeywordEntry* g_BuiltinRegByAddr[kBuiltinAddressCount];
KeywordEntry* g_BuiltinBitByAddr[8 * kBuiltinAddressCount];

namespace {

using namespace ChipAttributes;

// ---- the built-in register table ---------------------------------------------------------------------------------

// An unsigned mask read as the flag of a row: the same object through its signed type.
const int32_t* FlagOf(const uint32_t& mask)
{
    // C++ allows an object to be read through the signed form of its own type, so this cast is
    // well defined. Only the address is kept, so the mask must be an object that lives as long as
    // the table.
    return reinterpret_cast<const int32_t*>(&mask);
}

// Fills k_BuiltinRegisters row by row; names that are made up of a pattern live in a pool of their own.
class TableBuilder {
public:
    // Makes this address the current one. The Bit calls that follow take it from address_, so a
    // register has to be added before its bits.
    void Register(const char* name, uint32_t address, const int32_t* flag = nullptr)
    {
        address_ = address;
        Add(KeywordEntry::KeywordRow(kSymEqu, name, static_cast<int32_t>(address), nullptr), flag);
    }
    void Bit(const char* name, uint32_t bit, const int32_t* flag = nullptr, uint32_t mask = 0)
    {
        // FPAGE0 of PFLAG, with address 0x86, bit 4 and mask 0x10, becomes 0x10040086. The address
        // must stay below 0x10000 and the mask below 0x100, or the fields run into each other.
        const uint32_t value = address_ | bit << 16 | mask << 24;
        Add(KeywordEntry::KeywordRow(kSymBit, name, static_cast<int32_t>(value), nullptr), flag);
    }
    // Bits first..first+count-1 named by the pattern with the bit number (e.g. "FRBNKS%u").
    void Bits(const char* pattern, uint32_t first, uint32_t count, const int32_t* flag = nullptr,
              bool maskPerBit = false)
    {
        // The number in the name counts from 0 while the bit number starts at first: "FT0RATE%u"
        // with first 4 and count 3 gives FT0RATE0 at bit 4 up to FT0RATE2 at bit 6.
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t bit = first + i;
            Bit(Name(pattern, i), bit, flag, maskPerBit ? 1u << bit : 0);
        }
    }
    // A register of port n with its eight pin bits: name patterns take n (and the pin for the bits).
    void PortRegister(const char* registerPattern, const char* bitPattern, uint32_t address, int port,
                      const int32_t* registerFlag)
    {
        // The register depends on registerFlag as a whole, but each pin bit tests its own bit of
        // the port's mask. With a portMask of 0x0F the rows of pins 0 to 3 are enabled and those
        // of pins 4 to 7 are not.
        Register(Name(registerPattern, static_cast<uint32_t>(port)), address, registerFlag);
        for (uint32_t bit = 0; bit < 8; ++bit)
            Bit(Name(bitPattern, static_cast<uint32_t>(port), bit), bit, FlagOf(g_ChipRegisterModel.portMask[port]),
                1u << bit);
    }
    // Has to be called after the last row, because the readers of the table stop at the closing
    // row.
    void Close()
    {
        if (rows_ <= kBuiltinRegisterRows) {
            k_BuiltinRegisters[rows_] = KeywordEntry::ClosingRow();
            k_BuiltinRegisterFlags[rows_] = nullptr;
        }
    }
    int Rows() const { return rows_; }

private:
    // Row and flag go in at the same index, which is how ChipBuiltinRowEnabled finds the flag
    // again. Rows beyond the limit are dropped without a message, so kBuiltinRegisterRows has to
    // grow with the table.
    void Add(const KeywordEntry& row, const int32_t* flag)
    {
        // The closing row keeps the last slot.
        if (rows_ >= kBuiltinRegisterRows)
            return;
        k_BuiltinRegisters[rows_] = row;
        k_BuiltinRegisterFlags[rows_] = flag;
        ++rows_;
    }
    // Each call takes the next slot of a static pool, so the text outlives the builder, and a
    // rebuild starts at slot 0 and writes the same names again. Text is cut at 15 characters, and
    // a used-up pool gives an empty name.
    const char* Name(const char* pattern, uint32_t a, uint32_t b = 0)
    {
        if (names_ >= kBuiltinRegisterRows)
            return "";
        // The patterns hold only "%u" fields; formatting them by hand keeps the program's start-up cheap.
        char* text = s_names[names_++];
        const uint32_t values[2] = {a, b};
        size_t used = 0, field = 0;
        constexpr size_t room = sizeof s_names[0] - 1;
        for (const char* p = pattern; *p != '\0' && used < room; ++p) {
            // "FP%u%uM" with 1 and 3 becomes FP13M. The two values are used up in order; a third
            // "%u" would be copied as plain text.
            if (p[0] != '%' || p[1] != 'u' || field == 2) {
                text[used++] = *p;
                continue;
            }
            ++p;
            char digits[10];
            size_t n = 0;
            uint32_t v = values[field++];
            // The digits come out lowest first and are copied backwards below. Testing at the end
            // gives the value 0 its one digit, and ten places are enough for the largest uint32_t,
            // 4294967295.
            do {
                digits[n++] = static_cast<char>('0' + v % 10);
                v /= 10;
            } while (v != 0);
            while (n > 0 && used < room)
                text[used++] = digits[--n];
        }
        text[used] = '\0';
        return text;
    }

    static char s_names[kBuiltinRegisterRows][16];
    int rows_ = 0;
    int names_ = 0;
    uint32_t address_ = 0;
};
char TableBuilder::s_names[kBuiltinRegisterRows][16];

}  // namespace

void ChipBuildBuiltinRegisters()
{
    ChipFeatureFlags& f = g_ChipFeatures;
    const int32_t* always = &g_FeatureAlwaysOne;
    const int32_t* wide = &g_ChipRegisterModel.wideCore;
    const int32_t* loaded = &g_ChipRegisterModel.masksLoaded;
    TableBuilder t;

    // The working registers.
    t.Register("R", 0x82);
    t.Register("Z", 0x83);
    t.Register("Y", 0x84);
    t.Register("PCL", 0xCE);
    t.Register("PCH", 0xCF);
    t.Register("@YZ", 0xE7);
    t.Register("L", 0x80, &f.indexRegisters);
    t.Register("H", 0x81, &f.indexRegisters);
    t.Register("X", 0x85, &f.indexRegisters);
    t.Register("@HL", 0xE6, &f.indexRegisters);
    // DP0X has the same address as @HL, and DP1X the same as @YZ. Every enabled name becomes a
    // symbol, but the by-address slot keeps the later row. The eight bits belong to DP0X, the
    // nearest register above them.
    t.Register("DP0X", 0xE6, &f.indexRegisters);
    t.Bits("FDP0X%u", 0, 8);
    t.Register("DP1X", 0xE7);
    t.Bits("FDP1X%u", 0, 8);

    t.Register("PFLAG", 0x86);
    t.Bit("FZ", 0);
    t.Bit("FDC", 1);
    t.Bit("FC", 2);
    t.Bits("FPAGE%u", 4, 4, FlagOf(g_ChipRegisterModel.romPageBits), true);

    t.Register("RBANK", 0x87);
    t.Bits("FRBNKS%u", 0, 4, FlagOf(g_ChipRegisterModel.ramBankMask), true);

    // The wide core's own registers.
    static const struct {
        const char* name;
        uint32_t address;
    } k_WideRegisters[] = {
        {"ZS", 0x88},   {"YS", 0x89},   {"XS", 0x8A},    {"RATE", 0x8B},   {"Z1", 0x8C},
        {"Y1", 0x8D},   {"X1", 0x8E},   {"BITSEL", 0x8F}, {"TONE1", 0x90}, {"TONE2", 0x91},
        {"ENV1", 0x92}, {"ENV2", 0x93}, {"ZM", 0x94},    {"YM", 0x95},     {"XM", 0x96},
    };
    for (const auto& r : k_WideRegisters)
        t.Register(r.name, r.address, wide);
    t.Register("PLAYF", 0x97, wide);
    t.Bit("FPLAY", 0);
    t.Bit("FBUZ", 1);
    static const struct {
        const char* name;
        uint32_t address;
    } k_WideRegisters2[] = {
        {"SCNT", 0x98}, {"PDH", 0x9B}, {"PDL", 0x9C}, {"MUA", 0x9D}, {"MUB", 0x9E},    {"SSH", 0xA0},
        {"SSL", 0xA1},  {"SSC", 0xA2}, {"SSD", 0xA3}, {"REV", 0xA7}, {"P07MOD", 0xC3},
    };
    for (const auto& r : k_WideRegisters2)
        t.Register(r.name, r.address, wide);
    t.Register("XTAL", 0xC7, wide);
    t.Bit("FRC", 0);
    t.Bit("FX05S", 1);
    t.Register("PCHH", 0xCD, wide);
    t.Register("DP2X", 0xE5, wide);
    t.Register("DACT", 0xB1, wide);
    t.Bit("FDASEL", 0);
    t.Bit("FDAENB", 1);
    // Port 0's mode register depends on the wide core and sits at 0xC0, an address that P1W takes
    // as well, so the loop for the other mode registers starts at port 1.
    t.PortRegister("P%uM", "FP%u%uM", 0xC0, 0, wide);

    // Converters.
    t.Register("DAM", 0xB0, &f.digitalToAnalog);
    t.Bits("FDAB%u", 0, 7);
    // The name FDAENB also stands at bit 1 of DACT. Each of the two is registered only along with
    // its own register, DACT by the wide core and DAM by digitalToAnalog.
    t.Bit("FDAENB", 7, always);
    t.Register("ADM", 0xB1, &f.analogToDigital);
    t.Bit("FCHS0", 0);
    t.Bit("FCHS1", 1);
    t.Bit("FCHS2", 0);  // its bit number comes from a chip variable that is 0 when the table is built
    t.Bit("FCHS3", 3, &f.adChannel3);
    t.Bit("FGCHS", 4, &f.adGlobalChannel);
    t.Bit("FEOC", 5);
    t.Bit("FADS", 6);
    t.Bit("FADENB", 7);
    t.Register("ADB", 0xB2, &f.analogToDigital);
    t.Register("ADR", 0xB3, &f.adResult);
    t.Bits("FADR%u", 4, 2, &f.adChannel3);
    // Bits 4 and 5 of ADR each have two names, FADR0 or FTADC and FADR1 or FADLEN. The flags
    // decide which of them exist on a chip.
    t.Bit("FTADC", 4, &f.adGlobalChannel);
    t.Bit("FADLEN", 5, &f.adGlobalChannel);
    t.Bit("FADCKS", 6, &f.analogToDigital);
    t.Bit("FAMPWR", 7, &f.adAmplifier);

    // Serial I/O, FSK, buzzer.
    t.Register("SIOM", 0xB4, &f.serialIo);
    t.Bit("FTXRX", 0);
    t.Bit("FSEDGE", 1);
    t.Bit("FSCKMD", 2);
    t.Bits("FSRATE%u", 4, 2);
    t.Bit("FSTART", 6);
    t.Bit("FSENB", 7);
    t.Register("SIOR", 0xB5, &f.serialIo);
    t.Register("SIOB", 0xB6, &f.serialIo);
    t.Register("FSKR", 0xB7, &f.fsk);
    t.Bit("FFSKD", 0);
    t.Bit("FRDO", 2);
    t.Bit("FFSKIRQ", 3);
    t.Bit("FFSKIEN", 6);
    t.Bit("FFSKPWR", 7);
    t.Register("BUZZM", 0xB8, &f.buzzer);
    t.Bit("FBUZENB", 7);
    t.Register("BUZZR", 0xB9, &f.buzzer);

    // Port modes and wakeup.
    t.Register("P1W", 0xC0, &f.port1Wakeup);
    t.Bits("FP1%uW", 0, 8);
    for (int n = 1; n <= 7; ++n)
        t.PortRegister("P%uM", "FP%u%uM", 0xC0 + static_cast<uint32_t>(n), n, &PortPins[n]);

    // Interrupts.
    const int32_t* interruptFlags[8] = {&f.externalInterrupt[0], &f.externalInterrupt[1], &f.externalInterrupt[2],
                                        &f.serialIo, &f.timer0, &f.timerCounter0, &f.timerCounter1, &f.timeBase};
    // The position in the arrays is the bit number in both INTRQ and INTEN, so an interrupt's flag
    // and its two names must keep the same index: 4 is timer0, FT0IRQ and FT0IEN.
    static const char* const k_Irq[8] = {"FP00IRQ", "FP01IRQ", "FP02IRQ", "FSIOIRQ",
                                         "FT0IRQ",  "FTC0IRQ", "FTC1IRQ", "FTWIRQ"};
    static const char* const k_Ien[8] = {"FP00IEN", "FP01IEN", "FP02IEN", "FSIOIEN",
                                         "FT0IEN",  "FTC0IEN", "FTC1IEN", "FTWIEN"};
    t.Register("INTRQ", 0xC8);
    for (uint32_t b = 0; b < 8; ++b)
        t.Bit(k_Irq[b], b, interruptFlags[b]);
    t.Register("INTEN", 0xC9);
    for (uint32_t b = 0; b < 8; ++b)
        t.Bit(k_Ien[b], b, interruptFlags[b]);

    // Oscillator.
    t.Register("OSCM", 0xCA);
    t.Bit("FHXWUP", 0, &f.highClockWakeup);
    t.Bit("FSTPWD", 0, wide);
    t.Bit("FSTPHX", 1, &f.stopHighClock);
    t.Bit("FCLKMD", 2, &f.clockMode);
    t.Bit("FSTPLX", 3, &f.stopLowClock);
    t.Bits("FWDRATE%u", 4, 2, &f.twoBitWatchdogRate);
    // From here on bits 3 to 5 get a second name, as bit 3 is already FSTPLX. If both names of a
    // bit are enabled, both become symbols and the later row takes the by-address slot.
    t.Bit("FCPUM0", 3, loaded);
    t.Bit("FCPUM1", 4, &f.cpuMode1);
    t.Bit("FWDRATE", 5, &f.oneBitWatchdogRate);
    t.Bit("FWDRST", 6, always);
    t.Bit("FWTCKS", 7, &f.clockMode);

    // LCD.
    t.Register("LCDM", 0xCB, &HasLcd);
    t.Bit("FP6LSEG", 0, &PortPins[6]);
    t.Bit("FP6HSEG", 1, &PortPins[6]);
    t.Bit("FRATE", 2, wide);
    t.Bit("FF12864", 2, &f.largeLcd);
    t.Bit("FLENB", 3);
    t.Bit("FDUTY", 4, &f.largeLcd);
    t.Bit("FBLANK", 5, always);
    t.Bits("FLCDL%u", 6, 2, &f.lcdDriveLevel);

    t.Register("DTMFR", 0xCC, &f.dtmf);
    t.Bits("FMFA%u", 0, 4);
    t.Bit("FMFENB", 7);
    t.Register("TC0R", 0xCD, &f.tc0Reload);

    // Ports.
    for (int n = 0; n <= 7; ++n)
        t.PortRegister("P%u", "FP%u%u", 0xD0 + static_cast<uint32_t>(n), n, &PortPins[n]);

    // Timers.
    t.Register("T0M", 0xD8, &f.timer0);
    t.Bits("FT0RATE%u", 4, 3);
    t.Bit("FT0ENB", 7);
    t.Register("T0C", 0xD9, &f.timer0);
    t.Register("TC0M", 0xDA, &f.timerCounter0);
    t.Bit("FPWM0OUT", 0, &f.tc0Reload);
    t.Bit("FTC0OUT", 1, &f.tc0Reload);
    t.Bit("FALOAD0", 2, &f.tc0Reload);
    t.Bit("FTC0CKS", 3);
    t.Bits("FTC0RATE%u", 4, 3);
    t.Bit("FTC0ENB", 7);
    t.Register("TC0C", 0xDB, &f.timerCounter0);
    t.Register("TC1M", 0xDC, &f.timerCounter1);
    t.Bit("FPWM1OUT", 0, &f.tc1Pwm);
    t.Bit("FTC1OUT", 1, &f.tc1Output);
    t.Bit("FALOAD1", 2, &f.tc1Pwm);
    t.Bit("FALOAD", 2, &f.tc1Reload);
    t.Bit("FTC1CKS", 3);
    t.Bits("FTC1RATE%u", 4, 3);
    t.Bit("FTC1ENB", 7);
    t.Register("TC1C", 0xDD, &f.timerCounter1);
    t.Register("TC1R", 0xDE, &f.tc1Reload);

    t.Register("STKP", 0xDF);
    t.Bits("FSTKPB%u", 0, 4);
    t.Bit("FGIE", 7);

    // Pull-up registers.
    for (int n = 0; n <= 5; ++n)
        t.PortRegister("P%uUR", "FP%u%uR", 0xE0 + static_cast<uint32_t>(n), n, &PortPins[n]);

    t.Close();
}


namespace {

bool RowIsBuiltin(const KeywordEntry* row)
{
    // The extra slot at the end is left out, since it can hold nothing but the closing row.
    return row >= k_BuiltinRegisters && row < k_BuiltinRegisters + kBuiltinRegisterRows;
}

}  // namespace

// ---- built-in registers -----------------------------------------------------------------------------------------

bool ChipBuiltinRowEnabled(const KeywordEntry* row)
{
    if (!RowIsBuiltin(row))
        return false;
    const int32_t* flag = k_BuiltinRegisterFlags[row - k_BuiltinRegisters];
    if (!flag)
        return true;
    if (row->kind != kSymBit)
        return *flag != 0;
    // The value is made unsigned first, because a mask with its top bit set, such as 0x80 for
    // FPAGE3, would otherwise be sign-extended by the shift. With romPageBits at 0x30, FPAGE0
    // (0x10) and FPAGE1 (0x20) are enabled and FPAGE2 (0x40) is not.
    const uint32_t mask = static_cast<uint32_t>(row->value) >> 24;
    return (static_cast<uint32_t>(*flag) & (mask == 0 ? 0xFFFFFFFFu : mask)) != 0;
}

void ChipClearBuiltinRegisterTables()
{
    for (KeywordEntry*& row : g_BuiltinRegByAddr)
        row = nullptr;
    for (KeywordEntry*& row : g_BuiltinBitByAddr)
        row = nullptr;
}

void ChipRegisterBuiltinSymbols()
{
    // This return comes before the clearing, so without a reported model the by-address tables
    // keep their content.
    if (g_ChipAttributes.iceChipModel == 0)
        return;
    // Rows that were enabled for a former model must not stay behind in slots that this pass
    // leaves alone.
    ChipClearBuiltinRegisterTables();
    bool registerEnabled = false;
    for (int i = 0; i < kBuiltinRegisterRows; ++i) {
        KeywordEntry* row = &k_BuiltinRegisters[i];
        if (row->kind == kSymTableEnd)
            break;
        const uint32_t value = static_cast<uint32_t>(row->value);
        // Dropping bit 7 maps 0x80..0xFF to 0..127. The table's registers all lie in that upper
        // half, so different addresses never meet; one below 0x80 would share a slot with the
        // address 0x80 above it.
        const uint32_t slot = value & 0x7F;
        if (row->kind != kSymBit) {
            registerEnabled = ChipBuiltinRowEnabled(row);
            if (!registerEnabled)
                continue;
            g_BuiltinRegByAddr[slot] = row;
            row->AddToHash();
            continue;
        }
        // The bits of a disabled register are skipped with it.
        if (!registerEnabled || !ChipBuiltinRowEnabled(row))
            continue;
        // FGIE, bit 7 of 0xDF, lands at 0x5F + 7 * 128 = 991, inside the 1024 entries.
        g_BuiltinBitByAddr[slot + ((value >> 16) & 7) * kBuiltinAddressCount] = row;
        row->AddToHash();
    }
}

// Works in layers in which later writes replace earlier ones: the table's masks, the LCD and RAM
// entries, the program counter and stack, then the emulator's own values. Addresses that no layer
// writes keep what the caller put there, so writeMask has to be initialised before the call.
void AsmBuiltinRegisterMap(int* writeMask, int* values, int capacity)
{
    using namespace ChipAttributes;
    const KeywordEntry* rows = k_BuiltinRegisters;
    for (int i = 0; i < kBuiltinRegisterRows && rows[i].kind != kSymTableEnd;) {
        const KeywordEntry& reg = rows[i];
        const int address = reg.value & 0xFF;
        int j = i + 1;
        int bits = 0;
        bool hasBits = false;
        // Collects the bits of one register and leaves j at the next register row, where the outer
        // loop goes on.
        for (; j < kBuiltinRegisterRows && rows[j].kind == kSymBit; ++j) {
            hasBits = true;
            if (ChipBuiltinRowEnabled(&rows[j]))
                bits |= 1 << ((rows[j].value >> 16) & 7);
        }
        if (reg.kind == kSymEqu) {
            if (!ChipBuiltinRowEnabled(&reg))
                writeMask[address] = 0;
            else
                writeMask[address] = hasBits ? bits : 0xFF;
        }
        i = j > i ? j : i + 1;
    }
    if (LcdSize != 0) {
        writeMask[0x78] = 0xFF;
        writeMask[0x79] = 0xFF;
        writeMask[0x7A] = static_cast<int>((LcdSize - 1) & 0xFF);
        // This changes the shared chip model and not just the map: ChipBuiltinRowEnabled accepts
        // all four FRBNKS rows from here on.
        if (g_ChipRegisterModel.ramBankMask < 15)
            g_ChipRegisterModel.ramBankMask = 15;
    } else {
        writeMask[0x78] = writeMask[0x79] = writeMask[0x7A] = 0;
    }
    const uint32_t lcdTop = LcdSize != 0 ? 0xF80 : 0;
    const uint32_t ramTop = RamSize > 0x100 ? RamSize - 1 : RamSize + 0x7F;
    // The higher of the two tops is counted in blocks of 128 addresses; the lowest bit of that
    // number then moves to bit 7 and the rest move down by one. A RamSize of 0x200 without LCD
    // gives 0x1FF >> 7 = 3, stored as 0x81; with an LCD, 0xF80 gives 31, stored as 0x8F.
    const uint32_t b = (lcdTop > ramTop ? lcdTop : ramTop) >> 7;
    writeMask[0x70] = static_cast<int>(((b >> 1) | ((b & 1) << 7)) & 0xFF);
    // These two entries have to be set before the stack loop, which copies them for every level in
    // use.
    writeMask[0xCE] = 0xFF;
    writeMask[0xCF] = static_cast<int>(g_ChipRegisterModel.romAddrHighMask & 0xFF);
    // Each level takes two addresses at the top of the range. Four levels start at 0xF8, so
    // 0xF0..0xF7 become 0; clamping to 0..8 keeps the start within 0xF0..0x100.
    const int stackStart = 0x100 - 2 * (StackLevels < 0 ? 0 : StackLevels > 8 ? 8 : StackLevels);
    for (int a = 0xF0; a < 0x100; a += 2) {
        writeMask[a] = a < stackStart ? 0 : writeMask[0xCE];
        writeMask[a + 1] = a < stackStart ? 0 : writeMask[0xCF];
    }
    int n = 0;
    // Values beyond the capacity are dropped silently, and the number written is not returned. The
    // list has five entries, or seven when register 0x85 is not writable.
    auto put = [&](int v) {
        if (n < capacity)
            values[n++] = v;
    };
    if (writeMask[0x85] == 0) {
        put(0x85);
        put(0);
    }
    put(0x86);
    put(0);
    put(0x87);
    put(0);
    put(0);
    // The values for particular emulator models come after the table pass because they replace its
    // results whatever the flags said: with model 3, 0xC2 becomes 0xFF even if port 2 is disabled.
    if (g_ChipAttributes.iceChipModel == 2 || g_ChipAttributes.iceChipModel == 6) {
        writeMask[0xC1] = writeMask[0xD1] = writeMask[0xE1] = 0x0F;
    } else if (g_ChipAttributes.iceChipModel == 3) {
        writeMask[0xD0] = writeMask[0xE0] = 0x0F;
        writeMask[0xC1] = writeMask[0xD1] = writeMask[0xE1] = 0x3F;
        for (int a : {0xC2, 0xD2, 0xE2, 0xC4, 0xD4, 0xE4, 0xC5, 0xD5, 0xE5})
            writeMask[a] = 0xFF;
        writeMask[0xB0] = 0xFF;
        writeMask[0xB1] = 0xF7;
        writeMask[0xB2] = 0xFF;
        writeMask[0xB3] = 0x7F;
    }
    writeMask[0xE0] = 0xFF;
}
