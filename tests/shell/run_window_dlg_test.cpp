// The Run window on the screen: created hidden, the worker threads' texts and visibility applied only on the
// window's thread, "Stop Run" and the close box, the LCD display painting a test model's picture and going back to
// the plain window; the main frame's LCD commands through their menu items (enable rules, check marks, no keys);
// the Reset Option dialog and its command. Pictures of the plain window, the LCD display and the dialog.
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <memory>
#include <thread>

#include "chip/chip_record.h"
#include "debugger/reset_option.h"
#include "debugger/run_window.h"
#include "debugger/ui/reset_option_dlg.h"
#include "debugger/ui/run_window_dlg.h"
#include "platform/command_ids.h"
#include "platform/ide_services.h"
#include "platform/run_state.h"
#include "platform/ui/accelerators.h"
#include "shell/main_frame.h"
#include "shell/studio_app.h"
#include "shell_test_support.h"
#include "sim/lcd_model.h"
#include "sim/sim_debug_output.h"
#include "sim/sim_lcd_thread.h"
#include "sim/sim_lcd.h"

namespace {

int g_breaks = 0;

// A click on the button's indicator, as a user clicks a radio button or a check box.
void ClickIndicator(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// A 16 x 8 dot-list model at 4 screen pixels per dot: segment 0 is the dot (1, 1), segment 1 the dots (3, 1) and
// (4, 1), segment 2 the dot (6, 6).
void LoadTestModel()
{
    LcdResetModel();
    g_LcdInfo.geometry.x = 16;
    g_LcdInfo.geometry.y = 8;
    g_LcdInfo.geometry.simSize = 4;
    g_LcdInfo.dots = {std::vector<uint32_t>{1 | (1u << 16)},
                      std::vector<uint32_t>{3 | (1u << 16), 4 | (1u << 16)},
                      std::vector<uint32_t>{6 | (6u << 16)}};
}

class RunWindowDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        k7test::QtApp();
        savedHooks_ = g_DbgRunWindowHooks;
        g_DbgRunWindowHooks.breakExecution = [] { ++g_breaks; };
        g_breaks = 0;
        g_RunWindowState = 0;
        // A window that an earlier test's main window left behind would be reused with that test's last text.
        DbgDestroyQtRunWindow();
        DbgCreateQtRunWindow();
        dlg = DbgQtRunWindow().Window();
        SimShowRunWindowWithoutLcd();
        DbgRunWindowClosed();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        SimShowRunWindowWithoutLcd();
        DbgRunWindowClosed();
        LcdResetModel();
        DbgDestroyQtRunWindow();
        g_DbgRunWindowHooks = savedHooks_;
        g_RunWindowState = 0;
    }
    CRunWindowDlg* dlg = nullptr;
    DbgRunWindowHooks savedHooks_;
};

TEST_F(RunWindowDlgTest, CreatedHiddenWithItsCaptionButtonAndFixedFontText)
{
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(dlg->isModal());
    EXPECT_TRUE(dlg->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(dlg->windowTitle(), "Run");
    EXPECT_EQ(dlg->StopButton()->text(), "Stop Run");
    // Fixed pitch as the user sees it: narrow and wide characters take the same advance. (Whether the font file
    // flags itself as monospaced varies between the fonts a machine has.)
    const QFontMetrics metrics(dlg->StateText()->font());
    const int wide = metrics.horizontalAdvance(QLatin1Char('W'));
    EXPECT_GT(wide, 0);
    for (char glyph : {'i', 'l', '.', '1', ' ', 'M'})
        EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char(glyph)), wide) << glyph;
    EXPECT_EQ(dlg->StateText()->text(), "        Run ..       ");
    EXPECT_TRUE(dlg->TemplateClientRect().isValid());
}

