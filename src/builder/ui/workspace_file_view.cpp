/*
 * Shows the project's files as a tree and edits the project's file lists from it. File items carry
 * an index into m_paths, while folders and resources carry codes, and the menu, key and open
 * handlers choose their action by that number. Refresh rebuilds the tree from the stored lists;
 * CollectIncludeFiles first replaces the include list with a filtered one. BuildSourceTree must
 * run before BuildDependTree, because it makes the root and resets the path list and the library
 * flag. StoreItemLists goes the other way, from the tree back to the project.
 */
#include "builder/ui/workspace_file_view.h"

#include <QKeyEvent>
#include <QMenu>

#include "builder/build_globals.h"
#include "builder/project.h"
#include "platform/ascii.h"
#include "platform/ide_services.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/ui/text_codec.h"

// These two flags are global, so the chosen order outlives a rebuild of the tree.
int g_IncludeFilesByName = 0;
int g_LibraryFilesByName = 0;

namespace {

std::string FileNameOf(const std::string& path)
{
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
    // returned.
    return path.substr(path.find_last_of("/\\") + 1);
}

bool ContainsNoCase(const std::vector<std::string>& list, const std::string& path)
{
    for (const std::string& entry : list)
        if (AsciiEqualNoCase(entry, path))
            return true;
    return false;
}

}  // namespace

File_View::File_View(QWidget* parent) : CFileView(parent)
{
    // A virtual call made in the base constructor would not reach this class's override, so the
    // images are loaded here.
    LoadItemImages();
}

CFileView* CreateFileViewPage(QWidget* parent)
{
    auto* page = new File_View(parent);
    page->Refresh();
    return page;
}

void File_View::LoadItemImages()
{
    m_dragEnabled = true;
    SetImages({369, 369, 366, 367, 368});
}

bool File_View::IsLibrary(const std::string& path)
{
    // The length test keeps the subtraction from wrapping on names shorter than four characters.
    // "MATH.LIB" passes, "lib" does not.
    return path.size() >= 4 && AsciiEqualNoCase(std::string_view(path).substr(path.size() - 4), ".lib");
}

void File_View::Refresh()
{
    if (g_TargetPath.empty()) {
        m_paths.clear();
        InsertRootItem("No Project");
        return;
    }
    BuildSourceTree();
    // Passes true, so the resource folder is left out here; CollectIncludeFiles adds it.
    if (g_Project.open)
        BuildDependTree(true);
}

void File_View::BuildSourceTree()
{
    // Indexes held by earlier items lose their meaning here, so the items must be rebuilt along
    // with the list.
    m_paths.clear();
    m_librarySeen = false;
    QTreeWidgetItem* root = InsertRootItem(" files");
    QTreeWidgetItem* sources = InsertItem(root, "Source Files", kImageFolderClosed, kItemFirstFolder);
    if (g_Project.open) {
        AddFileItems(g_Project.sourceFiles, sources, 0);
        QTreeWidgetItem* headers = InsertItem(root, "Header Files", kImageFolderClosed, kItemSecondFolder);
        AddFileItems(g_Project.headerFiles, headers, 0);
        ExpandByFlag(headers);
    } else {
        InsertPathItem(sources, g_TargetPath);
    }
    ExpandByFlag(root);
    ExpandByFlag(sources);
}

// With data 0 an item gets its own path index; any other value is stored as given and the path is
// not kept. Libraries are not inserted but noted in m_librarySeen, which later decides whether
// BuildDependTree makes a library folder.
void File_View::AddFileItems(const std::vector<std::string>& list, QTreeWidgetItem* folder, int64_t data)
{
    for (const std::string& path : list) {
        const std::string name = FileNameOf(path);
        // These two names are hidden whatever folder they are in, since only the file name is
        // compared.
        if (AsciiEqualNoCase(name, "QLC65KEV.ASM") || AsciiEqualNoCase(name, "QLC65K.ASM"))
            continue;
        if (IsLibrary(path)) {
            m_librarySeen = true;
            continue;
        }
        if (data == 0)
            InsertPathItem(folder, path);
        else
            InsertItem(folder, name, m_fileImage, data);
    }
}

void File_View::AddLibraryItems(const std::vector<std::string>& list, QTreeWidgetItem* folder, int64_t data)
{
    for (const std::string& path : list) {
        if (!IsLibrary(path))
            continue;
        if (data == 0)
            InsertPathItem(folder, path);
        else
            InsertItem(folder, FileNameOf(path), m_fileImage, data);
    }
}

