// CFileView: the tree page that the Workspace bar hosts three of (files, labels, calls). It keeps the page's
// icons, the list of file paths that entries refer to by index, the remembered open state of its folders, the
// context menu that ends with the bar's own commands, and the move of an entry within its folder by dragging.
#pragma once

#include <QIcon>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Archive;
class QMenu;

// Item data of the pages' skeleton items; any other value is the entry's own (a path index, a symbol's data, a
// routine address). Values from 0xFFFFFFF0 up count as folders everywhere.
enum WorkspaceItemData : int64_t {
    kItemRoot = -15,
    kItemFirstFolder = -14,   // "Source Files", "Code Label", "Main Code"
    kItemSecondFolder = -13,  // "Header Files", "Data Label", "Interrupt"
    kItemDependFolder = -12,  // include, library and user folders
    kItemResourceFolder = -11,
    kItemResource = -10,      // resource entries: not openable
};

// The images of an item: the root, an open and a closed folder, an entry, a routine that closes a call loop.
enum WorkspaceImage : int {
    kImageRoot = 0,
    kImageRootOpen = 1,
    kImageFolderOpen = 2,
    kImageFolderClosed = 3,
    kImageEntry = 4,
    kImageLoop = 5,
};

// The pages' commands.
constexpr int kIdWorkspaceDocking = 32901;
constexpr int kIdWorkspaceHide = 32902;
constexpr int kIdWorkspaceOpen = 32903;
constexpr int kIdWorkspaceAddFiles = 32904;
constexpr int kIdWorkspaceDelete = 32905;
constexpr int kIdWorkspaceBuild = 32906;
constexpr int kIdWorkspaceCompile = 32907;
constexpr int kIdWorkspaceSortByName = 32908;
constexpr int kIdWorkspaceSortByLocation = 32909;
constexpr int kIdWorkspaceLibraryByName = 32914;
constexpr int kIdWorkspaceLibraryInBuildOrder = 32915;
constexpr int kIdWorkspaceIncludeInBuildOrder = 32916;
constexpr int kIdWorkspaceIncludeByName = 32928;

// The edit commands of the main menu (clear ... redo) that are off while a page has the focus.
constexpr int kIdEditCommandFirst = 57632;
constexpr int kIdEditCommandLast = 57644;

// The page icons by resource id (366 open folder, 367 closed folder, 368 entry, 369 root, 373 loop, 374 routine).
QIcon WorkspaceIcon(int id);

class CFileView : public QTreeWidget {
    Q_OBJECT
public:
    explicit CFileView(QWidget* parent = nullptr);

    static bool IsFolderData(int64_t data) { return static_cast<uint32_t>(data) >= 0xFFFFFFF0u; }
    static int64_t ItemData(const QTreeWidgetItem* item);
    QTreeWidgetItem* RootItem() const { return topLevelItemCount() ? topLevelItem(0) : nullptr; }
    // The folder's bit in the page expand flags.
    static uint32_t FolderBit(int64_t data) { return 1u << static_cast<int>(data + 16); }

    // Builds the page again from the current project (the skeleton, or "No Project").
    virtual void Refresh() {}

    // Empties the tree and inserts the root: the text, or after a leading blank the project's file name without
    // its extension followed by the text.
    QTreeWidgetItem* InsertRootItem(const std::string& text);
    // A child as the parent's last one.
    QTreeWidgetItem* InsertItem(QTreeWidgetItem* parent, const std::string& text, int image, int64_t data);
    // The item opened when its folder bit is set.
    void ExpandByFlag(QTreeWidgetItem* item);
    void SortChildrenByName();
    void SortChildrenByLocation();
    int SortByName() const { return m_sortByName; }

    uint32_t ExpandFlags() const { return m_expandFlags; }
    void SetExpandFlags(uint32_t flags) { m_expandFlags = flags; }
    const std::vector<std::string>& Paths() const { return m_paths; }

    // The context menu of the item (the item becomes the menu item): the page's own commands, then "Docking View"
    // (checked while docked) and "Hide". Each action carries its command id as data. The caller owns the menu.
    QMenu* CreateContextMenu(QTreeWidgetItem* item);
    QTreeWidgetItem* MenuItem() const { return m_menuItem; }
    void SetDocked(bool docked) { m_docked = docked; }

    // Starts a drag of the item: only with dragging on, a project open, and an entry. The tree's own move then
    // ends in dropEvent.
    bool BeginDrag(QTreeWidgetItem* item);
    // The item may take the dragged one: an entry beside it in the same folder.
    bool CanDropOn(const QTreeWidgetItem* target) const;

    // The tree as text: a line per item, two blanks of indent per level, the label and the item data.
    std::string TreeText() const;

    // Whether a command of the main menu is off because a page has the focus.
    static bool DisablesEditCommand(int id, const QWidget* focus);

signals:
    void dockingToggled();
    void hideRequested();

protected:
    // The page's icons and whether entries may be dragged.
    virtual void LoadItemImages() {}
    virtual void OpenItem(int64_t data) { (void)data; }
    virtual void FillContextMenu(QMenu& menu) { (void)menu; }
    // true: the key is the page's own.
    virtual bool OnTreeKeyDown(QKeyEvent* event)
    {
        (void)event;
        return true;
    }

    void SetImages(const std::vector<int>& iconIds);
    QIcon Image(int image) const;
    // An item of the context menu carrying its command id, whose choice runs the slot.
    QAction* AddCommand(QMenu& menu, int id, const QString& text, std::function<void()> slot);
    // The project's file name without its extension.
    static std::string ProjectTitle();

    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    std::vector<std::string> m_paths;
    int m_fileImage = kImageEntry;
    bool m_dragEnabled = false;
    int m_sortByName = 1;
    uint32_t m_expandFlags = 0xFFFFFFFFu;

private:
    void OnExpandedOrCollapsed(QTreeWidgetItem* item, bool expanded);
    void EndDrag();

    std::vector<QIcon> m_images;
    QTreeWidgetItem* m_menuItem = nullptr;
    QTreeWidgetItem* m_dragged = nullptr;
    bool m_docked = true;
};

// Loads the page's expand flags from the bar layout's archive, or stores them, while the bar mode is 0.
void PrjSerializeTreePageFlags(CFileView& page, Archive& ar);
