// The Workspace pages as the shell's services reach them: reset, the lists stored back, and the rebuild after a
// build, with a page missing or destroyed.
#include <gtest/gtest.h>

#include <memory>

#include "asm/flow/node_pool.h"
#include "builder/build_globals.h"
#include "builder/call_graph.h"
#include "builder/ui/workspace_call_view.h"
#include "builder/ui/workspace_file_view.h"
#include "builder/ui/workspace_info_view.h"
#include "builder/ui/workspace_pages.h"
#include "shell_test_support.h"

namespace {

void OneCodeLabel(CFileView& page, QTreeWidgetItem* folder, int image)
{
    page.InsertItem(folder, "main", image, 1 << 20 | 1);
}

class WorkspacePagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        k7test::QtApp();
        savedTarget_ = g_TargetPath;
        savedProject_ = g_Project;
        PoolReset();
        g_CallGraph.root = 0;
        g_TargetPath = "/work/P.PRJ";
        g_Project = ProjectState{};
        g_Project.open = 1;
        g_Project.sourceFiles = {"/work/A.ASM", "/work/B.ASM"};
    }
    void TearDown() override
    {
        WorkspaceRegisterPages(nullptr, nullptr, nullptr);
        PoolReset();
        g_CallGraph.root = 0;
        g_TargetPath = savedTarget_;
        g_Project = savedProject_;
    }

private:
    std::string savedTarget_;
    ProjectState savedProject_;
};

TEST_F(WorkspacePagesTest, ResetStoreAndRebuildReachEveryRegisteredPage)
{
    File_View files;
    Info_View info(OneCodeLabel, nullptr);
    auto calls = std::make_unique<Call_View>();
    WorkspaceRegisterPages(&files, &info, calls.get());

    WorkspaceResetViews();
    EXPECT_EQ(files.TreeText(),
              "P files [-15]\n  Source Files [-14]\n    A.ASM [0]\n    B.ASM [1]\n  Header Files [-13]\n");
    EXPECT_EQ(info.TreeText(), "P information [-15]\n  Code Label [-14]\n  Data Label [-13]\n");
    EXPECT_EQ(calls->TreeText(), "P Call_Tree [-15]\n  Main Code [-14]\n  Interrupt [-13]\n");

    // The file page's order goes back into the LINK list.
    QTreeWidgetItem* sources = files.RootItem()->child(0);
    sources->insertChild(0, sources->takeChild(1));
    WorkspaceCollectProjectFiles(false);
    EXPECT_EQ(g_Project.sourceFiles, (std::vector<std::string>{"/work/B.ASM", "/work/A.ASM"}));

    // After a build that failed the file page stays; the labels and the calls are rebuilt.
    const uint16_t root = g_CallGraph.SetRoot(-1);
    CallGraphAddCall(CallGraphAddCall(root, -1, 0), 1, 0x1F040);
    WorkspaceRefreshViews(false, {"/work/B.ASM", "/work/X.INC"});
    EXPECT_TRUE(g_Project.includeFiles.empty());
    EXPECT_EQ(info.TreeText(), "P infomatiom [-15]\n  Code Label [-14]\n    main [1048577]\n  Data Label [-13]\n");
    EXPECT_EQ(calls->TreeText(), "P Call_Tree [-15]\n  Main Code [-14]\n    0x1F040 [127040]\n  Interrupt [-13]\n");
    // A good build collects the include files too; a page that is gone is passed over.
    calls.reset();
    WorkspaceRefreshViews(true, {"/work/B.ASM", "/work/X.INC"});
    EXPECT_EQ(g_Project.includeFiles, std::vector<std::string>{"/work/X.INC"});
    EXPECT_EQ(files.TreeText(),
              "P files [-15]\n  Source Files [-14]\n    B.ASM [0]\n    A.ASM [1]\n  Header Files [-13]\n"
              "  Include files [-12]\n    X.INC [2]\n");
    WorkspaceResetViews();
}

}  // namespace
