// Dialog 1506 "LCD Edit" driven offscreen: its fields, modes and mouse in dot and plane mode, and the two menu
// commands that open it.
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>

#include <filesystem>
#include <memory>
#include <vector>

#include "asm/pass/chip_select.h"
#include "builder/build_globals.h"
#include "platform/command_ids.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/run_state.h"
#include "platform/title_tip.h"
#include "shell/command_table.h"
#include "shell/main_frame.h"
#include "shell/studio_app.h"
#include "shell_test_support.h"
#include "sim/lcd_model.h"
#include "support/test_files.h"
#include "tools/lcd_edit_files.h"
#include "tools/lcd_edit_planes.h"
#include "tools/ui/lcd_edit_dialog.h"

namespace {

namespace fs = std::filesystem;
using k7test::DialogAnswerer;

// Sends synthetic mouse and key events to a live CLcdEditDlg and compares the outcome with its
// widgets, with the LcdEditGrid or plane bitmaps it edits, and with the g_Lcd globals. The dialog
// tests construct the dialog themselves, passing a grid for dot mode and a null grid for plane
// mode. The command tests trigger a main-window menu action instead and let a DialogAnswerer
// callback operate the dialogs as they open. Model, state flags and file path are process-wide, so
// the fixtures reset them around each test, and a test must fill in the geometry before it
// constructs a dialog.
std::string Picture(const std::string& name)
{
    return k7test::ShellPictureFolder() + "/" + name;
}

// Delivers one event synchronously, so a check may follow on the next line. As in Qt, button is
// the one that caused the event and buttons the set held after it: a press has the button in both,
// a move has NoButton as its cause, and a release no longer counts its button as held.
void Mouse(QWidget* canvas, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), canvas->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &event);
}

