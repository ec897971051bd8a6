// Text between the widgets and the program's bytes. Sources, paths, messages and settings are bytes of one 8-bit
// code page; every window shows and takes them through these two functions, never through the process locale: the
// same bytes must show as the same characters whatever the user's environment, and a text typed or pasted into a
// window must come back as the bytes it stands for.
#pragma once

#include <QString>

#include <string>
#include <string_view>

// The bytes as characters of the code page in use.
QString UiText(std::string_view bytes);
// The characters as bytes of the code page in use; a character the page lacks becomes its substitute ('?' in
// Latin-1).
std::string UiBytes(const QString& text);

// The code page in use: Latin-1 unless a setting names another 8-bit page that the converters know. False, and the
// page unchanged, for a name they do not know.
bool UiSetCodePage(const std::string& name);
const std::string& UiCodePage();
