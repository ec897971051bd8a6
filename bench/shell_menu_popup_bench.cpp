// A popup of 40 items in the menus' own look, offscreen (QT_QPA_PLATFORM=offscreen): measured and drawn once, as
// it is when it opens. The goal is under 5 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMenu>

#include "support/offscreen_app.h"
#include "shell/menu_style.h"

namespace {

void BM_MenuPopup40Items(benchmark::State& state)
{
    BenchOffscreenApp();
    QPixmap image(16, 16);
    image.fill(Qt::darkBlue);
    for (auto _ : state) {
        QMenu menu;
        menu.setStyle(&UiMenuStyle());
        for (int i = 0; i < 40; ++i) {
            if (i % 8 == 7)
                menu.addSeparator();
            else if (i % 3 == 0)
                menu.addAction(QIcon(image), QString("&Command %1\tCtrl+Shift+F%2").arg(i).arg(i % 12 + 1));
            else
                menu.addAction(QString("Another &item %1").arg(i));
        }
        UiPrepareMenuPopup(menu);
        benchmark::DoNotOptimize(menu.sizeHint());
        benchmark::DoNotOptimize(menu.grab());
    }
}
BENCHMARK(BM_MenuPopup40Items)->Unit(benchmark::kMillisecond);

}  // namespace
