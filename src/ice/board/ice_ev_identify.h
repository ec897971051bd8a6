// The E.V. board behind the emulator: its generation, found by feeding instructions to the evaluation chip and
// watching which registers exist; the check that the board may emulate the selected chip; the rebuild request
// when the build was made for another board generation; the register preset of family-17 boards; and the pass
// counter of a counted breakpoint.
#pragma once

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

// What the identification found of the E.V. board and its chip. The connect (the UI thread or the session's reset
// thread) writes it, and the start of a build writes oldBoardBuild; the run commands (the debugger's run thread) read
// it and set romWriteStop. They take turns through the session's busy flag: nothing here is locked. A reset is an
// assignment of IceEvBoardState{}.
struct IceEvBoardState {
    // The board generation: 1 Q3KB, 2 and 3 Q3KC (3 without the GREEN-switch bit), 4 an early Q3KD, 5 Q3KD-1,
    // 6 Q3KD-2, 7 a later board without a name.
    int core = 0;
    // The current build was made for the older E.V. boards (set at the start of a build while the stored board
    // value is 0, see IceEvNoteBuildStart).
    int oldBoardBuild = 0;
    // The stored board value; only the build check changes it.
    int boardValue = 0;
    IceEvChipTraits chip;
    // The flags word of the identified kind row (set by the board identification; its family is g_Ice.family).
    int kindFlags = 0;
    // Set by the stop analysis when it applied a ROM write: the run goes on instead of stopping.
    int romWriteStop = 0;
};
extern IceEvBoardState g_IceEv;
// Takes the traits that the selected chip's description gives (target ROM writes and their mailbox) into
// g_IceEv.chip; the identification calls it first.
void IceEvTakeChipTraits();

// The build start's note: the build is for an older board while the stored board value is 0.
void IceEvNoteBuildStart();

int IceEvIdentifyBoard();
int IceEvCheckChipVersion();
int IceEvCheckBuildVersion(int newBoard);
void IceEvInitFamily17Registers();

void IceSetPassCounter(int address, int count);
int IcePassCounterDone();
