// The two word emitters. Every word the assembler produces goes through one of them: it is stored at the location
// counter in the program image with the source record that leads back to its line and the pending word tag, the
// chip's address ranges and the overwrite rule are enforced, the used-size marks rise, and the listing gets a
// record for it.
//
// State lives in asm_globals.h (code emission block): the location counter and its listing copy g_Emit.locationMark,
// the segment kind, the code flag, the pending word tag, the marks g_Emit.highestEmitted and
// g_ChipPostAssembly.usedSize, the overflow- and overwrite-reported flags and the DB pairing state.
#pragma once

#include <cstdint>

// Emits an instruction word (the low 16 bits of `word`) at the location counter. Only the .CODE segment takes
// instruction words: anywhere else the assembly stops with the segment's message. After an error of the build,
// or after a range overflow of the target, the location counter and the marks still advance but nothing is
// stored or listed.
void AsmEmitCodeWord(uint32_t word);

// Emits a data word (DB, DW, text and the like). Clears the code flag. Inside a DBS ... DBE block the second byte
// of a DB pair is merged into the high half of the word that holds the first byte and rewritten at its address.
void AsmEmitDataWord(uint32_t value);

// The range reporters: the word at the location counter lies outside the program range (Over_Code, 51) or the
// voice range (Over_Voice, 52). Both advance the location counter and the marks, then report through
// AsmErrorSkipLine; a second overflow in the same target abandons the statement without another message.
void AsmOverCodeRange();
void AsmOverVoiceRange();

// The emitter's part of the build reset: overwrite flag, marks, pending tag, current word, pair bookkeeping,
// listing switch (off until the temporary listing opens) and listing record count. The segment kind and the
// location counters belong to the segment state, which the build reset sets itself.
void AsmResetEmitter();
// The start of every target: clears the overflow-reported flags of the emitter and of the listing.
void AsmEmitBeginTarget();
