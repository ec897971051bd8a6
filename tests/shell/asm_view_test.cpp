// The assembly source view in the main window, offscreen: its commands' enable rules through the frame's routing,
// the right-button menu (popup 0 and popup 1 of menu 206, from the mouse, the menu key and Shift+F10) with the
// data tip's symbol offered, Properties and Assemble through the menu's actions, and the code generator's
// exchange with the stand-in generators (text, nothing, a full block without an end byte, one killed while it
// runs, a block held by another instance and one left behind), with pictures of both menus.
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "asm/base/asm_globals.h"
#include "builder/build_globals.h"
#include "debugger/data_tip_text.h"
#include "debugger/mem_dump_doc.h"
#include "debugger/ui/mem_dump_view.h"
#include "editor/code_generator.h"
#include "editor/data_tips.h"
#include "editor/edit_document.h"
#include "platform/app_popup.h"
#include "platform/command_ids.h"
#include "platform/editor_services.h"
#include "platform/message_box.h"
#include "platform/notify.h"
#include "platform/run_state.h"
#include "platform/shared_block.h"
#include "debugger/ui/asm_view.h"
#include "debugger/ui/debug_bars.h"
#include "shell/command_table.h"
#include "shell/dock_bars.h"
#include "shell/main_frame.h"
#include "shell/shell_globals.h"
#include "shell/studio_app.h"
#include "shell_test_support.h"

namespace fs = std::filesystem;

