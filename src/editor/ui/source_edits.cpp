/*
 * Applies a batch of line edits to a source through its editor window and then saves the document.
 * The edits run in batch order on the view's model, so each line number refers to the text as the
 * earlier edits left it.
 */
#include "editor/ui/source_edits.h"

#include "asm/chipbound/code_option_writer.h"
#include "editor/edit_document.h"
#include "editor/edit_view_model.h"
#include "editor/ui/edit_view.h"
#include "editor/ui/editor_windows.h"

bool EditorApplySourceEdits(const SourceEditBatch& batch, std::string* error)
{
    if (!EditOpenDocumentWindow(batch.path))
        return false;
    CMEditView* view = EditFindDocumentView(batch.path);
    if (!view || !view->Document()) {
        if (error)
            *error = "the file has no editor window";
        return false;
    }
    EditViewModel& model = view->Model();
    for (const SourceLineEdit& edit : batch.edits) {
        // Read again for each edit, since an insertion changes it.
        const int count = model.LineCount();
        if (edit.line == 0 || count == 0)
            continue;
        const int line = static_cast<int>(edit.line);
        if (edit.mode == 0 && line > count) {
            // After the last line, which has no line end: the line is closed and the new one follows it.
            const std::string last = model.Line(count - 1).text.str();
            EditInsertLineAt(model, count, last + "\r\n" + edit.text, 1);
            continue;
        }
        if (line > count)
            continue;
        EditInsertLineAt(model, line, edit.text, edit.mode);
    }
    view->Refresh();
    CMEditDoc* doc = view->Document();
    // The result is the save's alone: skipped edits do not make it false, and a failed save does
    // not take the edits back.
    return doc->OnSaveDocument(doc->path());
}
