// The one message box of the program. The shell installs its modal Qt box; headless, the text goes to standard
// error and the default button is taken.
#pragma once

#include <functional>
#include <string>

// Button sets and icon, as the callers combine them.
enum : unsigned {
    kMbOk = 0x00,
    kMbOkCancel = 0x01,
    kMbYesNoCancel = 0x03,
    kMbYesNo = 0x04,
    kMbRetryCancel = 0x05,
    kMbIconQuestion = 0x20,
    kMbIconWarning = 0x30,
    kMbIconInformation = 0x40,
    kMbDefButton2 = 0x100,
    kMbDefButton3 = 0x200,
};

// Buttons pressed.
enum : int { kIdOk = 1, kIdCancel = 2, kIdRetry = 4, kIdYes = 6, kIdNo = 7 };

// The caption of every message box of the program.
extern std::string g_MainCaption;

using MessageBoxHandler = std::function<int(const std::string& text, const std::string& caption, unsigned type)>;

// Installs the handler that shows boxes (an empty handler: back to the headless one); returns the one before.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The headless answer for a type: its default button (the first one unless kMbDefButton2/3 says otherwise).
int MessageBoxDefaultAnswer(unsigned type);

int AppMessageBox(const std::string& text, unsigned type);
// The same box under a caption of its own (a tool's box).
int AppMessageBoxCaption(const std::string& text, const std::string& caption, unsigned type);

// A message about a fault the user cannot mend (the program's own path, an archive that cannot be read): the text
// followed by ", please contact Quelt for HELP !!!", question icon.
int AppSupportMessage(const std::string& text);