namespace {

// A menu as the view showed it: its items' ids, texts and states, where it opened, and its picture.
struct ShownMenu {
    std::vector<int> ids;
    std::map<int, std::string> texts;
    std::map<int, bool> enabled;
    QPoint at;
    QImage picture;
};

// The view of the main window's active document window, when it is an assembly source view.
CAsmView* ActiveAsmView(CMainFrame& frame)
{
    QMdiSubWindow* sub = frame.MdiArea()->activeSubWindow();
    return sub ? qobject_cast<CAsmView*>(sub->widget()) : nullptr;
}

// A mouse move without a button over a point of the view's text.
void MoveOver(CAsmView* view, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(view->viewport()->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
}

// A data tip source that describes every word (the debugger's own describes only known symbols).
class EveryWordTips : public DataTipSource {
public:
    std::string HoverText(const std::string& word, const std::string&, int) override
    {
        g_CaretSymbolName = word;
        return word + " = 05H";
    }
};

class AsmViewInMainFrame : public k7test::ProgramWindowTest {
protected:
    void SetUp() override
    {
        ProgramWindowTest::SetUp();
        g_TargetBusy = 0;
        g_DebugSessionOpen = 0;
        source = folder + "/MAIN.ASM";
        std::ofstream(source, std::ios::binary) << "COUNT\tEQU\t5\r\n\tNOP\r\n\tNOP\r\n";
        Start({source});
        ASSERT_NE(View(), nullptr);
        // No tip yet: neither the name nor the symbol of an earlier test's tip (a tip over no name leaves none).
        DbgBuildHoverText("", "", 0);
        lastBuildOkBefore = g_LastBuildOk;
        targetBefore = g_TargetPath;
        CAsmView::s_execMenu = [this](QMenu& menu, QPoint at) { return Record(menu, at); };
    }
    void TearDown() override
    {
        CAsmView::s_execMenu = nullptr;
        ProgramWindowTest::TearDown();
        g_LastBuildOk = lastBuildOkBefore;
        g_TargetPath = targetBefore;
        g_RunState = kRunIdle;
        g_TargetBusy = 0;
        g_DebugSessionOpen = 0;
        DbgBuildHoverText("", "", 0);
        AppTakePopupText();
    }
    CAsmView* View() { return ActiveAsmView(Frame()); }
    QAction* Record(QMenu& menu, QPoint at)
    {
        shown = ShownMenu{};
        shown.at = at;
        menu.adjustSize();
        shown.picture = menu.grab().toImage();
        QAction* chosen = nullptr;
        for (QAction* action : menu.actions()) {
            const int id = action->data().toInt();
            if (!id)
                continue;
            shown.ids.push_back(id);
            shown.texts[id] = action->text().toStdString();
            shown.enabled[id] = action->isEnabled();
            if (id == choose)
                chosen = action;
        }
        return chosen;
    }
    // Opens the menu with Shift+F10 and chooses the command's item.
    void Choose(int id)
    {
        choose = id;
        QTest::keyClick(View(), Qt::Key_F10, Qt::ShiftModifier);
        choose = 0;
    }
    std::vector<std::string> Texts() { return k7test::DocumentTexts(*View()->Document()); }

    // The program folder, where the generator is looked for; the sources lie there too.
    const std::string& folder = program.folder();
    std::string source;
    ShownMenu shown;
    int choose = 0;
    int lastBuildOkBefore = 0;
    std::string targetBefore;
};

TEST_F(AsmViewInMainFrame, TheViewsCommandsFollowTheirRules)
{
    struct Case {
        const char* what;
        int busy, buildOk, runState, session;
        // Breakpoint, Run to Cursor, PC to Cursor, Generate code, Assembly, Properties
        bool toggle, runTo, pcTo, generate, assemble, properties;
    };
    const Case cases[] = {
        {"idle, not built", 0, 0, kRunIdle, 0, true, false, false, true, true, true},
        {"idle, built", 0, 1, kRunIdle, 0, true, true, true, true, true, true},
        {"stopped in a session", 0, 1, kRunStopped, 1, true, true, true, true, true, true},
        {"trace playback", 0, 1, kRunTrace, 1, true, true, false, true, true, true},
        {"running", 1, 1, kRunRunning, 1, false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_TargetBusy = c.busy;
        g_LastBuildOk = c.buildOk;
        g_RunState = c.runState;
        g_DebugSessionOpen = c.session;
        EXPECT_EQ(Frame().UpdateCommand(kCmdDebugToggleBreakpoint).enabled, c.toggle);
        EXPECT_EQ(Frame().UpdateCommand(kCmdDebugRunToCursor).enabled, c.runTo);
        EXPECT_EQ(Frame().UpdateCommand(kCmdDebugPcToCursor).enabled, c.pcTo);
        EXPECT_EQ(Frame().UpdateCommand(kCmdAsmGenerateCode).enabled, c.generate);
        EXPECT_EQ(Frame().UpdateCommand(kCmdBuildCompileActive).enabled, c.assemble);
        EXPECT_EQ(Frame().UpdateCommand(kCmdAsmProperties).enabled, c.properties);
        // No symbol was offered: neither of the symbol's items.
        EXPECT_FALSE(Frame().UpdateCommand(kCmdAsmGoToDefinition).enabled);
        EXPECT_FALSE(Frame().UpdateCommand(kCmdAsmAddToWatch).enabled);
    }
    // The binary view only of an unmodified document; the Debug menu's items follow the view's rules.
    g_TargetBusy = 0;
    g_LastBuildOk = 1;
    g_RunState = kRunTrace;
    EXPECT_TRUE(Frame().UpdateCommand(kCmdAsmBinaryView).enabled);
    QTest::keyClick(View(), Qt::Key_X);
    EXPECT_FALSE(Frame().UpdateCommand(kCmdAsmBinaryView).enabled);
    QAction* pcTo = k7test::MenuItem(Frame(), kCmdDebugPcToCursor);
    ASSERT_NE(pcTo, nullptr);
    EXPECT_FALSE(pcTo->isEnabled());
    g_RunState = kRunStopped;
    pcTo = k7test::MenuItem(Frame(), kCmdDebugPcToCursor);
    ASSERT_NE(pcTo, nullptr);
    EXPECT_TRUE(pcTo->isEnabled());
}

TEST_F(AsmViewInMainFrame, TheMenuIsPopupZeroOutsideASessionAndPopupOneInOne)
{
    const std::vector<MenuNode>& popups = MenuResource(kMenuAsmContext);
    ASSERT_EQ(popups.size(), 2u);
    CAsmView* view = View();
    view->Model().ClickAt(3, 0, false);
    ASSERT_EQ(view->Model().Caret().column, 3);

    // The menu key opens it at the caret, just below the caret's cell.
    QTest::keyClick(view, Qt::Key_Menu);
    EXPECT_EQ(shown.ids, MenuCommandIds(popups[0].items));
    const QRect caretCell = view->CellRect(3, 0);
    EXPECT_EQ(shown.at, view->viewport()->mapToGlobal(QPoint(caretCell.left(), caretCell.bottom() + 1)));
    EXPECT_EQ(shown.texts[kCmdAsmGoToDefinition], "Go to &Definition");
    EXPECT_FALSE(shown.enabled[kCmdAsmGoToDefinition]);
    ASSERT_FALSE(shown.picture.isNull());
    EXPECT_TRUE(shown.picture.save(QString::fromStdString(k7test::ShellPictureFolder() + "/asm_view_menu_popup0.png")));

    // In a session Shift+F10 opens popup 1; the right button opens it at the mouse.
    g_DebugSessionOpen = 1;
    shown = ShownMenu{};
    QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(shown.ids, MenuCommandIds(popups[1].items));
    EXPECT_EQ(shown.at, view->viewport()->mapToGlobal(QPoint(caretCell.left(), caretCell.bottom() + 1)));
    shown = ShownMenu{};
    const QPoint local(200, 30);
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, local, view->viewport()->mapToGlobal(local));
    QApplication::sendEvent(view->viewport(), &mouse);
    EXPECT_EQ(shown.ids, MenuCommandIds(popups[1].items));
    EXPECT_EQ(shown.at, view->viewport()->mapToGlobal(local));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"COUNT\tEQU\t5", "\tNOP", "\tNOP"}));  // the keys typed nothing
}

