// The editor window offscreen: its drawing checked at chosen pixels (margin, colours of the classes, selection,
// bookmark, caret), keys and typing through QTest, the mouse in the margin and on words, commands through the
// clipboard, and sources opened from the command line into editor windows of the main frame, with pictures under
// the build folder.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMdiArea>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QScrollBar>
#include <QTest>

#include <filesystem>
#include <functional>
#include <memory>

#include "editor/edit_document.h"
#include "editor/edit_keywords.h"
#include "editor/line_measure.h"
#include "platform/command_ids.h"
#include "platform/ide_settings.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/run_state.h"
#include "platform/ui/accelerators.h"
#include "shell/command_table.h"
#include "editor/ui/edit_view.h"
#include "shell/main_frame.h"
#include "shell/status_panes.h"
#include "shell/studio_app.h"
#include "shell_test_support.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Texts(const CMEditDoc& doc)
{
    return k7test::DocumentTexts(doc);
}

using k7test::AnyPixel;

bool Blue(QColor c) { return c.blue() > 180 && c.red() < 90 && c.green() < 90; }
bool Green(QColor c) { return c.green() > 90 && c.red() < 70 && c.blue() < 70; }
bool Red(QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; }
bool Orange(QColor c) { return c.red() > 150 && c.green() > 80 && c.green() < 170 && c.blue() < 70; }
bool Dark(QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; }

class EditViewWidget : public ::testing::Test {
protected:
    void SetUp() override
    {
        k7test::QtApp();
        EditBuildKeywordHash();
        g_EditOverwriteMode = 0;
    }
    void TearDown() override
    {
        view.reset();
        doc.OnCloseDocument();  // a modified document leaves the count of modified documents
        g_EditOverwriteMode = 0;
    }
    void Open(const std::vector<std::string>& texts)
    {
        // The view of an earlier Open goes first: it would paint the document's old lines, which the new text frees.
        view.reset();
        view = k7test::ShowEditView(doc, texts);
    }
    QImage Picture() { return view->viewport()->grab().toImage(); }
    QRect Cells(int column, int line, int count = 1)
    {
        QRect r = view->CellRect(column, line);
        r.setWidth(count * view->CharWidth());
        return r;
    }
    QPoint CellCentre(int column, int line) { return view->CellRect(column, line).center(); }

    CMEditDoc doc;
    std::unique_ptr<CMEditView> view;
};

TEST_F(EditViewWidget, DrawsMarginColoursSelectionBookmarkAndCaret)
{
    Open({"\tENDM 0FFH ; note", "  \"str\" 12AB", "xyz"});
    std::next(doc.lines().begin(), 2)->state |= kLineBookmark;
    view->Model().ClickAt(0, 2, false);
    view->Model().ClickAt(2, 2, true);  // "xy" selected, the caret after it
    view->Refresh();
    const QImage image = Picture();
    ASSERT_FALSE(image.isNull());

    EXPECT_EQ(image.pixelColor(1, 1), QColor(240, 240, 240));                    // the margin
    EXPECT_TRUE(AnyPixel(image, Cells(8, 0, 4), Blue));                          // ENDM: keyword
    EXPECT_TRUE(AnyPixel(image, Cells(13, 0, 4), Orange));                       // 0FFH: number
    EXPECT_TRUE(AnyPixel(image, Cells(18, 0, 6), Green));                        // the comment
    EXPECT_TRUE(AnyPixel(image, Cells(2, 1, 5), Red));                           // the string
    EXPECT_FALSE(AnyPixel(image, Cells(8, 1, 4), Orange));                       // 12AB: plain
    EXPECT_TRUE(AnyPixel(image, Cells(8, 1, 4), Dark));
    const QRect selected = Cells(0, 2);
    EXPECT_EQ(image.pixelColor(selected.left() + 1, selected.top()), QColor(0, 0, 0));  // selection background
    EXPECT_TRUE(AnyPixel(image, selected, [](QColor c) { return c == QColor(255, 255, 255); }));
    EXPECT_EQ(image.pixelColor(Cells(2, 2).right(), Cells(2, 2).top()), QColor(255, 255, 255));  // "z" not selected
    const QRect margin(0, view->CellRect(0, 2).top(), view->MarginWidth(), view->LineHeight());
    EXPECT_TRUE(AnyPixel(image, margin, [](QColor c) { return c == QColor(0, 160, 224); }));  // the bookmark
    const QRect below = Cells(0, 5);
    EXPECT_EQ(image.pixelColor(below.center()), QColor(255, 255, 255));          // rows below the text
    // The caret: a quarter cell at the start of "z", drawn inverted over the white background.
    const QRect caret = Cells(2, 2);
    EXPECT_EQ(image.pixelColor(caret.left(), caret.top() + 1), QColor(0, 0, 0));
    EXPECT_TRUE(image.save(QString::fromStdString(k7test::ShellPictureFolder() + "/editor_view.png")));
}

