// Find and Replace through the editor view's keys, driven from the keyboard offscreen: the dialogs' texts and
// presets, the buttons' enable rule, Enter, the mnemonics and Esc, Mark All, Replace All with one Undo and Redo,
// the commands' enable rules, and the search histories read when the main window is created and written when it
// closes. Pictures of both dialogs go under the build folder.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/edit_document.h"
#include "editor/edit_find.h"
#include "editor/edit_keywords.h"
#include "editor/line_measure.h"
#include "editor/search_history.h"
#include "editor/ui/find_dialogs.h"
#include "platform/command_ids.h"
#include "platform/message_box.h"
#include "platform/profile.h"
#include "platform/ui/command_routing.h"
#include "editor/ui/edit_view.h"
#include "shell/main_frame.h"
#include "shell/studio_app.h"
#include "shell_test_support.h"
#include "support/test_files.h"

namespace {

std::vector<std::string> Texts(const CMEditDoc& doc)
{
    return k7test::DocumentTexts(doc);
}

QStringList Items(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

QStringList LabelTexts(const QWidget* dialog)
{
    QStringList texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// The dialog becomes the active window, so that its mnemonics and default button take the keys.
void Activate(QWidget* dialog)
{
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }));
}

// A mnemonic: the button clicks itself once the event loop runs (as for a user), so the test waits until the
// press has had its effect.
void Mnemonic(QWidget* dialog, Qt::Key key, const std::function<bool()>& pressed)
{
    QTest::keyClick(dialog, key, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor(pressed)) << "Alt+" << QKeySequence(key).toString().toStdString();
}

// An answerer's callback for the Replace dialog: the dialog is made active and counted, then answered.
std::function<void(QWidget*)> OnReplaceDialog(int& dialogs, std::function<void(CReplaceDlg*)> answer)
{
    return [&dialogs, answer = std::move(answer)](QWidget* w) {
        auto* dialog = dynamic_cast<CReplaceDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        Activate(dialog);
        ++dialogs;
        answer(dialog);
    };
}

void SavePicture(QWidget* w, const char* name)
{
    EXPECT_TRUE(w->grab().save(QString::fromStdString(k7test::ShellPictureFolder() + "/" + name)));
}

// The run's options and the lists as they were, back after each test.
class SearchGlobalsScope {
public:
    SearchGlobalsScope()
        : m_find(g_FindHistory.Strings()), m_replace(g_ReplaceHistory.Strings()),
          m_options{g_FindMatchCase, g_FindWholeWord, g_FindDirectionDown}
    {
        g_FindHistory.Clear();
        g_ReplaceHistory.Clear();
        g_FindMatchCase = g_FindWholeWord = 0;
        g_FindDirectionDown = 1;
    }
    ~SearchGlobalsScope()
    {
        g_FindHistory.Assign(m_find);
        g_ReplaceHistory.Assign(m_replace);
        g_FindMatchCase = m_options[0];
        g_FindWholeWord = m_options[1];
        g_FindDirectionDown = m_options[2];
    }

private:
    std::vector<std::string> m_find, m_replace;
    int m_options[3];
};

class FindDialogs : public k7test::EditViewTest {
protected:
    std::vector<int> Selected()
    {
        EditPos s, e;
        if (!view->Model().SelectionRange(&s, &e))
            return {};
        return {s.column, e.column, e.line};
    }
    bool Enabled(int id)
    {
        CmdUI ui;
        ui.id = id;
        EXPECT_TRUE(view->OnUpdateCommand(ui)) << id;
        return ui.enabled;
    }

    SearchGlobalsScope globals;
};

