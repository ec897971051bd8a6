// The commands that every view docked in a debugging bar shares: "Docking View" (checked while the bar is docked)
// and "Hide", and the edit commands, which such a view keeps disabled while it has the focus. Each view adds its
// own commands to the same map, one slot per command.
#pragma once

#include <functional>

#include "platform/ui/command_routing.h"

class QWidget;

// A command whose update handler enables it and, with `checked`, ticks it while the rule holds.
void DbgAddViewCommand(CommandMap& map, int id, std::function<void()> slot, std::function<bool()> checked = {});
// The edit commands (57632-57644): handled, always disabled, doing nothing.
void DbgAddDisabledEditCommands(CommandMap& map);
// "Docking View" toggles the docking of the view's bar; "Hide" turns bar `barNumber` off, then runs `afterHide`.
void DbgAddBarCommands(CommandMap& map, QWidget* view, int barNumber, std::function<void()> afterHide = {});
