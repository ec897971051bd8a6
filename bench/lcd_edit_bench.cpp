// The LCD editors' heavy steps: assigning one region that covers most of a 4096 x 4096 picture, and saving a
// dot-list model of 8192 dots. The region is a dark square inside a white frame (a glass's background shape), or a
// comb of dark columns three pixels wide joined by a dark bottom row, where the fill turns at every column: the
// worst case, a million spans.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>

#include "platform/archive.h"
#include "sim/lcd_model.h"
#include "tools/lcd_edit_grid.h"
#include "tools/lcd_edit_planes.h"

namespace {

LcdBitmap Square(int side)
{
    LcdBitmap bitmap = LcdBlankBitmap(side, side);
    for (int y = 1; y < side - 1; ++y)
        for (int x = 1; x < side - 1; ++x)
            LcdBitmapSetDark(bitmap, x, y, true);
    return bitmap;
}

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
    const LcdBitmap picture = state.range(1) ? Comb(side) : Square(side);
    for (auto _ : state) {
        state.PauseTiming();
        LcdBitmap base = picture;
        std::vector<std::optional<LcdBitmap>> planes(kLcdMinPlanes);
        LcdPlaneEditor editor(base, planes);
        state.ResumeTiming();
        benchmark::DoNotOptimize(editor.Assign(1, 1, 1, false));
    }
}
// {side, 0 square / 1 comb}
BENCHMARK(BM_AssignLargeRegion)->Args({1024, 0})->Args({4096, 0})->Args({1024, 1})->Args({4096, 1})
    ->Unit(benchmark::kMillisecond);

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
