// The pin file (the project's base name with ".PIN"): one rule per line, three words separated by blanks (pin,
// source, condition), compiled into the stimulus program of sim_pins.h. Words are matched without regard to case;
// a condition may start with '-' or '/' (inverted) or '^' (toggle on each release of the key).
//
//   pin        P<port 0-7><bit 0-7>
//   source     VCC or VDD (drive high), VSS (drive low), PH (pull high), PL (pull low), END (release), or a pin
//              (copy its state)
//   condition  TRUE, a pin, or a key: a letter or digit, SHIFT+x or SHF+x, CONTROL+x, CTRL+x or CTL+x, SPACE,
//              PAGEUP/PGUP, PAGEDOWN/PGDN, HOME, LEFT, UP, RIGHT, DOWN, INS/INSERT, DEL/DELETE
//
// A line that is not a usable rule is reported with its line number and skipped; the other lines still apply.
// Line ends may be LF or CR LF, and the last line needs none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A word's code and class word (sim_pins.h gives both); code 0 for a word that means nothing.
struct PinWord {
    uint32_t code = 0;
    uint32_t classWord = 0;
};
PinWord PinWordOf(std::string_view word);

// Compiles the text into g_SimPinProgram (emptied first) and returns one message per line that was skipped. The
// program exists afterwards when at least one rule was compiled.
std::vector<std::string> SimCompilePinText(std::string_view text);

// Compiles the file and shows the messages of the skipped lines in one message box. 0 when the file cannot be
// read (the program is then empty), else 1.
int SimParsePinFile(const std::string& path);

// No program, then the pin file of the project when it exists (base path + ".PIN").
void SimLoadPinFile(const std::string& basePath);
