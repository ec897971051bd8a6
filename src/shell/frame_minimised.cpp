/*
 * Keeps the window's minimised state in one atomic flag and gives the pacing hooks a plain
 * function that reads it.
 */
#include "shell/frame_minimised.h"

#include <atomic>

#include "sim/sim_pacing.h"

namespace {

std::atomic<int> g_frameMinimised{0};

}  // namespace

void AppSetFrameMinimised(bool minimised)
{
    g_frameMinimised.store(minimised ? 1 : 0);
}

int AppFrameMinimised()
{
    return g_frameMinimised.load();
}

void AppInstallFrameMinimised(bool minimisedNow)
{
    AppSetFrameMinimised(minimisedNow);
    g_SimPacingHooks.mainWindowMinimised = AppFrameMinimised;
}

void AppUninstallFrameMinimised()
{
    // The hook is cleared only while it still points here, so a replacement stays installed.
    if (g_SimPacingHooks.mainWindowMinimised == AppFrameMinimised)
        g_SimPacingHooks.mainWindowMinimised = nullptr;
    AppSetFrameMinimised(false);
}
