// The two dialog bars that nothing in the program creates, made by the tests (offscreen): the System Register bar
// (its fields from the layout text, changed values in red, typed values written back) and the tabbed hex bar (its
// pages, the cell editor over a clicked cell, the arrows and Tab between cells, writes through the page's
// callback, the dump format and the scroll bar), with the cell editor's typing, paste and Delete rules.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "debugger/run_services.h"
#include "debugger/ui/hex_cell_edit.h"
#include "debugger/ui/sys_register_bar.h"
#include "debugger/ui/tab_hbar.h"
#include "platform/notify.h"
#include "platform/run_state.h"
#include "shell_test_support.h"
#include "sim/sim_state.h"

namespace {

using namespace std::string_view_literals;

std::string Picture(const char* name) { return k7test::ShellPictureFolder() + "/" + name; }

TEST(SysRegisterBar, FieldsShowTheRegistersAndWriteWhatIsTyped)
{
    k7test::QtApp();
    const uint32_t pc = g_SimCpu.pc, a = g_SimCpu.a;
    g_SimCpu.pc = 0x1234;
    g_DbgSnapshotPc = 0x1234;
    g_SimCpu.a = 0x5A;
    g_DbgSnapshotA = 0x00;
    {
        CSysRegisterBar bar("System Register\0PC=S401\0A=S200\0Bits=S800\0"sv);
        bar.show();
        ASSERT_EQ(bar.FieldCount(), 3);
        EXPECT_EQ(bar.Field(0)->objectName(), "1");
        EXPECT_EQ(bar.Field(2)->objectName(), "3");
        ASSERT_EQ(bar.findChildren<QGroupBox*>().size(), 1);
        EXPECT_EQ(bar.findChildren<QGroupBox*>()[0]->title(), "System Register");
        bar.Refresh();
        EXPECT_EQ(bar.Field(0)->text(), "1234");
        EXPECT_EQ(bar.Field(1)->text(), "5A");
        EXPECT_EQ(bar.Field(2)->text(), "01011010");
        EXPECT_EQ(bar.Field(0)->TextColor(), QColor(0, 0, 0));
        EXPECT_EQ(bar.Field(1)->TextColor(), QColor(192, 0, 0));
        EXPECT_TRUE(bar.grab().save(QString::fromStdString(Picture("system_register_bar.png"))));

        // Typed digits are written back; a binary field takes only 0 and 1.
        bar.Field(1)->setFocus();
        bar.Field(1)->selectAll();
        QTest::keyClicks(bar.Field(1), "3g");
        EXPECT_EQ(bar.Field(1)->text(), "3");
        EXPECT_EQ(g_SimCpu.a & 0xFF, 0x03u);
        // S800 shows register code 0, the accumulator, in binary.
        bar.Field(2)->selectAll();
        QTest::keyClicks(bar.Field(2), "1210");
        EXPECT_EQ(bar.Field(2)->text(), "110");
        EXPECT_EQ(g_SimCpu.a & 0xFF, 0x06u);
        // While a run goes nothing is written.
        g_TargetBusy = 1;
        bar.Field(1)->selectAll();
        QTest::keyClicks(bar.Field(1), "7");
        EXPECT_EQ(g_SimCpu.a & 0xFF, 0x06u);
        g_TargetBusy = 0;
        bar.Refresh();
        EXPECT_EQ(bar.Field(1)->text(), "06");
        EXPECT_EQ(bar.Field(2)->text(), "00000110");
    }
    g_SimCpu.pc = pc;
    g_SimCpu.a = a;
    g_DbgSnapshotPc = 0;
    g_DbgSnapshotA = 0;
}

TEST(HexCellEdit, TypingOverwritesPastePadsAndDeleteKeepsTheWidth)
{
    k7test::QtApp();
    CHexCellEdit edit;
    std::vector<std::string> changes;
    std::vector<int> moves;
    edit.changed = [&](const QString& t) { changes.push_back(t.toStdString()); };
    edit.move = [&](int m) { moves.push_back(m); };
    edit.show();
    edit.SetEditing(true, 4);
    edit.setText("12AB");
    edit.setCursorPosition(1);
    QTest::keyClicks(&edit, "cz");
    EXPECT_EQ(edit.text(), "1CAB");
    EXPECT_EQ(edit.cursorPosition(), 2);
    QTest::keyClick(&edit, Qt::Key_D, Qt::ShiftModifier);  // not with Shift
    EXPECT_EQ(edit.text(), "1CAB");
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), "1CAB");
    // A shorter text is padded to the width first.
    edit.setText("5");
    edit.setCursorPosition(1);
    QTest::keyClicks(&edit, "e");
    EXPECT_EQ(edit.text(), "005E");
    QApplication::clipboard()->setText("x9f-12 3");
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "9F12");  // 9F123 cut to the width
    QApplication::clipboard()->setText("a");
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "000A");
    EXPECT_EQ(changes, (std::vector<std::string>{"1CAB", "005E", "9F12", "000A"}));
    QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "000A");
    for (auto key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Tab})
        QTest::keyClick(&edit, key);
    QTest::keyClick(&edit, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(moves, (std::vector<int>{kCellUp, kCellDown, kCellNext, kCellPrevious}));
    // Editing off: nothing is typed.
    edit.SetEditing(false, 0);
    QTest::keyClicks(&edit, "7");
    EXPECT_EQ(edit.text(), "000A");
}

