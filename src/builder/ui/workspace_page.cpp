/*
 * Implements a tree page whose items carry a number: values with the low 32 bits from 0xFFFFFFF0
 * up mark the skeleton, others belong to the entries. A derived page supplies icons, menu commands
 * and the opening of an entry, then builds its tree with InsertRootItem, InsertItem and
 * ExpandByFlag. Expanding or collapsing a folder updates a bit mask that outlives each rebuild and
 * is saved with the bar layout. A drag runs from startDrag through BeginDrag and the drag events
 * to dropEvent, with m_dragged as the shared state that EndDrag clears.
 */
#include "builder/ui/workspace_page.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include <algorithm>

#include "builder/build_globals.h"
#include "platform/archive.h"
#include "platform/ide_services.h"
#include "platform/ui/text_codec.h"

namespace {

QPixmap DrawIcon(int id)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(0x40, 0x40, 0x40));
    // An id without a case leaves the pixmap fully transparent.
    switch (id) {
    case 366:  // open folder
        p.setBrush(QColor(0xF0, 0xD0, 0x60));
        p.drawRect(1, 4, 12, 9);
        p.setBrush(QColor(0xFF, 0xE8, 0x90));
        p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 13), QPoint(1, 13)}));
        break;
    case 367:  // closed folder
        p.setBrush(QColor(0xF0, 0xD0, 0x60));
        p.drawRect(1, 3, 5, 2);
        p.drawRect(1, 5, 13, 8);
        break;
    case 368:  // entry: a page with lines
        p.setBrush(Qt::white);
        p.drawRect(3, 1, 10, 13);
        for (int y = 4; y <= 11; y += 3)
            p.drawLine(5, y, 11, y);
        break;
    case 369:  // root: two stacked pages
        p.setBrush(QColor(0xD8, 0xE4, 0xF8));
        p.drawRect(4, 1, 10, 11);
        p.setBrush(Qt::white);
        p.drawRect(1, 4, 10, 11);
        break;
    case 374:  // routine: a box with an arrow in
        p.setBrush(QColor(0xC8, 0xF0, 0xC8));
        p.drawRect(5, 3, 9, 10);
        p.drawLine(1, 8, 5, 8);
        p.drawLine(3, 6, 5, 8);
        p.drawLine(3, 10, 5, 8);
        break;
    case 373:  // routine that closes a loop: a circular arrow
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0xC0, 0x30, 0x30), 2));
        // Angles are in sixteenths of a degree: from 12 o'clock, 270 degrees counter-clockwise to
        // 3 o'clock, leaving the upper right quarter open.
        p.drawArc(3, 3, 10, 10, 90 * 16, 270 * 16);
        p.drawLine(8, 3, 11, 1);
        p.drawLine(8, 3, 11, 5);
        break;
    default:
        break;
    }
    return pixmap;
}

}  // namespace

QIcon WorkspaceIcon(int id)
{
    return QIcon(DrawIcon(id));
}

CFileView::CFileView(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setIconSize(QSize(16, 16));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    connect(this, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { OnExpandedOrCollapsed(item, true); });
    connect(this, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { OnExpandedOrCollapsed(item, false); });
    // Folder data is filtered out here, so an OpenItem override gets entry data from a double
    // click; on a folder the tree's own expanding is all that happens.
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        const int64_t data = ItemData(item);
        if (!IsFolderData(data))
            OpenItem(data);
    });
}

int64_t CFileView::ItemData(const QTreeWidgetItem* item)
{
    // A null item reads as 0, which is not folder data, so callers that must reject null test the
    // pointer themselves.
    return item ? item->data(0, Qt::UserRole).toLongLong() : 0;
}

void CFileView::SetImages(const std::vector<int>& iconIds)
{
    m_images.clear();
    for (int id : iconIds)
        m_images.push_back(WorkspaceIcon(id));
    // Replaces the constructor's NoDragDrop, so m_dragEnabled must be settled before this call.
    setDragDropMode(m_dragEnabled ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop);
}

QIcon CFileView::Image(int image) const
{
    // An index outside the loaded list gives an empty icon, so a page may load fewer images than
    // the enum names.
    return image >= 0 && image < static_cast<int>(m_images.size()) ? m_images[static_cast<size_t>(image)] : QIcon();
}