TEST_F(RunWindowDlgTest, AWorkerThreadsRequestsReachTheWindowOnItsOwnThread)
{
    std::thread worker([] {
        DbgSetRunWindowState(kRunWindowDownload);
        DbgShowRunWindowForRun();
    });
    worker.join();
    // Nothing of the window was touched by the worker: the requests wait in the queue.
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(DbgIsRunWindowVisible(), 1);
    QApplication::processEvents();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->StateText()->text(), "      Download ..    ");
    EXPECT_TRUE(dlg->StopButton()->isVisible());

    // The latest request wins: a text and a hide queued after a show.
    std::thread later([] {
        DbgSetRunWindowState(kRunWindowHalt);
        DbgRunWindowAfterRun();
    });
    later.join();
    QApplication::processEvents();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->StateText()->text(), "        Halt ..      ");

    DbgSetRunWindowState(kRunWindowRun);
    DbgShowRunWindowForRun();
    QApplication::processEvents();
    const std::string picture = k7test::ShellPictureFolder() + "/run_window.png";
    EXPECT_TRUE(dlg->grab().save(QString::fromStdString(picture)));
}

TEST_F(RunWindowDlgTest, StopRunAsksTheTargetToStopAndHidesThePlainWindow)
{
    DbgShowRunWindowForRun();
    QApplication::processEvents();
    ASSERT_TRUE(dlg->isVisible());
    QTest::mouseClick(dlg->StopButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(g_breaks, 1);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(DbgIsRunWindowVisible(), 0);
}

TEST_F(RunWindowDlgTest, TheCloseBoxHides)
{
    DbgShowRunWindowForRun();
    QApplication::processEvents();
    ASSERT_TRUE(dlg->isVisible());
    dlg->close();
    QApplication::processEvents();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(DbgIsRunWindowVisible(), 0);
    EXPECT_EQ(g_breaks, 0);
}

TEST_F(RunWindowDlgTest, TheLcdDisplayPaintsTheModelsPictureAndStopRunKeepsItUp)
{
    LoadTestModel();
    SimShowLcdAsPixelLists();
    // Segments 0 and 2 on, 1 off.
    SimLcdWriteBits(0, 0, 0b101, 3);
    DbgToggleRunWindow();
    QApplication::processEvents();
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), "LCD Display");
    EXPECT_FALSE(dlg->StateText()->isVisible());
    EXPECT_FALSE(dlg->StopButton()->isVisible());
    ASSERT_TRUE(dlg->LcdView()->isVisible());
    EXPECT_EQ(dlg->LcdView()->size(), QSize(64, 32));

    const QImage image = dlg->LcdView()->grab().toImage();
    ASSERT_EQ(image.size(), QSize(64, 32));
    struct Pixel {
        int x, y;
        QRgb colour;
    };
    for (const Pixel& p : {Pixel{5, 5, qRgb(0, 0, 0)},       // segment 0, on
                           Pixel{13, 5, qRgb(255, 255, 255)},  // segment 1, off
                           Pixel{17, 6, qRgb(255, 255, 255)},  // segment 1, off
                           Pixel{26, 26, qRgb(0, 0, 0)},     // segment 2, on
                           Pixel{0, 0, qRgb(255, 255, 255)}})  // no segment
        EXPECT_EQ(image.pixel(p.x, p.y) & 0xFFFFFF, p.colour & 0xFFFFFF) << p.x << "," << p.y;
    const std::string picture = k7test::ShellPictureFolder() + "/run_window_lcd.png";
    EXPECT_TRUE(dlg->grab().save(QString::fromStdString(picture)));

    // A new picture from the LCD thread reaches the window.
    SimLcdWriteBits(0, 0, 0b010, 3);
    Parts().LcdPictureChanged();
    QApplication::processEvents();
    const QImage after = dlg->LcdView()->grab().toImage();
    EXPECT_EQ(after.pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(after.pixel(13, 5) & 0xFFFFFF, 0u);

    // "Stop Run" (hidden in this form, reached through the window's logic) leaves the LCD display up.
    DbgRunWindowStopRun();
    QApplication::processEvents();
    EXPECT_TRUE(dlg->isVisible());

    // The plain window comes back, hidden, with its caption, text and button.
    SimShowRunWindowWithoutLcd();
    QApplication::processEvents();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), "Run");
    EXPECT_FALSE(dlg->LcdView()->isVisibleTo(dlg));
    EXPECT_TRUE(dlg->StateText()->isVisibleTo(dlg));
    EXPECT_TRUE(dlg->StopButton()->isVisibleTo(dlg));
}

