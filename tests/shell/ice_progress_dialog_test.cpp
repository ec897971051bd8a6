// The emulator link's progress dialog: what begin, step and end show, that it never takes the focus, that the
// link reaches it only through its hooks and that a scope ends it also when an exception unwinds; and a picture
// at half way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <filesystem>
#include <stdexcept>

#include "ice/base/ice_progress.h"
#include "ice/ui/ice_progress_dialog.h"
#include "shell_test_support.h"

namespace {

class IceProgressDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        k7test::QtApp();
        IceCreateProgressDialog();
        dlg = g_ProgressDlg;
    }
    void TearDown() override { IceDestroyProgressDialog(); }
    CProgressDlg* dlg = nullptr;
};

TEST(IceProgressState, PercentagesAndTexts)
{
    struct Case {
        int total;
        int done;
        const char* text;
        int position;
        const char* shown;
    };
    const Case cases[] = {
        {1000, 500, nullptr, 50, "50 %"},
        {1000, 1000, nullptr, 100, "100 %"},
        {3, 1, "Download", 33, "Download"},
        // An operation of no units counts as finished.
        {0, 0, nullptr, 100, "100 %"},
        // A word count large enough to overflow done x 100 in 32 bits.
        {0x7FFFFFFF, 0x40000000, nullptr, 50, "50 %"},
    };
    for (const Case& c : cases) {
        IceProgressState s;
        s.Begin(c.total, nullptr, nullptr);
        EXPECT_EQ(s.caption, "Progress");
        EXPECT_EQ(s.text, "0 %");
        s.Step(c.done, c.text);
        EXPECT_EQ(s.position, c.position) << c.total << " " << c.done;
        EXPECT_EQ(s.text, c.shown);
    }
    // done -1 changes only the text.
    IceProgressState s;
    s.Begin(10, "Load", "FLASH");
    EXPECT_EQ(s.caption, "FLASH");
    EXPECT_EQ(s.text, "Load");
    s.Step(4, nullptr);
    s.Step(-1, "Verify");
    EXPECT_EQ(s.position, 40);
    EXPECT_EQ(s.text, "Verify");
}

TEST_F(IceProgressDialogTest, HooksShowAndHideWithoutTakingFocus)
{
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(dlg->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(dlg->isModal());
    IceProgressBegin(200, nullptr, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), "Progress");
    EXPECT_EQ(dlg->TextLine()->text(), "0 %");
    EXPECT_EQ(dlg->Bar()->value(), 0);
    IceProgressStep(100, nullptr);
    EXPECT_EQ(dlg->Bar()->value(), 50);
    EXPECT_EQ(dlg->TextLine()->text(), "50 %");
    EXPECT_EQ(QApplication::focusWidget() == nullptr || QApplication::focusWidget()->window() != dlg, true);

    const std::string picture = k7test::ShellPictureFolder() + "/ice_progress_dialog.png";
    EXPECT_TRUE(dlg->grab().save(QString::fromStdString(picture)));
    EXPECT_GT(std::filesystem::file_size(picture), 500u);

    // A second begin while shown resets the bar and the texts.
    IceProgressBegin(10, "FPGA", "Configure");
    EXPECT_EQ(dlg->Bar()->value(), 0);
    EXPECT_EQ(dlg->TextLine()->text(), "FPGA");
    EXPECT_EQ(dlg->windowTitle(), "Configure");
    IceProgressEnd();
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(IceProgressDialogTest, ScopeEndsOnUnwindAndHeadlessHooksDoNothing)
{
    try {
        IceProgressScope scope(100, "Download", nullptr);
        EXPECT_TRUE(dlg->isVisible());
        scope.Step(100, "Download");
        EXPECT_EQ(dlg->Bar()->value(), 100);
        throw std::runtime_error("link lost");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(dlg->isVisible());

    IceDestroyProgressDialog();
    EXPECT_EQ(g_IceProgressHooks.begin, nullptr);
    {
        IceProgressScope scope(10, nullptr, nullptr);  // no window: nothing happens
        scope.Step(5, nullptr);
    }
    EXPECT_EQ(g_ProgressDlg, nullptr);
}

}  // namespace