TEST_F(AsmViewInMainFrame, TheDataTipsSymbolIsOfferedForAWatchInASession)
{
    EveryWordTips tips;
    DataTipSource* before = SetDataTipSource(&tips);
    CAsmView* view = View();
    g_DebugSessionOpen = 1;
    // The mouse rests on COUNT: its tip shows, and the menu offers the symbol.
    const QRect cell = view->CellRect(2, 0);
    MoveOver(view, cell.center());
    ASSERT_TRUE(view->DataTipShowing());
    // The menu key opens the menu before the key would hide the tip: the symbol is offered.
    QTest::keyClick(view, Qt::Key_Menu);
    EXPECT_EQ(shown.texts[kCmdAsmAddToWatch], "Add to &Watch of COUNT");
    EXPECT_TRUE(shown.enabled[kCmdAsmAddToWatch]);

    // The right button over the word, with its tip showing again.
    MoveOver(view, cell.center() + QPoint(0, view->LineHeight()));
    MoveOver(view, cell.center());
    ASSERT_TRUE(view->DataTipShowing());
    shown = ShownMenu{};
    // Its Add to Watch item appends the name to the Watch bar's current page.
    const auto appendBefore = UiDebugPageHooks().appendWatch;
    std::string appended;
    UiDebugPageHooks().appendWatch = [&](QWidget*, const std::string& name) { appended = name; };
    choose = kCmdAsmAddToWatch;
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, cell.center(), view->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(view->viewport(), &mouse);
    choose = 0;
    UiDebugPageHooks().appendWatch = appendBefore;
    SetDataTipSource(before);
    EXPECT_EQ(appended, "COUNT");
    EXPECT_EQ(view->m_symbolOffered, 1);
    EXPECT_EQ(shown.texts[kCmdAsmAddToWatch], "Add to &Watch of COUNT");
    EXPECT_TRUE(shown.enabled[kCmdAsmAddToWatch]);
    // Without a build the symbol has no definition to go to.
    EXPECT_EQ(view->m_symbolPosition, 0);
    EXPECT_EQ(shown.texts[kCmdAsmGoToDefinition], "Go to &Definition");
    EXPECT_FALSE(shown.enabled[kCmdAsmGoToDefinition]);
    EXPECT_TRUE(shown.picture.save(QString::fromStdString(k7test::ShellPictureFolder() + "/asm_view_menu_popup1.png")));
}

