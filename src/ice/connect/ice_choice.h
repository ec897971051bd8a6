// What the choice dialog of the emulator link shows: five stacked buttons, for the download target (mode 0) or the
// printer port (mode 1). Kept apart from the window so that it needs no display.
#pragma once

#include <array>
#include <string>

constexpr int kIceChoiceButtons = 5;
constexpr int kIceChoiceFirstId = 1462;  // the buttons' ids are 1462-1466; a press gives id - 1462

enum IceChoiceMode : int { kIceChoiceDownload = 0, kIceChoicePort = 1 };

struct IceChoiceButton {
    std::string text;
    bool used = false;     // a button the mode does not use stays disabled below the dialog's bottom edge
    bool enabled = false;
};

// Mode 0: the three download targets (the "Internal Code" texts while the build's debug information is loaded,
// the "File" texts otherwise) and "Cancel". Mode 1: "378h", "278h" and the third candidate's address, each enabled
// by its bit of `mask`, and "User Defined" when bit 3 is set. `addedPort` is the third candidate (0: none).
std::array<IceChoiceButton, kIceChoiceButtons> IceChoiceLayout(int mode, int mask, bool debugInfoLoaded,
                                                               int addedPort);
