// The register window on the Register bar of bar option 0x01 (offscreen): the four "Reg" pages, the items painted
// with the changed value in red, a digit typed at a clicked caret, the bars and the wheel moving the page by its rows,
// and the context menu's three commands through their items.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "debugger/run_services.h"
#include "debugger/target_values.h"
#include "debugger/target_values_ram.h"
#include "debugger/ui/reg_view.h"
#include "debugger/ui/text_view.h"
#include "debugger/watch_lists.h"
#include "platform/command_ids.h"
#include "platform/run_state.h"
#include "debugger/ui/debug_bars.h"
#include "shell/dock_bars.h"
#include "shell/output_bar.h"
#include "shell_test_support.h"
#include "sim/sim_state.h"
#include "sim/sim_host.h"

namespace {

bool Red(QColor c) { return c.red() > 150 && c.green() < 60 && c.blue() < 60; }

class RegisterBarPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        k7test::QtApp();
        namesBefore = g_RegisterNames;
        addressesBefore = g_RegisterAddresses;
        g_RegisterNames = {"A", "PCL", "PCH"};
        // Two 8-bit registers in plain RAM stand for PCL and PCH, so that no write moves the PC.
        g_RegisterAddresses = {TargetAddressOf(kSpaceAccumulator, 0), 0x20, 0x21};
        g_DebugSessionOpen = 1;
        g_SimCpu.a = 0x3C;
        g_DbgSnapshotA = 0x3C;
        UiCreateDockingBars(frame, 0x0D);
        frame.resize(800, 500);
        frame.show();
        g_RegisterBar->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        g_RegisterNames = namesBefore;
        g_RegisterAddresses = addressesBefore;
        g_DebugSessionOpen = 0;
        g_SimCpu.a = 0;
        g_DbgSnapshotA = 0;
    }
    RegView* Page(int i) { return qobject_cast<RegView*>(g_RegisterBar->GetPageView(i)); }

    struct AppFirst {
        AppFirst() { k7test::QtApp(); }
    } appFirst;
    k7test::BarHostScope host;
    k7test::ProgramFolderScope folder;
    QMainWindow frame;
    std::vector<std::string> namesBefore;
    std::vector<uint32_t> addressesBefore;
};

TEST_F(RegisterBarPages, FourPagesShowTheLayoutAndTakeDigits)
{
    ASSERT_EQ(g_RegisterBar->Tabs()->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g_RegisterBar->Tabs()->tabText(i).toStdString(), "Reg " + std::to_string(i + 1));
        ASSERT_NE(Page(i), nullptr);
        EXPECT_EQ(Page(i)->State().PageIndex(), i);
        EXPECT_EQ(Page(i)->State().SectionName(), "REGISTER" + std::to_string(i));
    }
    RegView* view = Page(0);
    view->resize(17 * TextViewCharWidth() + view->verticalScrollBar()->sizeHint().width() + 4, 200);
    UiRefreshSimuBars();
    QApplication::processEvents();
    ASSERT_EQ(view->State().items.size(), 3u);
    const int cw = TextViewCharWidth(), lh = TextViewLineHeight();

    // A typed digit without a click changes nothing.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_5);
    EXPECT_EQ(g_SimCpu.a, 0x3Cu);

    // A click on A's last digit (column 6), then 5: A becomes 0x35, the caret moves on, the value turns red.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(6 * cw + cw / 2, lh / 2));
    EXPECT_FALSE(view->CaretRect().isEmpty());
    EXPECT_EQ(view->CaretRect().left(), 6 * cw);
    QTest::keyClick(view, Qt::Key_5);
    EXPECT_EQ(g_SimCpu.a, 0x35u);
    EXPECT_EQ(view->State().caretColumn, 7);
    // On the "=" nothing is written.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(3 * cw + cw / 2, lh / 2));
    QTest::keyClick(view, Qt::Key_1);
    EXPECT_EQ(g_SimCpu.a, 0x35u);
    // The arrows move the caret; End goes past the widest line.
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(view->State().caretColumn, view->State().widestLine);

    view->viewport()->update();
    QApplication::processEvents();
    const QImage image = view->viewport()->grab().toImage();
    // A's value (columns 5 and 6 of row 0) in red; PCL's (unchanged) not.
    EXPECT_TRUE(k7test::AnyPixel(image, QRect(5 * cw, 0, 2 * cw, lh), Red));
    EXPECT_FALSE(k7test::AnyPixel(image, QRect(14 * cw, 0, 2 * cw, lh), Red));
    EXPECT_TRUE(g_RegisterBar->grab().save(QString::fromStdString(k7test::ShellPictureFolder() + "/register_bar_regview.png")));
    // The focus gone, the caret goes with it.
    view->clearFocus();
    QApplication::processEvents();
    EXPECT_EQ(view->State().caretPlaced, 0);
}

