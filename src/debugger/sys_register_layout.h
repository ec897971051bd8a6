// The System Register bar's layout text and its fields' values: rows of fields under group captions, each field a
// register shown in binary, hexadecimal or as one bit, read from the target and written back as typed.
//
// Layout text: lines (ended by NUL or a line break). A line starting with ';' is a comment; a line without '=' is
// a group caption; "NAME=letters" is one row, each letter (either case) a field, most followed by a hexadecimal
// code: B binary byte, H "%02X" byte, I one bit (".n" after the code selects bit n), M hidden (code bits 8-12 its
// width), N a gap (code bits 8 and up its width), S a value through the bar's callbacks (code bits 0-7 the
// register code, bits 8 and up the digit count), T "%06X" of three bytes, W "%04X" of two bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum SysFieldKind : int {
    kSysFieldBit = 0,
    kSysFieldBinary = 1,
    kSysFieldHex = 2,
    kSysFieldWord = 3,
    kSysFieldTriple = 4,
    kSysFieldSpecial = 5,
    kSysFieldHidden = 6,
};

constexpr int kSysRegisterFieldsMax = 256;
constexpr int kSysRegisterGroupsMax = 16;

struct SysRegisterField {
    int kind = kSysFieldHex;
    int code = 0;
    int bit = 0;     // the bit of an I field
    int width = 0;   // characters
    int gap = 0;     // blank characters before the field (from N letters)
    int row = 0;
};

struct SysRegisterRow {
    std::string caption;
    int group = -1;  // the group box it sits in; -1 before the first caption
};

struct SysRegisterLayout {
    std::vector<std::string> groups;
    std::vector<SysRegisterRow> rows;
    std::vector<SysRegisterField> fields;
};

// The built-in layout: the group "System Register" with the row PC, field S 401 (the PC, four digits).
inline constexpr std::string_view kSysRegisterDefaultLayout{"System Register\0PC=S401\0", 24};

SysRegisterLayout DbgParseSysRegisterLayout(std::string_view text);

// Whether a field takes binary digits ('0' and '1') rather than hexadecimal ones.
bool DbgSysFieldIsBinary(const SysRegisterField& field);
// The field's text from the target, and the bits that changed since the stop (0 when none).
std::string DbgSysFieldText(const SysRegisterField& field, unsigned* changeBits);
// Writes what the user typed into the field back to the target; false when the text is not a value of its kind.
bool DbgSysFieldWrite(const SysRegisterField& field, const std::string& text);
