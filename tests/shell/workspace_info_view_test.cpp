// The Workspace bar's info page, driven offscreen: the labels of a build under "Code Label" and "Data Label" as
// text, the two sort orders through the context menu, and the source position a double click asks for.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "builder/build_globals.h"
#include "builder/ui/workspace_info_view.h"
#include "shell_test_support.h"

namespace {

// Packs the file number above bit 20 and the line below it, so comparing two values compares files
// first, then lines. Position(2, 1) is 2 * 1048576 + 1 = 2097153, the number the expected trees
// show for "beep". A line of 1048576 or more would spill into the file number.
constexpr uint32_t Position(uint32_t file, uint32_t line)
{
    return file << 20 | line;
}

// The labels of the build, in the order the symbol list gives them.
void CodeLabels(CFileView& page, QTreeWidgetItem* folder, int image)
{
    // Inserted in neither tested order: by name the three come out beep, loop, start, and by
    // location loop, start, beep. A page that left them as inserted would fail both checks.
    page.InsertItem(folder, "start", image, Position(1, 5));
    page.InsertItem(folder, "loop", image, Position(1, 3));
    page.InsertItem(folder, "beep", image, Position(2, 1));
}
void DataLabels(CFileView& page, QTreeWidgetItem* folder, int image)
{
    // Both sort orders put buffer before count, so only the code labels tell the two orders apart.
    page.InsertItem(folder, "count", image, Position(1, 9));
    page.InsertItem(folder, "buffer", image, Position(1, 2));
}

// Gives each test a project path and puts the global back afterwards, even when an ASSERT ends the
// test early, so later tests in the process see the old value.
class WorkspaceInfoViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before any page is built, because Qt widgets need an application object.
        k7test::QtApp();
        savedTarget_ = g_TargetPath;
        g_TargetPath = "/work/DEMO.PRJ";
    }
    void TearDown() override { g_TargetPath = savedTarget_; }

private:
    std::string savedTarget_;
};

// Writes each action as its id, its text and a "*" when checked, with "| " for a separator. The
// menu is built anew on each call, so the marks show the page's state at that moment.
std::string MenuText(CFileView& page)
{
    std::unique_ptr<QMenu> menu(page.CreateContextMenu(page.RootItem()));
    std::string text;
    for (QAction* action : menu->actions())
        text += action->isSeparator() ? std::string("| ")
                                      : std::to_string(action->data().toInt()) + " " + action->text().toStdString() +
                                            (action->isChecked() ? "*" : "") + "; ";
    return text;
}

// Runs the action while the menu that holds it is still alive. An id that matches no action does
// nothing, so callers have to check the effect.
void Trigger(CFileView& page, int id)
{
    std::unique_ptr<QMenu> menu(page.CreateContextMenu(page.RootItem()));
    for (QAction* action : menu->actions())
        if (action->data().toInt() == id)
            action->trigger();
}

TEST_F(WorkspaceInfoViewTest, NoProjectThenTheSkeletonThenTheLabels)
{
    g_TargetPath.clear();
    std::unique_ptr<CFileView> created(CreateInfoViewPage(CodeLabels, DataLabels, nullptr));
    auto& page = static_cast<Info_View&>(*created);
    EXPECT_EQ(page.TreeText(), "No Project [-15]\n");
    page.BuildSymbolTree();
    EXPECT_EQ(page.TreeText(), "No Project [-15]\n");
    g_TargetPath = "/work/DEMO.PRJ";
    page.Refresh();
    EXPECT_EQ(page.TreeText(),
              "DEMO information [-15]\n"
              "  Code Label [-14]\n"
              "  Data Label [-13]\n");
}

TEST_F(WorkspaceInfoViewTest, LabelsSortedByNameOrByLocation)
{
    std::unique_ptr<CFileView> created(CreateInfoViewPage(CodeLabels, DataLabels, nullptr));
    auto& page = static_cast<Info_View&>(*created);
    page.BuildSymbolTree();
    EXPECT_EQ(page.TreeText(),
              "DEMO infomatiom [-15]\n"
              "  Code Label [-14]\n"
              "    beep [2097153]\n"
              "    loop [1048579]\n"
              "    start [1048581]\n"
              "  Data Label [-13]\n"
              "    buffer [1048578]\n"
              "    count [1048585]\n");
    EXPECT_EQ(MenuText(page), "32908 Sort by Name*; 32909 Sort by Location; | 32901 Docking View*; 32902 Hide; ");

    Trigger(page, kIdWorkspaceSortByLocation);
    const std::string byLocation = "DEMO infomatiom [-15]\n"
                                   "  Code Label [-14]\n"
                                   "    loop [1048579]\n"
                                   "    start [1048581]\n"
                                   "    beep [2097153]\n"
                                   "  Data Label [-13]\n"
                                   "    buffer [1048578]\n"
                                   "    count [1048585]\n";
    EXPECT_EQ(page.TreeText(), byLocation);
    EXPECT_EQ(MenuText(page), "32908 Sort by Name; 32909 Sort by Location*; | 32901 Docking View*; 32902 Hide; ");
    // The next build keeps the order the user chose.
    page.BuildSymbolTree();
    EXPECT_EQ(page.TreeText(), byLocation);

    page.resize(300, 300);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // The spy has to be connected before the clicks, as it records only later signals.
    QSignalSpy show(&page, &Info_View::showSourceRequested);
    // In location order, child 2 of the first folder is "beep"; the other item is the "Data Label"
    // folder itself.
    for (QTreeWidgetItem* item : {page.RootItem()->child(0)->child(2), page.RootItem()->child(1)}) {
        // The rectangle is in viewport coordinates, so the clicks go to the viewport and not to
        // the page.
        const QPoint centre = page.visualItemRect(item).center();
        QTest::mouseClick(page.viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(page.viewport(), Qt::LeftButton, {}, centre);
    }
    // Fatal on a mismatch, because the next check reads the first recorded signal.
    ASSERT_EQ(show.count(), 1);  // a folder shows nothing
    EXPECT_EQ(show[0][0].toUInt(), Position(2, 1));
    EXPECT_TRUE(page.grab().save(QString::fromStdString(k7test::ShellPictureFolder() + "/workspace_info_view.png")));
}

}  // namespace
