// The text window bases offscreen: the navigation keys and the wheel reach the state through the widget, the
// scroll bar follows, Ctrl with the wheel is left unhandled, the caret shows only where it may, and the in-place
// edit's initial key, Esc, Enter and the keys that end it.
#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <string>

#include "debugger/ui/text_view.h"
#include "shell_test_support.h"

namespace {

class TextViewsTest : public ::testing::Test {
protected:
    void SetUp() override { k7test::QtApp(); }
};

TEST_F(TextViewsTest, KeysWheelAndScrollBar)
{
    Text_View view;
    view.resize(300, 10 * view.View().lineHeight + 40);
    view.View().rowCount = 100;
    view.show();
    view.setFocus();
    QApplication::processEvents();
    view.UpdateVScroll();
    const TextViewState& s = view.View();
    ASSERT_GT(s.pageRows, 0);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), s.lastTopRow);
    EXPECT_EQ(s.lastTopRow, 100 - s.pageRows);

    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(s.currentRow, 99);
    EXPECT_EQ(s.topRow, s.lastTopRow);
    EXPECT_EQ(view.verticalScrollBar()->value(), s.topRow);
    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_EQ(s.currentRow, 0);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);

    // The wheel moves the top row, not the current row; with Ctrl it is not handled.
    k7test::Wheel(view.viewport(), -120);
    EXPECT_EQ(s.topRow, QApplication::wheelScrollLines() > 0 ? QApplication::wheelScrollLines() : 3);
    EXPECT_EQ(s.currentRow, 0);
    const int top = s.topRow;
    EXPECT_FALSE(k7test::Wheel(view.viewport(), -120, Qt::ControlModifier));
    EXPECT_EQ(s.topRow, top);

    // The bar's page request keeps one row of the last page.
    view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(s.topRow, top + s.pageRows - 1);
}

TEST_F(TextViewsTest, CaretOfText2View)
{
    Text2_View view;
    Text2ViewState& s = view.View2();
    s.fixedColumns = 5;
    s.unitWidth = 3;
    s.unitCount = 16;
    s.unitsPerPage = 4;
    s.visibleDataColumns = 12;
    s.rowCount = 12;
    view.resize(400, 200);
    view.show();
    view.setFocus();
    QApplication::processEvents();
    view.UpdateHScroll();
    s.currentRow = 4;
    s.caretColumn = 53;
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(s.currentRow, 5);
    EXPECT_EQ(s.caretColumn, 6);
    EXPECT_EQ(view.horizontalScrollBar()->value(), s.firstUnit);
    EXPECT_EQ(s.hasFocus, 1);
    // A click: the caret column and row from the pixel.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(2 * s.charWidth + 1, 3 * s.RowPitch() + 1));
    EXPECT_EQ(s.caretColumn, 2);
    EXPECT_EQ(s.currentRow, s.topRow + 3);
}

TEST_F(TextViewsTest, InPlaceEditKeys)
{
    QWidget parent;
    parent.resize(300, 100);
    parent.show();
    QApplication::processEvents();
    struct Result {
        int calls = 0;
        std::string text;
    } result;
    auto done = [&result](QWidget*, const std::string& text) {
        ++result.calls;
        result.text = text;
    };
    // Opened by a digit: the digit alone, the caret after it.
    CInPlaceEdit* edit = DbgCreateInPlaceEdit(&parent, QRect(0, 0, 200, 20), "old", '7', 1, done);
    EXPECT_EQ(edit->text().toStdString(), "7");
    EXPECT_EQ(edit->cursorPosition(), 1);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.text, "7");
    QApplication::processEvents();

    // 13 (every grid) and 1 (a click) start with the old text wholly selected; Esc reports the old text.
    for (int key : {13, 1}) {
        result = {};
        edit = DbgCreateInPlaceEdit(&parent, QRect(0, 0, 200, 20), "old", key, 1, done);
        EXPECT_EQ(edit->selectedText().toStdString(), "old");
        QTest::keyClicks(edit, "new");
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_EQ(result.calls, 1);
        EXPECT_EQ(result.text, "old");
        QApplication::processEvents();
    }

    // Up ends an edit with option bit 3 when it was opened by a key; opened by a click only with Ctrl.
    result = {};
    edit = DbgCreateInPlaceEdit(&parent, QRect(0, 0, 200, 20), "x", 13, kEditUpDownEnds, done);
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(result.calls, 1);
    QApplication::processEvents();
    result = {};
    edit = DbgCreateInPlaceEdit(&parent, QRect(0, 0, 200, 20), "x", 1, kEditUpDownEnds, done);
    QTest::keyClick(edit, Qt::Key_Up);
    QTest::keyClick(edit, Qt::Key_Left);
    EXPECT_EQ(result.calls, 0);
    QTest::keyClick(edit, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(result.calls, 1);
    QApplication::processEvents();

    // DbgEndInPlaceEdit ends the open edit once, with its text.
    result = {};
    edit = DbgCreateCellEdit(&parent, QRect(0, 0, 200, 20), "abc", done);
    EXPECT_EQ(DbgOpenInPlaceEdit(&parent), edit);
    DbgEndInPlaceEdit(&parent);
    DbgEndInPlaceEdit(&parent);
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.text, "abc");
    EXPECT_EQ(DbgOpenInPlaceEdit(&parent), nullptr);
    QApplication::processEvents();
}

}  // namespace
