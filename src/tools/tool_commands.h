// The Tools-menu commands of the image tools, by the ids the main frame's menu gives them, and the one entry
// that runs them.
#pragma once

#include <span>

#include "platform/command_ids.h"
#include "platform/command_slots.h"

// The image tools' commands, in menu order: each id with the function that runs it.
std::span<const CommandSlot> ToolCommandSlots();

// Runs a tool command; a failed allocation inside it ends the command with "Allocate memory fail !!!" instead of
// the program.
void ToolRunGuarded(void (*command)());
// Runs an image tool's command to its end (guarded); false when the id is none of them.
bool ToolRunCommand(int id);
