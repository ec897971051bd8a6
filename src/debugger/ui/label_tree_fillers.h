// The fillers of the workspace's label page: the code labels and the data labels of the last build, each an entry
// named by the label with its packed source position as the entry's data.
#pragma once

class CFileView;
class QTreeWidgetItem;

void DbgFillTreeWithCodeLabels(CFileView& page, QTreeWidgetItem* parent, int image);
void DbgFillTreeWithDataLabels(CFileView& page, QTreeWidgetItem* parent, int image);