void File_View::BuildDependTree(bool skipResources)
{
    QTreeWidgetItem* root = RootItem();
    const std::vector<std::string>& depend = g_Project.includeFiles;
    if (!root)
        return;
    // The first entry alone selects the layout. For "*Drivers", "a.inc", "b.inc", "*Math", "c.inc"
    // the tree gets Drivers with two files and Math with one. Because the first entry is a folder,
    // the folder pointer is set before the first file is inserted. The sort flags and the separate
    // library folder do not apply to this layout.
    if (!depend.empty() && PrjIsUserFolderItem(depend.front())) {
        // User folders: every "*name" entry a folder holding the entries up to the next one.
        QTreeWidgetItem* folder = nullptr;
        for (const std::string& entry : depend) {
            if (PrjIsUserFolderItem(entry)) {
                if (folder)
                    ExpandByFlag(folder);
                folder = InsertItem(root, entry.substr(1), kImageFolderClosed, kItemDependFolder);
                continue;
            }
            InsertPathItem(folder, entry);
        }
        if (folder)
            ExpandByFlag(folder);
    } else if (!depend.empty()) {
        QTreeWidgetItem* include = InsertItem(root, "Include files", kImageFolderClosed, kItemDependFolder);
        AddFileItems(depend, include, 0);
        ExpandByFlag(include);
        // Sorting moves the items but not their data, so each still finds its path in m_paths.
        if (g_IncludeFilesByName)
            include->sortChildren(0, Qt::AscendingOrder);
        // AddFileItems has just run over the same list, so the flag already covers the libraries
        // in it; this test must stay after that call.
        if (m_librarySeen) {
            QTreeWidgetItem* library = InsertItem(root, "Library files", kImageFolderClosed, kItemDependFolder);
            AddLibraryItems(depend, library, 0);
            ExpandByFlag(library);
            if (g_LibraryFilesByName)
                library->sortChildren(0, Qt::AscendingOrder);
        }
    }
    // Resource items share one code instead of a path index, so their full paths are not stored in
    // m_paths.
    if (skipResources || g_BinIncludeFiles.empty())
        return;
    QTreeWidgetItem* resources = InsertItem(root, "Resource Files", kImageFolderClosed, kItemResourceFolder);
    for (const std::string& path : g_BinIncludeFiles)
        InsertItem(resources, FileNameOf(path), m_fileImage, kItemResource);
    ExpandByFlag(resources);
}

// Rebuilds the include list from a raw list of names and then redraws the tree. The source tree
// comes first, which also resets m_librarySeen before the new list is scanned. The order of the
// accepted names is kept, and "Sort by Compiler" later relies on it.
void File_View::CollectIncludeFiles(const std::vector<std::string>& files)
{
    BuildSourceTree();
    std::vector<std::string>& depend = g_Project.includeFiles;
    depend.clear();
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& entry = files[i];
        if (entry.size() == 1) {
            const auto c = static_cast<unsigned char>(entry[0]);
            // A marker byte: it and the name after it are not include files.
            if (c == 0x01 || c == 0x03) {
                // Together with the loop's own step this passes over two entries: from 0x01,
                // "name", "a.inc" only "a.inc" goes on to the checks below.
                ++i;
                continue;
            }
            // Other one-byte entries outside 5 to 127 are dropped as well, while a one-letter name
            // such as "a" is treated as a file.
            if (c < 5 || c > 127)
                continue;
        }
        if (!g_ProgramFolder.empty() && AsciiStartsWithNoCase(entry, g_ProgramFolder))
            continue;
        // Files already shown under the source or header folder are not listed a second time.
        // Without an open project the target is the one source file, so it is the one compared.
        if (g_Project.open) {
            if (ContainsNoCase(g_Project.sourceFiles, entry) || ContainsNoCase(g_Project.headerFiles, entry))
                continue;
        } else if (AsciiEqualNoCase(entry, g_TargetPath)) {
            continue;
        }
        depend.push_back(entry);
    }
    BuildDependTree(false);
}

// The index is the list size before the push, so the first path gets 0. Deleting an item leaves
// its path in the list, because erasing it would shift the indexes of the items after it.
QTreeWidgetItem* File_View::InsertPathItem(QTreeWidgetItem* folder, const std::string& path)
{
    // The item refers to its path by its index in the page's path list.
    const auto index = static_cast<int64_t>(m_paths.size());
    m_paths.push_back(path);
    return InsertItem(folder, FileNameOf(path), m_fileImage, index);
}

