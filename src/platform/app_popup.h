// The idle-time popup: a short text that the user-interface thread shows at its next idle pass, centred on the
// main window, for at least a second. The emulator link, the debugger and the run threads set it from any
// thread; the application's idle handler takes it.
#pragma once

#include <atomic>
#include <string>

// Non-zero while a popup is asked for or still showing; the idle handler clears it when it hides the popup.
extern std::atomic<int> g_PopupPending;

// Stores the text without asking for it to be shown (a later AppShowPopupText or run end shows it).
void AppSetPopupText(const std::string& text);
// Stores the text and asks the next idle pass to show it.
void AppShowPopupText(const std::string& text);
// Whether a text is waiting to be shown.
bool AppPopupTextWaiting();
// The waiting text, which is emptied (the idle handler shows what it takes).
std::string AppTakePopupText();
