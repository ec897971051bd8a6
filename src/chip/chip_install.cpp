#include "chip/chip_install.h"

#include <cstdlib>
#include <cstring>

#include "chip/chip_record.h"
#include "chip/program_image.h"

void ChipInstall()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;

    // The image exists before any other part touches it; it is given back when the process ends.
    ImgAllocateImage();
    std::atexit(ImgReleaseImage);
    // Both option index tables start out naming no list.
    std::memset(g_OptionHelpIndex, kNoOptionList, sizeof g_OptionHelpIndex);
    std::memset(g_OptionDisplayIndex, kNoOptionList, sizeof g_OptionDisplayIndex);
}
