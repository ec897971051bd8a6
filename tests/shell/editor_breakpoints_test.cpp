// Breakpoints from the editor, offscreen in the main frame: F9 on the caret line with its refusals and its enable
// rule, the three margin icons (a picture of each), Remove All through its menu item and its key, and a row that
// follows a line inserted above it when the file is saved.
#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "asm/base/asm_globals.h"
#include "chip/program_image.h"
#include "debugger/breakpoints.h"
#include "debugger/ui/breakpoints_dialog.h"
#include "editor/edit_document.h"
#include "editor/line_markers.h"
#include "ice/breaks/ice_break_slots.h"
#include "platform/command_ids.h"
#include "platform/editor_services.h"
#include "platform/ide_settings.h"
#include "platform/run_state.h"
#include "editor/ui/edit_view.h"
#include "shell/main_frame.h"
#include "shell/shell_globals.h"
#include "shell/studio_app.h"
#include "shell_test_support.h"

namespace {

using k7test::AnyPixel;

// The two colours cannot overlap, as red is above 200 for the first and between 40 and 90 for the
// second: (255, 0, 0) counts only as the first, (64, 0, 0) only as the second, black and white as
// neither.
bool BreakRed(QColor c) { return c.red() > 200 && c.green() < 30 && c.blue() < 30; }
bool HardwareDark(QColor c) { return c.red() > 40 && c.red() < 90 && c.green() < 20 && c.blue() < 20; }

// Starts the program on a four-line source and fills in the debug information by hand, so no build
// has to run. The globals it sets outlive a test, so TearDown puts them back. Line indexes passed
// to the helpers count from 0, while the breakpoint table and the source records count lines from
// 1.
class EditorBreakpoints : public ::testing::Test {
protected:
    void SetUp() override
    {
        k7test::QtApp();
        source = programFolder.path() + "/LOOP.ASM";
        // Lines 1, 3 and 4 hold code at addresses 0, 1 and 2; line 2 is a comment.
        std::ofstream(source, std::ios::binary) << "\tNOP\n; no code\n\tNOP\n\tJMP\t$\n";
        filesBefore = g_AsmSourceFiles;
        app = std::make_unique<CStudioApp>(std::vector<std::string>{source}, "/opt/k7/K7ASM215");
        ASSERT_TRUE(app->InitInstance());
        // The debug information of a good build of the file, as the build leaves it.
        g_AsmSourceFiles = {source};
        for (uint32_t a = 0; a < 3; ++a)
            g_SourceRecords[a].Set(0, a == 0 ? 1 : a + 2);
        g_Emit.highestEmitted = 3;
        g_DebugInfoLoaded = 1;
        g_BreakpointsUnbound = 0;
        // The tests name table rows by index, so the table must be empty for the first F9 to land
        // in row 0.
        DbgClearAllBreakpoints();
        IceResetBreakHardware(1);
        unexpectedBoxes.emplace();
        CMainFrame& frame = *app->MainFrame();
        frame.resize(700, 400);
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        ASSERT_NE(View(), nullptr);
        View()->setFocus();
        QApplication::processEvents();
    }
    // GoogleTest calls this even when an ASSERT ended SetUp early, so the boxes and the
    // application may not exist yet.
    void TearDown() override
    {
        if (unexpectedBoxes)
            for (const auto& box : unexpectedBoxes->boxes)
                ADD_FAILURE() << "unexpected box: " << box.text;
        // The recorded boxes are read before this destroys them, and the override ends before the
        // application below it shuts down.
        unexpectedBoxes.reset();
        if (app)
            app->ExitInstance();
        app.reset();
        g_CmdLineNoUi = g_CmdLineBatch = 0;
        DbgClearAllBreakpoints();
        IceResetBreakHardware(1);
        for (uint32_t a = 0; a < 3; ++a)
            g_SourceRecords[a].Clear();
        g_Emit.highestEmitted = 0;
        g_DebugInfoLoaded = 0;
        g_BreakpointsUnbound = 1;
        g_TargetBusy = 0;
        g_AsmSourceFiles = filesBefore;
    }
    // Null when no window is active or the active one holds another kind of widget. SetUp asserts
    // the view once; the helpers below rely on that.
    CMEditView* View()
    {
        QMdiSubWindow* sub = app->MainFrame()->MdiArea()->activeSubWindow();
        return sub ? qobject_cast<CMEditView*>(sub->widget()) : nullptr;
    }
    // Steps from the first record, so `index` must be below the document's line count. The
    // reference is to the live record, so a marker read through it is the current one.
    LineRecord& Line(int index) { return *std::next(View()->Document()->lines().begin(), index); }
    void F9At(int line)
    {
        View()->Model().SetCaretLine(line);
        QTest::keyClick(View(), Qt::Key_F9);
        QApplication::processEvents();
    }
    // Cuts one line's strip of margin out of the viewport's picture, so pixel positions in the
    // result start at 0, 0 whatever the line.
    QImage MarginPicture(int line)
    {
        const QRect margin(0, View()->CellRect(0, line).top(), View()->MarginWidth(), View()->LineHeight());
        return View()->viewport()->grab().toImage().copy(margin);
    }