std::string CFileView::ProjectTitle()
{
    // Without a separator npos + 1 wraps to 0 and the whole path is the name. The folder part goes
    // first, so a dot in a folder name does no harm: "a.b/demo.x.prj" gives "demo.x".
    std::string name = g_TargetPath.substr(g_TargetPath.find_last_of("/\\") + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}

QTreeWidgetItem* CFileView::InsertRootItem(const std::string& text)
{
    // clear() deletes every item, so both remembered pointers are dropped before they can dangle.
    m_menuItem = nullptr;
    m_dragged = nullptr;
    clear();
    // With project file demo.prj, " information" becomes "demo information"; text without the
    // leading blank is shown as it is.
    const std::string label = !text.empty() && text[0] == ' ' ? ProjectTitle() + text : text;
    auto* root = new QTreeWidgetItem(this);
    root->setText(0, UiPathText(label));
    root->setIcon(0, Image(kImageRoot));
    root->setData(0, Qt::UserRole, static_cast<qlonglong>(kItemRoot));
    return root;
}

QTreeWidgetItem* CFileView::InsertItem(QTreeWidgetItem* parent, const std::string& text, int image, int64_t data)
{
    auto* item = new QTreeWidgetItem(parent);
    item->setText(0, UiPathText(text));
    item->setIcon(0, Image(image));
    item->setData(0, Qt::UserRole, static_cast<qlonglong>(data));
    // The image index is kept beside the icon so that OnExpandedOrCollapsed can tell folders from
    // entries.
    item->setData(0, Qt::UserRole + 1, image);
    return item;
}

void CFileView::ExpandByFlag(QTreeWidgetItem* item)
{
    // Meant for skeleton items: data -14 gives bit 2, while an entry's data could shift out of
    // range. Folders with the same data share one bit. Opening the item emits itemExpanded, which
    // also switches its icon.
    if (item && (m_expandFlags & FolderBit(ItemData(item))))
        item->setExpanded(true);
}

void CFileView::OnExpandedOrCollapsed(QTreeWidgetItem* item, bool expanded)
{
    const int image = item->data(0, Qt::UserRole + 1).toInt();
    // Lets through only the two folder images when m_fileImage is 4. The root stores no image
    // index and reads as 0, so its bit is not changed here.
    if (image <= kImageRootOpen || image >= m_fileImage)
        return;
    const int now = expanded ? kImageFolderOpen : kImageFolderClosed;
    item->setData(0, Qt::UserRole + 1, now);
    item->setIcon(0, Image(now));
    if (expanded)
        m_expandFlags |= FolderBit(ItemData(item));
    else
        m_expandFlags &= ~FolderBit(ItemData(item));
}

void CFileView::SortChildrenByName()
{
    // The mode is recorded even when the tree is empty, so that a later build can follow it.
    m_sortByName = 1;
    if (QTreeWidgetItem* root = RootItem())
        for (int i = 0; i < root->childCount(); ++i)
            root->child(i)->sortChildren(0, Qt::AscendingOrder);
}

void CFileView::SortChildrenByLocation()
{
    m_sortByName = 0;
    QTreeWidgetItem* root = RootItem();
    if (!root)
        return;
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* folder = root->child(i);
        // Taking the children out detaches them without deleting them; addChildren gives them back
        // to the folder in the new order.
        QList<QTreeWidgetItem*> children = folder->takeChildren();
        std::stable_sort(children.begin(), children.end(), [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
            // Compares the low 32 bits unsigned, so 0x80000000 comes after 0x7FFFFFFF; equal
            // positions keep their present order.
            return static_cast<uint32_t>(ItemData(a)) < static_cast<uint32_t>(ItemData(b));
        });
        folder->addChildren(children);
    }
}

QAction* CFileView::AddCommand(QMenu& menu, int id, const QString& text, std::function<void()> slot)
{
    QAction* action = menu.addAction(text);
    action->setData(id);
    // With the page as context object, the connection ends when the page is destroyed.
    connect(action, &QAction::triggered, this, std::move(slot));
    return action;
}

QMenu* CFileView::CreateContextMenu(QTreeWidgetItem* item)
{
    // Set before FillContextMenu so that the override can ask MenuItem(); null when the click hit
    // no item.
    m_menuItem = item;
    auto* menu = new QMenu(this);
    FillContextMenu(*menu);
    QAction* docking =
        AddCommand(*menu, kIdWorkspaceDocking, QStringLiteral("Docking View"), [this] { emit dockingToggled(); });
    docking->setCheckable(true);
    docking->setChecked(m_docked);
    AddCommand(*menu, kIdWorkspaceHide, QStringLiteral("Hide"), [this] { emit hideRequested(); });
    return menu;
}

