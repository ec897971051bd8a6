// The title tip (size, place, hiding on a key) and the hyperlinks of the About box (display text, colours,
// opening, the reasons a link cannot be opened).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "platform/title_tip.h"
#include "shell/about_dialog.h"
#include "platform/ui/hyperlink.h"
#include "platform/ui/text_metrics.h"
#include "platform/ui/title_tip.h"
#include "shell/two_path_dialog.h"
#include "shell_test_support.h"

namespace {

// Drives a text tip, a clickable link control and two dialogs through real widgets with simulated
// mouse and key input. The first fixture fixes the global character cell at 9 by 17 pixels and
// installs the tip service beside a shown main window, so tip sizes can be checked to the pixel.
// The second only needs the application, and clears the link opener afterwards. The link tests put
// a lambda in place of the opener and steer success or failure by the number it returns, while
// message boxes are captured instead of shown.
class TitleTipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        k7test::QtApp();
        m_window = std::make_unique<QMainWindow>();
        Window().setGeometry(100, 80, 800, 600);
        Window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
        // The cell size is global to the process, so the old values are kept here and put back in
        // TearDown for the tests that follow.
        m_charWidth = g_EditCharWidth;
        m_lineHeight = g_EditLineHeight;
        g_EditCharWidth = 9;
        g_EditLineHeight = 17;
        // The cell is fixed before the tip exists, so no size it works out can come from the
        // machine's own font.
        UiInstallTitleTipService();
        UiCreateTitleTip();
    }
    void TearDown() override
    {
        UiUninstallTitleTipService();
        m_window.reset();
        g_EditCharWidth = m_charWidth;
        g_EditLineHeight = m_lineHeight;
    }
    QMainWindow& Window() { return *m_window; }

private:
    // Held by pointer because a widget may only be built once the QApplication exists, and so that
    // TearDown decides when it is destroyed.
    std::unique_ptr<QMainWindow> m_window;
    int m_charWidth = 0;
    int m_lineHeight = 0;
};

TEST_F(TitleTipTest, TwoLinesAreSizedByTheCellAndCentredOnTheMainWindow)
{
    CTitleTip* tip = UiTitleTip();
    ASSERT_NE(tip, nullptr);
    UiShowTitleTip("A\rBCDE", nullptr);
    ASSERT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->Lines(), (std::vector<std::string>{"A", "BCDE"}));
    // The longer line has 4 characters and the tip adds 2 cells: 6 * 9 = 54 wide. Two lines of 17
    // make it 34 high.
    EXPECT_EQ(tip->width(), 6 * 9);
    EXPECT_EQ(tip->height(), 2 * 17);
    // The tip's geometry is in screen coordinates, so the client area is mapped to the screen
    // before the centres are compared.
    const QRect client(Window().mapToGlobal(QPoint(0, 0)), Window().size());
    // QRect::center() works in whole pixels, so halving may put the two centres one pixel apart.
    EXPECT_LE(std::abs(tip->geometry().center().x() - client.center().x()), 1);
    EXPECT_LE(std::abs(tip->geometry().center().y() - client.center().y()), 1);
    EXPECT_TRUE(tip->grab().save(QString::fromStdString(k7test::ShellPictureFolder() + "/title_tip.png")));

    // At a rectangle: its top-left corner.
    const TipRect at{300, 200, 400, 220};
    UiShowTitleTip("x", &at);
    // Only the corner of the rectangle counts: it is 100 wide, yet the tip stays 1 + 2 cells, 27
    // pixels.
    EXPECT_EQ(tip->pos(), QPoint(300, 200));
    EXPECT_EQ(tip->width(), 3 * 9);
    UiHideTitleTip();
    EXPECT_FALSE(tip->isVisible());
}

TEST_F(TitleTipTest, AKeyHidesTheTipAndStillReachesItsWindow)
{
    QWidget* target = new QWidget(&Window());
    target->setFocusPolicy(Qt::StrongFocus);
    Window().setCentralWidget(target);
    target->setFocus();
    struct KeyCounter : QObject {
        int keys = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress)
                ++keys;
            // Returning false lets the event go on to the target; the filter only counts.
            return false;
        }
    } counter;
    target->installEventFilter(&counter);
    UiShowTitleTip("tip", nullptr);
    ASSERT_TRUE(UiTitleTip()->isVisible());
    QTest::keyClick(target, Qt::Key_A);
    EXPECT_FALSE(UiTitleTip()->isVisible());
    EXPECT_EQ(counter.keys, 1);
    // The target lives until TearDown destroys the window, longer than this local counter, so the
    // filter is taken off first.
    target->removeEventFilter(&counter);
}

TEST_F(TitleTipTest, TipLinesEndAtAnyLineEnd)
{
    EXPECT_EQ(CTitleTip::SplitTipLines(""), (std::vector<std::string>{""}));
    // "\r\n" is one line end, not two, and the final "\r" opens an empty last line, hence four
    // entries.
    EXPECT_EQ(CTitleTip::SplitTipLines("a\r\nb\nc\r"), (std::vector<std::string>{"a", "b", "c", ""}));
}

