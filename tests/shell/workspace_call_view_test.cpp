// The Workspace bar's call page, driven offscreen: the call graph of a build with a recursive pair of routines
// shared by the main code and the interrupt, as text; the loop image and the opened path; double click.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <memory>

#include "asm/flow/node_pool.h"
#include "builder/build_globals.h"
#include "builder/call_graph.h"
#include "builder/ui/workspace_call_view.h"
#include "shell_test_support.h"

namespace {

class WorkspaceCallViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        k7test::QtApp();
        savedTarget_ = g_TargetPath;
        PoolReset();
        g_CallGraph.root = 0;
    }
    void TearDown() override
    {
        PoolReset();
        g_CallGraph.root = 0;
        g_TargetPath = savedTarget_;
    }
    // The reset entry calls 1F020H, which calls 1F050H; that one calls 1F060H and back into 1F020H. The interrupt
    // entry calls 1F030H, which calls 1F050H too. A third entry at 100H belongs to neither folder. The routines lie
    // beyond any code that the other tests build, so that no label of theirs names them.
    static void RecursiveProgram()
    {
        const uint16_t root = g_CallGraph.SetRoot(-1);
        const uint16_t reset = CallGraphAddCall(root, -1, 0x00);
        const uint16_t irq = CallGraphAddCall(root, -1, 0x08);
        const uint16_t other = CallGraphAddCall(root, -1, 0x100);
        CallGraphAddCall(other, 0x100, 0x1F070);
        const uint16_t a = CallGraphAddCall(reset, 0x11, 0x1F020);
        const uint16_t b = CallGraphAddCall(a, 0x1F020, 0x1F050);
        ASSERT_TRUE(CallGraphAddEdge(b, 0x1F050, a));
        CallGraphAddCall(b, 0x1F051, 0x1F060);  // newer: listed before the call back
        const uint16_t d = CallGraphAddCall(irq, 0x08, 0x1F030);
        ASSERT_TRUE(CallGraphAddEdge(d, 0x1F030, b));
    }

private:
    std::string savedTarget_;
};

TEST_F(WorkspaceCallViewTest, WithoutATargetOnlyNoProject)
{
    g_TargetPath.clear();
    RecursiveProgram();
    std::unique_ptr<CFileView> page(CreateCallViewPage(nullptr));
    EXPECT_EQ(page->TreeText(), "No Project [-15]\n");
    static_cast<Call_View&>(*page).BuildCallTree();
    EXPECT_EQ(page->TreeText(), "No Project [-15]\n");
}

TEST_F(WorkspaceCallViewTest, ARecursivePairShowsOnceUnderItsCallerWithTheLoopImage)
{
    g_TargetPath = "/work/T.PRJ";
    RecursiveProgram();
    std::unique_ptr<CFileView> created(CreateCallViewPage(nullptr));
    auto& page = static_cast<Call_View&>(*created);
    EXPECT_EQ(page.TreeText(),
              "T Call_Tree [-15]\n"
              "  Main Code [-14]\n"
              "  Interrupt [-13]\n");
    page.SetExpandFlags(0xFFFFFFFFu & ~CFileView::FolderBit(kItemSecondFolder));
    page.BuildCallTree();
    EXPECT_EQ(page.TreeText(),
              "T Call_Tree [-15]\n"
              "  Main Code [-14]\n"
              "    0x1F020 [127008]\n"
              "      0x1F050 [127056]\n"
              "        0x1F060 [127072]\n"
              "        0x1F020 [2147610656]\n"
              "  Interrupt [-13]\n"
              "    0x1F030 [127024]\n"
              "      0x1F050 [127056]\n"
              "        0x1F060 [127072]\n"
              "        0x1F020 [127008]\n"
              "          0x1F050 [2147610704]\n");
    const auto item = [&page](std::initializer_list<int> at) {
        QTreeWidgetItem* it = page.RootItem();
        for (int i : at)
            it = it->child(i);
        return it;
    };
    // The loop closers carry the loop image; the path to each is open, a routine beside it is not.
    EXPECT_EQ(item({0, 0, 0, 1})->data(0, Qt::UserRole + 1).toInt(), kImageLoop);
    EXPECT_EQ(item({0, 0, 0, 0})->data(0, Qt::UserRole + 1).toInt(), kImageEntry);
    for (auto at : {std::initializer_list<int>{0}, {0, 0}, {0, 0, 0}, {1}, {1, 0}, {1, 0, 0}, {1, 0, 0, 1}})
        EXPECT_TRUE(item(at)->isExpanded());
    EXPECT_FALSE(item({0, 0, 0, 0})->isExpanded());

    page.resize(300, 400);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QSignalSpy show(&page, &Call_View::showAddressRequested);
    for (auto at : {std::initializer_list<int>{0, 0, 0, 1}, {0}}) {
        const QPoint centre = page.visualItemRect(item(at)).center();
        QTest::mouseClick(page.viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(page.viewport(), Qt::LeftButton, {}, centre);
    }
    ASSERT_EQ(show.count(), 1);  // the folder opens nothing
    EXPECT_EQ(show[0][0].toUInt(), 0x1F020u);
    // Every key is the page's own: Delete removes nothing.
    page.setCurrentItem(item({0, 0}));
    QTest::keyClick(&page, Qt::Key_Delete);
    QTest::keyClick(&page, Qt::Key_Left);
    EXPECT_TRUE(item({0, 0})->isExpanded());
    EXPECT_TRUE(page.grab().save(QString::fromStdString(k7test::ShellPictureFolder() + "/workspace_call_view.png")));
}

}  // namespace
