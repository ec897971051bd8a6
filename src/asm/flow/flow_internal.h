// What the two halves of the structured-flow compiler share: the block stack (flow_blocks.cpp) and the conditions
// and constructs (flow_compiler.cpp).
#pragma once

#include <cstdint>

#include "asm/flow/flow_compiler.h"

namespace flow {

// The list behind a nested header of g_Flow. A header that is not there (0 outside an IF block) gives an empty
// list of its own that is emptied again on the next such call, so that nothing is kept in it.
PoolList& ListOf(uint16_t header);

// Opens a block of the kind (kFlowRoutine, kFlowIfBlock, kFlowGroup). The nodes the block needs are asked for
// first, so that a full pool refuses the block before anything is pushed; false then.
bool PushBlock(int kind);
// Closes the current routine or IF block, undoing what opening it did.
void PopBlock();
// Closes the current parenthesis group (on ")"): its jumps join the enclosing level's lists. `operandWasGroup`:
// the group's last operand was itself a group whose jumps still wait in the group list. Returns true when the
// group was negated.
bool CloseGroup(bool operandWasGroup);
// Closes every open parenthesis group.
void CloseOpenGroups();

// The location counter as a jump-list value.
int32_t Here();

}  // namespace flow