TEST_F(AsmViewInMainFrame, PropertiesShowsThePathAndAssembleLeavesAnIncludeFileAlone)
{
    AppTakePopupText();
    Choose(kCmdAsmProperties);
    EXPECT_EQ(AppTakePopupText(), source);

    // Without a project an .INC file is not assembled: the target stays as it was.
    const std::string include = folder + "/PARTS.INC";
    std::ofstream(include, std::ios::binary) << "P_ONE\tEQU\t1\r\n";
    ASSERT_TRUE(app->OpenDocumentFile(include));
    ASSERT_NE(View(), nullptr);
    ASSERT_EQ(View()->Document()->path(), include);
    g_TargetPath = "unchanged";
    g_LastBuildOk = 1;
    Choose(kCmdBuildCompileActive);
    EXPECT_EQ(g_TargetPath, "unchanged");
    EXPECT_EQ(g_LastBuildOk, 1);
}

TEST_F(AsmViewInMainFrame, BinaryViewReopensTheSavedFileAsADumpInTheSamePlace)
{
    // A modified source offers no binary view: its item does nothing.
    QTest::keyClick(View(), Qt::Key_X);
    Choose(kCmdAsmBinaryView);
    EXPECT_FALSE(shown.enabled[kCmdAsmBinaryView]);
    ASSERT_NE(View(), nullptr);
    ASSERT_TRUE(View()->Document()->DoFileSave());
    ASSERT_FALSE(View()->Document()->IsModified());

    QMdiSubWindow* old = Frame().MdiArea()->activeSubWindow();
    old->showNormal();
    old->setGeometry(10, 20, 300, 200);
    QApplication::processEvents();
    Choose(kCmdAsmBinaryView);
    QApplication::processEvents();
    const QList<QMdiSubWindow*> windows = Frame().MdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 1);
    auto* dump = qobject_cast<MemDump*>(windows[0]->widget());
    ASSERT_NE(dump, nullptr);
    EXPECT_EQ(dump->Document()->Path(), source);
    if (!windows[0]->isMaximized() && !windows[0]->isMinimized()) {
        EXPECT_EQ(windows[0]->geometry(), QRect(10, 20, 300, 200));
    }
}

TEST_F(AsmViewInMainFrame, ABuildWithoutAProjectTakesTheFocusedSourceAnUntitledOneSavedFirst)
{
    View()->setFocus();
    std::string target;
    EditTakeSourcePathFromActiveView(target);
    EXPECT_EQ(target, source);

    // An untitled source is saved through Save As first, under the name chosen.
    ASSERT_TRUE(Frame().ExecuteCommand(kCmdFileNew));
    CAsmView* untitled = View();
    ASSERT_NE(untitled, nullptr);
    ASSERT_TRUE(untitled->Document()->path().empty());
    untitled->setFocus();
    QTest::keyClicks(untitled, "nop");
    const std::string named = folder + "/NEW.ASM";
    k7test::DialogAnswerer answerer([&](QWidget* w) {
        auto* dialog = dynamic_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString(named));
        static_cast<QDialog*>(dialog)->accept();
    });
    target.clear();
    EditTakeSourcePathFromActiveView(target);
    EXPECT_EQ(target, named);
    EXPECT_TRUE(fs::exists(named));
    EXPECT_EQ(untitled->Document()->path(), named);
}

// ---- the code generator -------------------------------------------------------------------------------------------

class CodeGeneratorInView : public AsmViewInMainFrame {
protected:
    void SetUp() override
    {
        AsmViewInMainFrame::SetUp();
        nameBefore = g_CodeShareName;
        g_CodeShareName = "/k7_codewiz_test_" + std::to_string(::getpid());
        ::shm_unlink(g_CodeShareName.c_str());
        // Found whatever the case of its name on disk.
        fs::copy_file(K7_CODEWIZ_STAND_IN, folder + "/codewiz.exe");
        boxesBefore = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned type) {
            messages.push_back(text);
            types.push_back(type);
            return MessageBoxDefaultAnswer(type);
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(boxesBefore);
        ::shm_unlink(g_CodeShareName.c_str());
        g_CodeShareName = nameBefore;
        AsmViewInMainFrame::TearDown();
    }
    void Mode(const std::string& mode)
    {
        std::ofstream(folder + "/codewiz_mode.txt") << mode << '\n' << g_CodeShareName << '\n';
    }

