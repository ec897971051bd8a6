// The Window menu: the open document windows listed as the menu opens, "Windows .." always last, and the frame's
// commands that run the Windows dialog.
#pragma once

class CommandMap;
class QMdiArea;
class QMenu;
class QWidget;

// The most document windows the menu lists; the Windows dialog shows them all.
constexpr int kWindowMenuMaxItems = 9;

// When the menu holds the "Windows .." item: lists the area's document windows ("&1 title"..., the active one
// checked; choosing one activates it) before that item, and puts that item last.
void UiFillWindowMenu(QMenu& menu, QMdiArea& area);

// The frame's command that runs the Windows dialog over the area.
void AppInstallWindowCommands(CommandMap& map, QMdiArea& area, QWidget* owner);
