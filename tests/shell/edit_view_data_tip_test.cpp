// The debugger's data tips in the program's window: after a build, the mouse resting on a name of the source shows
// the name's text in the title tip below it. A picture of the editor window with its tip is saved.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cstdio>
#include <filesystem>
#include <string>

#include "asm/base/symbols.h"
#include "builder/build_globals.h"
#include "debugger/data_tip_text.h"
#include "editor/data_tips.h"
#include "platform/command_ids.h"
#include "platform/run_state.h"
#include "editor/ui/edit_view.h"
#include "shell/main_frame.h"
#include "platform/ui/title_tip.h"
#include "shell_test_support.h"

namespace fs = std::filesystem;

namespace {

class DataTipWindow : public k7test::ProgramWindowTest {
protected:
    void TearDown() override
    {
        // The build's results go with the test: the next window starts without a built target.
        g_LastBuildOk = 0;
        g_DebugInfoLoaded = 0;
        g_TargetPath.clear();
        k7test::ProgramWindowTest::TearDown();
    }
};

TEST_F(DataTipWindow, ANameOfTheBuildShowsItsTip)
{
    for (const char* name : {"DEMO7077.ASM", "DEMODEFS.INC"})
        fs::copy_file(std::string(K7_SOURCE_DIR "/examples/") + name, Work(name), fs::copy_options::overwrite_existing);
    const std::string source = Work("DEMO7077.ASM");
    Start({source});
    CMEditView* view = ActiveView();
    ASSERT_NE(view, nullptr);
    int line = -1;
    for (int i = 0; i < view->Model().LineCount() && line < 0; ++i)
        if (view->Model().Line(i).text.rfind("Start:", 0) == 0)
            line = i;
    ASSERT_GE(line, 0);

    auto hover = [&] {
        const QPoint over = view->CellRect(2, line).center();
        QMouseEvent move(QEvent::MouseMove, QPointF(over), QPointF(view->viewport()->mapToGlobal(over)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
    };
    auto leave = [&] {
        const QPoint off = view->CellRect(0, line + 1).center();
        QMouseEvent move(QEvent::MouseMove, QPointF(off), QPointF(view->viewport()->mapToGlobal(off)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
    };

    // Before a build the debugger has nothing to say.
    view->Model().GotoLine(line + 1);
    view->Refresh();
    QApplication::processEvents();
    hover();
    CTitleTip* tip = UiTitleTip();
    EXPECT_TRUE(tip == nullptr || !tip->isVisible());
    leave();

    g_TargetPath = source;
    ASSERT_TRUE(Frame().ExecuteCommand(kCmdBuildAssembly));
    QApplication::processEvents();
    ASSERT_EQ(g_LastBuildOk, 1);
    ASSERT_EQ(g_DebugInfoLoaded.load(), 1);
    const SymbolRecord* start = AsmFindSymbolOfKind("Start", kSymCodeLabel);
    ASSERT_NE(start, nullptr);
    char expected[64];
    std::snprintf(expected, sizeof expected, "LABEL : Start => %06X", static_cast<unsigned>(start->value));

    hover();
    tip = UiTitleTip();
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->Lines(), std::vector<std::string>{expected});
    EXPECT_EQ(g_CaretSymbolName, "Start");
    EXPECT_EQ(DbgGetCaretSymbolDefinition(), start->position);

    // The editor window with the tip drawn where it stands on the screen.
    QPixmap picture = view->grab();
    {
        QPainter painter(&picture);
        painter.drawPixmap(view->mapFromGlobal(tip->pos()), tip->grab());
    }
    EXPECT_TRUE(picture.save(QString::fromStdString(k7test::ShellPictureFolder() + "/editor_data_tip.png")));
    leave();
}

}  // namespace
