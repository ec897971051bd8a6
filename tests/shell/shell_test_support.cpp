#include "shell_test_support.h"

#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>

#include <cstdlib>
#include <filesystem>

#include "platform/ide_services.h"
#include "platform/ide_settings.h"
#include "editor/edit_document.h"
#include "editor/edit_keywords.h"
#include "editor/line_measure.h"
#include "platform/paths.h"
#include "editor/ui/edit_view.h"
#include "shell/bar_layout_files.h"
#include "shell/main_frame.h"
#include "shell/toolbars.h"
#include "platform/run_state.h"
#include "editor/ui/edit_view.h"
#include "shell/main_frame.h"
#include "support/test_files.h"

namespace k7test {

QApplication& QtApp()
{
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // The windows look the same on every machine: no scaling, font resolution, style or desktop theme that the
        // user's session asks of Qt applications reaches them.
        for (const char* setting : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                                    "QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_FONT_DPI",
                                    "QT_STYLE_OVERRIDE", "QT_QPA_PLATFORMTHEME", "QT_QPA_FONTDIR"})
            ::unsetenv(setting);
        static int argc = 1;
        static char name[] = "k7_shell_tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

std::string ShellPictureFolder()
{
    const char* binary = std::getenv("K7_TEST_BINARY_DIR");
    std::string folder = std::string(binary && *binary ? binary : K7_PROGRAM_DIR "/..") + "/shell";
    std::filesystem::create_directories(folder);
    return folder;
}

std::vector<std::string> RecordingParts::From(const std::string& from) const
{
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i] == from)
            return std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(i), calls.end());
    return {};
}

ScriptedBoxes::ScriptedBoxes(std::deque<int> answers) : m_answers(std::move(answers))
{
    m_before = SetMessageBoxHandler([this](const std::string& text, const std::string& caption, unsigned type) {
        boxes.push_back({text, caption, type});
        if (m_answers.empty())
            return MessageBoxDefaultAnswer(type);
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    });
}

ScriptedBoxes::~ScriptedBoxes()
{
    SetMessageBoxHandler(std::move(m_before));
}

ProgramFolderScope::ProgramFolderScope() : m_path(MakeTempDir()), m_before(g_ProgramFolder)
{
    AppSetProgramFolder(m_path);
    g_TargetBusy = 0;
    g_DebugSessionOpen = 0;
}

ProgramFolderScope::~ProgramFolderScope()
{
    AppSetProgramFolder(m_before);
    std::filesystem::remove_all(m_path);
}

void ProgramWindowTest::SetUp()
{
    QtApp();
    m_folderBefore = g_ProgramFolder;
    m_headlessBarModeBefore = HeadlessUi().barMode;
    m_barModeBefore = g_BarMode;
    AppSetProgramFolder(program.folder());
}

void ProgramWindowTest::TearDown()
{
    if (app)
        app->ExitInstance();
    app.reset();
    g_CmdLineNoUi = g_CmdLineBatch = 0;
    AppSetProgramFolder(m_folderBefore);
    // The program's last bar-mode switches (as its window closes) reach the process's headless services: the
    // tests after this one start from the mode they had.
    HeadlessUi().barMode = m_headlessBarModeBefore;
    // So is the window's own bar mode, which a window closed in a session or a build leaves set: a later window
    // that starts in the same mode would take its bars as already laid out and leave them hidden.
    g_BarMode = m_barModeBefore;
}

void ProgramWindowTest::CopyExampleSources()
{
    for (const char* name : {"DEMO7077.ASM", "DEMODEFS.INC"})
        std::filesystem::copy_file(std::string(K7_SOURCE_DIR "/examples/") + name, Work(name));
}

void ProgramWindowTest::Start(std::vector<std::string> args)
{
    app = std::make_unique<CStudioApp>(std::move(args), "/opt/k7/K7ASM215");
    ASSERT_TRUE(app->InitInstance());
    Frame().resize(1000, 720);
    Frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
}

CMEditView* ProgramWindowTest::ActiveView()
{
    QMdiSubWindow* sub = Frame().MdiArea()->activeSubWindow();
    return sub ? qobject_cast<CMEditView*>(sub->widget()) : nullptr;
}

std::vector<std::string> DocumentTexts(const CMEditDoc& doc)
{
    std::vector<std::string> out;
    for (const LineRecord& line : doc.lines())
        out.push_back(line.text.str());
    return out;
}

bool Wheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
    return e.isAccepted();
}

bool AnyPixel(const QImage& image, QRect r, const std::function<bool(QColor)>& test)
{
    r = r.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (test(image.pixelColor(x, y)))
                return true;
    return false;
}

EditViewTest::EditViewTest() = default;
EditViewTest::~EditViewTest() = default;

void EditViewTest::SetUp()
{
    QtApp();
    EditBuildKeywordHash();
}

void EditViewTest::TearDown()
{
    view.reset();
    doc.OnCloseDocument();  // a modified document leaves the count of modified documents
}

void EditViewTest::Open(const std::vector<std::string>& texts)
{
    // The view of an earlier Open goes first: it would paint the document's old lines, which the new text frees.
    view.reset();
    view = ShowEditView(doc, texts);
}

std::unique_ptr<CMEditView> ShowEditView(CMEditDoc& doc, const std::vector<std::string>& texts)
{
    EXPECT_TRUE(doc.OnNewDocument());
    CLineList lines;
    for (const std::string& t : texts)
        lines.push_back(LineRecord{t});
    doc.lines() = std::move(lines);
    EditMeasureAllLines(doc.lines(), doc.tabWidth());
    auto view = std::make_unique<CMEditView>(&doc);
    view->resize(640, 240);
    view->show();
    view->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->setFocus();
    QApplication::processEvents();
    return view;
}

void ActivateDialog(QWidget* dialog)
{
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }));
}

void PressMnemonic(QWidget* dialog, Qt::Key key, const std::function<bool()>& pressed)
{
    QTest::keyClick(dialog, key, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor(pressed)) << "Alt+" << QKeySequence(key).toString().toStdString();
}

QAction* MenuItem(CMainFrame& frame, int id)
{
    QAction* action = frame.ActionFor(id);
    EXPECT_NE(action, nullptr) << id;
    if (!action)
        return nullptr;
    for (QMenu* menu : frame.menuBar()->findChildren<QMenu*>())
        if (menu->actions().contains(action))
            emit menu->aboutToShow();
    return action;
}

QAction* ToolButton(int id)
{
    for (QToolBar* bar : UiToolBars())
        for (QAction* action : bar->actions())
            if (action->data().isValid() && action->data().toInt() == id)
                return action;
    return nullptr;
}

}  // namespace k7test

// The font library keeps a cache that it never frees; the leak checker is told to look past it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