class HyperLinkTest : public ::testing::Test {
protected:
    void SetUp() override { k7test::QtApp(); }
    // The opener is global and a test's lambda may refer to its local variables, so it must not
    // outlast the test.
    void TearDown() override { UiSetShellOpener({}); }
};

TEST_F(HyperLinkTest, TargetsShowTheirTwoPartsAroundTheFirstColon)
{
    EXPECT_EQ(CHyperLink::LinkDisplayText("mailto:help@quelt.example"), "mailto : help@quelt.example");
    // Only the first colon splits: the one before 8 stays in the second part. Without a colon, as
    // in the next case, the first part is empty.
    EXPECT_EQ(CHyperLink::LinkDisplayText("http://a:8/"), "http : //a:8/");
    EXPECT_EQ(CHyperLink::LinkDisplayText("www.quelt.example"), " : www.quelt.example");
    CHyperLink link;
    link.SetLink("mailto:help@quelt.example");
    EXPECT_EQ(link.text(), "mailto : help@quelt.example");
    // The tool tip keeps the target as it was set, without the blanks around the colon.
    EXPECT_EQ(link.toolTip(), "mailto:help@quelt.example");
    EXPECT_EQ(link.Style(), 0x15u);
    EXPECT_TRUE(link.font().underline());
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(link.CurrentColour(), QColor(0, 0, 255));
}

TEST_F(HyperLinkTest, AClickOpensTheLinkAndAFailureSaysWhy)
{
    QWidget host;
    CHyperLink* link = new CHyperLink(&host);
    link->SetLink("http://www.quelt.example/");
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    std::vector<std::string> opened;
    UiSetShellOpener([&](const std::string& target) {
        opened.push_back(target);
        // 42 is taken as success and marks the link visited; the 2 returned further down brings
        // the message box and leaves its link unvisited.
        return 42;
    });
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    EXPECT_EQ(opened, (std::vector<std::string>{"http://www.quelt.example/"}));
    EXPECT_TRUE(link->Visited());
    EXPECT_TRUE(link->Active());  // the click took the focus
    EXPECT_EQ(link->CurrentColour(), QColor(0, 128, 128));

    CHyperLink* failing = new CHyperLink(&host);
    failing->SetLink("nowhere");
    failing->show();
    UiSetShellOpener([](const std::string&) { return 2; });
    k7test::ScriptedBoxes boxes;
    failing->setFocus();
    QTest::keyClick(failing, Qt::Key_Space);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Can't open link:\n\nThe specified file was not found.");
    // The mask keeps only the icon bits of the box type, so the choice of buttons does not matter
    // here.
    EXPECT_EQ(boxes.boxes[0].type & 0xF0u, static_cast<unsigned>(kMbIconWarning));
    EXPECT_FALSE(failing->Visited());
}

TEST_F(HyperLinkTest, EveryCodeHasItsReason)
{
    const struct {
        int code;
        const char* reason;
    } cases[] = {
        {0, "The operating system is out\nof memory or resources."},
        {3, "The specified path was not found."},
        {26, "A sharing violation occurred. "},
        {31, "There is no application associated\nwith the given filename extension."},
        {32, "The specified dynamic-link library was not found."},
        {7, "Unknown Error (7) occurred."},
        {-4, "Unknown Error (-4) occurred."},
    };
    // Codes without a text of their own, negative ones included, fall back to the message that
    // quotes the number.
    for (const auto& c : cases)
        EXPECT_EQ(UiOpenErrorText(c.code), std::string("Can't open link:\n\n") + c.reason) << c.code;
}

TEST_F(HyperLinkTest, TheAboutBoxShowsItsLinksAndEmulatorFields)
{
    g_MainCaption = "Quelt Developer Studio [2.15]";
    CAboutDlg box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_EQ(box.Caption()->text(), "Quelt Developer Studio [2.15]");
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(box.Link(i), nullptr);
        EXPECT_NE(box.Link(i)->text().indexOf(" : "), -1);
        EXPECT_EQ(box.EmulatorField(i)->text(), "- - - - -");
    }
    EXPECT_TRUE(box.grab().save(QString::fromStdString(k7test::ShellPictureFolder() + "/about_box.png")));
}

}  // namespace

namespace {

TEST_F(HyperLinkTest, TheTwoPathDialogRefusesOkWhileAPathIsEmpty)
{
    CTwoPathDlg dialog(nullptr, "2 Browser", "First", "Second", "/a.bin", "", "Binary (*.bin)", "All (*)");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    // 0 is also the value of QDialog::Rejected, so the visibility check above is what shows that
    // the dialog was not closed.
    EXPECT_EQ(dialog.result(), 0);
    dialog.Edit(1)->setText("/b.bin");
    EXPECT_TRUE(dialog.grab().save(QString::fromStdString(k7test::ShellPictureFolder() + "/two_path_dialog.png")));
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Path(0), "/a.bin");
    EXPECT_EQ(dialog.Path(1), "/b.bin");
}

}  // namespace