TEST_F(EditViewWidget, NothingIsDrawnUntilTheDocumentHasLines)
{
    CMEditDoc empty;
    CMEditView waiting(&empty);
    waiting.resize(300, 100);
    const QImage image = waiting.viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(2, 2), QColor(255, 255, 255));  // not even the margin
    EXPECT_FALSE(waiting.Model().Attached());
    ASSERT_TRUE(empty.OnNewDocument());
    const QImage later = waiting.viewport()->grab().toImage();
    EXPECT_EQ(later.pixelColor(2, 2), QColor(240, 240, 240));
}

TEST_F(EditViewWidget, TypingUndoRedoAndTheClipboardThroughKeys)
{
    Open({""});
    QTest::keyClicks(view.get(), "ab cd");
    EXPECT_EQ(Texts(doc), std::vector<std::string>{"ab cd"});
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Texts(doc), std::vector<std::string>{"ab "});
    QTest::keyClick(view.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Texts(doc), std::vector<std::string>{"ab cd"});
    QTest::keyClick(view.get(), Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "ab cd");
    QTest::keyClick(view.get(), Qt::Key_End);
    QTest::keyClick(view.get(), Qt::Key_Return);
    QTest::keyClick(view.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Texts(doc), (std::vector<std::string>{"ab cd", "ab cd"}));
    QTest::keyClick(view.get(), Qt::Key_Tab);  // typed, not a focus move
    EXPECT_TRUE(view->hasFocus());
    EXPECT_EQ(Texts(doc).back(), "ab cd\t");
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    QTest::keyClick(view.get(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(view.get(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "d");
    EXPECT_EQ(Texts(doc).back(), "ab c");
    QTest::keyClick(view.get(), Qt::Key_Insert);
    EXPECT_EQ(g_EditOverwriteMode, 1);
    QTest::keyClick(view.get(), Qt::Key_Home);
    QTest::keyClicks(view.get(), "XY");
    EXPECT_EQ(Texts(doc).back(), "XY c");
    QTest::keyClick(view.get(), Qt::Key_F2, Qt::ControlModifier);
    EXPECT_NE(doc.lines().back().state & kLineBookmark, 0u);
    QTest::keyClick(view.get(), Qt::Key_Escape);  // swallowed
    EXPECT_EQ(Texts(doc).back(), "XY c");
}

// Lines copied go to the clipboard with LF between them, as the other programs here read text; text that other
// programs put there splits at LF, CR LF and CR alike.
TEST_F(EditViewWidget, TheClipboardCarriesLfAndPastedLineEndsSplitLines)
{
    Open({"one", "two", "three"});
    QTest::keyClick(view.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(view.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "one\ntwo\n");
    QTest::keyClick(view.get(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "one\ntwo\n");
    EXPECT_EQ(Texts(doc), std::vector<std::string>{"three"});

    for (const char* text : {"        NOP\n        JMP Nowhere\n", "        NOP\r\n        JMP Nowhere\r\n",
                             "        NOP\r        JMP Nowhere\r"}) {
        Open({""});
        QApplication::clipboard()->setText(text);
        QTest::keyClick(view.get(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Texts(doc), (std::vector<std::string>{"        NOP", "        JMP Nowhere", ""}));
    }
}

TEST_F(EditViewWidget, CommandStatesFollowTheSelectionAndTheRing)
{
    Open({"abc"});
    CmdUI ui;
    ui.id = kEditCmdCopy;
    ASSERT_TRUE(view->OnUpdateCommand(ui));
    EXPECT_FALSE(ui.enabled);
    ui.id = kEditCmdUndo;
    view->OnUpdateCommand(ui);
    EXPECT_FALSE(ui.enabled);
    view->OnCommand(kEditCmdSelectAll);
    ui.id = kEditCmdCut;
    view->OnUpdateCommand(ui);
    EXPECT_TRUE(ui.enabled);
    view->OnCommand(kEditCmdCut);
    EXPECT_EQ(Texts(doc), std::vector<std::string>{""});
    ui.id = kEditCmdUndo;
    view->OnUpdateCommand(ui);
    EXPECT_TRUE(ui.enabled);
    ui.id = kEditCmdPaste;
    view->OnUpdateCommand(ui);
    EXPECT_TRUE(ui.enabled);
    EXPECT_TRUE(view->HasCommandHandler(kEditCmdFind));  // Find and Replace: find_dialogs_test.cpp
}

TEST_F(EditViewWidget, MouseInTheMarginSelectsLinesAndADoubleClickAWord)
{
    Open({"one two", "three", "four"});
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(3, CellCentre(0, 1).y()));
    EXPECT_TRUE(view->Model().LineSelection());
    EXPECT_EQ(view->Model().SelectionText(), "three\r\n");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(3, CellCentre(0, 2).y()));
    EXPECT_EQ(view->Model().SelectionText(), "three\r\nfour");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, CellCentre(2, 0));
    EXPECT_EQ(view->Model().Caret(), (EditPos{2, 0}));
    EXPECT_FALSE(view->Model().HasSelection());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, CellCentre(5, 0));
    EXPECT_EQ(view->Model().SelectionText(), "two");
    // Beyond the end of the text: the end of the last line.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, CellCentre(30, 8));
    EXPECT_EQ(view->Model().Caret(), (EditPos{4, 2}));
}

TEST_F(EditViewWidget, DroppedTextIsInsertedAndDataWithoutTextIsRefused)
{
    Open({"abcd"});
    QMimeData image;
    image.setData("image/png", QByteArray("x"));
    QDragEnterEvent refused(CellCentre(1, 0), Qt::CopyAction | Qt::MoveAction, &image, Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());

    QMimeData text;
    text.setText("ZZ");
    QDragEnterEvent enter(CellCentre(2, 0), Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(CellCentre(2, 0)), Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &drop);
    EXPECT_EQ(Texts(doc), std::vector<std::string>{"abZZcd"});
    EXPECT_EQ(view->Model().SelectionText(), "ZZ");
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Texts(doc), std::vector<std::string>{"abcd"});
}

