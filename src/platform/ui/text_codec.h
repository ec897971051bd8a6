// Text between the widgets and the program's bytes. Sources, paths, messages and settings are bytes of one 8-bit
// code page; every window shows and takes them through these two functions, never through the process locale: the
// same bytes must show as the same characters whatever the user's environment, and a text typed or pasted into a
// window must come back as the bytes it stands for.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

// The bytes as characters of the code page in use.
QString UiText(std::string_view bytes);
// The characters as bytes of the code page in use; a character the page lacks becomes its substitute ('?' in
// Latin-1).
std::string UiBytes(const QString& text);

// A file name between the widgets and the program: the file system's own bytes, never the code page, so that the
// name shows as the desktop shows it and opens the file it names. A name whose bytes are not valid UTF-8 shows
// with the replacement character, and that character taken back names the folder entry it stands for when there
// is exactly one such entry (a name typed or pasted into a file dialog as it shows; a dialog's own choice of such
// an entry comes back as its bytes through UiDialogPath).
QString UiPathText(std::string_view path);
// The bytes decoded as UTF-8, or nothing when they are not valid UTF-8.
std::optional<QString> UiDecodeUtf8(std::string_view bytes);
std::string UiPathBytes(const QString& path);
// A text that the program composes from its own words and from file names (a message, a title, an Output pane
// line): a run of bytes above ASCII that is valid UTF-8 is part of a name and shows as the file system's; any
// other byte goes through the code page, as a source's text does.
QString UiTextWithPaths(std::string_view bytes);

// The code page in use: Latin-1 unless a setting names another 8-bit page that the converters know. False, and the
// page unchanged, for a name they do not know.
bool UiSetCodePage(const std::string& name);
const std::string& UiCodePage();