void CFileView::contextMenuEvent(QContextMenuEvent* event)
{
    // itemAt expects viewport coordinates, hence the mapping from the global position.
    QTreeWidgetItem* item = itemAt(viewport()->mapFromGlobal(event->globalPos()));
    if (item)
        setCurrentItem(item);
    QMenu* menu = CreateContextMenu(item);
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CFileView::keyPressEvent(QKeyEvent* event)
{
    // The base OnTreeKeyDown returns true, so keys reach the tree only on a page whose override
    // returns false.
    if (OnTreeKeyDown(event))
        return;
    QTreeWidget::keyPressEvent(event);
}

bool CFileView::BeginDrag(QTreeWidgetItem* item)
{
    if (!m_dragEnabled || !g_Project.open || !item || IsFolderData(ItemData(item)))
        return false;
    m_dragged = item;
    return true;
}

bool CFileView::CanDropOn(const QTreeWidgetItem* target) const
{
    // The dragged entry itself passes this test, since it has the same parent; dropEvent rejects
    // it separately.
    return m_dragged && target && !IsFolderData(ItemData(target)) && target->parent() == m_dragged->parent();
}

void CFileView::startDrag(Qt::DropActions actions)
{
    if (!BeginDrag(currentItem()))
        return;
    // Blocks until the drop or the cancel. EndDrag then also covers a cancelled drag; after a drop
    // it merely runs a second time.
    QTreeWidget::startDrag(actions);
    EndDrag();
}

void CFileView::EndDrag()
{
    m_dragged = nullptr;
    viewport()->update();
}

void CFileView::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag that did not start through BeginDrag leaves m_dragged null and is refused.
    if (m_dragged)
        event->acceptProposedAction();
    else
        event->ignore();
}

void CFileView::dragMoveEvent(QDragMoveEvent* event)
{
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    if (CanDropOn(target)) {
        setCurrentItem(target);
        event->acceptProposedAction();
    } else {
        // Anywhere else the "no" cursor: nothing would move.
        event->ignore();
    }
}

void CFileView::dropEvent(QDropEvent* event)
{
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    if (!CanDropOn(target) || target == m_dragged) {
        event->ignore();
        EndDrag();
        return;
    }
    QTreeWidgetItem* parent = target->parent();
    // Both indexes are taken before takeChild, which shifts the later entries down by one.
    const int from = parent->indexOfChild(m_dragged);
    const int to = parent->indexOfChild(target);
    QTreeWidgetItem* moved = parent->takeChild(from);
    // Just before the target; after it when the dragged entry stood right before it.
    int at = to;
    // From A B C D: A onto B inserts at 1, giving B A C D; A onto C also inserts at 1, just before
    // C; D onto B keeps at = 1 and gives A D B C.
    if (to == from + 1)
        at = from + 1;
    else if (from < to)
        at = to - 1;
    parent->insertChild(at, moved);
    setCurrentItem(moved);
    // The move is ours: the tree must not remove the source item again.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    EndDrag();
}

std::string CFileView::TreeText() const
{
    std::string text;
    std::vector<std::pair<const QTreeWidgetItem*, int>> stack;
    // Items are pushed last to first so that they pop in display order, each parent ahead of its
    // children.
    for (int i = topLevelItemCount() - 1; i >= 0; --i)
        stack.emplace_back(topLevelItem(i), 0);
    while (!stack.empty()) {
        // A copy, not a reference, because pop_back destroys the stack element.
        auto [item, depth] = stack.back();
        stack.pop_back();
        text += std::string(static_cast<size_t>(depth) * 2, ' ') + UiPathBytes(item->text(0)) + " [" +
                std::to_string(ItemData(item)) + "]\n";
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack.emplace_back(item->child(i), depth + 1);
    }
    return text;
}

bool CFileView::DisablesEditCommand(int id, const QWidget* focus)
{
    if (id < kIdEditCommandFirst || id > kIdEditCommandLast)
        return false;
    // Focus may sit on a child widget of the page, so the parents are searched too; a null focus
    // gives false.
    for (const QWidget* w = focus; w; w = w->parentWidget())
        if (qobject_cast<const CFileView*>(w))
            return true;
    return false;
}

void PrjSerializeTreePageFlags(CFileView& page, Archive& ar)
{
    // In another bar mode nothing is read or written, so the archive must be loaded in the same
    // mode it was stored in.
    if (!UiIsBarMode(0))
        return;
    if (ar.IsStoring()) {
        ar << page.ExpandFlags();
        return;
    }
    uint32_t flags = 0;
    ar >> flags;
    // Only the mask changes; folders follow when a build next calls ExpandByFlag.
    page.SetExpandFlags(flags);
}
