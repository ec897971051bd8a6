// The context menus of the debugger's views: items that carry their command ids, take their state from the
// view's update handler as the menu is made, and run through the view's command handler.
#pragma once

#include "platform/ui/command_routing.h"

class QAction;
class QMenu;

QAction* DbgAddCommandItem(QMenu& menu, CommandTarget& target, const char* text, int id);
