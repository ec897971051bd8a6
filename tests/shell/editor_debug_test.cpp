// The editor's side of debugging, offscreen: keys to the pin stimulus before typing, typing held back while a run
// goes and by the typing guard, the execution point's icons in the margin, and the debugger's jumps (a source
// position, a file's line, a file's view) into the editor windows of the main frame, with a picture of the editor
// stopped at a line.
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "asm/base/asm_globals.h"
#include "chip/program_image.h"
#include "debugger/watch_lists.h"
#include "editor/edit_document.h"
#include "platform/command_ids.h"
#include "platform/editor_services.h"
#include "platform/ide_settings.h"
#include "platform/run_state.h"
#include "shell/dock_bars.h"
#include "editor/ui/edit_view.h"
#include "debugger/execution_point.h"
#include "shell/main_frame.h"
#include "shell/shell_globals.h"
#include "shell/studio_app.h"
#include "shell_test_support.h"
#include "sim/pin_file.h"
#include "sim/sim_host.h"
#include "sim/sim_pins.h"
#include "sim/sim_state.h"

namespace fs = std::filesystem;

namespace {

using k7test::AnyPixel;

// The colours of our icons: the execution point's yellow arrow, the chosen call-stack entry's green one, the register-break square, the hard stop's cross.
bool ArrowYellow(QColor c) { return c.red() > 230 && c.green() > 230 && c.blue() < 40; }
bool CallStackGreen(QColor c) { return c.red() < 40 && c.green() > 150 && c.blue() < 40; }
bool RegisterBreakMauve(QColor c) { return c.red() > 170 && c.green() > 50 && c.green() < 110 && c.blue() > 170; }
bool HardStopRed(QColor c) { return c.red() > 150 && c.green() < 40 && c.blue() < 40; }

std::int64_t g_fakeNow = 0;
std::int64_t FakeClock() { return g_fakeNow; }

// Saves and restores what the tests set: the run and session flags, the execution point, the stop flags, the
// guard and its clock, the pin program.
class DebugStateScope {
public:
    DebugStateScope()
        : m_clock(g_TypingGuardClock), m_position(g_PcSourcePos), m_control(g_SimRunControl),
          m_marker(g_CallStackMarker), m_stackTexts(g_CallStackTexts), m_stackAddresses(g_CallStackAddresses)
    {
        g_TypingGuardClock = FakeClock;
        g_TypingGuard.armed = 0;
        g_InputEventClock = InputEventClock{};
        g_fakeNow = 100'000;
        SimClearPinProgram();
    }
    ~DebugStateScope()
    {
        g_TypingGuardClock = m_clock;
        g_TypingGuard.armed = 0;
        g_PcSourcePos = m_position;
        g_SimRunControl = m_control;
        g_CallStackMarker = m_marker;
        g_CallStackTexts = m_stackTexts;
        g_CallStackAddresses = m_stackAddresses;
        g_TargetBusy = 0;
        g_DebugSessionOpen = 0;
        g_NoSourceJump = 0;
        SimClearPinProgram();
    }

private:
    std::int64_t (*m_clock)();
    AddressSourceRecord m_position;
    SimRunControl m_control;
    CallStackMarker m_marker;
    std::vector<std::string> m_stackTexts;
    std::vector<uint32_t> m_stackAddresses;
};

class EditorDebugView : public k7test::EditViewTest {
protected:
    std::vector<std::string> Texts() const { return k7test::DocumentTexts(doc); }
    QRect MarginOf(int line) const
    {
        return {0, view->CellRect(0, line).top(), view->MarginWidth(), view->LineHeight()};
    }
    // A key event as the window system delivers it, auto-repeated or not.
    void Send(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString& text, bool autoRepeat)
    {
        QKeyEvent e(type, key, modifiers, text, autoRepeat);
        QApplication::sendEvent(view.get(), &e);
    }

