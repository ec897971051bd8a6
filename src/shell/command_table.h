// The main window's menus as data: the frame's own menu 159 (no document open) and the full menu 169 (the editor
// template's, also kept by the application), with the command ids and menu texts of the command table, and the
// status-bar prompts of the commands that have one.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/command_routing.h"  // the menu resources' ids

struct MenuNode {
    std::string text;             // the item's text ("&Go\tF5": after the tab the key shown), a popup's title
    int id = 0;                   // the command; 0 for a separator or a popup
    std::vector<MenuNode> items;  // a popup's items

    bool IsSeparator() const { return id == 0 && items.empty(); }
    bool IsPopup() const { return !items.empty(); }
};

// The top-level popups of a menu resource (empty for an unknown id).
const std::vector<MenuNode>& MenuResource(int id);

// The first line of a command's prompt (shown in pane 0 while its item is highlighted); empty when it has none.
std::string CommandPrompt(int id);

// Every command id on a menu, in menu order (popups walked depth first).
std::vector<int> MenuCommandIds(const std::vector<MenuNode>& menu);
