// Text on the clipboard, for the editor's Copy, Cut and Paste and for the debugger's grids: bytes of the code
// page in, bytes out.
#pragma once

#include <string>

// Puts the text on the clipboard, its line ends made LF as other programs here expect; nothing for empty text
// (false then).
bool EditOleCopyText(const std::string& text);
// The clipboard's text; empty when it holds none.
std::string EditOlePasteText();
// The clipboard offers text.
bool EditOleCanPasteText();