    std::string nameBefore;
    MessageBoxHandler boxesBefore;
    std::vector<std::string> messages;
    std::vector<unsigned> types;
};

TEST_F(CodeGeneratorInView, TheGeneratedTextGoesBeforeTheCaretLineAsOneUndoStep)
{
    Mode("nop");
    View()->Model().ClickAt(2, 2, false);
    Choose(kCmdAsmGenerateCode);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"COUNT\tEQU\t5", "\tNOP", "NOP", "\tNOP"}));
    EXPECT_TRUE(messages.empty());
    QTest::keyClick(View(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"COUNT\tEQU\t5", "\tNOP", "\tNOP"}));
    // The block is gone after the command: the next one creates it afresh.
    EXPECT_EQ(::shm_unlink(g_CodeShareName.c_str()), -1);
}

TEST_F(CodeGeneratorInView, NothingComesBackFromASilentOrMissingGenerator)
{
    Mode("none");
    Choose(kCmdAsmGenerateCode);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"COUNT\tEQU\t5", "\tNOP", "\tNOP"}));
    EXPECT_FALSE(View()->Model().CanUndo());
    fs::remove(folder + "/codewiz.exe");
    Choose(kCmdAsmGenerateCode);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"COUNT\tEQU\t5", "\tNOP", "\tNOP"}));
    EXPECT_FALSE(View()->Model().CanUndo());
    EXPECT_TRUE(messages.empty());
}

TEST_F(CodeGeneratorInView, AFullBlockWithoutAnEndByteIsReadToItsEndOnly)
{
    Mode("fill");
    View()->Model().ClickAt(0, 0, false);
    Choose(kCmdAsmGenerateCode);
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], std::string(4096, 'A') + "COUNT\tEQU\t5");
}

TEST_F(CodeGeneratorInView, AGeneratorThatIsKilledEndsTheWait)
{
    Mode("hang");
    const std::string pidFile = folder + "/codewiz.pid";
    // While it runs the window takes no input: a key that reaches the view meanwhile is refused, not kept for later.
    int killed = 0;
    bool keyPosted = false;
    QTimer killer;
    QObject::connect(&killer, &QTimer::timeout, [&] {
        std::ifstream in(pidFile);
        int pid = 0;
        if (!(in >> pid) || pid <= 0 || killed)
            return;
        if (!keyPosted) {
            QCoreApplication::postEvent(View(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q"));
            keyPosted = true;
            return;
        }
        ::kill(pid, SIGKILL);
        killed = pid;
    });
    killer.start(20);
    Choose(kCmdAsmGenerateCode);
    QApplication::processEvents();
    EXPECT_TRUE(keyPosted);
    EXPECT_NE(killed, 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"COUNT\tEQU\t5", "\tNOP", "\tNOP"}));
}

TEST_F(CodeGeneratorInView, ABlockThatAnotherInstanceHoldsIsRefusedAndALeftOneTakenOver)
{
    Mode("nop");
    {
        NamedSharedBlock held;
        ASSERT_EQ(held.Open(g_CodeShareName, kCodeShareSize), NamedSharedBlock::OpenResult::Ok);
        Choose(kCmdAsmGenerateCode);
        ASSERT_EQ(messages, std::vector<std::string>{"Another program use Code Generater"});
        EXPECT_EQ(types[0] & 0xF0, static_cast<unsigned>(kMbIconQuestion));
        EXPECT_EQ(Texts(), (std::vector<std::string>{"COUNT\tEQU\t5", "\tNOP", "\tNOP"}));
    }
    // A block whose holder ended without removing it is taken over.
    const int fd = ::shm_open(g_CodeShareName.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    messages.clear();
    Choose(kCmdAsmGenerateCode);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"NOP", "COUNT\tEQU\t5", "\tNOP", "\tNOP"}));
}

