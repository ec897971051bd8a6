// Call_View: the Workspace bar's "CallTree" page. The call graph of the last build, "Main Code" from the reset
// entry and "Interrupt" from the interrupt entry, each routine under its callers; a routine that closes a call
// loop shows the loop image, with the path to it opened, and goes no deeper.
#pragma once

#include "builder/ui/workspace_page.h"

class Call_View : public CFileView {
    Q_OBJECT
public:
    explicit Call_View(QWidget* parent = nullptr);

    void Refresh() override;
    void BuildCallTree();

signals:
    // Code 9: the address whose source line to show.
    void showAddressRequested(uint32_t address);

protected:
    void LoadItemImages() override;
    void OpenItem(int64_t data) override;

private:
    QTreeWidgetItem* BuildSkeleton();
};

// The routines reached from the entry at `entry` (0 the reset entry, 8 the interrupt entry) as children of the
// folder: the label of the procedure or code label at the address, else "0x%X"; a loop-closing routine with the
// address | 0x80000000 as data and the image after the given one.
void AsmFillCallTree(CFileView& page, QTreeWidgetItem* folder, int image, int32_t entry);
inline void AsmFillCallTreeMain(CFileView& page, QTreeWidgetItem* folder, int image)
{
    AsmFillCallTree(page, folder, image, 0);
}
inline void AsmFillCallTreeInterrupt(CFileView& page, QTreeWidgetItem* folder, int image)
{
    AsmFillCallTree(page, folder, image, 8);
}

// The page as the Workspace bar creates it (option 0x20).
CFileView* CreateCallViewPage(QWidget* parent);