TEST(TabHBar, PagesCellsEditorAndDump)
{
    k7test::QtApp();
    std::map<int, int> ram;
    std::vector<std::string> writes;
    int notified = 0;
    const NotifyHandler before = SetNotifyHandler(NotifyTarget::MainFrame, [&](const Notification& n) {
        if (n.code == 10)
            ++notified;
        return intptr_t{0};
    });
    const auto memory = [&](int request, int address, int value) {
        if (request == kTabHWrite) {
            writes.push_back(std::to_string(address) + "=" + std::to_string(value));
            ram[address] = value & 0x7F;  // the target keeps seven bits
        }
        const auto it = ram.find(address);
        return it == ram.end() ? address & 0xFF : it->second;
    };
    CTabHBar bar;
    bar.resize(640, 300);
    bar.SetPages({{1, "RAM", 1024, 16, memory}, {6, "Dump", 64, 16, memory}, {7, "Reg", 32, 8, memory}});
    bar.show();
    QApplication::processEvents();
    ASSERT_EQ(bar.Tabs()->count(), 3);
    EXPECT_EQ(bar.Tabs()->tabText(0), "RAM");
    EXPECT_EQ(bar.Tabs()->objectName(), "115");
    EXPECT_EQ(bar.HorizontalBar()->objectName(), "116");
    EXPECT_EQ(bar.VerticalBar()->objectName(), "117");
    EXPECT_EQ(bar.CellEdit()->objectName(), "114");
    // The wide bar offers the page's 256-byte parts.
    ASSERT_EQ(bar.Selector()->count(), 4);
    EXPECT_EQ(bar.Selector()->itemText(1), "Page1");
    EXPECT_TRUE(bar.grab().save(QString::fromStdString(Picture("tabbed_hex_bar.png"))));

    // A click on cell 0x12 places the editor there; typing writes through the callback.
    const QRect cell = bar.CellRect(0x12);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(bar.EditedCell(), 0x12);
    EXPECT_TRUE(bar.CellEdit()->isVisible());
    EXPECT_EQ(bar.CellEdit()->text(), "12");
    EXPECT_EQ(bar.CellEdit()->geometry(), cell);
    bar.CellEdit()->setCursorPosition(0);
    QTest::keyClicks(bar.CellEdit(), "a");
    // 0xA2 written, 0x22 kept: the cell shows 22 and the caret stands after the digit that differs.
    EXPECT_EQ(writes, std::vector<std::string>{"18=162"});
    EXPECT_EQ(bar.CellEdit()->text(), "22");
    EXPECT_EQ(bar.CellEdit()->cursorPosition(), 1);
    EXPECT_EQ(notified, 1);
    // The arrows and Tab move between cells; rows and columns wrap.
    QTest::keyClick(bar.CellEdit(), Qt::Key_Down);
    EXPECT_EQ(bar.EditedCell(), 0x22);
    QTest::keyClick(bar.CellEdit(), Qt::Key_Up);
    QTest::keyClick(bar.CellEdit(), Qt::Key_Up);
    EXPECT_EQ(bar.EditedCell(), 0x02);
    bar.EditCell(0x0F);
    QTest::keyClick(bar.CellEdit(), Qt::Key_Tab);
    EXPECT_EQ(bar.EditedCell(), 0x10);
    QTest::keyClick(bar.CellEdit(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(bar.EditedCell(), 0x0F);
    // A cell below the page scrolls it into view.
    bar.EditCell(0x3F0);
    EXPECT_GT(bar.TopRow(), 0);
    EXPECT_TRUE(bar.rect().contains(bar.CellEdit()->geometry().center()));
    // The scroll bar's line step moves one row.
    const int top = bar.TopRow();
    bar.VerticalBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(bar.TopRow(), top - 1);

    // The dump page.
    bar.SelectPage(1);
    EXPECT_FALSE(bar.CellEdit()->isVisible());
    EXPECT_EQ(bar.DumpLine(1).toStdString(),
              " 0010 : 10 11 22 13 14 15 16 17 - 18 19 1A 1B 1C 1D 1E 1F");
    // A register page: the editor's tip names the cell's address.
    bar.SelectPage(2);
    bar.EditCell(9);
    EXPECT_EQ(bar.CellEdit()->toolTip(), "0x0009");
    SetNotifyHandler(NotifyTarget::MainFrame, before);
}

}  // namespace
