// Start-up of the windowed program, from the application object to the main window's first paint, offscreen
// (QT_QPA_PLATFORM=offscreen): the document templates, the frame with its status bar, menus and accelerators,
// the command line, the settings step and the first idle pass. The goal is well under a second.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>

#include "chip/program_image.h"
#include "platform/paths.h"
#include "shell/main_frame.h"
#include "shell/studio_app.h"

namespace {

// Ends the event loop at the first paint of the watched window.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QEventLoop& loop) : m_loop(loop) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            painted = true;
            m_loop.quit();
        }
        return QObject::eventFilter(watched, event);
    }
    bool painted = false;

private:
    QEventLoop& m_loop;
};

QApplication& App()
{
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "shell_startup_bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

void BM_StartUpToFirstPaint(benchmark::State& state)
{
    App();
    ImgAllocateImage();
    AppInitProgramFolder();
    for (auto _ : state) {
        CStudioApp studio({}, "k7asm");
        QEventLoop loop;
        FirstPaint watcher(loop);
        // The frame exists only inside InitInstance; its paint is caught on the application.
        qApp->installEventFilter(&watcher);
        if (!studio.InitInstance()) {
            state.SkipWithError("start-up failed");
            break;
        }
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        if (!watcher.painted)
            loop.exec();
        qApp->removeEventFilter(&watcher);
        if (!watcher.painted) {
            state.SkipWithError("the window was not painted");
            break;
        }
        state.PauseTiming();
        studio.MainFrame()->close();
        studio.ExitInstance();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