TEST_F(EditViewWidget, ALongDocumentScrollsToItsLastLineWithTheThumb)
{
    Open(std::vector<std::string>(40000, "NOP"));
    QScrollBar* bar = view->verticalScrollBar();
    EXPECT_LE(bar->maximum(), 32767);
    bar->setValue(bar->maximum());
    const int last = view->Model().FirstLine() + view->Model().FullLines() - 1;
    EXPECT_GE(last, 39999 - 1);
    QTest::keyClick(view.get(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view->Model().Caret().line, 39999);
    EXPECT_EQ(bar->value(), bar->maximum());
}

// The program started on a source: it opens in an editor window of the main frame.
class EditorInMainFrame : public ::testing::Test {
protected:
    void SetUp() override { k7test::QtApp(); }
    void TearDown() override
    {
        if (app)
            app->ExitInstance();
        app.reset();
        g_CmdLineNoUi = g_CmdLineBatch = 0;
    }
    CMEditView* ActiveView()
    {
        QMdiSubWindow* sub = app->MainFrame()->MdiArea()->activeSubWindow();
        return sub ? qobject_cast<CMEditView*>(sub->widget()) : nullptr;
    }

    k7test::ProgramFolderScope programFolder;
    const std::string& folder = programFolder.path();
    std::unique_ptr<CStudioApp> app;
};

TEST_F(EditorInMainFrame, TheExampleOpensInAnEditorWindow)
{
    const std::string source = folder + "/DEMO7077.ASM";
    fs::copy_file(K7_SOURCE_DIR "/examples/DEMO7077.ASM", source);
    app = std::make_unique<CStudioApp>(std::vector<std::string>{source}, "/opt/k7/K7ASM215");
    ASSERT_TRUE(app->InitInstance());
    const int modifiedBefore = g_ModifiedDocCount;
    CMainFrame& frame = *app->MainFrame();
    frame.resize(900, 640);
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    CMEditView* view = ActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentWidget()->windowTitle(), "DEMO7077.ASM");
    EXPECT_GT(view->Model().LineCount(), 1);
    view->setFocus();
    // Opening it again activates the same window.
    EXPECT_TRUE(app->OpenDocumentFile(source));
    EXPECT_EQ(frame.MdiArea()->subWindowList().size(), 1);

    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(frame.PaneText(kPaneCaret), CaretPaneText(0, 2));
    // The frame's commands reach the view: Select All and Copy through the routing.
    EXPECT_TRUE(frame.ExecuteCommand(kEditCmdSelectAll));
    EXPECT_TRUE(frame.UpdateCommand(kEditCmdCopy).enabled);
    view->Model().ClearSelection();
    view->Model().GotoLine(1);
    view->Refresh();
    QApplication::processEvents();
    EXPECT_TRUE(frame.grab().save(QString::fromStdString(k7test::ShellPictureFolder() + "/editor_example.png")));

    // A modified document is asked about before it closes; Cancel keeps it open.
    QTest::keyClicks(view, "; edited");
    EXPECT_NE(view->parentWidget()->windowTitle().indexOf(" *"), -1);
    {
        k7test::ScriptedBoxes boxes({kIdCancel});
        EXPECT_FALSE(view->parentWidget()->close());
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "Save changes to DEMO7077.ASM?");
    }
    {
        k7test::ScriptedBoxes boxes({kIdNo});
        EXPECT_TRUE(view->parentWidget()->close());
    }
    QApplication::processEvents();
    EXPECT_TRUE(frame.MdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(g_ModifiedDocCount, modifiedBefore);
}

