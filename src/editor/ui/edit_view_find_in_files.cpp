// Command 314 of the editor views: a running search is stopped first, then the dialog "Find in Files" opens with
// the selection or the word at the caret, and its answer starts the search into the chosen Find in Files pane.
#include "editor/document_list.h"
#include "editor/edit_document.h"
#include "editor/edit_find.h"
#include "editor/find_in_files.h"
#include "editor/ui/edit_view.h"
#include "editor/ui/find_in_files_dialog.h"

namespace {

// Every modified document is saved before the search reads the files.
void SaveModifiedDocuments()
{
    EditForEachDoc(nullptr, [](CMEditDoc& doc) {
        if (doc.IsModified())
            doc.DoFileSave();
        return 0;
    });
}

}  // namespace

void CMEditView::OnEditFindInFiles()
{
    EditFindInFilesWait();
    const std::string initial = EnsureAttached() ? EditInitialFindText(m_model) : std::string();
    const EditViewFrameCalls& frame = EditViewFrame();
    CFindInFilesDlg dialog(this, initial, m_doc ? m_doc->path() : std::string(),
                           frame.buildTarget ? frame.buildTarget() : std::string());
    dialog.exec();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
    // A view without a main frame has no Output bar to search into.
    if ((dialog.Result() & kFindFlagStart) && frame.findInFilesPane)
        EditStartFindInFiles(dialog.Result(), dialog.FindText(), *frame.findInFilesPane, SaveModifiedDocuments);
}