TEST_F(RunWindowDlgTest, APaintTheWindowSystemAsksForHasTheLcdThreadDrawTheWholeLcd)
{
    // No LCD thread runs here: the requests stay in its flags.
    ASSERT_FALSE(g_SimLcdThread.thread.joinable());
    LoadTestModel();
    SimShowLcdAsPixelLists();
    DbgToggleRunWindow();
    QApplication::processEvents();
    g_SimLcdThread.segmentRepaint = 0;
    dlg->LcdView()->repaint();
    EXPECT_EQ(g_SimLcdThread.segmentRepaint.load(), 1);

    // The thread's own new picture asks for nothing more (it would draw forever).
    g_SimLcdThread.segmentRepaint = 0;
    Parts().LcdPictureChanged();
    dlg->LcdView()->repaint();
    EXPECT_EQ(g_SimLcdThread.segmentRepaint.load(), 0);
    QApplication::processEvents();
    dlg->LcdView()->repaint();
    EXPECT_EQ(g_SimLcdThread.segmentRepaint.load(), 1);
    g_SimLcdThread.segmentRepaint = 0;

    // The plain window asks for nothing.
    SimShowRunWindowWithoutLcd();
    DbgToggleRunWindow();
    QApplication::processEvents();
    dlg->repaint();
    EXPECT_EQ(g_SimLcdThread.segmentRepaint.load(), 0);
    g_SimLcdThread.busy = 0;
}

TEST_F(RunWindowDlgTest, TheRightButtonErasesAStartedPlotOnly)
{
    // A plot with one point: the green 2 x 2 square at (2x, 2y).
    SimStartTracePlot();
    SimPlotPoint(10, 20);
    dlg->ApplyForm();
    ASSERT_TRUE(dlg->LcdView()->isVisibleTo(dlg));
    auto pointColour = [] {
        std::lock_guard<std::mutex> lock(g_SimLcdMutex);
        return g_SimLcd.picture.At(20, 40);
    };
    ASSERT_EQ(pointColour(), 0x00FF00u);
    QTest::mouseClick(dlg->LcdView(), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(pointColour(), 0x00FF00u);
    QTest::mouseClick(dlg->LcdView(), Qt::RightButton, {}, QPoint(1, 1));
    EXPECT_EQ(pointColour(), kSimColourWhite);

    // The LCD display is not a plot: the right button leaves its picture alone.
    LoadTestModel();
    SimShowLcdAsPixelLists();
    SimLcdWriteBits(0, 0, 0b001, 3);
    QApplication::processEvents();
    QTest::mouseClick(dlg->LcdView(), Qt::RightButton, {}, QPoint(1, 1));
    std::lock_guard<std::mutex> lock(g_SimLcdMutex);
    EXPECT_EQ(g_SimLcd.picture.At(5, 5), kSimColourBlack);
}

// ---- the main frame's LCD commands --------------------------------------------------------------------------------

class LcdCommandsInMainFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        k7test::QtApp();
        savedHasLcd_ = ChipAttributes::HasLcd;
        savedLcdState_[0] = g_LcdState[0];
        savedLcdState_[1] = g_LcdState[1];
        app = std::make_unique<CStudioApp>(std::vector<std::string>{}, "/opt/k7/K7ASM215");
        ASSERT_TRUE(app->InitInstance());
        // A document window brings the editor's menu, which holds the Debug popup.
        Frame().ActionFor(kCmdFileNew)->trigger();
        QApplication::processEvents();
        dlg = DbgQtRunWindow().Window();
    }
    void TearDown() override
    {
        g_TargetBusy = 0;
        g_IceAttached = 0;
        SimShowRunWindowWithoutLcd();
        DbgRunWindowClosed();
        QApplication::processEvents();
        if (app)
            app->ExitInstance();
        app.reset();
        LcdResetModel();
        ChipAttributes::HasLcd = savedHasLcd_;
        g_LcdState[0] = savedLcdState_[0];
        g_LcdState[1] = savedLcdState_[1];
        g_LcdRefreshPeriodic = 0;
        g_DbgResetOptions = DbgResetOptions{};
    }
    CMainFrame& Frame() { return *app->MainFrame(); }
    QAction* Item(int id) { return k7test::MenuItem(Frame(), id); }

    std::unique_ptr<CStudioApp> app;
    CRunWindowDlg* dlg = nullptr;
    int32_t savedHasLcd_ = 0;
    int savedLcdState_[2] = {};
};

