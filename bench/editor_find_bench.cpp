// Find and Replace on a 100,000-line source: a Find Next that wraps over the whole file (the text is only on the
// line above the caret), Mark All, Replace All of 100,000 matches, and the Undo and the Redo of that Replace All.
// The goals: under 20 ms, 50 ms, 500 ms, and 500 ms each.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "editor/edit_document.h"
#include "editor/edit_find.h"
#include "editor/find_requests.h"
#include "editor/line_measure.h"

namespace {

constexpr int kLines = 100000;

// Every line holds "COUNT" once (whole word); line 0 alone holds "UNIQUE".
CLineList MakeLines()
{
    CLineList lines;
    for (int i = 0; i < kLines; ++i) {
        LineRecord line;
        switch (i % 4) {
        case 0: line.text = "LABEL" + std::to_string(i) + ":\tMOV COUNT,#" + std::to_string(i % 256); break;
        case 1: line.text = "\tADD A,COUNT\t; add \"quoted\""; break;
        case 2: line.text = "\tDB \"text;\",0x20\t; COUNT"; break;
        default: line.text = "\tJMP LABEL" + std::to_string(i - 3) + " // COUNT back"; break;
        }
        lines.push_back(std::move(line));
    }
    lines.front().text += " UNIQUE";
    return lines;
}

struct Opened {
    CMEditDoc doc;
    EditViewModel view;
    EditFindState find;
    Opened()
    {
        doc.OnNewDocument();
        doc.lines() = MakeLines();
        EditMeasureAllLines(doc.lines(), doc.tabWidth());
        view.Attach(&doc);
        view.SetPageSize(100, 40);
    }
};

void BM_FindNextWrapsOverTheWholeFile(benchmark::State& state)
{
    Opened o;
    for (auto _ : state) {
        o.view.ClickAt(0, 1, false);
        const int found = EditRunFindRequest(o.view, o.find, true, EditCellRect{}, "unique", "",
                                             EditFindPresses().FindNextFlags(false, false, true));
        if (found != 1 || o.view.Caret().line != 0) {
            state.SkipWithError("the wrapped search did not find the text on the first line");
            break;
        }
    }
}
BENCHMARK(BM_FindNextWrapsOverTheWholeFile)->Unit(benchmark::kMillisecond);

void BM_MarkAll(benchmark::State& state)
{
    Opened o;
    for (auto _ : state) {
        o.view.ClearAllBookmarks();
        o.view.ClickAt(0, 0, false);
        if (EditMarkAll(o.view, o.find, "label", EditFindDialogResultFlags(false, false, true)) != 1) {
            state.SkipWithError("Mark All found nothing");
            break;
        }
    }
}
BENCHMARK(BM_MarkAll)->Unit(benchmark::kMillisecond);

int ReplaceAll(Opened& o)
{
    return EditRunFindRequest(o.view, o.find, true, EditCellRect{}, "COUNT", "COUNTER",
                              EditReplacePresses().Flags(EditReplacePresses::ReplaceAll, true, true, true));
}

void BM_ReplaceAll(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto o = std::make_unique<Opened>();
        state.ResumeTiming();
        if (ReplaceAll(*o) != 1 || o->doc.lines().front().text.find("COUNTER") == std::string::npos) {
            state.SkipWithError("Replace All replaced nothing");
            break;
        }
        state.PauseTiming();
        o.reset();
        state.ResumeTiming();
    }
    state.counters["matches"] = kLines;
}
BENCHMARK(BM_ReplaceAll)->Unit(benchmark::kMillisecond);

// undo: the Undo of a Replace All; otherwise its Redo after the Undo.
void UndoOrRedo(benchmark::State& state, bool undo)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto o = std::make_unique<Opened>();
        ReplaceAll(*o);
        if (!undo)
            o->view.Undo();
        state.ResumeTiming();
        if (undo)
            o->view.Undo();
        else
            o->view.Redo();
        state.PauseTiming();
        const bool replaced = o->doc.lines().back().text.find("COUNTER") != std::string::npos;
        if (replaced == undo) {
            state.SkipWithError("the step was not applied");
            break;
        }
        o.reset();
        state.ResumeTiming();
    }
}

void BM_UndoReplaceAll(benchmark::State& state) { UndoOrRedo(state, true); }
void BM_RedoReplaceAll(benchmark::State& state) { UndoOrRedo(state, false); }
BENCHMARK(BM_UndoReplaceAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedoReplaceAll)->Unit(benchmark::kMillisecond);

}  // namespace
