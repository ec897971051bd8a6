// The LCD editors' heavy steps: assigning one region that covers most of a 4096 x 4096 picture (a comb of dark
// columns joined by a dark bottom row, so that the fill turns at every column), and saving a dot-list model of
// 8192 dots.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>

#include "platform/archive.h"
#include "sim/lcd_model.h"
#include "tools/lcd_edit_grid.h"
#include "tools/lcd_edit_planes.h"

namespace {

LcdBitmap Comb(int side)
{
    LcdBitmap bitmap = LcdBlankBitmap(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (x % 4 != 3 || y == side - 1)
                LcdBitmapSetDark(bitmap, x, y, true);
    return bitmap;
}

void BM_AssignLargeRegion(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const LcdBitmap picture = Comb(side);
    for (auto _ : state) {
        state.PauseTiming();
        LcdBitmap base = picture;
        std::vector<std::optional<LcdBitmap>> planes(kLcdMinPlanes);
        LcdPlaneEditor editor(base, planes);
        state.ResumeTiming();
        benchmark::DoNotOptimize(editor.Assign(0, 0, 1, false));
    }
    state.counters["pixels"] = static_cast<double>(side) * side * 3 / 4;
}
BENCHMARK(BM_AssignLargeRegion)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_SaveDotModel(benchmark::State& state)
{
    LcdEditGrid grid;
    for (int i = 0; i < 8192; ++i)
        grid.Set(i % kLcdGridWidth, i / kLcdGridWidth, LcdCell(i >> 5, i & 31));
    LcdResetModel();
    g_LcdInfo.geometry = LcdGeometry{640, 128, 0, 0, 4, 4};
    g_LcdInfo.dots = grid.ToDots(5);
    char folder[] = "/tmp/k7lcdbenchXXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(folder) + "/MODEL.LCD";
    for (auto _ : state) {
        g_LcdInfo.dots = grid.ToDots(5);
        if (AppSaveArchive(path, g_LcdInfo) != 0)
            state.SkipWithError("the model was not saved");
    }
    unlink(path.c_str());
    rmdir(folder);
    LcdResetModel();
}
BENCHMARK(BM_SaveDotModel)->Unit(benchmark::kMillisecond);

}  // namespace