TEST_F(LcdCommandsInMainFrame, TheStartUpCreatesTheHiddenRunWindow)
{
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(&DbgRunWindowServices(), &DbgQtRunWindow());
}

TEST_F(LcdCommandsInMainFrame, EnableRulesAndNoKeys)
{
    for (int id : {kCmdLcd, kCmdLcdDisable, kCmdLcdRefreshPeriodic, kCmdLcdRefreshAtStop})
        for (const AccelEntry& e : EditorAccelTable().entries)
            EXPECT_NE(e.command, id);
    struct Case {
        int hasLcd, loaded, ice;
        bool lcd, refresh;
    };
    for (const Case& c : {Case{0, 0, 0, false, false}, Case{1, 0, 1, false, false}, Case{0, 1, 1, false, false},
                          Case{1, 1, 0, true, false}, Case{1, 1, 1, true, true}}) {
        SCOPED_TRACE(::testing::Message() << "LCD " << c.hasLcd << " loaded " << c.loaded << " ICE " << c.ice);
        ChipAttributes::HasLcd = c.hasLcd;
        g_LcdState[0] = c.loaded;
        g_IceAttached = c.ice;
        EXPECT_EQ(Item(kCmdLcd)->isEnabled(), c.lcd);
        EXPECT_TRUE(Item(kCmdLcdDisable)->isEnabled());
        EXPECT_EQ(Item(kCmdLcdRefreshPeriodic)->isEnabled(), c.refresh);
        EXPECT_EQ(Item(kCmdLcdRefreshAtStop)->isEnabled(), c.refresh);
    }
}

TEST_F(LcdCommandsInMainFrame, TheItemsShowAndHideTheDisplayWithTheirCheckMarks)
{
    LoadTestModel();
    ChipAttributes::HasLcd = 1;
    g_LcdState[0] = 1;
    g_LcdState[1] = 0;
    g_IceAttached = 1;

    // LCD: toggles the window; checked while it is visible.
    EXPECT_FALSE(Item(kCmdLcd)->isChecked());
    EXPECT_TRUE(Item(kCmdLcdDisable)->isChecked());
    Item(kCmdLcd)->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(Item(kCmdLcd)->isChecked());
    Item(kCmdLcd)->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(dlg->isVisible());

    // The refresh choices turn the display on and carry the check mark of the choice.
    struct Case {
        int command, periodic;
    };
    for (const Case& c : {Case{kCmdLcdRefreshPeriodic, 1}, Case{kCmdLcdRefreshAtStop, 0}}) {
        Item(c.command)->trigger();
        QApplication::processEvents();
        EXPECT_EQ(g_LcdRefreshPeriodic.load(), c.periodic);
        EXPECT_EQ(g_LcdDisplayOn.load(), 1);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->windowTitle(), "LCD Display");
        EXPECT_EQ(Item(kCmdLcdRefreshPeriodic)->isChecked(), c.periodic == 1);
        EXPECT_EQ(Item(kCmdLcdRefreshAtStop)->isChecked(), c.periodic == 0);
        EXPECT_FALSE(Item(kCmdLcdDisable)->isChecked());
        EXPECT_TRUE(Item(kCmdLcd)->isChecked());
    }

    // Disable: the plain window again, hidden; no refresh choice is checked then.
    Item(kCmdLcdDisable)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(g_LcdDisplayOn.load(), 0);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), "Run");
    EXPECT_TRUE(Item(kCmdLcdDisable)->isChecked());
    EXPECT_FALSE(Item(kCmdLcdRefreshPeriodic)->isChecked());
    EXPECT_FALSE(Item(kCmdLcdRefreshAtStop)->isChecked());
}

TEST_F(LcdCommandsInMainFrame, ABuildTurnsTheLcdDisplayOff)
{
    LoadTestModel();
    SimShowLcdAsPixelLists();
    DbgToggleRunWindow();
    QApplication::processEvents();
    ASSERT_TRUE(dlg->isVisible());
    // What the build commands ask of the windows before they build.
    IdeUi().LcdDisable();
    QApplication::processEvents();
    EXPECT_EQ(g_LcdDisplayOn.load(), 0);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), "Run");
}

