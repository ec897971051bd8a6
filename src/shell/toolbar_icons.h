// The toolbar buttons' pictures, of our own making: small shapes painted on a 16-unit grid for each command.
#pragma once

#include <QIcon>

// The picture of a command's button (a plain mark for a command without one of its own).
QIcon ToolButtonIcon(int command);
