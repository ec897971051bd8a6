// The Windows dialog over 200 open document windows, offscreen (QT_QPA_PLATFORM=offscreen): the dialog made, its
// list filled in z-order with the active window selected, and drawn once. The goal is under 20 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "support/offscreen_app.h"
#include "shell/windows_dialog.h"

namespace {

void BM_WindowsDialogLists200(benchmark::State& state)
{
    BenchOffscreenApp();
    QMdiArea area;
    area.resize(800, 600);
    for (int i = 0; i < 200; ++i) {
        auto* sub = area.addSubWindow(new QWidget);
        sub->setWindowTitle(QString("SOURCE%1.ASM").arg(i));
        sub->show();
    }
    area.show();
    QApplication::processEvents();
    for (auto _ : state) {
        CWindowsDlg dialog(area);
        dialog.show();
        dialog.List()->viewport()->repaint();
        benchmark::DoNotOptimize(dialog.List()->count());
    }
}
BENCHMARK(BM_WindowsDialogLists200)->Unit(benchmark::kMillisecond);

}  // namespace
