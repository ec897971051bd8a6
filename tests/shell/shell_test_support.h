// Helpers of the shell's tests: the Qt application (offscreen, created once for the test program), a recorder of
// the calls into the parts not built yet, scripted message-box answers and answers to modal dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/edit_document.h"
#include "platform/message_box.h"
#include "platform/ui/bar_host.h"
#include "shell/frame_bar_host.h"
#include "shell/shell_parts.h"
#include "shell/studio_app.h"
#include "support/program_runner.h"

class CMainFrame;
class CMEditView;

class CMEditDoc;
class CMEditView;

namespace k7test {

// Runs `answer` on each modal dialog that appears (once per dialog), until it is destroyed.
class DialogAnswerer {
public:
    explicit DialogAnswerer(std::function<void(QWidget*)> answer) : m_answer(std::move(answer))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == m_last.data())
                return;
            m_last = modal;
            ++count;
            m_answer(modal);
        });
        m_timer.start(10);
    }
    int count = 0;

private:
    std::function<void(QWidget*)> m_answer;
    QPointer<QWidget> m_last;  // null once that dialog is gone, so that a new one at its address is answered
    QTimer m_timer;
};

// The test program's Qt application, without a display.
QApplication& QtApp();

// Where the tests leave pictures of the windows: <build folder>/shell/.
std::string ShellPictureFolder();

// The texts of a document's lines.
std::vector<std::string> DocumentTexts(const CMEditDoc& doc);

// A new document holding the lines (measured), and an editor view over it shown offscreen (640 x 240), active and
// with the focus.
std::unique_ptr<CMEditView> ShowEditView(CMEditDoc& doc, const std::vector<std::string>& texts);

// The dialog made the active window, so that its mnemonics, its focus and its default button take the keys.
void ActivateDialog(QWidget* dialog);
// A mnemonic: a button or a check box clicks itself once the event loop runs, as for a user; waits until the
// press has had its effect (`pressed` holds).
void PressMnemonic(QWidget* dialog, Qt::Key key, const std::function<bool()>& pressed);

// The main frame's menu item of a command as its menu shows it when the menu opens (its update handlers run);
// null, with a failure, when no menu holds it.
QAction* MenuItem(CMainFrame& frame, int id);
// The first toolbar button of a command, in the toolbars' creation order; null when no toolbar has it.
QAction* ToolButton(int id);

// One notch of the wheel (delta -120 down, 120 up) over a widget, at (10, 10); true when a widget took it.
bool Wheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers = {});

// True when some pixel of the rectangle (clipped to the image) satisfies the test.
bool AnyPixel(const QImage& image, QRect r, const std::function<bool(QColor)>& test);

// An editor view over a document of the test's own, shown offscreen with the keyword colours in place.
class EditViewTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void Open(const std::vector<std::string>& texts);

    CMEditDoc doc;
    std::unique_ptr<CMEditView> view;

public:
    EditViewTest();
    ~EditViewTest() override;
};

// Records every call into the parts not built yet, by name, in order.
class RecordingParts : public ShellParts {
public:
    std::vector<std::string> calls;
    int scriptedRunStep = -1;
    int overwrite = 0;
    bool toolBars = true;
    bool lcdVisible = false;  // the answer to the LCD thread's question
    int lcdPictures = 0;      // pictures the LCD thread announced
    std::vector<std::string> titleTips;  // the texts shown; "<hide>" for each hide

