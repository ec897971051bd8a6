// Start-up of the windowed program, from the application object to the main window's first paint, offscreen
// (QT_QPA_PLATFORM=offscreen): the document templates, the frame with its status bar, menus and accelerators,
// the command line, the settings step and the first idle pass. The goal is well under a second.
// BM_StartUpWithLargeSource starts the same way with a 200K-line source named on the command line and ends at the
// first paint of that source's editor view: the window with the source open, which is to take under 0.3 s.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/source_folder.h"

#include "chip/program_image.h"
#include "platform/paths.h"
#include "shell/main_frame.h"
#include "shell/studio_app.h"

namespace {

// Ends the event loop at the first paint of the watched window, or of its editor view only (the viewport of a
// CMEditView) when `editorView`.
class FirstPaint : public QObject {
public:
    FirstPaint(QEventLoop& loop, bool editorView) : m_loop(loop), m_editorView(editorView) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint &&
            (!m_editorView || (watched->parent() != nullptr && watched->parent()->inherits("CMEditView")))) {
            painted = true;
            m_loop.quit();
        }
        return QObject::eventFilter(watched, event);
    }
    bool painted = false;

private:
    QEventLoop& m_loop;
    bool m_editorView;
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

// Starts the program with `args` once per iteration, up to the first paint (of an editor view when `editorView`).
void StartUpToFirstPaint(benchmark::State& state, const std::vector<std::string>& args, bool editorView)
{
    App();
    ImgAllocateImage();
    AppInitProgramFolder();
    for (auto _ : state) {
        CStudioApp studio(args, "k7asm");
        QEventLoop loop;
        FirstPaint watcher(loop, editorView);
        // The frame exists only inside InitInstance; its paint is caught on the application.
        qApp->installEventFilter(&watcher);
        if (!studio.InitInstance()) {
            state.SkipWithError("start-up failed");
            break;
        }
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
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

void BM_StartUpToFirstPaint(benchmark::State& state)
{
    StartUpToFirstPaint(state, {}, false);
}
BENCHMARK(BM_StartUpToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

// A source of `lines` lines in the shape of firmware: instructions, labels, comments and definitions.
std::string LargeSource(int lines)
{
    std::string s = "        CHIP    QL3P7077\n";
    s.reserve(static_cast<size_t>(lines) * 28);
    for (int i = 1; i < lines; ++i) {
        switch (i % 4) {
        case 0: s += "L" + std::to_string(i) + ":   MOV     A, #" + std::to_string(i % 200) + "\n"; break;
        case 1: s += "        B0MOV   0x80, A         ; store it\n"; break;
        case 2: s += "; line " + std::to_string(i) + " of the table\n"; break;
        default: s += "K" + std::to_string(i) + "     EQU     " + std::to_string(i % 256) + "\n"; break;
        }
    }
    return s;
}

void BM_StartUpWithLargeSource(benchmark::State& state)
{
    const BenchSourceFolder folder("startup", "LARGE.ASM", LargeSource(static_cast<int>(state.range(0))));
    if (folder.source.empty()) {
        state.SkipWithError("cannot write the source");
        return;
    }
    StartUpToFirstPaint(state, {folder.source}, true);
}
BENCHMARK(BM_StartUpWithLargeSource)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