    DebugStateScope state;
};

// The execution point at a line of a file, as the run's end leaves it.
AddressSourceRecord At(uint32_t line, int file)
{
    AddressSourceRecord r{};
    r.Set(static_cast<uint32_t>(file), line);
    return r;
}

uint32_t RingEntry(uint32_t index) { return g_SimPinProgram.ring[index].load(); }

TEST_F(EditorDebugView, KeysLeftByTheEditingKeysGoToThePinStimulusFirst)
{
    Open({"ab"});
    ASSERT_EQ(SimCompilePinText("P10 VSS A\nP11 VSS SHIFT+B\nP12 VSS CTRL+1\nP13 VSS CTRL+A\n"),
              std::vector<std::string>{});
    g_TargetBusy = 1;
    struct Case {
        const char* what;
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        bool autoRepeat;
        uint32_t queued;  // the ring entry written; 0 none
    };
    const Case cases[] = {
        {"A down", QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", false,
         'A' | kStimulusKeyPending | kStimulusKeyIsDown},
        {"A up", QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a", false, 'A' | kStimulusKeyPending},
        {"Shift+B down", QEvent::KeyPress, Qt::Key_B, Qt::ShiftModifier, "B", false,
         ('B' + 48) | kStimulusKeyPending | kStimulusKeyIsDown},
        {"Ctrl+1 down", QEvent::KeyPress, Qt::Key_1, Qt::ControlModifier, "", false,
         ('1' + 96) | kStimulusKeyPending | kStimulusKeyIsDown},
        // Taken and dropped: a key held down repeats.
        {"A repeated", QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", true, 0},
        // The key is still held: no key-up for the stimulus.
        {"A repeated up", QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a", true, 0},
        // No rules for C.
        {"C down", QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, "c", false, 0},
        // Ctrl+A is the editor's Select All, which comes before the stimulus.
        {"Ctrl+A down", QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t write = g_SimPinProgram.ringWrite;
        Send(c.type, c.key, c.modifiers, QString::fromLatin1(c.text), c.autoRepeat);
        if (c.queued) {
            EXPECT_EQ(RingEntry(write), c.queued);
            EXPECT_EQ(g_SimPinProgram.ringWrite, (write + 1) % kStimulusKeyRingSize);
        } else {
            EXPECT_EQ(g_SimPinProgram.ringWrite, write);
        }
    }
    // Nothing was typed during the run; Ctrl+A selected everything.
    EXPECT_EQ(Texts(), std::vector<std::string>{"ab"});
    EXPECT_TRUE(view->Model().HasSelection());

    // With the run over the stimulus takes no key: A types.
    g_TargetBusy = 0;
    view->Model().ClickAt(0, 0, false);
    QTest::keyClick(view.get(), Qt::Key_A);
    EXPECT_EQ(Texts(), std::vector<std::string>{"aab"});
    EXPECT_EQ(g_SimPinProgram.ringWrite, 4u);
}

TEST_F(EditorDebugView, TypingWaitsForTheRunAndDropsKeysPressedDuringIt)
{
    Open({"x"});
    // While a run goes, typed characters are dropped; the caret keys still move.
    g_TargetBusy = 1;
    QTest::keyClicks(view.get(), "ab");
    QTest::keyClick(view.get(), Qt::Key_Return);
    QTest::keyClick(view.get(), Qt::Key_End);
    EXPECT_EQ(Texts(), std::vector<std::string>{"x"});
    EXPECT_EQ(view->Model().Caret().column, 1);
    g_TargetBusy = 0;

    // The run's end arms the guard: keys pressed before it (their events waited in the queue) are dropped, the
    // caret keys still move, and the first key pressed after it types and disarms the guard. The window system's
    // clock runs 99'000 ms behind the guard's here: a key event that arrives at once shows it.
    const auto press = [this](int key, const QString& text, std::uint64_t madeAt) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
        e.setTimestamp(madeAt);
        QApplication::sendEvent(view.get(), &e);
    };
    press(Qt::Key_Z, "z", static_cast<std::uint64_t>(g_fakeNow - 99'000));
    EditArmTypingGuard();
    const std::uint64_t runEnd = static_cast<std::uint64_t>(g_fakeNow - 99'000);
    g_fakeNow += 300;
    press(Qt::Key_C, "c", runEnd - 200);
    press(Qt::Key_D, "d", runEnd);
    press(Qt::Key_Tab, "\t", runEnd - 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{"xz"});
    press(Qt::Key_Home, QString(), runEnd - 1);  // the caret keys are no typing: they move at once
    EXPECT_EQ(view->Model().Caret().column, 0);
    press(Qt::Key_E, "e", runEnd + 1);  // typed at once after the run's end: kept
    press(Qt::Key_F, "f", runEnd - 5);  // the guard is off now
    EXPECT_EQ(Texts(), std::vector<std::string>{"efxz"});
    EXPECT_EQ(g_TypingGuard.armed.load(), 0);
}

TEST(EditorExecutionPoint, TheIconsFollowTheSessionThePositionAndTheStopFlags)
{
    DebugStateScope state;
    struct Case {
        const char* what;
        int session;
        uint32_t line;
        int file;
        int stopFlags;
        int lineNumber;
        int projectIndex;
        unsigned icons;
    };
    const Case cases[] = {
        {"the execution point's line", 1, 7, 2, 0, 7, 2, kExecIconPc},
        {"no session", 0, 7, 2, 0, 7, 2, 0},
        {"another line", 1, 7, 2, 0, 8, 2, 0},
        {"another file", 1, 7, 2, 0, 7, 1, 0},
        {"a document outside the project", 1, 7, 0, 0, 7, -1, 0},
        {"a register break", 1, 7, 2, 0x10, 7, 2, kExecIconPc | kExecIconRegisterBreak},
        {"a hard stop", 1, 7, 2, 0x10000, 7, 2, kExecIconPc | kExecIconHardStop},
        {"both", 1, 7, 2, 0x10010, 7, 2, kExecIconPc | kExecIconHardStop | kExecIconRegisterBreak},
        {"other flags", 1, 7, 2, 0x0F, 7, 2, kExecIconPc},
        // No execution point: lines typed since the load have number 0 and stay unmarked.
        {"cleared position, edited line", 1, 0, 0, 0, 0, 0, 0},
        {"the no-line mark", 1, 0xFFFFFFFFu, 0, 0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_DebugSessionOpen = c.session;
        g_PcSourcePos = At(c.line, c.file);
        g_SimRunControl.stopReason = c.stopFlags;
        EXPECT_EQ(EditExecutionPointIcons(c.lineNumber, c.projectIndex), c.icons);
    }
}

TEST(EditorCallStackLine, TheChosenEntrysLineInTheSessionOfAStoppedTarget)
{
    DebugStateScope state;
    struct Case {
        const char* what;
        int session;
        int busy;
        int markerFile;
        uint32_t markerLine;
        int lineNumber;
        int projectIndex;
        bool marked;
    };
    const Case cases[] = {
        {"the chosen entry's line", 1, 0, 2, 40, 40, 2, true},
        {"another line", 1, 0, 2, 40, 41, 2, false},
        {"another file", 1, 0, 2, 40, 40, 1, false},
        {"a document outside the project", 1, 0, 0, 40, 40, -1, false},
        {"file 0", 1, 0, 0, 40, 40, 0, true},
        {"entry 0 or nothing chosen", 1, 0, 2, 0, 0, 2, false},
        {"a line made by edits", 1, 0, 0, 0, 0, 0, false},
        {"no session", 0, 0, 2, 40, 40, 2, false},
        {"a running target", 1, 1, 2, 40, 40, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_DebugSessionOpen = c.session;
        g_TargetBusy = c.busy;
        g_CallStackMarker = {c.markerFile, c.markerLine};
        EXPECT_EQ(EditIsCallStackLine(c.lineNumber, c.projectIndex), c.marked);
    }
}

TEST_F(EditorDebugView, TheMarginDrawsTheExecutionPointOnTheLineWithItsNumber)
{
    Open({"\tORG 0", "\tNOP", "\t; typed later", "\tJMP $"});
    int number = 1;
    for (LineRecord& line : doc.lines())
        line.number = number++;
    std::next(doc.lines().begin(), 2)->number = 0;  // a line made by edits
    std::next(doc.lines().begin(), 3)->number = 3;
    doc.SetProjectIndex(1);
    g_DebugSessionOpen = 1;
    g_PcSourcePos = At(3, 1);
    g_SimRunControl.stopReason = 0;
    view->RepaintMargin();
    QImage image = view->viewport()->grab().toImage();
    EXPECT_TRUE(AnyPixel(image, MarginOf(3), ArrowYellow));
    for (int line : {0, 1, 2})
        EXPECT_FALSE(AnyPixel(image, MarginOf(line), ArrowYellow)) << line;
    EXPECT_FALSE(AnyPixel(image, MarginOf(3), RegisterBreakMauve));
    EXPECT_FALSE(AnyPixel(image, MarginOf(3), HardStopRed));

    g_SimRunControl.stopReason = 0x10010;
    view->RepaintMargin();
    image = view->viewport()->grab().toImage();
    EXPECT_TRUE(AnyPixel(image, MarginOf(3), ArrowYellow));
    EXPECT_TRUE(AnyPixel(image, MarginOf(3), RegisterBreakMauve));
    EXPECT_TRUE(AnyPixel(image, MarginOf(3), HardStopRed));

    g_DebugSessionOpen = 0;
    view->RepaintMargin();
    image = view->viewport()->grab().toImage();
    EXPECT_FALSE(AnyPixel(image, MarginOf(3), ArrowYellow));
}

// The program with the example open; the debugger's jumps reach its editor windows.
class EditorJumpsInMainFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        k7test::QtApp();
        source = folder + "/DEMO7077.ASM";
        include = folder + "/PARTS.INC";
        fs::copy_file(K7_SOURCE_DIR "/examples/DEMO7077.ASM", source);
        std::ofstream(include, std::ios::binary) << "; parts\r\nP_ONE\tEQU\t1\r\nP_TWO\tEQU\t2\r\n";
        filesBefore = g_AsmSourceFiles;
        g_AsmSourceFiles = {include, source};
        app = std::make_unique<CStudioApp>(std::vector<std::string>{source}, "/opt/k7/K7ASM215");
        ASSERT_TRUE(app->InitInstance());
        CMainFrame& frame = *app->MainFrame();
        frame.resize(900, 640);
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    }
    void TearDown() override
    {
        if (app)
            app->ExitInstance();
        app.reset();
        g_CmdLineNoUi = g_CmdLineBatch = 0;
        g_AsmSourceFiles = filesBefore;
    }
    CMEditView* ActiveView()
    {
        QMdiSubWindow* sub = app->MainFrame()->MdiArea()->activeSubWindow();
        return sub ? qobject_cast<CMEditView*>(sub->widget()) : nullptr;
    }
    std::string ActivePath()
    {
        CMEditView* view = ActiveView();
        return view && view->Document() ? view->Document()->path() : std::string();
    }
    int CaretLine()
    {
        CMEditView* view = ActiveView();
        return view ? view->Model().Caret().line : -1;
    }

    DebugStateScope state;
    k7test::ProgramFolderScope programFolder;
    const std::string& folder = programFolder.path();
    std::string source, include;
    std::vector<std::string> filesBefore;
    std::unique_ptr<CStudioApp> app;
};

TEST_F(EditorJumpsInMainFrame, ASourcePositionOpensTheFileOfItsIndexAtTheLineOfItsNumber)
{
    // File 0 is not open yet: it opens at the line that carries the number.
    AppShowSourcePosition(3, 0);
    EXPECT_EQ(ActivePath(), include);
    EXPECT_EQ(CaretLine(), 2);
    EXPECT_EQ(app->MainFrame()->MdiArea()->subWindowList().size(), 2);

    // The numbers are those of the load: a line typed above the target does not move the jump's target.
    AppShowSourcePosition(5, 1);
    CMEditView* view = ActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ActivePath(), source);
    EXPECT_EQ(CaretLine(), 4);
    EXPECT_TRUE(view->hasFocus());
    view->Model().GotoLine(1);
    QTest::keyClick(view, Qt::Key_Return);
    AppShowSourcePosition(5, 1);
    EXPECT_EQ(CaretLine(), 5);
    view->Model().Undo();

    // Nothing for the marks without a line, and nothing for a file index the last build does not have.
    view->Model().GotoLine(1);
    for (uint32_t line : {0u, 0xFFFFFFFFu, 0xFFFFFFFEu})
        AppShowSourcePosition(line, 1);
    AppShowSourcePosition(2, 7);
    EXPECT_EQ(ActivePath(), source);
    EXPECT_EQ(CaretLine(), 0);
    EXPECT_EQ(app->MainFrame()->MdiArea()->subWindowList().size(), 2);
}

TEST_F(EditorJumpsInMainFrame, AFileLineAndAFileViewAreShownUnlessJumpsAreBlocked)
{
    AppShowFileLine(include, 2);
    EXPECT_EQ(ActivePath(), include);
    EXPECT_EQ(CaretLine(), 1);
    // Clamped to the last line.
    AppShowFileLine(include, 999);
    EXPECT_EQ(CaretLine(), 2);

    // Line -1 and the build's jump block leave the editor as it is.
    AppShowFileLine(source, -1);
    g_NoSourceJump = 1;
    AppShowFileLine(source, 4);
    EXPECT_EQ(ActivePath(), include);
    g_NoSourceJump = 0;

    // The view of a minimised window is restored, made active and given the focus.
    AppShowFileLine(source, 4);
    EXPECT_EQ(CaretLine(), 3);
    auto* sub = qobject_cast<QMdiSubWindow*>(ActiveView()->parentWidget());
    ASSERT_NE(sub, nullptr);
    AppShowFileLine(include, 1);
    // A maximised window of the MDI area first leaves the maximised state; the next request minimises it.
    for (int tries = 0; tries < 3 && !sub->isMinimized(); ++tries) {
        sub->showMinimized();
        QApplication::processEvents();
    }
    ASSERT_TRUE(sub->isMinimized());
    EXPECT_EQ(AppActivateFileView(source), 1);
    EXPECT_FALSE(sub->isMinimized());
    EXPECT_EQ(ActivePath(), source);
    EXPECT_TRUE(ActiveView()->hasFocus());
    // A file that cannot be opened gives no view (the document has said why).
    k7test::ScriptedBoxes boxes;
    EXPECT_EQ(AppActivateFileView(folder + "/MISSING.ASM"), 0);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(ActivePath(), source);
}

TEST_F(EditorJumpsInMainFrame, TheEditorStoppedAtALineShowsTheExecutionPoint)
{
    CMEditView* view = ActiveView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Document(), nullptr);
    // The document is file 1 of the debug information (the debugger's index of the path).
    view->Document()->SetProjectIndex(1);
    g_DebugSessionOpen = 1;
    g_PcSourcePos = At(78, 1);  // CALL RomSum
    AppShowSourcePosition(78, 1);
    EditRepaintMargins();
    QApplication::processEvents();
    ASSERT_EQ(CaretLine(), 77);
    const QImage image = view->viewport()->grab().toImage();
    const QRect margin(0, view->CellRect(0, 77).top(), view->MarginWidth(), view->LineHeight());
    EXPECT_TRUE(AnyPixel(image, margin, ArrowYellow));
    EXPECT_TRUE(app->MainFrame()->grab().save(
        QString::fromStdString(k7test::ShellPictureFolder() + "/editor_execution_point.png")));
}

// The user chooses a call-stack entry in the Variable bar's "Call:" box with the keys: the editor shows the entry's
// line with the call-stack icon; entry 0 shows the PC's line and takes the icon away, and so does the next stop.
TEST_F(EditorJumpsInMainFrame, AChosenCallStackEntryShowsItsLineWithTheCallStackIcon)
{
    CMEditView* view = ActiveView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Document(), nullptr);
    view->Document()->SetProjectIndex(1);
    ASSERT_TRUE(ImgImageReady() || ImgAllocateImage());
    // The code words behind the entries: the PC in RomSum's call line, the return address after the call of
    // Segments.
    constexpr uint32_t kPc = 0x40, kReturn = 0x41;
    const AddressSourceRecord savedPc = *ImgGetSourceRecord(kPc), savedReturn = *ImgGetSourceRecord(kReturn);
    ImgGetSourceRecord(kPc)->Set(1, 78);
    ImgGetSourceRecord(kReturn)->Set(1, 219);
    g_DebugSessionOpen = 1;
    g_PcSourcePos = At(78, 1);
    g_CallStackTexts = {"$ 000040", "$ 000041"};
    g_CallStackAddresses = {kPc, kReturn};
    g_CallStackMarker = {};

    ASSERT_NE(g_VariableBar, nullptr);
    QComboBox* box = g_VariableBar->Box();
    ASSERT_NE(box, nullptr);
    UiShowBar(kCmdViewVariables - 380, 1);
    box->clear();
    for (const std::string& entry : g_CallStackTexts)
        box->addItem(QString::fromStdString(entry));
    box->setCurrentIndex(0);
    const auto marginOf = [&](int line) {
        return QRect(0, view->CellRect(0, line).top(), view->MarginWidth(), view->LineHeight());
    };
    const auto picture = [&] {
        QApplication::processEvents();
        return view->viewport()->grab().toImage();
    };

    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(g_CallStackMarker.file, 1);
    EXPECT_EQ(g_CallStackMarker.line, 219u);
    ASSERT_EQ(ActiveView(), view);
    EXPECT_EQ(CaretLine(), 218);
    QImage image = picture();
    ASSERT_TRUE(view->viewport()->rect().contains(marginOf(218)));
    EXPECT_TRUE(AnyPixel(image, marginOf(218), CallStackGreen));
    EXPECT_FALSE(AnyPixel(image, marginOf(218), ArrowYellow));
    EXPECT_TRUE(app->MainFrame()->grab().save(
        QString::fromStdString(k7test::ShellPictureFolder() + "/editor_call_stack_entry.png")));

    // Entry 0: the PC's line, with its own arrow and without the call-stack icon anywhere.
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(g_CallStackMarker.line, 0u);
    EXPECT_EQ(CaretLine(), 77);
    image = picture();
    EXPECT_TRUE(AnyPixel(image, marginOf(77), ArrowYellow));
    EXPECT_FALSE(AnyPixel(image, marginOf(77), CallStackGreen));
    view->Model().SetCaretLine(218);  // the line in the middle of the view again
    view->Refresh();
    image = picture();
    ASSERT_TRUE(view->viewport()->rect().contains(marginOf(218)));
    EXPECT_FALSE(AnyPixel(image, marginOf(218), CallStackGreen));

    // Chosen again, then the target stops: the stop's rebuild of the call stack empties the marker.
    QTest::keyClick(box, Qt::Key_Down);
    ASSERT_EQ(CaretLine(), 218);
    ASSERT_TRUE(AnyPixel(picture(), marginOf(218), CallStackGreen));
    g_SimCpu.pc = kPc;
    DbgRefreshCallStackAndStatus();
    EXPECT_EQ(g_CallStackMarker.line, 0u);
    ASSERT_TRUE(view->viewport()->rect().contains(marginOf(218)));
    EXPECT_FALSE(AnyPixel(picture(), marginOf(218), CallStackGreen));

    g_SimCpu.pc = 0;
    *ImgGetSourceRecord(kPc) = savedPc;
    *ImgGetSourceRecord(kReturn) = savedReturn;
}

}  // namespace
