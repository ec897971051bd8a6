// The program's own icon, on the main window and every window and dialog it opens (the window system shows it in
// title bars, task bars and window lists). The same picture is installed for the desktop as share/icons/hicolor/
// scalable/apps/k7asm.svg.
#pragma once

#include <QIcon>

// The icon, drawn at the sizes window systems ask for.
QIcon AppIcon();