    k7test::ProgramFolderScope programFolder;
    // A box that a test does not expect is answered, not waited for (installed over the application's boxes).
    std::optional<k7test::ScriptedBoxes> unexpectedBoxes;
    std::string source;
    std::vector<std::string> filesBefore;
    std::unique_ptr<CStudioApp> app;
};

TEST_F(EditorBreakpoints, F9SetsAndRemovesTheCaretLinesBreakpoint)
{
    EXPECT_TRUE(app->MainFrame()->UpdateCommand(kCmdDebugToggleBreakpoint).enabled);
    F9At(2);
    EXPECT_EQ(EditQueryMarker(Line(2), kLocationBreakpoint), 1);
    EXPECT_EQ(g_BreakpointTable[0].line, 3u);
    EXPECT_EQ(g_SourceRecords[1].state, kBreakByteSoftware);
    EXPECT_TRUE(AnyPixel(MarginPicture(2), QRect(0, 0, 100, 100), BreakRed));

    F9At(2);
    EXPECT_EQ(EditQueryMarker(Line(2), kLocationBreakpoint), 0);
    EXPECT_EQ(g_BreakpointTable[0].line, 0u);
    EXPECT_EQ(g_SourceRecords[1].state, kBreakByteCode);
    EXPECT_FALSE(AnyPixel(MarginPicture(2), QRect(0, 0, 100, 100), BreakRed));
}

TEST_F(EditorBreakpoints, F9RefusesALineWithoutCodeAndAFullTable)
{
    {
        // While this object lives it receives the boxes instead of the fixture's, so the expected
        // refusal is not reported as a failure in TearDown.
        k7test::ScriptedBoxes boxes;
        F9At(1);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "Can't break here !!!");
        EXPECT_EQ(boxes.boxes[0].caption, "Quelt Tools");
        EXPECT_EQ(EditQueryMarker(Line(1), kLocationBreakpoint), 0);
    }
    // A row whose line is 0 is free, so another number fills it. 99 lies beyond the four-line file
    // and matches no line that F9 is pressed on.
    for (BreakpointEntry& e : g_BreakpointTable)
        e.line = 99;  // every row used
    k7test::ScriptedBoxes boxes;
    F9At(0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Too much breakpoints !!!");
    EXPECT_EQ(EditQueryMarker(Line(0), kLocationBreakpoint), 0);
}

TEST_F(EditorBreakpoints, F9WaitsWhileTheTargetIsBusy)
{
    g_TargetBusy = 1;
    EXPECT_FALSE(app->MainFrame()->UpdateCommand(kCmdDebugToggleBreakpoint).enabled);
    // The key must do nothing while the command is disabled. The same press succeeds once the flag
    // is 0, which shows that the flag alone held it back.
    F9At(0);
    EXPECT_EQ(g_BreakpointTable[0].line, 0u);
    g_TargetBusy = 0;
    F9At(0);
    EXPECT_EQ(g_BreakpointTable[0].line, 1u);
}

TEST_F(EditorBreakpoints, TheMarginShowsEnabledDisabledAndHardwareRows)
{
    F9At(0);
    F9At(2);
    F9At(3);
    // F9 filled rows 0, 1 and 2 in the order pressed, so rows 1 and 2 belong to line indexes 2 and
    // 3. These writes bypass the editor, hence the explicit repaint of the margins.
    g_BreakpointTable[1].enabled = false;
    g_BreakpointTable[2].hardware = true;
    EditRepaintMargins();
    QApplication::processEvents();
    struct Case {
        int line;
        const char* picture;
        bool redCentre, darkCentre;
    };
    // All three icons contain red, so only the centre tells them apart: red when enabled, dark for
    // hardware, neither when disabled.
    for (const Case& c : {Case{0, "breakpoint_362.png", true, false}, Case{2, "breakpoint_364.png", false, false},
                          Case{3, "breakpoint_365.png", false, true}}) {
        SCOPED_TRACE(c.picture);
        const QImage icon = MarginPicture(c.line);
        EXPECT_TRUE(AnyPixel(icon, icon.rect(), BreakRed));  // a disc or a ring
        // The centre of the icon: the middle of the box around its red pixels.
        QRect box;
        // Uniting a null QRect with a pixel gives that pixel, so the box grows from nothing. Red
        // from x = 4 to x = 14 puts the centre at 9 and the probe below on 8 to 10.
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                if (BreakRed(icon.pixelColor(x, y)))
                    box |= QRect(x, y, 1, 1);
        const QRect centre(box.center().x() - 1, box.center().y() - 1, 3, 3);
        EXPECT_EQ(AnyPixel(icon, centre, BreakRed), c.redCentre);
        EXPECT_EQ(AnyPixel(icon, centre, HardwareDark), c.darkCentre);
        EXPECT_TRUE(icon.scaled(icon.size() * 4).save(
            QString::fromStdString(k7test::ShellPictureFolder() + "/" + c.picture)));
    }
    EXPECT_TRUE(app->MainFrame()->grab().save(
        QString::fromStdString(k7test::ShellPictureFolder() + "/editor_breakpoints.png")));
}

TEST_F(EditorBreakpoints, RemoveAllThroughItsMenuItemAndItsKey)
{
    QAction* removeAll = app->MainFrame()->ActionFor(kCmdDebugRemoveAllBreakpoints);
    ASSERT_NE(removeAll, nullptr);
    F9At(0);
    F9At(2);
    EXPECT_TRUE(app->MainFrame()->UpdateCommand(kCmdDebugRemoveAllBreakpoints).enabled);
    removeAll->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(g_BreakpointFiles.empty());
    EXPECT_EQ(EditQueryMarker(Line(0), kLocationBreakpoint), 0);
    EXPECT_EQ(EditQueryMarker(Line(2), kLocationBreakpoint), 0);
    EXPECT_EQ(g_SourceRecords[0].state, kBreakByteCode);

    // The removal above freed every row, so this breakpoint takes row 0 again; line index 3 has
    // its code at address 2.
    F9At(3);
    ASSERT_EQ(EditQueryMarker(Line(3), kLocationBreakpoint), 1);
    QTest::keyClick(View(), Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_EQ(g_BreakpointTable[0].line, 0u);
    EXPECT_EQ(EditQueryMarker(Line(3), kLocationBreakpoint), 0);
    EXPECT_EQ(g_SourceRecords[2].state, kBreakByteCode);
}

TEST_F(EditorBreakpoints, ARowFollowsALineInsertedAboveItWhenTheFileIsSaved)
{
    F9At(2);
    View()->Model().SetCaretLine(0);
    QTest::keyClick(View(), Qt::Key_Home);
    QTest::keyClick(View(), Qt::Key_Return);
    EXPECT_EQ(g_BreakpointTable[0].line, 3u);  // the table learns the new line when the file is saved
    ASSERT_TRUE(View()->Document()->DoFileSave());
    EXPECT_EQ(g_BreakpointTable[0].line, 4u);
    EXPECT_EQ(g_BreakpointTable[0].baseLine, 4u);
    EXPECT_EQ(EditQueryMarker(Line(3), kLocationBreakpoint), 1);
}

}  // namespace

namespace {

// The Breakpoints dialog through its menu item and Alt+F9: the list, a remove, the keyboard, Edit Code.
TEST_F(EditorBreakpoints, TheBreakpointsDialogListsRemovesAndGoesToALine)
{
    F9At(0);
    F9At(3);
    QAction* action = app->MainFrame()->ActionFor(kCmdDebugBreakpoints);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(app->MainFrame()->UpdateCommand(kCmdDebugBreakpoints).enabled);
    g_TargetBusy = 1;
    EXPECT_FALSE(app->MainFrame()->UpdateCommand(kCmdDebugBreakpoints).enabled);
    g_TargetBusy = 0;

    QStringList seen;
    bool checked = false;
    // trigger() below blocks while the modal dialog is open, so the checks are queued first and
    // run inside the dialog's own event loop. No events may be processed in between, or the
    // callback would find no dialog. A failed ASSERT leaves only the lambda, which is why
    // `checked` is tested afterwards.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CBreakpointsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (int i = 0; i < dialog->List()->count(); ++i)
            seen << dialog->List()->item(i)->text();
        EXPECT_TRUE(dialog->EnableCheck()->isChecked());
        EXPECT_FALSE(dialog->UseHwCheck()->isEnabled());
        EXPECT_FALSE(dialog->CountEdit()->isVisible());
        EXPECT_TRUE(dialog->grab().save(QString::fromStdString(k7test::ShellPictureFolder() + "/breakpoints_dialog.png")));
        // The keyboard alone: the tab order runs from the list through the checks, the type and the count to the
        // buttons; Down selects the second row, Space unchecks "Enable"; Esc closes.
        const std::vector<QWidget*> order = {dialog->List(), dialog->EnableCheck(), dialog->UseHwCheck(),
                                             dialog->TypeCombo(), dialog->CountEdit()};
        std::vector<QWidget*> chain = {dialog->List()};
        // Follows the focus chain once round at most and keeps only the five listed widgets, so
        // others in between do not upset the comparison.
        for (QWidget* w = dialog->List()->nextInFocusChain(); w != dialog->List() && chain.size() < order.size();
             w = w->nextInFocusChain())
            if (std::find(order.begin(), order.end(), w) != order.end())
                chain.push_back(w);
        EXPECT_EQ(chain, order);
        QTest::keyClick(dialog->List(), Qt::Key_Down);
        EXPECT_EQ(dialog->List()->currentRow(), 1);
        // The check box acts on the selected row, and the table changes at once, while the dialog
        // is still open.
        QTest::keyClick(dialog->EnableCheck(), Qt::Key_Space);
        EXPECT_FALSE(g_BreakpointTable[1].enabled);
        QTest::mouseClick(dialog->RemoveButton(), Qt::LeftButton);
        EXPECT_EQ(dialog->List()->count(), 1);
        checked = true;
        QTest::keyClick(dialog, Qt::Key_Escape);
        if (dialog->isVisible())
            dialog->reject();  // never left open, whatever failed above
    });
    // A line typed above the second row, not saved: the dialog lists the row at the line it has now.
    View()->Model().SetCaretLine(1);
    QTest::keyClick(View(), Qt::Key_Home);
    QTest::keyClick(View(), Qt::Key_Return);
    EXPECT_EQ(g_BreakpointTable[1].line, 4u);
    action->trigger();
    ASSERT_TRUE(checked);
    // The texts were read before the changes, so both rows are still there and enabled. The table
    // holds 4 for the second row, but the inserted line makes it 5 in the list.
    EXPECT_EQ(seen, (QStringList{"+S {LOOP.ASM} .1", "+S {LOOP.ASM} .5"}));
    EXPECT_EQ(g_BreakpointTable[1].line, 0u);
    QApplication::processEvents();
    EXPECT_EQ(EditQueryMarker(Line(4), kLocationBreakpoint), 0);
    EXPECT_EQ(EditQueryMarker(Line(0), kLocationBreakpoint), 1);

    // Alt+F9, then Edit Code: the caret goes to the row's line.
    app->MainFrame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->MainFrame()));
    View()->setFocus();
    View()->Model().SetCaretLine(2);
    bool edited = false;
    // Queued before the key for the same reason as above. Nothing else here closes the dialog, so
    // Edit Code must do it for the key press to return.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CBreakpointsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        edited = true;
        QTest::mouseClick(dialog->EditCodeButton(), Qt::LeftButton);
    });
    QTest::keyClick(View(), Qt::Key_F9, Qt::AltModifier);
    QApplication::processEvents();
    ASSERT_TRUE(edited);
    EXPECT_EQ(View()->Model().Caret().line, 0);
}

}  // namespace