// A click (press and release) on a cell, with the left or the right button.
void Click(CLcdEditDlg& dialog, int x, int y, Qt::MouseButton button = Qt::LeftButton)
{
    const QPoint at = dialog.CellCentre(x, y);
    Mouse(dialog.Canvas(), QEvent::MouseButtonPress, at, button, button);
    Mouse(dialog.Canvas(), QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

// A left-button drag from one cell to another.
void Drag(CLcdEditDlg& dialog, int x0, int y0, int x1, int y1)
{
    Mouse(dialog.Canvas(), QEvent::MouseButtonPress, dialog.CellCentre(x0, y0), Qt::LeftButton, Qt::LeftButton);
    // A single move jumps straight to the end cell. The cells between get no event of their own,
    // so a block must be worked out from its two corners.
    Mouse(dialog.Canvas(), QEvent::MouseMove, dialog.CellCentre(x1, y1), Qt::NoButton, Qt::LeftButton);
    Mouse(dialog.Canvas(), QEvent::MouseButtonRelease, dialog.CellCentre(x1, y1), Qt::LeftButton, Qt::NoButton);
}

// Chooses a combo entry by its text in the open list, as a user does.
void ChooseMode(CLcdEditDlg& dialog, const char* text)
{
    QComboBox* combo = dialog.ModeCombo();
    const int target = combo->findText(text);
    // findText returns -1 for an unknown text. The fatal check ends just this helper, not the test
    // that called it.
    ASSERT_GE(target, 0) << text;
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    // This moves the highlight in the open list; the Return key below makes the choice. Calling
    // setCurrentIndex on the combo would skip the activated signal that Qt keeps for a user's
    // choice.
    list->setCurrentIndex(combo->model()->index(target, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
}

// Converts to std::string so that a failed comparison prints the entries readably and checks their
// order as well as their texts.
std::vector<std::string> ComboTexts(const QComboBox* combo)
{
    std::vector<std::string> texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.push_back(combo->itemText(i).toStdString());
    return texts;
}

// Goes through the spin box's own signal, as the arrows would. QSpinBox clamps the value to its
// range and emits valueChanged just when the value differs, so setting the present value runs no
// handler.
void SetField(QSpinBox* spin, int value)
{
    spin->setValue(value);
}

class LcdEditDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object must exist before a widget is made.
        k7test::QtApp();
        LcdResetModel();
        g_LcdState[0] = g_LcdState[1] = 0;
        g_LcdFilePath.clear();
        // The tip recorder outlives a test, so old entries would satisfy a check that looks at the
        // last tip shown.
        HeadlessTitleTipService().shown.clear();
    }
    void TearDown() override
    {
        // Tests in the same process share these globals; a model left behind would become the
        // starting state of the next one.
        LcdResetModel();
        g_LcdState[0] = g_LcdState[1] = 0;
        g_LcdFilePath.clear();
    }
};

TEST_F(LcdEditDialog, DotModeFieldsModesAndPen)
{
    // The order is x, y, seg, com, zoom, simSize: 24 by 12 cells, pen at (0, 0), 8 screen pixels
    // to a cell.
    g_LcdInfo.geometry = LcdGeometry{24, 12, 0, 0, 8, 4};
    LcdEditGrid grid;
    CLcdEditDlg dialog(false, &grid);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    EXPECT_EQ(dialog.windowTitle().toStdString(), "LCD Edit");
    // Before the mouse has been over the canvas the numbers are blank while the captions stay.
    EXPECT_EQ(dialog.Status()->text().toStdString(), "SEG :      COM :    \nX :           Y :");
    EXPECT_EQ(ComboTexts(dialog.ModeCombo()),
              (std::vector<std::string>{"At Same Point", "Auto-Inc. SEG", "Auto-Inc. COM", "Auto-Dec. SEG",
                                        "Auto-Dec. COM", "Clear Block", "Move Block", "X-SEG Y-COM", "X-COM Y-SEG",
                                        "Transfer Code"}));
    struct Range {
        int id, min, max;
    };
    // COM ends at 31 because MAX COM is 32 after the model reset; lowering MAX COM lowers this
    // limit too, as LoweringMaxComAsksOnce shows.
    for (const Range& r : {Range{kLcdIdSeg, 0, 255}, Range{kLcdIdCom, 0, 31}, Range{kLcdIdX, 0, 639},
                           Range{kLcdIdY, 0, 127}, Range{kLcdIdZoom, 2, 10}, Range{kLcdIdSimSize, 2, 10}}) {
        ASSERT_NE(dialog.Field(r.id), nullptr) << r.id;
        EXPECT_EQ(dialog.Field(r.id)->minimum(), r.min) << r.id;
        EXPECT_EQ(dialog.Field(r.id)->maximum(), r.max) << r.id;
    }
    EXPECT_EQ(dialog.Canvas()->size(), QSize(24 * 8, 12 * 8));
    // The pen modes use a drawn cursor; the block fill modes switch to a cross.
    EXPECT_EQ(dialog.Canvas()->cursor().shape(), Qt::BitmapCursor);

    // At Same Point: the pen stays; the right button empties.
    Click(dialog, 2, 3);
    // The same dot may cover several cells: (2, 3) and (4, 3) both hold (0, 0), and emptying one
    // below leaves the other.
    Click(dialog, 4, 3);
    EXPECT_EQ(grid.At(2, 3), LcdCell(0, 0));
    Click(dialog, 2, 3, Qt::RightButton);
    EXPECT_EQ(grid.At(2, 3), kLcdCellEmpty);
    EXPECT_EQ(grid.At(4, 3), LcdCell(0, 0));

    // Auto-Inc. SEG: each release moves the pen on, through the SEG field, and wraps after 255.
    ChooseMode(dialog, "Auto-Inc. SEG");
    EXPECT_EQ(dialog.Mode(), kLcdModeIncSeg);
    // Starting at 254, the first click draws 254 and the second 255, after which the pen stands at
    // 0. This reaches the wrap in two clicks.
    SetField(dialog.Field(kLcdIdSeg), 254);
    Click(dialog, 0, 0);
    Click(dialog, 1, 0);
    EXPECT_EQ(grid.At(0, 0), LcdCell(254, 0));
    EXPECT_EQ(grid.At(1, 0), LcdCell(255, 0));
    EXPECT_EQ(dialog.Field(kLcdIdSeg)->value(), 0);
    // The model follows the automatic step, not just a typed value.
    EXPECT_EQ(g_LcdInfo.geometry.seg, 0);

    // Auto-Dec. COM wraps below 0 to MAX COM - 1.
    ChooseMode(dialog, "Auto-Dec. COM");
    // The pen's COM is still 0, so one release is enough to step below the range.
    Click(dialog, 2, 0);
    EXPECT_EQ(dialog.Field(kLcdIdCom)->value(), 31);

    // A move without a button shows the cell.
    Mouse(dialog.Canvas(), QEvent::MouseMove, dialog.CellCentre(1, 0), Qt::NoButton, Qt::NoButton);
    // SEG and COM are padded to two digits and X and Y to three; a longer number such as 255 is
    // shown whole.
    EXPECT_EQ(dialog.Status()->text().toStdString(), "SEG : 255 COM : 00\nX : 001    Y : 000");
    Mouse(dialog.Canvas(), QEvent::MouseMove, dialog.CellCentre(9, 9), Qt::NoButton, Qt::NoButton);
    // An empty cell blanks SEG and COM but still reports its position.
    EXPECT_EQ(dialog.Status()->text().toStdString(), "SEG :      COM :     \nX : 009    Y : 009");

    // Enter closes nothing, in the dialog or in a field.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QTest::keyClick(dialog.Field(kLcdIdSeg), Qt::Key_Enter);
    EXPECT_TRUE(dialog.isVisible());
    // A result of 0 together with a visible window shows that neither accept nor reject took
    // effect.
    EXPECT_EQ(dialog.result(), 0);

    // A typed X is taken only within 0..639; an accepted one re-lays the grid out.
    QSpinBox* x = dialog.Field(kLcdIdX);
    // Selecting the whole text first makes the typed digits replace the old value instead of being
    // added to it.
    QTest::keyClick(x, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(x, "700");
    QTest::keyClick(x, Qt::Key_Return);
    // Which number remains after typing 700 is left open. What must hold is that it lies in range
    // and that field and model agree.
    EXPECT_LE(g_LcdInfo.geometry.x, 639);
    EXPECT_EQ(g_LcdInfo.geometry.x, x->value());
    QTest::keyClick(x, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(x, "30");
    QTest::keyClick(x, Qt::Key_Return);
    EXPECT_EQ(g_LcdInfo.geometry.x, 30);
    // 30 cells at zoom 8 make 240 pixels; the height does not depend on X.
    EXPECT_EQ(dialog.Canvas()->width(), 30 * 8);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.grab().save(QString::fromStdString(Picture("lcd_edit_dots.png"))));
}

// Changes one field per step and compares the whole geometry, so a handler that writes to the
// wrong member or disturbs another one fails. The expected values accumulate: a step keeps what
// the earlier steps set, so the rows cannot be reordered on their own.
TEST_F(LcdEditDialog, EachFieldGoesIntoTheModelThroughItsOwnHandler)
{
    g_LcdInfo.geometry = LcdGeometry{24, 12, 0, 0, 8, 4};
    LcdEditGrid grid;
    CLcdEditDlg dialog(false, &grid);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // A reference, not a copy, so each comparison sees the model as the handler has just left it.
    const LcdGeometry& g = g_LcdInfo.geometry;
    struct Step {
        int id, value;
        LcdGeometry model;  // x, y, seg, com, zoom, simSize
        int canvasWidth, canvasHeight;
    };
    // SEG and COM leave the canvas at 192 by 96. X makes it 240 wide, Y 160 high, zoom 5 shrinks
    // it to 150 by 100, and the simulation size does not touch it.
    for (const Step& step : {Step{kLcdIdSeg, 7, {24, 12, 7, 0, 8, 4}, 24 * 8, 12 * 8},
                             Step{kLcdIdCom, 5, {24, 12, 7, 5, 8, 4}, 24 * 8, 12 * 8},
                             Step{kLcdIdX, 30, {30, 12, 7, 5, 8, 4}, 30 * 8, 12 * 8},
                             Step{kLcdIdY, 20, {30, 20, 7, 5, 8, 4}, 30 * 8, 20 * 8},
                             Step{kLcdIdZoom, 5, {30, 20, 7, 5, 5, 4}, 30 * 5, 20 * 5},
                             Step{kLcdIdSimSize, 3, {30, 20, 7, 5, 5, 3}, 30 * 5, 20 * 5}}) {
        SCOPED_TRACE(step.id);
        SetField(dialog.Field(step.id), step.value);
        // Comparing vectors prints the six numbers of both sides when a step fails.
        EXPECT_EQ(std::vector<int>({g.x, g.y, g.seg, g.com, g.zoom, g.simSize}),
                  std::vector<int>({step.model.x, step.model.y, step.model.seg, step.model.com, step.model.zoom,
                                    step.model.simSize}));
        EXPECT_EQ(dialog.Canvas()->width(), step.canvasWidth);
        EXPECT_EQ(dialog.Canvas()->height(), step.canvasHeight);
    }
    // SEG and COM are the pen that a click draws with.
    Click(dialog, 1, 1);
    EXPECT_EQ(grid.At(1, 1), LcdCell(7, 5));
}

// Runs the block modes in sequence on one grid, so later steps rely on the cells that earlier ones
// left. The pen stays at (3, 2) throughout, since a block fill does not advance it.
TEST_F(LcdEditDialog, DotModeBlocksAndFills)
{
    g_LcdInfo.geometry = LcdGeometry{40, 20, 3, 2, 6, 4};
    LcdEditGrid grid;
    CLcdEditDlg dialog(false, &grid);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    ChooseMode(dialog, "X-SEG Y-COM");
    EXPECT_EQ(dialog.Canvas()->cursor().shape(), Qt::CrossCursor);
    Drag(dialog, 5, 5, 8, 7);
    EXPECT_EQ(grid.At(5, 5), LcdCell(3, 2));
    // The start cell gets the pen, and the distance from it is added: (8, 7) is 3 right and 2 down
    // of (5, 5), giving SEG 3 + 3 = 6 and COM 2 + 2 = 4.
    EXPECT_EQ(grid.At(8, 7), LcdCell(6, 4));
    EXPECT_EQ(grid.At(6, 7), LcdCell(4, 4));
    // The status already shows the dot just filled in at the end cell, without another mouse move.
    EXPECT_EQ(dialog.Status()->text().toStdString(), "SEG : 06 COM : 04\nX : 008    Y : 007");

    ChooseMode(dialog, "X-COM Y-SEG");
    // Dragged leftwards, the numbers still rise from the start cell. At (18, 11) the two columns
    // go to COM, 2 + 2 = 4, and the one row to SEG, 3 + 1 = 4.
    Drag(dialog, 20, 10, 18, 11);
    EXPECT_EQ(grid.At(20, 10), LcdCell(3, 2));
    EXPECT_EQ(grid.At(18, 11), LcdCell(4, 4));

    ChooseMode(dialog, "Clear Block");
    // Dragged from the lower right to the upper left, so the corners must be put in order first.
    // The block is columns 7 to 8 and rows 6 to 7; (6, 7) lies just outside and keeps its dot.
    Drag(dialog, 8, 7, 7, 6);
    EXPECT_EQ(grid.At(7, 6), kLcdCellEmpty);
    EXPECT_EQ(grid.At(8, 7), kLcdCellEmpty);
    EXPECT_EQ(grid.At(6, 7), LcdCell(4, 4));

    // Move Block: a release selects, the next press cuts and pastes at the cell under the cursor.
    ChooseMode(dialog, "Move Block");
    Drag(dialog, 5, 5, 6, 5);
    // Selecting alone changes nothing in the grid.
    EXPECT_EQ(grid.At(5, 5), LcdCell(3, 2));
    // The hover comes before the picture so that the selected block is pending at the new place
    // when it is taken.
    Mouse(dialog.Canvas(), QEvent::MouseMove, dialog.CellCentre(30, 15), Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(dialog.grab().save(QString::fromStdString(Picture("lcd_edit_dots_move_block.png"))));
    Click(dialog, 30, 15);
    EXPECT_EQ(grid.At(5, 5), kLcdCellEmpty);
    EXPECT_EQ(grid.At(30, 15), LcdCell(3, 2));
    // The block keeps its shape: (6, 5) was one cell right of the corner, so its dot (4, 2) lands
    // one cell right of (30, 15).
    EXPECT_EQ(grid.At(31, 15), LcdCell(4, 2));
    // A right press drops a selection without moving it.
    Drag(dialog, 30, 15, 31, 15);
    Click(dialog, 0, 0, Qt::RightButton);
    // Were the selection still alive, this left press would cut the block and paste it at (0, 0),
    // and the next check would fail.
    Click(dialog, 0, 0);
    EXPECT_EQ(grid.At(30, 15), LcdCell(3, 2));

    // Transfer Code: the combo returns to the mode in force; without a block it says so.
    k7test::ScriptedBoxes boxes;
    ChooseMode(dialog, "Transfer Code");
    EXPECT_EQ(dialog.ModeCombo()->currentText().toStdString(), "Move Block");
    EXPECT_EQ(dialog.Mode(), kLcdModeMoveBlock);
    // Fatal, because the next line indexes the list.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Can't find a block to transfer ...");

    // With a block of two rows and a model path, the pattern source is written beside the model.
    const std::string dir = MakeTempDir();
    // The pattern's name comes from the model path, with .LCD replaced by .PAT in the same folder.
    g_LcdFilePath = dir + "/PANEL.LCD";
    ChooseMode(dialog, "X-SEG Y-COM");
    // The filled block remains the current block, so Transfer Code needs no separate selection.
    Drag(dialog, 0, 18, 9, 19);
    ChooseMode(dialog, "Transfer Code");
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text, dir + "/PANEL.PAT be generated ...");
    EXPECT_EQ(dialog.Mode(), kLcdModeFillXSeg);
    const std::string pattern = ReadFileBytes(dir + "/PANEL.PAT");
    EXPECT_EQ(pattern.substr(0, 8), "@LP2DP\tm");
    // Tabs and line ends belong to the comparison, so a change in the layout of the generated
    // source fails here too.
    EXPECT_NE(pattern.find("\n\tb0mov\tl, #0x02\n\t@LP2DP\t0, 0x3.3\n"), std::string::npos);
    fs::remove_all(dir);
}

// Covers the three outcomes of editing MAX COM: a refused loss of dots, an accepted one, and
// changes that lose nothing. The blocks depend on each other: the last one starts from the 16 set
// by the second.
TEST_F(LcdEditDialog, LoweringMaxComAsksOnce)
{
    g_LcdInfo.geometry = LcdGeometry{20, 4, 0, 0, 4, 4};
    LcdEditGrid grid;
    // The three dots sit around the new limit of 16: COM 15 is the highest that fits, 16 the first
    // that does not, and 31 the highest under the old limit.
    grid.Set(0, 0, LcdCell(1, 15));
    grid.Set(1, 0, LcdCell(1, 16));
    grid.Set(2, 0, LcdCell(1, 31));
    CLcdEditDlg dialog(false, &grid);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QLineEdit* maxCom = dialog.MaxComField();
    EXPECT_EQ(maxCom->text().toStdString(), "32");

    {
        k7test::ScriptedBoxes boxes({kIdNo});
        maxCom->setText("16");
        // setText alone commits nothing to the model; Return does, and it brings up the question.
        QTest::keyClick(maxCom, Qt::Key_Return);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "Remove some LCD dot because COM smaller");
        EXPECT_EQ(boxes.boxes[0].type, kMbYesNo | kMbIconQuestion);
        // Answering No restores three things: the text in the field, the global limit, and the
        // dots.
        EXPECT_EQ(maxCom->text().toStdString(), "32");
        EXPECT_EQ(g_LcdMaxCom, 32);
        EXPECT_EQ(grid.At(1, 0), LcdCell(1, 16));
    }
    {
        k7test::ScriptedBoxes boxes({kIdYes});
        maxCom->setText("16");
        QTest::keyClick(maxCom, Qt::Key_Return);
        EXPECT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(g_LcdMaxCom, 16);
        // The shift goes along with the limit: 5 for 16 and 7 for 64 below, in both cases one more
        // than the base-2 logarithm.
        EXPECT_EQ(g_LcdComShift, 5);
        EXPECT_EQ(grid.At(0, 0), LcdCell(1, 15));
        EXPECT_EQ(grid.At(1, 0), kLcdCellEmpty);
        EXPECT_EQ(grid.At(2, 0), kLcdCellEmpty);
        // The COM field's range shrinks at once, so the pen cannot pick a COM beyond the new
        // limit.
        EXPECT_EQ(dialog.Field(kLcdIdCom)->maximum(), 15);
    }
    {
        // Out of range puts the value back; raising asks nothing.
        k7test::ScriptedBoxes boxes;
        maxCom->setText("2");
        QTest::keyClick(maxCom, Qt::Key_Return);
        EXPECT_EQ(maxCom->text().toStdString(), "16");
        maxCom->setText("64");
        QTest::keyClick(maxCom, Qt::Key_Return);
        // Covers both edits above, since one recorder was in place for the two of them.
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_EQ(g_LcdMaxCom, 64);
        EXPECT_EQ(g_LcdComShift, 7);
    }
}

TEST_F(LcdEditDialog, ScrollBarMovesByCells)
{
    // 127 rows at zoom 10 need 1270 pixels, more than the canvas is allowed.
    g_LcdInfo.geometry = LcdGeometry{64, 127, 0, 0, 10, 4};
    LcdEditGrid grid;
    // A dot in the last row gives the status something to show once the view is scrolled down.
    grid.Set(0, 126, LcdCell(0, 0));
    CLcdEditDlg dialog(false, &grid);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The canvas may take three quarters of the screen height, cut down to whole cells. On a
    // screen 768 pixels high that is 576, then 57 cells or 570 pixels, which leaves a scroll
    // maximum of 127 - 57 = 70.
    const int largest = QGuiApplication::primaryScreen()->geometry().height() * 3 / 4 / 10 * 10;
    // The test needs a grid that does not fit. From a screen height of 1694 pixels this condition
    // fails, as three quarters of it reach 1270.
    ASSERT_LT(largest, 1270);
    EXPECT_EQ(dialog.Canvas()->height(), largest);
    EXPECT_EQ(dialog.ScrollBar()->maximum(), 127 - largest / 10);
    // The bar counts cells, not pixels, so one step is one row whatever the zoom.
    EXPECT_EQ(dialog.ScrollBar()->singleStep(), 1);
    dialog.ScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(dialog.ScrollBar()->value(), 1);
    dialog.ScrollBar()->setValue(dialog.ScrollBar()->maximum());
    // Cell coordinates are those of the grid, not of the visible part: row 126 is addressed and
    // reported as 126 after scrolling.
    Mouse(dialog.Canvas(), QEvent::MouseMove, dialog.CellCentre(0, 126), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(dialog.Status()->text().toStdString(), "SEG : 00 COM : 00\nX : 000    Y : 126");
}

// Plane mode works on connected dark regions of an imported picture, not on single cells. A click
// moves the region under the mouse from the base picture to the plane of the pen's dot, and a
// right click moves it back. The planes are indexed by (SEG << 5) + COM.
TEST_F(LcdEditDialog, PlaneModeRegionsAndMoveModes)
{
    // 16 x 2: three shapes.
    std::vector<uint32_t> pixels(32, 0xFFFFFF);
    // An index is y * 16 + x. The shapes are pixels 0 to 3 of row 0, pixels 8 and 9 of row 0, and
    // a corner of (13, 0), (13, 1) and (14, 1).
    for (int x : {0, 1, 2, 3, 8, 9, 13, 16 + 13, 16 + 14})
        pixels[x] = 0;
    ASSERT_EQ(LcdImportPicture(16, 2, {0, 0xFFFFFF}, pixels), LcdPictureResult::kOk);
    // Set after the import, which supplies the picture's size, and before the dialog reads the
    // geometry.
    g_LcdInfo.geometry.zoom = 6;
    CLcdEditDlg dialog(true, nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    EXPECT_EQ(ComboTexts(dialog.ModeCombo()),
              (std::vector<std::string>{"At Same Point", "Auto-Inc. SEG", "Auto-Dec. SEG", "Move-Inc. SEG",
                                        "Move-Dec. SEG", "Auto-Inc. COM", "Auto-Dec. COM", "Move-Inc. COM",
                                        "Move-Dec. COM"}));
    EXPECT_TRUE(dialog.Field(kLcdIdX)->isReadOnly());
    // The picture fixes the size, so the X field's range collapses to the single value 16.
    EXPECT_EQ(dialog.Field(kLcdIdX)->minimum(), 16);
    EXPECT_EQ(dialog.Field(kLcdIdX)->maximum(), 16);
    EXPECT_EQ(dialog.Field(kLcdIdY)->maximum(), 2);
    EXPECT_FALSE(dialog.MaxComField()->isEnabled());
    EXPECT_EQ(dialog.Field(kLcdIdZoom)->maximum(), 6);
    EXPECT_EQ(dialog.Field(kLcdIdZoom)->minimum(), 1);

    SetField(dialog.Field(kLcdIdCom), 1);
    Click(dialog, 1, 0);
    // A plane has no bitmap until a region goes into it, so the pointer is checked before use. SEG
    // 0 and COM 1 give index 1.
    ASSERT_TRUE(g_BmpInfo.planeBitmaps[1]);
    // The click was on pixel 1; finding pixel 3 in the plane and pixel 0 gone from the base shows
    // that the whole shape moved.
    EXPECT_TRUE(g_BmpInfo.planeBitmaps[1]->Dark(3, 0));
    EXPECT_FALSE(g_LcdBaseBitmap.Dark(0, 0));

    // Hovering an assigned pixel: the status and the title tip name its dot.
    Mouse(dialog.Canvas(), QEvent::MouseMove, dialog.CellCentre(2, 0), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(dialog.Status()->text().toStdString(), "SEG : 00 COM : 01\nX : 002    Y : 000");
    // back() on an empty list is undefined, hence the fatal check.
    ASSERT_FALSE(HeadlessTitleTipService().shown.empty());
    EXPECT_EQ(HeadlessTitleTipService().shown.back(), "Seg : 0   Com : 1");

    // Move-Inc. SEG: the pen moves on after each region and back at the release.
    ChooseMode(dialog, "Move-Inc. SEG");
    Mouse(dialog.Canvas(), QEvent::MouseButtonPress, dialog.CellCentre(8, 0), Qt::LeftButton, Qt::LeftButton);
    // The press gave pixels 8 and 9 to SEG 0, then moved the pen to SEG 1 for the next region of
    // the same drag.
    EXPECT_EQ(dialog.Pen().seg, 1);
    Mouse(dialog.Canvas(), QEvent::MouseMove, dialog.CellCentre(13, 1), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(dialog.Pen().seg, 2);
    Mouse(dialog.Canvas(), QEvent::MouseButtonRelease, dialog.CellCentre(13, 1), Qt::LeftButton, Qt::NoButton);
    // After the second region the pen stood at 2. The release takes back that last step, leaving
    // the pen on the SEG used last.
    EXPECT_EQ(dialog.Pen().seg, 1);
    ASSERT_TRUE(g_BmpInfo.planeBitmaps[(1 << 5) + 1]);
    EXPECT_TRUE(g_BmpInfo.planeBitmaps[(0 << 5) + 1]->Dark(9, 0));
    EXPECT_TRUE(g_BmpInfo.planeBitmaps[(1 << 5) + 1]->Dark(14, 1));
    // The pen had reached SEG 2 during the drag, but no region was given to it, so index 65 has no
    // bitmap.
    EXPECT_FALSE(g_BmpInfo.planeBitmaps[(2 << 5) + 1]);
    EXPECT_TRUE(dialog.grab().save(QString::fromStdString(Picture("lcd_edit_planes.png"))));

    // The right button gives the pen's region back to the base picture.
    Click(dialog, 14, 1, Qt::RightButton);
    EXPECT_TRUE(g_LcdBaseBitmap.Dark(13, 1));
    EXPECT_FALSE(g_BmpInfo.planeBitmaps[(1 << 5) + 1]->Dark(13, 1));
}

// How many Tabs take the focus from the LCD editor's file name to its file dialog's "New" button.
constexpr int kTabsToNew = 2;  // past the file type; New stands first in the button column

// The file dialog's "New" button, beside Open and Cancel.
QPushButton* NewButton(QWidget& dialog)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == "New")
            return button;
    // Null tells the caller that the dialog has no such button; one test uses that as its check.
    return nullptr;
}

// The commands through the main window's menu items.
class LcdEditCommands : public LcdEditDialog {
protected:
    // The program folder must be set before the application starts. A fatal failure here skips the
    // test body, but TearDown still runs, which is why it checks app for null.
    void SetUp() override
    {
        LcdEditDialog::SetUp();
        dir = MakeTempDir();
        AppSetProgramFolder(programFolder.path());
        app = std::make_unique<CStudioApp>(std::vector<std::string>{}, "/opt/k7/K7ASM215");
        ASSERT_TRUE(app->InitInstance());
        // Just a path: the file is not created. Its name without the folder is what the plane
        // editor records as its target.
        g_TargetPath = dir + "/DEMO.ASM";
    }
    void TearDown() override
    {
        if (app)
            app->ExitInstance();
        app.reset();
        g_TargetBusy = 0;
        g_TargetPath.clear();
        fs::remove_all(dir);
        LcdEditDialog::TearDown();
    }

    // Returns the command's menu item after checking its text and its enabling rule. It leaves the
    // target idle and the item enabled, which callers depend on, because trigger() does nothing on
    // a disabled QAction.
    QAction* Item(int id, const char* text)
    {
        // The Tools menu belongs to the editor's menu.
        app->MainFrame()->SetMenuResource(kMenuEditor);
        QAction* item = app->MainFrame()->ActionFor(id);
        EXPECT_NE(item, nullptr);
        if (!item)
            return nullptr;
        EXPECT_EQ(item->text().toStdString(), text);
        auto* menu = qobject_cast<QMenu*>(item->parent());
        EXPECT_NE(menu, nullptr);
        // Disabled while the target runs, enabled when idle.
        g_TargetBusy = 1;
        // The busy flag alone does not change the item; this update carries it over.
        app->MainFrame()->UpdateMenuItems(menu);
        EXPECT_FALSE(item->isEnabled());
        g_TargetBusy = 0;
        app->MainFrame()->UpdateMenuItems(menu);
        EXPECT_TRUE(item->isEnabled());
        return item;
    }

    std::string dir;
    k7test::ProgramFolderScope programFolder;
    k7test::RecordingParts parts;
    // Takes the address of parts, so it must be declared after it. Members are destroyed in
    // reverse order, which also puts app, declared last, first in line.
    k7test::PartsScope scope{&parts};
    std::unique_ptr<CStudioApp> app;
};

TEST_F(LcdEditCommands, EditTheLcdPaneOpensLoadsAndSaves)
{
    // The target's model: one pixel (3, 1) of dot (2, 5), 10 x 4 pixels.
    g_LcdInfo.geometry = LcdGeometry{10, 4, 0, 0, 8, 4};
    g_LcdInfo.dots.assign(8192, std::nullopt);
    // The 8192 entries are 256 SEG by 32 COM, so dot (2, 5) has index 69. A pixel is packed as y
    // in the high half and x in the low half: (3, 1) is 65536 + 3.
    g_LcdInfo.dots[(2 << 5) + 5] = std::vector<uint32_t>{(1u << 16) | 3};
    ASSERT_TRUE(LcdEditSaveDots(dir + "/DEMO.LCD"));
    // Emptying the model after saving means that whatever the editor shows must have come from the
    // file.
    LcdResetModel();
    g_LcdState[0] = 0;

    QAction* item = Item(kCmdLcdEdit, "LCD Edit ...");
    ASSERT_NE(item, nullptr);
    std::string title, accept, reject;
    bool hasNew = false;
    bool sawCell = false;
    // Called for each dialog that opens, so the dynamic type decides what to do: first the file
    // dialog, then the editor.
    DialogAnswerer answerer([&](QWidget* w) {
        if (auto* files = dynamic_cast<QFileDialog*>(w)) {
            title = files->windowTitle().toStdString();
            accept = files->labelText(QFileDialog::Accept).toStdString();
            reject = files->labelText(QFileDialog::Reject).toStdString();
            hasNew = NewButton(*files) != nullptr;
            files->selectFile(QString::fromStdString(dir + "/DEMO.LCD"));
            // QFileDialog makes accept() protected; through the QDialog base it is public and
            // still runs the file dialog's own version.
            static_cast<QDialog*>(files)->accept();
        } else if (auto* lcd = dynamic_cast<CLcdEditDlg*>(w)) {
            Mouse(lcd->Canvas(), QEvent::MouseMove, lcd->CellCentre(3, 1), Qt::NoButton, Qt::NoButton);
            sawCell = lcd->Status()->text().toStdString() == "SEG : 02 COM : 05\nX : 003    Y : 001";
            Click(*lcd, 0, 0);  // the pen: (0, 0) from the file
            QTest::mouseClick(lcd->OkButton(), Qt::LeftButton);
        }
    });
    item->trigger();
    // Two dialogs in all: choosing a known file leads to no further prompt when OK saves.
    EXPECT_EQ(answerer.count, 2);
    EXPECT_EQ(title, "Open / New .LCD file");
    EXPECT_EQ(accept, "Open");
    EXPECT_EQ(reject, "Cancel");
    EXPECT_TRUE(hasNew);
    EXPECT_TRUE(sawCell);
    EXPECT_EQ(g_LcdState[0], 1);
    // The second flag stays 0 for dot lists; the plane command below sets both.
    EXPECT_EQ(g_LcdState[1], 0);
    EXPECT_EQ(g_LcdFilePath, dir + "/DEMO.LCD");

    // The file holds both pixels.
    LcdResetModel();
    ASSERT_TRUE(LcdEditLoadDots(dir + "/DEMO.LCD"));
    ASSERT_EQ(g_LcdInfo.dots.size(), 8192u);
    // The click drew pixel (0, 0), which packs to 0. The list thus holds one element of value 0
    // and is not empty.
    EXPECT_EQ(g_LcdInfo.dots[0], std::vector<uint32_t>{0});
    EXPECT_EQ(g_LcdInfo.dots[(2 << 5) + 5], std::vector<uint32_t>{(1u << 16) | 3});
}

TEST_F(LcdEditCommands, TheFileDialogsNewStartsFromTheModelAndCancelLeaves)
{
    // The model in memory: one pixel (3, 1) of dot (2, 5), 10 x 4 pixels.
    g_LcdInfo.geometry = LcdGeometry{10, 4, 0, 0, 8, 4};
    g_LcdInfo.dots.assign(8192, std::nullopt);
    g_LcdInfo.dots[(2 << 5) + 5] = std::vector<uint32_t>{(1u << 16) | 3};
    g_LcdState[0] = 0;
    QAction* item = Item(kCmdLcdEdit, "LCD Edit ...");
    ASSERT_NE(item, nullptr);

    // Escape in the file dialog leaves the command: no editor, nothing saved, the model as it was.
    int editors = 0;
    {
        DialogAnswerer answerer([&](QWidget* w) {
            if (dynamic_cast<QFileDialog*>(w))
                QTest::keyClick(w, Qt::Key_Escape);
            else if (auto* lcd = dynamic_cast<CLcdEditDlg*>(w)) {
                ++editors;
                // Closes the editor should it open against expectation, so that the test fails on
                // the counter instead of waiting in a modal loop.
                lcd->reject();
            }
        });
        item->trigger();
        EXPECT_EQ(answerer.count, 1);
    }
    EXPECT_EQ(editors, 0);
    EXPECT_EQ(g_LcdState[0], 0);
    EXPECT_EQ(g_LcdInfo.dots[(2 << 5) + 5], std::vector<uint32_t>{(1u << 16) | 3});
    // Nothing has been written before this point, so an empty folder proves that cancelling saved
    // no file.
    EXPECT_TRUE(fs::is_empty(dir));

    // "New" opens the editor on the model in memory.
    bool sawCell = false;
    {
        DialogAnswerer answerer([&](QWidget* w) {
            if (auto* files = dynamic_cast<QFileDialog*>(w)) {
                // Reached from the keyboard: Tab from the file name, then Space. The real-display road walks the
                // same keys.
                QPushButton* newButton = NewButton(*files);
                ASSERT_NE(newButton, nullptr);
                // The keys go to the dialog once the window system has activated it.
                ASSERT_TRUE(QTest::qWaitForWindowActive(files));
                int tabs = 0;
                // The limit of 16 ends the walk when the button cannot be reached; the count check
                // after it then fails.
                while (QApplication::focusWidget() != newButton && tabs < 16) {
                    // With no focus widget the key goes to the dialog itself, which avoids sending
                    // to a null pointer.
                    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_Tab);
                    ++tabs;
                }
                EXPECT_EQ(tabs, kTabsToNew);
                QTest::keyClick(newButton, Qt::Key_Space);
            } else if (auto* lcd = dynamic_cast<CLcdEditDlg*>(w)) {
                ++editors;
                Mouse(lcd->Canvas(), QEvent::MouseMove, lcd->CellCentre(3, 1), Qt::NoButton, Qt::NoButton);
                sawCell = lcd->Status()->text().toStdString() == "SEG : 02 COM : 05\nX : 003    Y : 001";
                lcd->reject();
            }
        });
        item->trigger();
        EXPECT_EQ(answerer.count, 2);
    }
    EXPECT_EQ(editors, 1);
    EXPECT_TRUE(sawCell);
}

TEST_F(LcdEditCommands, EditThePlanesImportsAPictureAndSavesTheModel)
{
    // A mono picture: pixels 0..3 of a 16 x 1 row dark.
    QImage image(16, 1, QImage::Format_Mono);
    // In a mono image pixels are indexes: 0 is black and 1 white. The fill with 1 makes the row
    // white before four pixels are set dark.
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    image.fill(1);
    for (int x = 0; x < 4; ++x)
        image.setPixel(x, 0, 0);
    ASSERT_TRUE(image.save(QString::fromStdString(dir + "/DEMO.BMP"), "BMP"));

    QAction* item = Item(kCmdBmpEdit, "&BMP Edit ...");
    ASSERT_NE(item, nullptr);
    int fileDialogs = 0;
    std::string openTitle;
    DialogAnswerer answerer([&](QWidget* w) {
        if (auto* files = dynamic_cast<QFileDialog*>(w)) {
            // The first file dialog asks for the picture, the second for the name to save under,
            // since a picture has no .LCD file yet.
            if (fileDialogs++ == 0) {
                openTitle = files->windowTitle().toStdString();
                files->selectFile(QString::fromStdString(dir + "/DEMO.BMP"));
            } else {
                files->selectFile(QString::fromStdString(dir + "/DEMO.LCD"));  // the save prompt
            }
            static_cast<QDialog*>(files)->accept();
        } else if (auto* lcd = dynamic_cast<CLcdEditDlg*>(w)) {
            // The pen starts at (0, 0), so the dark run of four pixels goes to plane 0.
            Click(*lcd, 2, 0);
            QTest::mouseClick(lcd->OkButton(), Qt::LeftButton);
        }
    });
    item->trigger();
    EXPECT_EQ(openTitle, "Open .LCD / BMP");
    EXPECT_EQ(fileDialogs, 2);
    EXPECT_EQ(g_LcdState[0], 1);
    EXPECT_EQ(g_LcdState[1], 1);
    EXPECT_EQ(g_LcdPlaneTarget, "DEMO.ASM");
    // The program's chip selection reads what the editor recorded.
    ASSERT_EQ(g_ChipSelectHooks.checkLcdModel, &LcdCheckChipSelection);
    ASSERT_TRUE(fs::exists(dir + "/DEMO.LCD"));
    LcdResetModel();
    ASSERT_TRUE(LcdEditLoadPlanes(dir + "/DEMO.LCD"));
    ASSERT_TRUE(g_BmpInfo.planeBitmaps[0]);
    // Pixel 0 was not the one clicked. Finding it in the reloaded plane and missing from the base
    // shows that the region was saved whole.
    EXPECT_TRUE(g_BmpInfo.planeBitmaps[0]->Dark(0, 0));
    EXPECT_FALSE(g_LcdBaseBitmap.Dark(0, 0));
}

TEST_F(LcdEditCommands, PicturesThatAreRefused)
{
    WriteFileBytes(dir + "/JUNK.BMP", "not a picture");
    // Three colours, black, grey and white, are one too many for a mono picture.
    QImage grey(4, 1, QImage::Format_RGB32);
    grey.setPixel(0, 0, qRgb(0, 0, 0));
    grey.setPixel(1, 0, qRgb(128, 128, 128));
    grey.setPixel(2, 0, qRgb(255, 255, 255));
    grey.setPixel(3, 0, qRgb(255, 255, 255));
    ASSERT_TRUE(grey.save(QString::fromStdString(dir + "/GREY.PNG"), "PNG"));
    // Two colours, black and blue, pass the count but lack white, which leads to a different
    // message.
    QImage noWhite(4, 1, QImage::Format_RGB32);
    noWhite.fill(qRgb(0, 0, 0));
    noWhite.setPixel(3, 0, qRgb(0, 0, 255));
    ASSERT_TRUE(noWhite.save(QString::fromStdString(dir + "/BLUE.PNG"), "PNG"));
    // A run-length picture of two colours, 4 x 1: black, black, white, white.
    std::string rle = "BM";
    // Appends the n lowest bytes of v, lowest first, as BMP headers store numbers: le(70, 4) gives
    // 46 00 00 00 in hexadecimal.
    auto le = [&rle](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            rle.push_back(static_cast<char>(v >> 8 * i));
    };
    // 14 bytes of file header, 40 of info header and 8 of palette put the pixels at 62; their 8
    // bytes bring the size to 70.
    le(70, 4), le(0, 4), le(62, 4);                        // file size, reserved, pixel data offset
    le(40, 4), le(4, 4), le(1, 4), le(1, 2), le(8, 2);     // header size, width, height, planes, bits per pixel
    le(1, 4), le(8, 4), le(0, 4), le(0, 4), le(2, 4), le(0, 4);  // RLE8, image size, resolution, colours used
    le(0x000000, 4), le(0xFFFFFF, 4);                      // palette
    // The length is given because the data holds zero bytes; without it the string would end at
    // the first one.
    rle += std::string("\x02\x00\x02\x01\x00\x00\x00\x01", 8);  // two of 0, two of 1, end of line, end
    WriteFileBytes(dir + "/RLE.BMP", rle);

    QAction* item = Item(kCmdBmpEdit, "&BMP Edit ...");
    ASSERT_NE(item, nullptr);
    struct Case {
        const char* name;
        const char* text;
    };
    for (const Case& c : {Case{"JUNK.BMP", " is not a Bitmap file !!!"}, Case{"GREY.PNG", " is not a BMP of MONO colors !!!"},
                          Case{"BLUE.PNG", " has bad RGBQUAD !!!"},
                          Case{"RLE.BMP", " is a Compress file, can't be access !!!"}}) {
        // Made anew for each picture, so the count of one box belongs to this case alone.
        k7test::ScriptedBoxes boxes;
        bool editorOpened = false;
        DialogAnswerer answerer([&](QWidget* w) {
            if (auto* files = dynamic_cast<QFileDialog*>(w)) {
                files->selectFile(QString::fromStdString(dir + "/" + c.name));
                static_cast<QDialog*>(files)->accept();
            } else if (auto* lcd = dynamic_cast<CLcdEditDlg*>(w)) {
                editorOpened = true;
                lcd->reject();
            }
        });
        // The menu may have been rebuilt since: the item as it is now.
        QAction* current = Item(kCmdBmpEdit, "&BMP Edit ...");
        ASSERT_NE(current, nullptr);
        current->trigger();
        EXPECT_FALSE(editorOpened) << c.name;
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes.boxes[0].text, dir + "/" + c.name + c.text);
        EXPECT_EQ(g_LcdState[0], 0);
    }
}

// LCD Edit refuses a plane-form file (read as dot lists it would show empty, and OK would write it over in the other
// form), and saves a dot-list file over itself whatever characters its name holds.
TEST_F(LcdEditCommands, LcdEditRefusesPlaneFormAndSavesOverANonAsciiName)
{
    ASSERT_EQ(LcdImportPicture(16, 1, {0x000000, 0xFFFFFF}, std::vector<uint32_t>(16, 0x000000)),
              LcdPictureResult::kOk);
    const std::string planes = dir + "/pl\xC3\xA4ne \xE6\x97\xA5.LCD";
    ASSERT_TRUE(LcdEditSavePlanes(planes, "K7P042", "DEMO.ASM"));
    // Kept to prove later that the refusal left the file untouched byte for byte.
    const std::string planeBytes = ReadFileBytes(planes);
    g_LcdInfo.geometry = LcdGeometry{10, 4, 0, 0, 8, 4};
    // No dot has pixels, so whatever the saved file holds at the end was drawn in the editor.
    g_LcdInfo.dots.assign(8192, std::nullopt);
    const std::string dots = dir + "/w\xC3\xBC.LCD";
    ASSERT_TRUE(LcdEditSaveDots(dots));
    LcdResetModel();

    QAction* item = Item(kCmdLcdEdit, "LCD Edit ...");
    ASSERT_NE(item, nullptr);
    for (const std::string& path : {planes, dots}) {
        SCOPED_TRACE(path);
        k7test::ScriptedBoxes boxes;
        bool editorOpened = false;
        DialogAnswerer answerer([&](QWidget* w) {
            if (auto* files = dynamic_cast<QFileDialog*>(w)) {
                files->selectFile(QString::fromStdString(path));
                static_cast<QDialog*>(files)->accept();
            } else if (auto* lcd = dynamic_cast<CLcdEditDlg*>(w)) {
                editorOpened = true;
                // Draws with pen (0, 0) at cell (1, 1), which the final check expects as 65536 + 1
                // in dot 0.
                Click(*lcd, 1, 1);
                QTest::mouseClick(lcd->OkButton(), Qt::LeftButton);
            }
        });
        item->trigger();
        if (path == planes) {
            EXPECT_FALSE(editorOpened);
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text,
                      planes + " is a bitmap-plane LCD file: open it with \"Edit the BMP / BMS plane\" !!!");
            EXPECT_EQ(ReadFileBytes(planes), planeBytes);
        } else {
            EXPECT_TRUE(editorOpened);
            EXPECT_TRUE(boxes.boxes.empty());
        }
    }
    // Saved over the file it opened: no other file beside the two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 2);
    LcdResetModel();
    ASSERT_TRUE(LcdEditLoadDots(dots));
    ASSERT_EQ(g_LcdInfo.dots.size(), 8192u);
    EXPECT_EQ(g_LcdInfo.dots[0], std::vector<uint32_t>{(1u << 16) | 1});
}

}  // namespace
