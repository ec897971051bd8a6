// A switch of the bar mode in the windowed program, offscreen (QT_QPA_PLATFORM=offscreen): the layout of the mode
// left is stored in TEMP (dock state and sizes) and the other mode's read and applied. The switches go between
// editing (3) and debugging (4), both with saved layouts after the first round. The goal is under 100 ms.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>

#include "support/offscreen_app.h"
#include "chip/program_image.h"
#include "platform/ide_services.h"
#include "platform/paths.h"
#include "shell/main_frame.h"
#include "shell/studio_app.h"

namespace {

void BM_BarModeSwitch(benchmark::State& state)
{
    BenchOffscreenApp();
    ImgAllocateImage();
    AppInitProgramFolder();
    CStudioApp studio({}, "k7asm");
    if (!studio.InitInstance()) {
        state.SkipWithError("start-up failed");
        return;
    }
    QApplication::processEvents();
    // The first round writes both layouts.
    UiSetBarMode(3);
    UiSetBarMode(4);
    int mode = 3;
    for (auto _ : state) {
        UiSetBarMode(mode);
        QApplication::processEvents();
        mode = mode == 3 ? 4 : 3;
    }
    studio.MainFrame()->close();
    studio.ExitInstance();
}
BENCHMARK(BM_BarModeSwitch)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
