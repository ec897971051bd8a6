// Conditional assembly: the IF family with its ELSEIF forms, ELSE and ENDIF, and the data-block brackets DBS and
// DBE. A true branch is assembled by the statement loop; a false one is passed over by the block skipper, which
// reads tokens without assembling them and follows the nesting of the blocks inside it. The nesting entries live
// in the reader's frame area (reader.h), so a block must close in the source that opened it.
#pragma once

#include <cstdint>

#include "asm/front/cond_state.h"
#include "asm/front/reader.h"

// States of a nesting entry (the top entry is the innermost open block).
enum : uint32_t {
    kCondNone = 0,          // the bottom of a source's entries
    kCondTrue = 1,          // a taken IF or ELSEIF branch is assembled
    kCondElse = 2,          // the ELSE branch is assembled
    kCondSkipFalse = 3,     // skipping a false branch, no branch taken yet
    kCondSkipElseIf = 4,    // skipping the remaining ELSEIF branches after a taken one
    kCondSkipElse = 5,      // skipping the ELSE branch after a taken one
    kCondInner = 6,         // a block opened inside a skipped region
    kCondInnerElse = 7,     // its ELSE branch
    kCondInnerElseIf = 8,   // after one of its ELSEIFs
    kCondSwitchLook = 9,    // .SWITCH states 9-14 (12: a .SWITCH inside a skipped region)
    kCondSwitchInner = 12,
    kCondSwitchLast = 14,
    kCondDataBlock = kCondDataBlockEntry,  // an open DBS block: only DBE closes it
};

// Conditional classes of directive keywords (the row's value).
enum : int {
    kCondClassPlain = 1,
    kCondClassOpen = 2,
    kCondClassElseIf = 3,
    kCondClassElse = 4,
    kCondClassEndIf = 5,
    kCondClassSwitch = 6,
    kCondClassCase = 7,
    kCondClassDefault = 8,
    kCondClassEnds = 9,
};

// The condition evaluators (1 or 0).
int CondEvalExpr();
int CondEvalBlank();
int CondEvalDefined();
int CondEvalIdentical(bool caseSensitive);

// The tail of the opening directives: a true condition opens an assembled branch, a false one is skipped.
void CondOpen(int condition);
// Passes over a false branch up to the directive that ends the skip.
void CondSkipBlock();

// The directive handlers.
void AsmDirIf();
void AsmDirIfe();
void AsmDirIfb();
void AsmDirIfnb();
void AsmDirIfdef();
void AsmDirIfndef();
void AsmDirIfidn();
void AsmDirIfidni();
void AsmDirIfdif();
void AsmDirIfdifi();
void AsmDirElseif();
void AsmDirElseife();
void AsmDirElseifb();
void AsmDirElseifnb();
void AsmDirElseifdef();
void AsmDirElseifndef();
void AsmDirElseifidn();
void AsmDirElseifidni();
void AsmDirElseifdif();
void AsmDirElseifdifi();
void AsmDirElse();
void AsmDirEndif();
void AsmDirDbs();
void AsmDirDbe();