TEST_F(FindDialogs, FindFromTheKeyboardFindsNextMarksAllAndKeepsTheHistory)
{
    Open({"MOV A,B", "ADD A", "mov b", "  MOVX"});
    g_FindHistory.Add("older");
    k7test::ScriptedBoxes boxes;
    int step = 0;
    k7test::DialogAnswerer answerer([&](QWidget* w) {
        auto* dialog = dynamic_cast<CFindDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        Activate(dialog);
        if (step++ == 0) {
            EXPECT_EQ(dialog->windowTitle(), "Find");
            EXPECT_TRUE(LabelTexts(dialog).contains("Fi&nd what:"));
            EXPECT_EQ(Items(dialog->FindCombo()), (QStringList{"MOV", "older"}));  // the word at the caret first
            EXPECT_EQ(dialog->FindCombo()->currentText(), "MOV");
            EXPECT_EQ(dialog->WholeWordBox()->text(), "Match &whole word only");
            EXPECT_EQ(dialog->MatchCaseBox()->text(), "Match &case");
            EXPECT_EQ(dialog->UpButton()->text(), "&Up");
            EXPECT_TRUE(dialog->DownButton()->isChecked());
            EXPECT_EQ(dialog->FindNextButton()->text(), "&Find Next");
            EXPECT_EQ(dialog->MarkAllButton()->text(), "&MaskAll");
            EXPECT_EQ(dialog->CancelButton()->text(), "Cancel");
            SavePicture(dialog, "find_dialog.png");

            // The buttons wait for a text.
            QLineEdit* edit = dialog->FindCombo()->lineEdit();
            edit->clear();
            EXPECT_FALSE(dialog->FindNextButton()->isEnabled());
            EXPECT_FALSE(dialog->MarkAllButton()->isEnabled());
            QTest::keyClicks(edit, "mov");
            EXPECT_TRUE(dialog->FindNextButton()->isEnabled());
            // Enter presses Find Next: the dialog stays and the match is selected.
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(Selected(), (std::vector<int>{0, 3, 0}));
            // The mnemonics: whole word on, then Find Next again.
            Mnemonic(dialog, Qt::Key_W, [&] { return dialog->WholeWordBox()->isChecked(); });
            Mnemonic(dialog, Qt::Key_F, [&] { return Selected() == std::vector<int>{0, 3, 2}; });
            // Wraps to the first line: "MOVX" is not a whole word.
            Mnemonic(dialog, Qt::Key_F, [&] { return Selected() == std::vector<int>{0, 3, 0}; });
            // Back at the start line: finished.
            Mnemonic(dialog, Qt::Key_F, [&] { return !boxes.boxes.empty(); });
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, "Finished searching find 'mov'");
            EXPECT_EQ(boxes.boxes[0].caption, "Quelt Tools");
            EXPECT_EQ(boxes.boxes[0].type, static_cast<unsigned>(kMbIconWarning));
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            // The second time: the word at the caret, then the texts searched, most recent first; MaskAll by
            // its mnemonic.
            EXPECT_EQ(Items(dialog->FindCombo()), (QStringList{"ADD", "mov", "older"}));
            EXPECT_FALSE(dialog->WholeWordBox()->isChecked());  // Cancel kept the options as they were
            dialog->FindCombo()->lineEdit()->setText("mov");
            Mnemonic(dialog, Qt::Key_M, [&] { return !dialog->isVisible(); });
        }
    });

    EXPECT_TRUE(Enabled(kEditCmdFind));
    QTest::keyClick(view.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(answerer.count, 1);
    EXPECT_EQ(g_FindHistory.Strings(), (std::vector<std::string>{"mov", "older"}));
    EXPECT_EQ(g_FindDialogResult, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }));  // the focus is back in the view

    view->Model().ClickAt(0, 1, false);
    QTest::keyClick(view.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(answerer.count, 2);
    EXPECT_EQ(g_FindDialogResult, kFindOk | kFindMarkAll | kFindDown);
    std::vector<bool> marks;
    for (const LineRecord& line : doc.lines())
        marks.push_back((line.state & kLineBookmark) != 0);
    EXPECT_EQ(marks, (std::vector<bool>{true, false, true, true}));
    EXPECT_EQ(Selected(), (std::vector<int>{0, 3, 2}));  // the next match from the caret
}

