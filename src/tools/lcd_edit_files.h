// What the LCD editors read and write: the .LCD model in either form, loaded whole or not at all, saved
// atomically, and the model state that a save sets.
#pragma once

#include <string>

// The name the open dialog shows first. Dot editor: the target's .LCD, else "*.LCD". Plane editor: the target's
// .LCD when it exists, else its .BMP when that exists, else "*.*"; without a target "*.BM?".
std::string LcdEditDotsDefaultName(const std::string& targetPath);
std::string LcdEditPlanesDefaultName(const std::string& targetPath);

// Loads the file as dot lists or as planes (the plane array then at least 8192 long). A file that does not load
// leaves the model as it was; a zero-length file opens as an empty model. true on success. A plane-form file is
// refused as dot lists, with a message that names the plane editor.
bool LcdEditLoadDots(const std::string& path);
bool LcdEditLoadPlanes(const std::string& path);

// Saves the model; a failure is reported and changes nothing. On success g_LcdState becomes {1, 0} (dot lists)
// or {1, 1} (planes, with the chip name and the target's file name recorded). true on success.
bool LcdEditSaveDots(const std::string& path);
bool LcdEditSavePlanes(const std::string& path, const std::string& chipName, const std::string& targetFileName);