TEST_F(EditorInMainFrame, FileNewAndFileOpenOpenEditorWindows)
{
    const std::string source = folder + "/DEMO7077.ASM";
    fs::copy_file(K7_SOURCE_DIR "/examples/DEMO7077.ASM", source);
    app = std::make_unique<CStudioApp>(std::vector<std::string>{}, "/opt/k7/K7ASM215");
    ASSERT_TRUE(app->InitInstance());
    CMainFrame& frame = *app->MainFrame();
    frame.resize(900, 640);
    // Both are the application's commands: enabled with no document open and with one.
    EXPECT_TRUE(frame.UpdateCommand(kCmdFileNew).enabled);
    EXPECT_TRUE(frame.UpdateCommand(kCmdFileOpen).enabled);

    // New: an empty document without a path, titled by the editor template's document name and a count.
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFileNew));
    CMEditView* first = ActiveView();
    ASSERT_NE(first, nullptr);
    const std::string title = first->parentWidget()->windowTitle().toStdString();
    ASSERT_TRUE(title.starts_with("QUELT")) << title;
    const int n = std::stoi(title.substr(5));
    EXPECT_TRUE(first->Document()->path().empty());
    EXPECT_EQ(first->Model().LineCount(), 1);
    EXPECT_FALSE(first->Document()->IsModified());
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFileNew));
    ASSERT_NE(ActiveView(), first);
    EXPECT_EQ(ActiveView()->parentWidget()->windowTitle().toStdString(), "QUELT" + std::to_string(n + 1));
    EXPECT_TRUE(frame.UpdateCommand(kCmdFileNew).enabled);
    EXPECT_TRUE(frame.UpdateCommand(kCmdFileOpen).enabled);

    // Open: the file chosen among the existing ones opens in a window of its own.
    std::string dialogTitle;
    k7test::DialogAnswerer answerer([&](QWidget* w) {
        auto* dialog = dynamic_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialogTitle = dialog->windowTitle().toStdString();
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        dialog->selectFile(QString::fromStdString(source));
        static_cast<QDialog*>(dialog)->accept();  // the file dialog's own accept, through the public base
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFileOpen));
    EXPECT_EQ(dialogTitle, "Open");
    ASSERT_NE(ActiveView(), nullptr);
    EXPECT_EQ(ActiveView()->parentWidget()->windowTitle(), "DEMO7077.ASM");
    EXPECT_EQ(frame.MdiArea()->subWindowList().size(), 3);
    QApplication::processEvents();
    EXPECT_TRUE(frame.grab().save(QString::fromStdString(k7test::ShellPictureFolder() + "/file_new_open.png")));
}

