// The E.V. board behind the emulator: its generation, found by feeding instructions to the evaluation chip and
// watching which registers exist; the check that the board may emulate the selected chip; the rebuild request
// when the build was made for another board generation; the register preset of family-17 boards; and the pass
// counter of a counted breakpoint.
#pragma once

// The board generation: 1 Q3KB, 2 and 3 Q3KC (3 without the GREEN-switch bit), 4 an early Q3KD, 5 Q3KD-1,
// 6 Q3KD-2, 7 a later board without a name.
extern int g_IceEvCore;
// The current build was made for the older E.V. boards (set at the start of a build while the stored board value
// is 0, see IceEvNoteBuildStart).
extern int g_IceOldBoardBuild;
// The stored board value; only the build check changes it.
extern int g_IceEvBoardValue;

// What the selected chip's description tells the E.V. identification.
struct IceEvChipTraits {
    int evClass = 0;        // the E.V. class (0-11); 0 for chips that need no special class
    int iceMode = 0;        // the ICE mode attribute
    int pcStartsAt1 = 0;    // the program starts at address 1
    // Family-17 register preset: register 198 is left alone; registers 224 and 229 are preset (224 to
    // reg224Value, 229 to 16); the alternative core presets registers 144-176 instead of 240-255.
    int keep198 = 0;
    int reg224Value = 0;    // 0: 224 is cleared with its neighbours; 255 or 1: set to that value afterwards
    int preset229 = 0;
    int altCore = 0;
    // The target may write its own ROM through a mailbox in its RAM; the alternative mailbox sits at 131/129.
    int romWrites = 0;
    int altRomMailbox = 0;
    // This version of the E.V. chip cannot clear bit 2 of STKP: a stop that reports it needs a reset.
    int stkpBit2Stuck = 0;
};
extern IceEvChipTraits g_IceEvChip;
// Takes the traits that the selected chip's description gives (target ROM writes and their mailbox) into
// g_IceEvChip; the identification calls it first.
void IceEvTakeChipTraits();

// The build start's note: the build is for an older board while the stored board value is 0.
void IceEvNoteBuildStart();

int IceEvIdentifyBoard();
int IceEvCheckChipVersion();
int IceEvCheckBuildVersion(int newBoard);
void IceEvInitFamily17Registers();

void IceSetPassCounter(int address, int count);
int IcePassCounterDone();