// Looks only at the root's direct children and returns the first match, or null. That is enough
// for the source and header folders, which have a code each; several folders can share
// kItemDependFolder.
QTreeWidgetItem* File_View::FindFolder(int64_t data) const
{
    QTreeWidgetItem* root = RootItem();
    for (int i = 0; root && i < root->childCount(); ++i)
        if (ItemData(root->child(i)) == data)
            return root->child(i);
    return nullptr;
}

std::string File_View::EntryPath(const QTreeWidgetItem* item) const
{
    const int64_t data = ItemData(item);
    // Data outside the path list gives an empty path instead of an invalid access.
    if (data < 0 || data >= static_cast<int64_t>(m_paths.size()))
        return {};
    return m_paths[static_cast<size_t>(data)];
}

void File_View::OpenItem(int64_t data)
{
    if (data < 0 || data >= static_cast<int64_t>(m_paths.size()))
        return;
    emit openFileRequested(UiPathText(m_paths[static_cast<size_t>(data)]));
}

void File_View::FillContextMenu(QMenu& menu)
{
    QTreeWidgetItem* item = MenuItem();
    if (!item)
        return;
    const int64_t data = ItemData(item);
    const bool project = g_Project.open != 0;
    if (!IsFolderData(data)) {
        AddCommand(menu, kIdWorkspaceOpen, QStringLiteral("Open"), [this] {
            // The current item is read again when the command runs, not when the menu is built.
            if (QTreeWidgetItem* current = currentItem())
                OpenItem(ItemData(current));
        });
        const int64_t parent = ItemData(item->parent());
        if (project && (parent == kItemFirstFolder || parent == kItemSecondFolder))
            AddCommand(menu, kIdWorkspaceDelete, QStringLiteral("Delete"), [this] { DeleteSelectedFile(); });
        // Compile is offered for files in the source folder alone, and only in relocatable mode.
        // It sends that file's path, while Build on the root sends an empty string.
        if (project && g_LinkMode == kLinkRelocatable && parent == kItemFirstFolder)
            AddCommand(menu, kIdWorkspaceCompile, QStringLiteral("Compile %1").arg(item->text(0)), [this] {
                if (MenuItem())
                    emit buildRequested(UiPathText(EntryPath(MenuItem())));
            });
        menu.addSeparator();
    } else if (data == kItemRoot) {
        AddCommand(menu, kIdWorkspaceBuild, QStringLiteral("Build"), [this] { emit buildRequested(QString()); });
        if (project)
            AddCommand(menu, kIdWorkspaceAddFiles, QStringLiteral("Add Files to Project..."), [this] { AddFiles(); });
        menu.addSeparator();
    } else if (data == kItemFirstFolder && project) {
        AddCommand(menu, kIdWorkspaceAddFiles, QStringLiteral("Add Files to Project..."), [this] { AddFiles(); });
        menu.addSeparator();
    } else if (data == kItemSecondFolder && project) {
        AddCommand(menu, kIdWorkspaceAddFiles, QStringLiteral("Add Files to Folder..."), [this] { AddFiles(); });
        menu.addSeparator();
    } else if (data == kItemDependFolder) {
        // Both folders have the same code, so the caption tells them apart. The texts must match
        // those in BuildDependTree, or the sort commands disappear. A user folder with another
        // name gets none.
        const bool include = item->text(0) == QStringLiteral("Include files");
        const bool library = item->text(0) == QStringLiteral("Library files");
        if (include || library) {
            const int byName = include ? g_IncludeFilesByName : g_LibraryFilesByName;
            const QString byCompiler = QStringLiteral("Sort by Compiler");
            const QString byNameText = QStringLiteral("Sort by Name");
            QAction* order = nullptr;
            QAction* name = nullptr;
            if (include) {
                order = AddCommand(menu, kIdWorkspaceIncludeInBuildOrder, byCompiler,
                                   [this] { ShowIncludeFilesInBuildOrder(); });
                name = AddCommand(menu, kIdWorkspaceIncludeByName, byNameText, [this] { SortIncludeFilesByName(); });
            } else {
                order = AddCommand(menu, kIdWorkspaceLibraryInBuildOrder, byCompiler,
                                   [this] { ShowLibraryFilesInBuildOrder(); });
                name = AddCommand(menu, kIdWorkspaceLibraryByName, byNameText, [this] { SortLibraryFilesByName(); });
            }
            order->setCheckable(true);
            name->setCheckable(true);
            // The flag is read as the menu is built, so exactly one of the two entries is ticked.
            order->setChecked(!byName);
            name->setChecked(byName != 0);
            menu.addSeparator();
        }
    }
}