// Names as a desktop has them: blanks, accents and CJK characters open through the real file dialog, title their
// window as the dialog showed them, join the recent list so, and save under a new name through Save As.
TEST_F(EditorInMainFrame, FileNamesWithBlanksAccentsAndCjkOpenAndSave)
{
    app = std::make_unique<CStudioApp>(std::vector<std::string>{}, "/opt/k7/K7ASM215");
    ASSERT_TRUE(app->InitInstance());
    CMainFrame& frame = *app->MainFrame();
    const std::string names[] = {"sp ace D\xC3\xA9mo \xC3\xBC.ASM", "\xC3\x84\xC3\xA4 \xE6\x97\xA5\xE6\x9C\xAC.ASM"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = folder + "/" + name;
        WriteFileBytes(path, "; one line\n");
        // The dialog lists the name as the desktop does (the replacement character for a byte that is not UTF-8).
        const QString shown = QFile::decodeName(QByteArray::fromStdString(name));
        k7test::DialogAnswerer answerer([&](QWidget* w) {
            auto* dialog = dynamic_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            dialog->selectFile(QFile::decodeName(QByteArray::fromStdString(folder)) + "/" + shown);
            static_cast<QDialog*>(dialog)->accept();
        });
        frame.ActionFor(kCmdFileOpen)->trigger();
        QApplication::processEvents();
        EXPECT_EQ(answerer.count, 1);
        ASSERT_NE(ActiveView(), nullptr);
        EXPECT_EQ(ActiveView()->Document()->path(), path);
        EXPECT_EQ(ActiveView()->parentWidget()->windowTitle(), shown);
        // The File menu's first recent entry.
        QMenu* fileMenu = nullptr;
        for (QAction* popup : frame.menuBar()->actions())
            if (popup->text() == "&File")
                fileMenu = popup->menu();
        ASSERT_NE(fileMenu, nullptr);
        emit fileMenu->aboutToShow();
        const QString recent = frame.ActionFor(kCmdFileMru1)->text();
        EXPECT_TRUE(recent.endsWith(shown)) << recent.toStdString();
    }

    // Save As under a name with accents and CJK characters writes that file.
    const std::string saved = folder + "/s\xC3\xB6 \xE6\x97\xA5.ASM";
    k7test::DialogAnswerer answerer([&](QWidget* w) {
        auto* dialog = dynamic_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString(saved));
        static_cast<QDialog*>(dialog)->accept();
    });
    frame.ActionFor(kCmdFileSaveAs)->trigger();
    EXPECT_EQ(answerer.count, 1);
    EXPECT_EQ(ReadFileBytes(saved), "; one line\n");  // the file keeps its line ends, the last one too
    EXPECT_EQ(ActiveView()->parentWidget()->windowTitle(), QString::fromStdU16String(u"s\u00F6 \u65E5.ASM"));
}

// An editor window brings the editor template's menu and keys (the Build menu, F7); when the last one closes the
// frame shows its own menu again.
TEST_F(EditorInMainFrame, AnEditorWindowBringsTheEditorMenuAndKeys)
{
    app = std::make_unique<CStudioApp>(std::vector<std::string>{}, "/opt/k7/K7ASM215");
    ASSERT_TRUE(app->InitInstance());
    CMainFrame& frame = *app->MainFrame();
    EXPECT_EQ(frame.MenuResourceId(), kMenuFrame);
    EXPECT_EQ(frame.CurrentAccelerator().id, kAccelFrame);

    // Chosen from the File menu: the menu that holds the item is replaced while its item is being triggered.
    QAction* fileNew = frame.ActionFor(kCmdFileNew);
    ASSERT_NE(fileNew, nullptr);
    fileNew->trigger();
    ASSERT_NE(ActiveView(), nullptr);
    QApplication::processEvents();
    EXPECT_EQ(frame.MenuResourceId(), kMenuEditor);
    EXPECT_EQ(frame.CurrentAccelerator().id, kAccelEditor);
    QStringList titles;
    for (QAction* popup : frame.menuBar()->actions())
        titles << popup->text();
    EXPECT_TRUE(titles.contains("&Build")) << titles.join(' ').toStdString();

    frame.MdiArea()->closeAllSubWindows();
    QApplication::processEvents();
    EXPECT_TRUE(frame.MdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(frame.MenuResourceId(), kMenuFrame);
    EXPECT_EQ(frame.CurrentAccelerator().id, kAccelFrame);
}

TEST_F(EditorInMainFrame, AFileThatCannotBeOpenedOpensNoWindow)
{
    app = std::make_unique<CStudioApp>(std::vector<std::string>{}, "/opt/k7/K7ASM215");
    ASSERT_TRUE(app->InitInstance());
    k7test::ScriptedBoxes boxes;
    EXPECT_FALSE(app->OpenDocumentFile(folder + "/MISSING.ASM"));
    EXPECT_TRUE(app->MainFrame()->MdiArea()->subWindowList().isEmpty());
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes[0].text, "Can't open the file " + folder + "/MISSING.ASM");
}

}  // namespace