// The LCD display has no owner on the screen: up when the user closes the main window, it does not keep the
// program running. (The program runs in a program folder of its own: the close saves the bars' layouts there.)
class LcdDisplayAtExit : public k7test::ProgramWindowTest {
protected:
    void TearDown() override
    {
        SimShowRunWindowWithoutLcd();
        DbgRunWindowClosed();
        LcdResetModel();
        k7test::ProgramWindowTest::TearDown();
    }
};

TEST_F(LcdDisplayAtExit, ClosingTheMainWindowWithTheLcdDisplayUpEndsTheProgram)
{
    Start();
    CRunWindowDlg* dlg = DbgQtRunWindow().Window();
    ASSERT_NE(dlg, nullptr);
    LoadTestModel();
    SimShowLcdAsPixelLists();
    DbgToggleRunWindow();
    QApplication::processEvents();
    ASSERT_TRUE(dlg->isVisible());
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        QApplication::quit();
    });
    guard.start(10000);
    QTimer::singleShot(0, &Frame(), [this] { Frame().close(); });
    QApplication::exec();
    EXPECT_FALSE(timedOut) << "the program went on after its main window closed";
}

// ---- the Reset Option dialog --------------------------------------------------------------------------------------

TEST(ResetOptionDlg, ShowsTheCopiesAndChangesThemAtOnce)
{
    k7test::QtApp();
    struct Case {
        DbgResetOptions in;
        bool lvdPor, external, dontShow;
    };
    for (const Case& c : {Case{{1, 0}, true, false, false}, Case{{0, 1}, false, true, true}}) {
        DbgResetOptions copies = c.in;
        CResetOptionDlg dlg(copies);
        EXPECT_EQ(dlg.windowTitle(), "Reset Option");
        EXPECT_EQ(dlg.LvdPorButton()->text(), "LVD/POR Reset");
        EXPECT_EQ(dlg.ExternalButton()->text(), "External Reset");
        EXPECT_EQ(dlg.DontShowBox()->text(), "Don't show this dialog at next time");
        EXPECT_EQ(dlg.LvdPorButton()->isChecked(), c.lvdPor);
        EXPECT_EQ(dlg.ExternalButton()->isChecked(), c.external);
        EXPECT_EQ(dlg.DontShowBox()->isChecked(), c.dontShow);
    }
    DbgResetOptions copies;
    CResetOptionDlg dlg(copies);
    dlg.show();
    ClickIndicator(dlg.ExternalButton());
    EXPECT_EQ(copies.resetKind, 0);
    ClickIndicator(dlg.LvdPorButton());
    EXPECT_EQ(copies.resetKind, 1);
    ClickIndicator(dlg.DontShowBox());
    EXPECT_EQ(copies.dontShowAgain, 1);
    ClickIndicator(dlg.DontShowBox());
    EXPECT_EQ(copies.dontShowAgain, 0);
    ClickIndicator(dlg.ExternalButton());
    const std::string picture = k7test::ShellPictureFolder() + "/reset_option_dialog.png";
    EXPECT_TRUE(dlg.grab().save(QString::fromStdString(picture)));
}

TEST_F(LcdCommandsInMainFrame, TheResetOptionCommandKeepsBothSettingsUnlessConfirmed)
{
    // On no menu and no key: the frame's dispatch table runs it.
    EXPECT_EQ(Frame().ActionFor(kCmdDebugResetOption), nullptr);
    for (const AccelEntry& e : EditorAccelTable().entries)
        EXPECT_NE(e.command, kCmdDebugResetOption);
    EXPECT_TRUE(Frame().UpdateCommand(kCmdDebugResetOption).enabled);

    // Both radio buttons and the check box clicked, then the answer.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        g_DbgResetOptions = DbgResetOptions{};
        k7test::DialogAnswerer answerer([ok](QWidget* w) {
            auto* dialog = dynamic_cast<CResetOptionDlg*>(w);
            ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
            ClickIndicator(dialog->ExternalButton());
            ClickIndicator(dialog->DontShowBox());
            auto* button = dialog->findChild<QPushButton*>(ok ? "1" : "2");
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
        });
        EXPECT_TRUE(Frame().ExecuteCommand(kCmdDebugResetOption));
        EXPECT_EQ(answerer.count, 1);
        EXPECT_EQ(g_DbgResetOptions.resetKind, ok ? 0 : 1);
        EXPECT_EQ(g_DbgResetOptions.dontShowAgain, ok ? 1 : 0);
    }
}

}  // namespace
