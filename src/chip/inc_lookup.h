// Single entries of a chip description (<chip>.INC in USE_INC2), read as text without assembling the file: the
// value of a keyed line, a number, the code-option field of a named option and value, a section, and the register
// map of the emulator built from the section QUELT_SMOV_Q3KD or from the built-in register table.
//
// A line is words separated by blanks; ';' and '//' comment to the end of the line and '/* ... */' may span lines.
// A keyed line is a key word, optionally a name word, optionally a decimal index (one digit for 0-9, two for
// 10-99), then the value: the rest of the line. A lookup that finds nothing in a file goes on in the file named by
// its first INCLUDE line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The index arguments that name no index word, and the option-field scan.
enum : int { kIncNoIndex = -1, kIncOptionScan = -2, kIncNoIndexAlt = -3 };

// The value of the first line of <program folder>USE_INC2/<chip>.INC whose key (and name, when given) match and,
// for index 0-99, whose index matches. out is left unchanged when nothing matches or the file cannot be read.
void ChipLookupIncKey(const char* chip, const char* key, const char* name, int index, std::string& out);
// The value as a number: 0x.. hexadecimal, ..H hexadecimal, else decimal, read up to the first character that is
// no digit of the base; a comment and the blanks before it are no part of the number. -1 when the value is empty.
int ChipLookupIncNumber(const char* chip, const char* key, const char* name, int index);
// The code-option field of the line "<key> <name> <bit> <option> <value 0> <value 1> ..." that lists the value:
// the value's position << 16 | the field mask << 8 | the bit number; 0 when no line lists it.
uint32_t ChipLookupIncOptionField(const char* chip, const char* key, const char* name, const char* option,
                                  const char* value);

// While one lives on a thread, the lookups of that thread read each description file once and answer from that
// text: for a reader that asks a description many questions at a time (a report's option rows), which would
// otherwise read the whole file for every one. Scopes nest; the outermost one holds the texts.
class ChipIncTextScope {
public:
    ChipIncTextScope();
    ~ChipIncTextScope();
    ChipIncTextScope(const ChipIncTextScope&) = delete;
    ChipIncTextScope& operator=(const ChipIncTextScope&) = delete;

private:
    void* m_state;
};

// A description opened for the section readers: its text and the reading position.
struct IncFile {
    std::string chip;  // the chip whose description it is (its INCLUDE line names the file searched next)
    std::string text;
    size_t pos = 0;
};
// Opens <program folder>USE_INC2/<g_CurrentChip.name>.INC. Null after the message box "Loss .INC file !!".
std::unique_ptr<IncFile> ChipOpenIncFile();
// Reads on to the marker "//{{<name>" (letter case counts) and returns its line number (from 1), the file then
// positioned right after it. At the end of the file the search goes on once in the file that the description's
// INCLUDE line names. Not found: the message box "Loss %s from .INC !!" (none when quiet: for a section that a
// description may leave out), the file closed (f reset), 0.
int ChipFindIncSection(std::unique_ptr<IncFile>& f, const char* name, bool quiet = false);
// One option selector: a 64-bit hexadecimal number S. No number: count = 0, returns 0. All ones: count = 1, returns
// 0 (the end of a list). Otherwise count = 2^(bits set in S) and index = the value of those bits of the code-option
// word, the highest first; returns 1. A selector of more than eight bits (above 256 values) reads as no number.
int IncReadOptionSelector(IncFile& f, int& index, int& count);

// The emulator's register map: writeMask[256] (the bits of each data address 0x00-0xFF that a register write may
// change, -1 for an address not described) and the value list (register/value pairs ended by a 0 in a register
// position; room for `capacity` entries). From the built-in register table when the emulator reported a register
// model or its board type is below 4, else from the section QUELT_SMOV_Q3KD. 1 on success; 0 after a message box
// on a format error or a missing section.
constexpr int kIceRegisterMapSize = 256;
// The built-in form comes from the table of the built-in registers, which the assembler keeps.
struct IceRegisterMapHooks {
    void (*builtinMap)(int* writeMask, int* values, int capacity) = nullptr;
};
extern IceRegisterMapHooks g_IceRegisterMapHooks;
int ChipBuildIceRegisterMap(int writeMask[kIceRegisterMapSize], int* values, int capacity, int boardType);