TEST_F(CodeGeneratorInView, ABlockThatIsNotTheUsersAloneIsRefused)
{
    // The block's name is one for every user of the machine: a block that others may write (or that another user
    // made) could put their text into this editor. It is refused with a message, and left where it is.
    Mode("nop");
    const int fd = ::shm_open(g_CodeShareName.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fchmod(fd, 0666), 0);
    const char planted[] = "\tCALL planted\n";
    ASSERT_EQ(::ftruncate(fd, kCodeShareSize), 0);
    ASSERT_EQ(::pwrite(fd, planted, sizeof planted, 0), static_cast<ssize_t>(sizeof planted));
    Choose(kCmdAsmGenerateCode);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("belongs to another user or is open to others"), std::string::npos) << messages[0];
    EXPECT_EQ(Texts(), (std::vector<std::string>{"COUNT\tEQU\t5", "\tNOP", "\tNOP"}));
    struct stat st;
    ASSERT_EQ(::fstat(fd, &st), 0);  // still there, as its owner left it
    EXPECT_EQ(st.st_mode & 0777, 0666u);
    // Another user's block with the private mode (possible to set up only as root) is refused as well.
    if (::fchmod(fd, 0600) == 0 && ::fchown(fd, 65534, 65534) == 0) {
        messages.clear();
        Choose(kCmdAsmGenerateCode);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(Texts(), (std::vector<std::string>{"COUNT\tEQU\t5", "\tNOP", "\tNOP"}));
    }
    ::close(fd);
}

}  // namespace

namespace {

// After a build, the symbol of the debugger's own data tip: its definition offered and gone to.
class AsmViewAfterABuild : public k7test::ProgramWindowTest {
protected:
    void SetUp() override
    {
        ProgramWindowTest::SetUp();
        CopyExampleSources();
    }
    void TearDown() override
    {
        CAsmView::s_execMenu = nullptr;
        g_CaretSymbolName.clear();
        ProgramWindowTest::TearDown();
    }
    CAsmView* View() { return ActiveAsmView(Frame()); }
};

TEST_F(AsmViewAfterABuild, GoToDefinitionShowsTheLineThatDefinesTheTipsSymbol)
{
    Start({Work("DEMO7077.ASM")});
    CAsmView* view = View();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    g_LastBuildOk = 0;
    QTest::keyClick(view, Qt::Key_F7);
    QApplication::processEvents();
    ASSERT_EQ(g_LastBuildOk, 1);

    // "        CALL    ReadKey" is line 112; ReadKey is defined on line 165.
    ASSERT_EQ(view->Model().Line(111).text, "        CALL    ReadKey");
    view->Model().GotoLine(112);
    view->Refresh();
    QApplication::processEvents();
    const QPoint over = view->CellRect(18, 111).center();
    QMouseEvent move(QEvent::MouseMove, QPointF(over), QPointF(view->viewport()->mapToGlobal(over)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    ASSERT_TRUE(view->DataTipShowing());
    EXPECT_EQ(g_CaretSymbolName, "ReadKey");

    std::string text;
    bool enabled = false;
    CAsmView::s_execMenu = [&](QMenu& menu, QPoint) -> QAction* {
        for (QAction* action : menu.actions())
            if (action->data().toInt() == kCmdAsmGoToDefinition) {
                text = action->text().toStdString();
                enabled = action->isEnabled();
                return action;
            }
        return nullptr;
    };
    QContextMenuEvent click(QContextMenuEvent::Mouse, over, view->viewport()->mapToGlobal(over));
    QApplication::sendEvent(view->viewport(), &click);
    QApplication::processEvents();
    EXPECT_EQ(text, "Go to &Definition of ReadKey");
    EXPECT_TRUE(enabled);
    EXPECT_EQ(view->m_symbolPosition & 0xFFFFF, 165);
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(View()->Model().Caret().line, 164);
}

}  // namespace
