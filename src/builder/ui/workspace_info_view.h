// Info_View: the Workspace bar's "InfoView" page. The code and data labels of the last build under "Code Label"
// and "Data Label", sorted by name or by their source position; a double click shows the label's source line.
// The labels come from the debugger's fillers, which the bar passes in (the debugger sits above this layer).
#pragma once

#include "builder/ui/workspace_page.h"

// Inserts the labels as the folder's last children: the name as text, the image, the packed source position as
// item data.
using WorkspaceLabelFiller = void (*)(CFileView& page, QTreeWidgetItem* folder, int image);

class Info_View : public CFileView {
    Q_OBJECT
public:
    Info_View(WorkspaceLabelFiller codeLabels, WorkspaceLabelFiller dataLabels, QWidget* parent = nullptr);

    void Refresh() override;
    void BuildSymbolTree();

signals:
    // Code 8: the packed source position to show.
    void showSourceRequested(uint32_t position);

protected:
    void LoadItemImages() override;
    void OpenItem(int64_t data) override;
    void FillContextMenu(QMenu& menu) override;

private:
    WorkspaceLabelFiller m_codeLabels;
    WorkspaceLabelFiller m_dataLabels;
};

// The page as the Workspace bar creates it, with the debugger's code-label and data-label fillers.
CFileView* CreateInfoViewPage(WorkspaceLabelFiller codeLabels, WorkspaceLabelFiller dataLabels, QWidget* parent);