TEST_F(RegisterBarPages, TheBarsAndTheWheelScrollThePageByItsRows)
{
    // Ten one-byte registers in plain RAM, one item a row in a page nine characters wide.
    g_RegisterNames.clear();
    g_RegisterAddresses.clear();
    for (int i = 0; i < 10; ++i) {
        g_RegisterNames.push_back("R" + std::to_string(i));
        g_RegisterAddresses.push_back(0x20 + static_cast<uint32_t>(i));
    }
    RegView* view = Page(0);
    const int cw = TextViewCharWidth(), lh = TextViewLineHeight();
    view->resize(9 * cw + view->verticalScrollBar()->sizeHint().width() + 4,
                 4 * lh + view->horizontalScrollBar()->sizeHint().height() + 4);
    view->Refresh();
    QApplication::processEvents();
    const RegViewState& s = view->State();
    ASSERT_EQ(s.rowCount, 10);
    ASSERT_GE(s.pageRows, 3);
    ASSERT_LT(s.pageRows, 10);
    ASSERT_EQ(s.topRow, 0);

    // Nothing to scroll sideways: that bar takes no clicks; the vertical one does.
    EXPECT_FALSE(view->horizontalScrollBar()->isEnabled());
    EXPECT_TRUE(view->verticalScrollBar()->isEnabled());

    // The bar's page request keeps one row of the page before.
    view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(s.topRow, s.pageRows - 1);
    EXPECT_EQ(view->verticalScrollBar()->value(), s.topRow);
    view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(s.topRow, 0);

    // A notch of the wheel moves the rows by the desktop's wheel lines (3 when it has none); with Ctrl the wheel
    // is not the page's.
    const int lines = QApplication::wheelScrollLines() > 0 ? QApplication::wheelScrollLines() : 3;
    EXPECT_TRUE(k7test::Wheel(view->viewport(), -120));
    EXPECT_EQ(s.topRow, std::min(lines, 10 - s.pageRows));
    EXPECT_EQ(view->verticalScrollBar()->value(), s.topRow);
    const int top = s.topRow;
    EXPECT_FALSE(k7test::Wheel(view->viewport(), -120, Qt::ControlModifier));
    EXPECT_EQ(s.topRow, top);
}

TEST_F(RegisterBarPages, TheContextMenuEditsTheLayoutDocksAndHides)
{
    RegView* view = Page(0);
    ASSERT_NE(view, nullptr);
    QMenu* menu = view->ContextMenu();
    std::vector<std::string> texts;
    for (QAction* a : menu->actions())
        texts.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"Edit Aligment", "-", "Docking View", "Hide"}));
    QAction* edit = menu->actions()[0];
    QAction* docking = menu->actions()[2];
    QAction* hide = menu->actions()[3];
    EXPECT_EQ(edit->data().toInt(), kCmdRegEditAlignment);
    EXPECT_EQ(docking->data().toInt(), kCmdBarDockingView);
    EXPECT_EQ(hide->data().toInt(), kCmdBarHide);

    // "Edit Aligment": the layout in the five-line "Register" box.
    const auto askBefore = g_WatchListHooks.askString;
    static std::vector<std::string> asked;
    asked.clear();
    g_WatchListHooks.askString = [](const std::string& caption, std::string& text, int, int lines) {
        asked.push_back(caption + " " + std::to_string(lines) + " " + text);
        text = "A";
        return 1;
    };
    const std::string layoutBefore = g_RegisterLayout;
    const int dirtyBefore = g_RegisterDirty;
    g_RegisterLayout = std::string("A PCL\x01PCH");
    edit->trigger();
    EXPECT_EQ(asked, std::vector<std::string>{"Register 5 A PCL\r\nPCH"});
    EXPECT_EQ(g_RegisterLayout, "A");
    EXPECT_EQ(g_RegisterDirty, 1);
    g_WatchListHooks.askString = askBefore;
    g_RegisterLayout = layoutBefore;
    g_RegisterDirty = static_cast<uint8_t>(dirtyBefore);

    // "Docking View" is checked while the bar is docked; "Hide" hides the Register bar.
    emit menu->aboutToShow();
    EXPECT_TRUE(docking->isChecked());
    ASSERT_TRUE(UiIsBarVisible(5));
    hide->trigger();
    EXPECT_FALSE(UiIsBarVisible(5));
}

}  // namespace
