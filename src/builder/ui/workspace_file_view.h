// File_View: the Workspace bar's "FileView" page. The project's sources ("Source Files", the LINK list in link
// order) and headers ("Header Files", HEAD), then the include and library files the last build read, or the user
// folders of a DEPEND list whose entries start with "*", and the resource files; without a project the one
// source. The page is also the editor of the LINK and HEAD lists: add, delete and the order by dragging.
#pragma once

#include <QString>

#include "builder/ui/workspace_page.h"

// The include (library) files shown sorted by name rather than in build order; kept with the debug settings.
extern int g_IncludeFilesByName;
extern int g_LibraryFilesByName;

class File_View : public CFileView {
    Q_OBJECT
public:
    explicit File_View(QWidget* parent = nullptr);

    void Refresh() override;
    void BuildSourceTree();
    void BuildDependTree(bool skipResources);
    // After a build: the source part again, the project's include files from the assembler's file list, the rest.
    void CollectIncludeFiles(const std::vector<std::string>& files);
    // Asks for a file and adds it to the LINK or HEAD list by the menu item's folder.
    void AddFiles();
    void DeleteSelectedFile();
    // The project's LINK (and, with headers, HEAD) list again from the tree, in its order.
    void StoreItemLists(bool withHeaders);
    void SortIncludeFilesByName();
    void SortLibraryFilesByName();
    void ShowIncludeFilesInBuildOrder();
    void ShowLibraryFilesInBuildOrder();

signals:
    // Code 7: the file to open in an editor window.
    void openFileRequested(const QString& path);
    // The project build (item empty), or only that source brought up to date.
    void buildRequested(const QString& item);

protected:
    void LoadItemImages() override;
    void OpenItem(int64_t data) override;
    void FillContextMenu(QMenu& menu) override;
    bool OnTreeKeyDown(QKeyEvent* event) override;

private:
    void AddFileItems(const std::vector<std::string>& list, QTreeWidgetItem* folder, int64_t data);
    void AddLibraryItems(const std::vector<std::string>& list, QTreeWidgetItem* folder, int64_t data);
    // An entry named by the file name of the path, which goes into the page's path list.
    QTreeWidgetItem* InsertPathItem(QTreeWidgetItem* folder, const std::string& path);
    QTreeWidgetItem* FindFolder(int64_t data) const;
    std::string EntryPath(const QTreeWidgetItem* item) const;
    static bool IsLibrary(const std::string& path);
    void ShowInBuildOrder(bool libraries);

    bool m_librarySeen = false;
};

// The page as the Workspace bar creates it.
CFileView* CreateFileViewPage(QWidget* parent);
