/*
 * Shows which routines call which, as a tree filled by walking the global call graph.
 * BuildCallTree makes a skeleton with two folders and then walks the graph once per folder, each
 * time from a different entry address. The visitor is a plain function, so the walk's target and
 * current path sit in g_fill, which makes a fill neither reentrant nor fit for two threads.
 * Refresh draws the skeleton alone.
 */
#include "builder/ui/workspace_call_view.h"

#include <QKeyEvent>

#include <cstdio>
#include <utility>
#include <vector>

#include "asm/flow/node_pool.h"
#include "asm/decl/procedures.h"
#include "asm/base/symbols.h"
#include "builder/build_globals.h"
#include "builder/call_graph.h"

namespace {

constexpr uint32_t kLoopFlag = 0x80000000u;

// The walk's state: the visitor of the call graph is a plain function, so the filler keeps its tree here for the
// time of one walk.
struct CallTreeFill {
    CFileView* page = nullptr;
    QTreeWidgetItem* folder = nullptr;
    int image = 0;
    int32_t entry = 0;
    std::vector<std::pair<int32_t, QTreeWidgetItem*>> path;  // {routine address, item} per walk depth
};
CallTreeFill g_fill;

std::string RoutineLabel(int32_t address)
{
    if (SymbolRecord* symbol = AsmProcAtAddress(address))
        return symbol->GetName();
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(address));
    return text;
}

// Returns 0 to let the walk go below this node and 1 to stop there. At depth 0 it accepts just the
// wanted entry, so trees that start at other addresses are skipped.
int CallTreeVisitor(uint16_t node, int32_t, int&)
{
    const int32_t address = PoolNodeAt(node)->value;
    const auto depth = static_cast<size_t>(g_CallGraphWalk.depth);
    if (depth == 0) {
        if (address != g_fill.entry)
            return 1;
        g_fill.path.assign(1, {address, g_fill.folder});
        return 0;
    }
    if (g_fill.path.size() < depth)
        return 1;
    // Cuts the path back to the node's ancestors. After entry, A, B, a second callee of A arrives
    // at depth 2, the path shrinks to entry, A, and the new item goes under A.
    g_fill.path.resize(depth);
    bool loop = false;
    for (const auto& step : g_fill.path)
        loop = loop || step.first == address;
    QTreeWidgetItem* parent = g_fill.path.back().second;
    // If the routine at 0x120 calls itself, the inner item gets 0x80000120.
    const uint32_t data = loop ? (static_cast<uint32_t>(address) | kLoopFlag) : static_cast<uint32_t>(address);
    QTreeWidgetItem* item = g_fill.page->InsertItem(parent, RoutineLabel(address),
                                                    loop ? g_fill.image + 1 : g_fill.image, data);
    if (loop) {
        for (const auto& step : g_fill.path)
            step.second->setExpanded(true);
        return 1;
    }
    g_fill.path.emplace_back(address, item);
    return 0;
}

}  // namespace

void AsmFillCallTree(CFileView& page, QTreeWidgetItem* folder, int image, int32_t entry)
{
    g_fill = CallTreeFill{&page, folder, image, entry, {}};
    g_CallGraph.Walk(CallTreeVisitor);
    // Drops the item pointers, which are valid for this walk only.
    g_fill = CallTreeFill{};
}

Call_View::Call_View(QWidget* parent) : CFileView(parent)
{
    LoadItemImages();
}

CFileView* CreateCallViewPage(QWidget* parent)
{
    auto* page = new Call_View(parent);
    page->Refresh();
    return page;
}

void Call_View::LoadItemImages()
{
    m_dragEnabled = false;
    SetImages({369, 369, 366, 367, 374, 373});
}

QTreeWidgetItem* Call_View::BuildSkeleton()
{
    if (g_TargetPath.empty()) {
        InsertRootItem("No Project");
        return nullptr;
    }
    QTreeWidgetItem* root = InsertRootItem(" Call_Tree");
    InsertItem(root, "Main Code", kImageFolderClosed, kItemFirstFolder);
    InsertItem(root, "Interrupt", kImageFolderClosed, kItemSecondFolder);
    return root;
}

void Call_View::Refresh()
{
    BuildSkeleton();
}

void Call_View::BuildCallTree()
{
    QTreeWidgetItem* root = BuildSkeleton();
    if (!root)
        return;
    // The child numbers follow the insertion order in BuildSkeleton.
    QTreeWidgetItem* main = root->child(0);
    QTreeWidgetItem* interrupt = root->child(1);
    AsmFillCallTreeMain(*this, main, m_fileImage);
    AsmFillCallTreeInterrupt(*this, interrupt, m_fileImage);
    ExpandByFlag(main);
    ExpandByFlag(interrupt);
    ExpandByFlag(root);
}

void Call_View::OpenItem(int64_t data)
{
    // Removes the loop flag, so a loop item opens the same address as the routine's ordinary item.
    emit showAddressRequested(static_cast<uint32_t>(data) & 0x7FFFFFFFu);
}
