// Fill RAM: fills a range of target RAM with one byte, loads it from a file or saves it to a file. The values the
// user gave stay for the next time. The dialog is the user interface's; this loop runs it until the input is
// valid or the user cancels.
#pragma once

#include <functional>
#include <string>

enum FillRamMode : int { kFillByData = 0, kFillFromFile = 1, kFillSaveToFile = 2 };

struct FillRamSettings {
    int start = 0;
    int length = 1;
    int data = 0;
    int mode = kFillByData;
    std::string path;
};
extern FillRamSettings g_FillRam;

// What one run of the dialog gives back: the three texts as typed, the button that closed it and, for the two
// file buttons, the file the user chose.
struct FillRamInput {
    std::string start, length, data;
    int mode = kFillByData;
    std::string path;
};

inline constexpr const char* kFillRamZeroLength = "Length can not be zero !!";
inline constexpr const char* kFillRamTooLong = "The length too long !!";

// The text a "%X" scan reads as a number: false when it does not start with a hexadecimal number.
bool DbgScanHex(const std::string& text, int* value);

// Shows the dialog (runDialog gets the current values as "%X" texts with mode 0 and returns false on Cancel) until
// the input is valid, then fills, loads or saves the range and tells the main frame to refresh the debugger
// windows (notification code 2). 1 when the range was transferred, 0 when cancelled.
int DbgRunFillRam(const std::function<bool(FillRamInput&)>& runDialog);