bool File_View::OnTreeKeyDown(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        DeleteSelectedFile();
        return true;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const QTreeWidgetItem* item = currentItem();
        if (item && !IsFolderData(ItemData(item)))
            OpenItem(ItemData(item));
        // Enter counts as handled on a folder too, where it opens nothing.
        return true;
    }
    return false;
}

void File_View::AddFiles()
{
    QTreeWidgetItem* menuItem = MenuItem();
    if (!g_Project.open || !menuItem)
        return;
    const int64_t target = ItemData(menuItem);
    if (target != kItemRoot && target != kItemFirstFolder && target != kItemSecondFolder)
        return;
    std::string path;
    if (!IdeUi().PromptFileName(kPrjTemplateAssembly, path, true))
        return;
    // A match in either list refuses the file, so one path cannot be both source and header.
    if (ContainsNoCase(g_Project.sourceFiles, path) || ContainsNoCase(g_Project.headerFiles, path)) {
        AppMessageBox("One or more files could not be added to the specified project.\n\nThese files already exist "
                      "in the project :\n" + path,
                      kMbIconWarning);
        return;
    }
    // The root and the source folder both add to the sources; only the header folder adds to the
    // headers. The project list is changed before the folder is looked up, so the file stays in
    // the project even if there is no folder to show it in.
    const bool header = target == kItemSecondFolder;
    (header ? g_Project.headerFiles : g_Project.sourceFiles).push_back(path);
    QTreeWidgetItem* folder = FindFolder(header ? kItemSecondFolder : kItemFirstFolder);
    if (!folder)
        return;
    InsertPathItem(folder, path);
}

// Removes the file from the project's list and from the tree, not from the disk. Items under the
// include, library and resource folders are left alone.
void File_View::DeleteSelectedFile()
{
    QTreeWidgetItem* item = currentItem();
    if (!g_Project.open || !item || IsFolderData(ItemData(item)))
        return;
    const int64_t parent = ItemData(item->parent());
    if (parent != kItemFirstFolder && parent != kItemSecondFolder)
        return;
    std::vector<std::string>& list = parent == kItemFirstFolder ? g_Project.sourceFiles : g_Project.headerFiles;
    // Must be read before the item is deleted below. Only the first entry that matches, ignoring
    // letter case, is erased.
    const std::string path = EntryPath(item);
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (AsciiEqualNoCase(*it, path)) {
            list.erase(it);
            break;
        }
    }
    // Qt detaches a deleted item from its parent, so no separate removal is needed.
    delete item;
}

// Makes the project's lists follow the order of the items in the tree. A folder that is not in the
// tree leaves its list as it was, and without withHeaders the header list is not touched.
void File_View::StoreItemLists(bool withHeaders)
{
    const auto collect = [this](int64_t folderData, std::vector<std::string>& list) {
        const QTreeWidgetItem* folder = FindFolder(folderData);
        if (!folder)
            return;
        list.clear();
        for (int i = 0; i < folder->childCount(); ++i)
            list.push_back(EntryPath(folder->child(i)));
    };
    collect(kItemFirstFolder, g_Project.sourceFiles);
    if (withHeaders)
        collect(kItemSecondFolder, g_Project.headerFiles);
}

void File_View::SortIncludeFilesByName()
{
    // Set before the sort, so that later rebuilds of the include folder sort it too.
    g_IncludeFilesByName = 1;
    SortChildrenByName();
}

void File_View::SortLibraryFilesByName()
{
    g_LibraryFilesByName = 1;
    SortChildrenByName();
}

void File_View::ShowIncludeFilesInBuildOrder()
{
    g_IncludeFilesByName = 0;
    ShowInBuildOrder(false);
}

void File_View::ShowLibraryFilesInBuildOrder()
{
    g_LibraryFilesByName = 0;
    ShowInBuildOrder(true);
}

// Sorting loses the original order of the items, so the folder is emptied and filled again from
// the project's include list. The argument picks one half of that list: libraries, or everything
// else. The new items get new indexes at the end of m_paths, and the old entries stay there
// unused.
void File_View::ShowInBuildOrder(bool libraries)
{
    QTreeWidgetItem* folder = MenuItem();
    if (!folder || ItemData(folder) != kItemDependFolder)
        return;
    // takeChildren detaches the items first, so the folder holds no pointers to them while they
    // are deleted.
    qDeleteAll(folder->takeChildren());
    for (const std::string& path : g_Project.includeFiles) {
        if (IsLibrary(path) != libraries)
            continue;
        InsertPathItem(folder, path);
    }
}
