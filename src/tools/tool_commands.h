// The Tools-menu commands of the image tools, by the ids the main frame's menu gives them, and the one entry
// that runs them.
#pragma once

#include "platform/command_ids.h"

// The image tools' command ids, in menu order.
inline constexpr int kToolCommandIds[] = {kCmdOutputHex, kCmdOutputMap, kCmdOutputRom, kCmdByteRom, kCmdOutputEprom,
                                          kCmdSplit,     kCmdOutputTst, kCmdReport,    kCmdOpenShort, kCmdChipInformation};

// Runs a tool command; a failed allocation inside it ends the command with "Allocate memory fail !!!" instead of
// the program.
void ToolRunGuarded(void (*command)());
// Runs an image tool's command to its end (guarded); false when the id is none of them.
bool ToolRunCommand(int id);
