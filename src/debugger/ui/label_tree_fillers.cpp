/*
 * Both fillers run one helper that walks the labels of a kind and inserts each under the given
 * parent item, with the same image and its position as data.
 */
#include "debugger/ui/label_tree_fillers.h"

#include "asm/base/symbols.h"
#include "builder/ui/workspace_page.h"
#include "debugger/label_lists.h"

namespace {

void FillWithLabels(int kind, CFileView& page, QTreeWidgetItem* parent, int image)
{
    DbgForEachLabel(kind, [&](const char* name, uint32_t position) { page.InsertItem(parent, name, image, position); });
}

}  // namespace

void DbgFillTreeWithCodeLabels(CFileView& page, QTreeWidgetItem* parent, int image)
{
    FillWithLabels(kSymCodeLabel, page, parent, image);
}

void DbgFillTreeWithDataLabels(CFileView& page, QTreeWidgetItem* parent, int image)
{
    FillWithLabels(kSymTypedDataLabel, page, parent, image);
}
