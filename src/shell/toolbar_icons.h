// The toolbar buttons' pictures, of our own making: small shapes painted on a 16-unit grid for each command.
#pragma once

#include <QIcon>
#include <QPixmap>

// The picture of a command's button (a plain mark for a command without one of its own), in 16, 24 and 32 pixels.
// Each size is painted when first needed.
QIcon ToolButtonIcon(int command);
// The picture of a command's button painted at `size` pixels square.
QPixmap ToolButtonPicture(int command, int size);
