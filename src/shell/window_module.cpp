// The entry of the window module: the program hands its start over to the windowed application here.
#include "shell/studio_app.h"

extern "C" __attribute__((visibility("default"))) int K7WindowMain(int argc, char** argv)
{
    return AppRunWindowed(argc, argv);
}
