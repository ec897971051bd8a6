// The editor window on a 100,000-line source, offscreen (QT_QPA_PLATFORM=offscreen): a keystroke typed at the
// end of the file with its repaint, and a page of scrolling with its repaint. The goal for a keystroke is well
// under one frame (16 ms): only the rows that changed are redrawn, and the caret's line is found from the cached
// node rather than by walking the list.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <string>

#include "editor/edit_document.h"
#include "editor/edit_keywords.h"
#include "editor/line_measure.h"
#include "editor/ui/edit_view.h"

namespace {

constexpr int kLines = 100000;

QApplication& App()
{
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "shell_edit_view_bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

struct BigView {
    BigView()
    {
        App();
        EditBuildKeywordHash();
        doc.OnNewDocument();
        CLineList lines;
        for (int i = 0; i < kLines; ++i) {
            LineRecord line;
            switch (i % 4) {
            case 0: line.text = "LABEL" + std::to_string(i) + ":\tMOV A,#" + std::to_string(i % 256); break;
            case 1: line.text = "\tADD A,R1\t; add \"quoted\""; break;
            case 2: line.text = "\tDB \"text;\",0x20,0FFH"; break;
            default: line.text = "\tJMP LABEL" + std::to_string(i - 3) + " // back"; break;
            }
            lines.push_back(std::move(line));
        }
        doc.lines() = std::move(lines);
        EditMeasureAllLines(doc.lines(), doc.tabWidth());
        view = std::make_unique<CMEditView>(&doc);
        view->resize(1000, 800);
        view->show();
        view->setFocus();
        QApplication::processEvents();
    }
    CMEditDoc doc;
    std::unique_ptr<CMEditView> view;
};

void BM_KeystrokeAtTheEnd(benchmark::State& state)
{
    BigView big;
    EditViewModel& model = big.view->Model();
    model.Key(EditKey::End, true, false);
    big.view->Refresh();
    QApplication::processEvents();
    int typed = 0;
    for (auto _ : state) {
        // A character, or Backspace every so often, so that the line stays short.
        if (++typed % 64 == 0) {
            for (int i = 0; i < 63; ++i)
                model.Key(EditKey::Backspace, false, false);
        } else {
            model.TypeChar('x');
        }
        big.view->Refresh();
        QApplication::processEvents();  // paints the damaged rows only
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeystrokeAtTheEnd)->Unit(benchmark::kMicrosecond);

void BM_PageDownThroughTheFile(benchmark::State& state)
{
    BigView big;
    EditViewModel& model = big.view->Model();
    for (auto _ : state) {
        if (model.Caret().line >= kLines - 1)
            model.Key(EditKey::Home, true, false);
        else
            model.Key(EditKey::PageDown, false, false);
        big.view->Refresh();
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PageDownThroughTheFile)->Unit(benchmark::kMicrosecond);

}  // namespace