TEST_F(FindDialogs, ReplaceAllFromTheKeyboardIsOneUndoStep)
{
    const std::vector<std::string> before{"CNT = CNT + 1", "\tJMP CNT"};
    Open(before);
    view->Model().SelectRange({6, 0}, {9, 0});
    g_ReplaceHistory.Add("OLD");
    int dialogs = 0;
    k7test::DialogAnswerer answerer(OnReplaceDialog(dialogs, [&](CReplaceDlg* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Replace");
        const QStringList labels = LabelTexts(dialog);
        EXPECT_TRUE(labels.contains("Fi&nd what :"));
        EXPECT_TRUE(labels.contains("Re&place with :"));
        EXPECT_EQ(dialog->FindCombo()->currentText(), "CNT");
        EXPECT_EQ(Items(dialog->ReplaceCombo()), QStringList{"OLD"});
        EXPECT_EQ(dialog->SelectionButton()->text(), "S&election");
        EXPECT_EQ(dialog->WholeFileButton()->text(), "Wh&ole file");
        EXPECT_TRUE(dialog->WholeFileButton()->isChecked());  // a selection inside one line
        EXPECT_EQ(dialog->FindNextButton()->text(), "&Find Next");
        EXPECT_EQ(dialog->ReplaceButton()->text(), "&Replace");
        EXPECT_EQ(dialog->ReplaceAllButton()->text(), "Replace &All");
        EXPECT_EQ(dialog->CancelButton()->text(), "Cancel");
        // Tab goes from the find text to the replacement.
        EXPECT_TRUE(dialog->FindCombo()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(dialog->ReplaceCombo()->hasFocus() || dialog->ReplaceCombo()->lineEdit()->hasFocus());
        dialog->ReplaceCombo()->lineEdit()->setText("CNT_CNT");
        Mnemonic(dialog, Qt::Key_C, [&] { return dialog->MatchCaseBox()->isChecked(); });
        Mnemonic(dialog, Qt::Key_A, [&] { return dialog->CancelButton()->text() == "Close"; });  // Replace All
        SavePicture(dialog, "replace_dialog.png");
        QTest::keyClick(dialog, Qt::Key_Escape);
    }));

    EXPECT_TRUE(Enabled(kEditCmdReplace));
    QTest::keyClick(view.get(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(dialogs, 1);
    const std::vector<std::string> after{"CNT_CNT = CNT_CNT + 1", "\tJMP CNT_CNT"};
    EXPECT_EQ(Texts(doc), after);
    EXPECT_EQ(g_FindHistory.Strings(), std::vector<std::string>{"CNT"});
    EXPECT_EQ(g_ReplaceHistory.Strings(), (std::vector<std::string>{"CNT_CNT", "OLD"}));
    EXPECT_EQ(g_FindMatchCase, 1);  // stored back when the dialog closed
    QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Texts(doc), before);
    EXPECT_FALSE(view->Model().CanUndo());
    QTest::keyClick(view.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Texts(doc), after);
}

// Keys typed ahead, as a quick typist or a script types them: a mnemonic's effect comes before the key after it.
// Alt+C, Alt+A and Escape at once leave the text replaced with the case matched and the option kept.
TEST_F(FindDialogs, MnemonicsActBeforeTheKeysTypedAfterThem)
{
    Open({"cnt = CNT", "CNT"});
    int dialogs = 0;
    k7test::DialogAnswerer answerer(OnReplaceDialog(dialogs, [&](CReplaceDlg* dialog) {
        dialog->FindCombo()->lineEdit()->setText("CNT");
        dialog->ReplaceCombo()->lineEdit()->setText("N");
        QTest::keyClick(dialog, Qt::Key_C, Qt::AltModifier);
        QTest::keyClick(dialog, Qt::Key_A, Qt::AltModifier);
        QTest::keyClick(dialog, Qt::Key_Escape);
    }));
    QTest::keyClick(view.get(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(Texts(doc), (std::vector<std::string>{"cnt = N", "N"}));
    EXPECT_EQ(g_FindMatchCase, 1);
}

TEST_F(FindDialogs, ReplaceIsOnlyForEditableViews)
{
    Open({"abc"});
    EXPECT_TRUE(view->HasCommandHandler(kEditCmdFind));
    EXPECT_TRUE(view->HasCommandHandler(kEditCmdReplace));
    view->Model().SetEditable(false);
    EXPECT_TRUE(Enabled(kEditCmdFind));
    EXPECT_FALSE(Enabled(kEditCmdReplace));
    int dialogs = 0;
    k7test::DialogAnswerer answerer([&](QWidget* w) {
        ++dialogs;
        QTest::keyClick(w, Qt::Key_Escape);
    });
    QTest::keyClick(view.get(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(Texts(doc), std::vector<std::string>{"abc"});
}

TEST(HistoryWidgets, ComboAndListBoxFillAndRead)
{
    k7test::QtApp();
    CHistoryList list(10, "ADD_FOLDER");
    list.Assign({"/a", "/b"});
    QComboBox combo;
    combo.setEditable(true);
    combo.addItem("stale");
    const std::string initial = "/new";
    UiFillHistoryCombo(&combo, list, &initial);
    EXPECT_EQ(Items(&combo), (QStringList{"/new", "/a", "/b"}));
    EXPECT_EQ(combo.currentIndex(), 0);
    const std::string none;
    UiFillHistoryCombo(&combo, list, &none);  // an empty initial text is not inserted
    EXPECT_EQ(Items(&combo), (QStringList{"/a", "/b"}));

    QListWidget box;
    UiFillHistoryListBox(&box, list);
    ASSERT_EQ(box.count(), 2);
    EXPECT_EQ(box.currentRow(), 0);
    for (int i = 0; i < 10; ++i)
        box.addItem(QString("/more%1").arg(i));
    UiReadHistoryListBox(list, &box);  // the first ten items
    ASSERT_EQ(list.Strings().size(), 10u);
    EXPECT_EQ(list.Strings().front(), "/a");
    EXPECT_EQ(list.Strings().back(), "/more7");
}

// The main window reads the histories from K7ASM.IN2 when it is created and writes them back when it closes;
// Find reaches the focused editor through the frame's command.
class FindInMainFrame : public ::testing::Test {
protected:
    void SetUp() override { k7test::QtApp(); }
    void TearDown() override
    {
        if (app)
            app->ExitInstance();
        app.reset();
    }

    SearchGlobalsScope globals;
    k7test::ProgramFolderScope programFolder;
    const std::string& folder = programFolder.path();
    std::unique_ptr<CStudioApp> app;
};

TEST_F(FindInMainFrame, HistoriesLoadAtCreationAndSaveAtClose)
{
    const std::string in2 = folder + "/K7ASM.IN2";
    WriteFileBytes(in2, "[EDIT_FIND]\nSTR_1=LOOP\nSTR_2=MOV\n[EDIT_REPLACE]\nSTR_1=JMP\n[EDIT_TYPE]\nSTR_1=*.asm\n");
    app = std::make_unique<CStudioApp>(std::vector<std::string>{}, "/opt/k7/K7ASM215");
    ASSERT_TRUE(app->InitInstance());
    EXPECT_EQ(g_FindHistory.Strings(), (std::vector<std::string>{"LOOP", "MOV"}));
    EXPECT_EQ(g_ReplaceHistory.Strings(), std::vector<std::string>{"JMP"});
    EXPECT_EQ(g_TypeHistory.Strings(), std::vector<std::string>{"*.asm"});

    CMainFrame& frame = *app->MainFrame();
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFileNew));
    QApplication::processEvents();
    QMdiSubWindow* sub = frame.MdiArea()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    auto* view = qobject_cast<CMEditView*>(sub->widget());
    ASSERT_NE(view, nullptr);
    view->setFocus();
    EXPECT_TRUE(frame.UpdateCommand(kEditCmdFind).enabled);
    EXPECT_TRUE(frame.UpdateCommand(kEditCmdReplace).enabled);
    k7test::DialogAnswerer answerer([&](QWidget* w) {
        auto* dialog = dynamic_cast<CFindDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        Activate(dialog);
        dialog->FindCombo()->lineEdit()->setText("MOV");
        k7test::ScriptedBoxes boxes;  // the empty document has none
        QTest::keyClick(dialog, Qt::Key_Return);
        EXPECT_EQ(boxes.boxes.size(), 1u);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    ASSERT_TRUE(frame.ExecuteCommand(kEditCmdFind));
    EXPECT_EQ(answerer.count, 1);
    EXPECT_EQ(g_FindHistory.Strings(), (std::vector<std::string>{"MOV", "LOOP"}));

    frame.close();
    QApplication::processEvents();
    EXPECT_EQ(ProfileGetSection(in2, "EDIT_FIND"),
              (std::vector<std::pair<std::string, std::string>>{{"STR_1", "MOV"}, {"STR_2", "LOOP"}}));
    EXPECT_EQ(ProfileGetSection(in2, "EDIT_REPLACE"),
              (std::vector<std::pair<std::string, std::string>>{{"STR_1", "JMP"}}));
    EXPECT_EQ(ProfileGetSection(in2, "EDIT_TYPE"),
              (std::vector<std::pair<std::string, std::string>>{{"STR_1", "*.asm"}}));
}

}  // namespace
