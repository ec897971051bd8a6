/*
 * Shows two label folders for the open project, filled by the two function pointers given to the
 * constructor. Refresh inserts just the empty folders; BuildSymbolTree starts the tree again, runs
 * the fillers, opens folders by the remembered flags and sorts last. A double click on a label
 * comes from the base class through OpenItem and leaves as showSourceRequested.
 */
#include "builder/ui/workspace_info_view.h"

#include <QMenu>

#include "builder/build_globals.h"

Info_View::Info_View(WorkspaceLabelFiller codeLabels, WorkspaceLabelFiller dataLabels, QWidget* parent)
    : CFileView(parent), m_codeLabels(codeLabels), m_dataLabels(dataLabels)
{
    // Called here because the base constructor cannot reach this override; the icons must be in
    // place before the first item is inserted.
    LoadItemImages();
}

CFileView* CreateInfoViewPage(WorkspaceLabelFiller codeLabels, WorkspaceLabelFiller dataLabels, QWidget* parent)
{
    auto* page = new Info_View(codeLabels, dataLabels, parent);
    page->Refresh();
    return page;
}

void Info_View::LoadItemImages()
{
    // SetImages reads this flag to choose the drag mode, so it is set first.
    m_dragEnabled = false;
    SetImages({369, 369, 366, 367, 368});
}

void Info_View::Refresh()
{
    if (g_TargetPath.empty()) {
        InsertRootItem("No Project");
        return;
    }
    QTreeWidgetItem* root = InsertRootItem(" information");
    InsertItem(root, "Code Label", kImageFolderClosed, kItemFirstFolder);
    InsertItem(root, "Data Label", kImageFolderClosed, kItemSecondFolder);
}

void Info_View::BuildSymbolTree()
{
    if (g_TargetPath.empty()) {
        InsertRootItem("No Project");
        return;
    }
    // The root's text is the page's own, spelling and all.
    QTreeWidgetItem* root = InsertRootItem(" infomatiom");
    QTreeWidgetItem* code = InsertItem(root, "Code Label", kImageFolderClosed, kItemFirstFolder);
    QTreeWidgetItem* data = InsertItem(root, "Data Label", kImageFolderClosed, kItemSecondFolder);
    // A null filler leaves its folder empty.
    if (m_codeLabels)
        m_codeLabels(*this, code, m_fileImage);
    if (m_dataLabels)
        m_dataLabels(*this, data, m_fileImage);
    ExpandByFlag(code);
    ExpandByFlag(data);
    ExpandByFlag(root);
    // The fillers append in their own order, so the sort mode last chosen is applied again after
    // each build.
    if (m_sortByName)
        SortChildrenByName();
    else
        SortChildrenByLocation();
}

void Info_View::OpenItem(int64_t data)
{
    emit showSourceRequested(static_cast<uint32_t>(data));
}

void Info_View::FillContextMenu(QMenu& menu)
{
    QAction* name =
        AddCommand(menu, kIdWorkspaceSortByName, QStringLiteral("Sort by Name"), [this] { SortChildrenByName(); });
    QAction* location = AddCommand(menu, kIdWorkspaceSortByLocation, QStringLiteral("Sort by Location"),
                                   [this] { SortChildrenByLocation(); });
    name->setCheckable(true);
    location->setCheckable(true);
    // setChecked does not emit triggered, so setting the marks runs no sort.
    name->setChecked(SortByName() != 0);
    location->setChecked(SortByName() == 0);
    menu.addSeparator();
}
