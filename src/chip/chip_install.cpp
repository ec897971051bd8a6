#include "chip/chip_install.h"

#include <cstdlib>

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
}
