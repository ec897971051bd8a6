// The code-option block that the first build writes into a source open in an editor window, offscreen: the window
// shows the block at once, the build's message and the caret name the line as the file now holds it, the file
// keeps its LF line ends, and undo still reaches the user's own edit below the block.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>

#include <string>
#include <vector>

#include "builder/build_globals.h"
#include "editor/edit_document.h"
#include "editor/ui/output_pane.h"
#include "editor/ui/edit_view.h"
#include "shell/main_frame.h"
#include "shell/output_bar.h"
#include "shell/studio_app.h"
#include "shell_test_support.h"
#include "support/test_files.h"

namespace {

class CodeOptionBlockInWindow : public k7test::ProgramWindowTest {};

TEST_F(CodeOptionBlockInWindow, TheOpenSourceShowsTheBlockAndTheBuildNamesItsLinesAsTheyNowStand)
{
    // Lop is defined nowhere: the build writes the block, then fails at the JMP.
    const std::string source = Work("FOUR.ASM");
    WriteFileBytes(source, "\tCHIP\tQL3P7077\n\tORG\t0\nStart:\tNOP\n\tJMP\tLop\n");
    Start({source});
    CMEditView* view = ActiveView();
    ASSERT_NE(view, nullptr);
    view->setFocus();

    // The user's own edit, not saved yet: a comment typed at the end of the last line.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(view, " ;mine");
    ASSERT_EQ(view->Model().Line(3).text, "\tJMP\tLop ;mine");

    // A chip whose description has option rules shows the Code Option dialog: its choice is taken as it stands.
    k7test::DialogAnswerer accept([](QWidget* w) {
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->accept();
    });
    QTest::keyClick(view, Qt::Key_F7);
    QApplication::processEvents();
    EXPECT_EQ(g_LastBuildOk, 0);

    view = ActiveView();
    ASSERT_NE(view, nullptr);
    std::vector<std::string> texts = k7test::DocumentTexts(*view->Document());
    ASSERT_GT(texts.size(), 4u);
    EXPECT_EQ(texts[0], "\tCHIP\tQL3P7077");
    EXPECT_EQ(texts[1], "//{{QUELT_CODE_OPTION");
    int jmp = -1;
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == "\tJMP\tLop ;mine")
            jmp = static_cast<int>(i);
    ASSERT_EQ(jmp, static_cast<int>(texts.size()) - 1);
    EXPECT_EQ(texts[static_cast<size_t>(jmp) - 1], "Start:\tNOP");
    EXPECT_EQ(texts[static_cast<size_t>(jmp) - 3], "//}}QUELT_CODE_OPTION");

    // What the window shows is what the file holds, with the file's own LF line ends.
    std::string lf;
    for (const std::string& line : texts)
        lf += line + "\n";
    EXPECT_EQ(ReadFileBytes(source), lf);
    EXPECT_FALSE(view->Document()->IsModified());

    // The failed build's message names the JMP's line in the file as it now is, and the caret went there.
    EXPECT_EQ(view->Model().Caret().line, jmp);
    COutputPane* pane = UiCurrentOutputPane();
    ASSERT_NE(pane, nullptr);
    const std::string at = "FOUR.ASM(" + std::to_string(jmp + 1) + ")";
    const std::string stale = "FOUR.ASM(4)";
    bool named = false;
    for (int i = 0; i < pane->Model().LineCount(); ++i) {
        const std::string line = pane->Model().Line(i).text.str();
        named = named || line.find(at) != std::string::npos;
        EXPECT_EQ(line.find(stale), std::string::npos) << line;
    }
    EXPECT_TRUE(named) << at;
    EXPECT_TRUE(Frame().grab().save(QString::fromStdString(k7test::ShellPictureFolder() + "/code_option_block.png")));

    // Undo takes the block's lines out one step each; the user's own typing is still there after them, and
    // undone last.
    for (int i = 0; i < 64 && view->Model().LineCount() > 4; ++i)
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    texts = k7test::DocumentTexts(*view->Document());
    EXPECT_EQ(texts, (std::vector<std::string>{"\tCHIP\tQL3P7077", "\tORG\t0", "Start:\tNOP", "\tJMP\tLop ;mine"}));
    for (int i = 0; i < 16 && view->Model().Line(3).text != "\tJMP\tLop"; ++i)
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view->Model().Line(3).text, "\tJMP\tLop");
}

}  // namespace
