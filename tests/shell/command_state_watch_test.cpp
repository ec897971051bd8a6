// The watch of the state that the debug and build commands' enable rules read: a signal for each part that
// changed, once per change, and none when nothing changed.
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

#include "builder/build_globals.h"
#include "platform/run_state.h"
#include "shell/command_state_watch.h"
#include "shell/shell_globals.h"
#include "shell_test_support.h"

namespace {

class CommandStateWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        k7test::QtApp();
        Clear();
    }
    void TearDown() override { Clear(); }
    static void Clear()
    {
        g_DebugSessionOpen = 0;
        g_TargetBusy = 0;
        g_LastBuildOk = 0;
        g_AsmViewActive = 0;
        g_IceAttached = 0;
        g_CommLinkUp = 0;
        g_RunState = 0;
    }
};

TEST_F(CommandStateWatchTest, EachPartSignalsOncePerChange)
{
    CCommandStateWatch watch;
    QSignalSpy session(&watch, &CCommandStateWatch::sessionChanged);
    QSignalSpy run(&watch, &CCommandStateWatch::runChanged);
    QSignalSpy build(&watch, &CCommandStateWatch::buildChanged);
    QSignalSpy view(&watch, &CCommandStateWatch::viewChanged);
    const auto counts = [&] {
        return std::vector<qsizetype>{session.count(), run.count(), build.count(), view.count()};
    };
    const auto none = std::vector<qsizetype>{0, 0, 0, 0};

    watch.Check();
    EXPECT_EQ(counts(), none);

    struct Step {
        const char* what;
        void (*change)();
        QSignalSpy* spy;
        bool argument;  // the signal's flag (session open, busy, last build good); unused for the view
    };
    const Step steps[] = {
        {"session opens", [] { g_DebugSessionOpen = 1; }, &session, true},
        {"run starts", [] { g_TargetBusy = 1; }, &run, true},
        {"run stops", [] { g_TargetBusy = 0; }, &run, false},
        {"build succeeds", [] { g_LastBuildOk = 1; }, &build, true},
        {"assembly view active", [] { g_AsmViewActive = 1; }, &view, false},
        {"session ends", [] { g_DebugSessionOpen = 0; }, &session, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        watch.Check();
        ASSERT_EQ(s.spy->count(), 1);
        if (s.spy != &view)
            EXPECT_EQ(s.spy->takeFirst().at(0).toBool(), s.argument);
        else
            s.spy->clear();
        EXPECT_EQ(counts(), none);
        // Nothing changed since: nothing is said.
        watch.Check();
        EXPECT_EQ(counts(), none);
    }

    // Two parts at once: one signal each.
    g_DebugSessionOpen = 1;
    g_TargetBusy = 1;
    watch.Check();
    EXPECT_EQ(counts(), (std::vector<qsizetype>{1, 1, 0, 0}));
    session.clear();
    run.clear();

    // A move of the focus or of the active window always re-routes the commands, even with the same flags.
    watch.NoteViewMoved();
    EXPECT_EQ(counts(), (std::vector<qsizetype>{0, 0, 0, 1}));
    view.clear();
    g_AsmViewActive = 0;
    watch.NoteViewMoved();
    EXPECT_EQ(counts(), (std::vector<qsizetype>{0, 0, 0, 1}));
}

TEST_F(CommandStateWatchTest, TheStatusBarFlagsSignalOncePerChange)
{
    CCommandStateWatch watch;
    QSignalSpy status(&watch, &CCommandStateWatch::statusChanged);
    watch.Check();
    watch.CheckStatus();
    EXPECT_EQ(status.count(), 0);

    struct Step {
        const char* what;
        void (*change)();
        StatusTexts::Flags shown;  // ice, comm link, session, run state
    };
    const Step steps[] = {
        {"session opens", [] { g_DebugSessionOpen = 1; }, {0, 0, 1, 0}},
        {"run starts", [] { g_RunState = kRunRunning; }, {0, 0, 1, kRunRunning}},
        {"register link up", [] { g_CommLinkUp = 1; }, {0, 1, 1, kRunRunning}},
        {"emulator attached", [] { g_IceAttached = 1; }, {1, 1, 1, kRunRunning}},
        {"run halts", [] { g_RunState = kRunHalted; }, {1, 1, 1, kRunHalted}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        watch.CheckStatus();
        ASSERT_EQ(status.count(), 1);
        EXPECT_TRUE(status.takeFirst().at(0).value<StatusTexts::Flags>() == step.shown);
        // Nothing changed since: nothing is said, by either check.
        watch.CheckStatus();
        watch.Check();
        EXPECT_EQ(status.count(), 0);
    }
    // The full check looks at the status bar's flags too.
    g_IceAttached = 0;
    watch.Check();
    EXPECT_EQ(status.count(), 1);
}

}  // namespace