    void DetectPortAccess() override { calls.push_back("DetectPortAccess"); }
    bool OpenDocument(const std::string& path) override
    {
        calls.push_back("OpenDocument " + path);
        return true;
    }
    void CreateRunWindow() override { calls.push_back("CreateRunWindow"); }
    void CreateBuildStatusWindow() override { calls.push_back("CreateBuildStatusWindow"); }
    void CreateProgressDialog() override { calls.push_back("CreateProgressDialog"); }
    int LoadSettings() override
    {
        calls.push_back("LoadSettings");
        return ShellParts::LoadSettings();
    }
    void StartLcdThreads() override { calls.push_back("StartLcdThreads"); }
    void RunLiveUpdateAtStartup() override { calls.push_back("RunLiveUpdateAtStartup"); }
    void StartScriptedRun(int step) override
    {
        calls.push_back("StartScriptedRun");
        scriptedRunStep = step;
    }
    void ClearAllBreakpoints() override { calls.push_back("ClearAllBreakpoints"); }
    void LoadSearchHistories(const std::string&) override { calls.push_back("LoadSearchHistories"); }
    bool CreateToolBars(int menuId, int kind) override
    {
        calls.push_back("CreateToolBars " + std::to_string(menuId) + " " + std::to_string(kind));
        return toolBars;
    }
    bool CreateDockingBars(int options) override
    {
        calls.push_back("CreateDockingBars " + std::to_string(options));
        return true;
    }
    int EditOverwriteMode() override { return overwrite; }
    void ShowTitleTip(const std::string& text) override { titleTips.push_back(text); }
    void HideTitleTip() override { titleTips.push_back("<hide>"); }
    void BreakExecution() override { calls.push_back("BreakExecution"); }
    void EndDebugSession() override { calls.push_back("EndDebugSession"); }
    bool SaveAllModifiedDocuments() override
    {
        calls.push_back("SaveAllModifiedDocuments");
        return true;
    }
    void SaveProjectSetting() override { calls.push_back("SaveProjectSetting"); }
    void StopLcdAndSoundThreads() override { calls.push_back("StopLcdAndSoundThreads"); }
    bool IsLcdDisplayVisible() override { return lcdVisible; }
    void LcdPictureChanged() override { ++lcdPictures; }
    void ShutdownBars() override { calls.push_back("ShutdownBars"); }
    void SaveSearchHistories(const std::string&) override { calls.push_back("SaveSearchHistories"); }
    void StopSyncService() override { calls.push_back("StopSyncService"); }

    // The calls from the first one named `from` on.
    std::vector<std::string> From(const std::string& from) const;
};

// Installs a recorder for the lifetime of the object.
class PartsScope {
public:
    explicit PartsScope(ShellParts* parts) : m_before(SetShellParts(parts)) {}
    ~PartsScope() { SetShellParts(m_before); }

private:
    ShellParts* m_before;
};

// The main frame's bar host installed while it lives, for docking bars that a test makes on a frame of its own
// without the program (which installs the host with its links); afterwards the host before is back.
class BarHostScope {
public:
    BarHostScope() : m_before(UiInstallBarHost()) {}
    ~BarHostScope() { SetBarHost(m_before); }

private:
    BarHost* m_before;
};

// Answers the message boxes with the given buttons in order (the default button once they run out) and keeps
// what each box said.
class ScriptedBoxes {
public:
    struct Box {
        std::string text, caption;
        unsigned type;
    };
    explicit ScriptedBoxes(std::deque<int> answers = {});
    ~ScriptedBoxes();
    std::vector<Box> boxes;

private:
    std::deque<int> m_answers;
    MessageBoxHandler m_before;
};

// A program folder of the test's own (a fresh temporary folder) while it lives, with the busy and session flags
// cleared; afterwards the folder before is back and the temporary one removed.
class ProgramFolderScope {
public:
    ProgramFolderScope();
    ~ProgramFolderScope();
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    std::string m_before;
};

// The program started in a copy of the build's program folder (offscreen), with a work folder for sources: the
// fixture of the tests that build, open and close documents through the main window.
class ProgramWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the program on the arguments; the main window shows at a fixed size and is active.
    void Start(std::vector<std::string> args = {});
    CMainFrame& Frame() { return *app->MainFrame(); }
    // The view of the active document window, when it is an editor window.
    CMEditView* ActiveView();
    std::string Work(const std::string& name) const { return program.workFolder() + "/" + name; }
    // The example program's source and its include file (DEMO7077.ASM, DEMODEFS.INC) copied into the work folder.
    void CopyExampleSources();

    ProgramFolderCopy program;
    std::unique_ptr<CStudioApp> app;

private:
    std::string m_folderBefore;
    int m_headlessBarModeBefore = 0;
    int m_barModeBefore = 0;
};

}  // namespace k7test
