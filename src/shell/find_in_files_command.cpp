// Command 314 of the editor views: a running search is stopped first, then the dialog "Find in Files" opens with
// the selection or the word at the caret, and its answer starts the search into the chosen Find in Files pane.
#include <QCoreApplication>

#include "builder/build_globals.h"
#include "editor/document_list.h"
#include "editor/edit_document.h"
#include "editor/edit_find.h"
#include "editor/find_in_files.h"
#include "editor/ui/edit_view.h"
#include "editor/ui/find_in_files_dialog.h"
#include "shell/output_bar.h"
#include "shell/qt_services.h"

namespace {

// The Output bar's Find in Files panes, reached from the search's thread through their wrappers.
class OutputBarFindPane : public FindInFilesPane {
public:
    void Select(int which) override { UiSelectFindInFilesPane(which); }
    void Send(int code, const std::string& text) override
    {
        // A found line is shown up to its first NUL byte.
        UiSendFindInFilesPane(code, text.c_str());
    }
    void GotoFirst() override { UiFindInFilesNextLocation(1); }
    // The location lists put their markers into the open documents: that happens on the documents' thread.
    void ResetLocations(int which) override
    {
        RunOnUiThreadAndWait([this, which] { m_locationLists.ResetLocations(which); });
    }
    int AddLocation(const std::string& file, int line) override
    {
        int added = 0;
        RunOnUiThreadAndWait([&] { added = m_locationLists.AddLocation(file, line); });
        return added;
    }

private:
    FindInFilesPane m_locationLists;  // the editor's own handling of the location lists
};

OutputBarFindPane g_outputBarFindPane;

// Every modified document is saved before the search reads the files.
void SaveModifiedDocuments()
{
    EditForEachDoc(nullptr, [](CMEditDoc& doc) {
        if (doc.IsModified())
            doc.DoFileSave();
        return 0;
    });
}

// A wait on the user-interface thread keeps delivering the search's lines, so that a search blocked in sending
// one can reach its end. Another thread that waits (the simulator's LCD thread at its end) only waits.
void DeliverNotifications()
{
    if (OnUiThread())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

void UiInstallFindInFilesWait()
{
    g_FindWaitPump = DeliverNotifications;
}

void CMEditView::OnEditFindInFiles()
{
    UiInstallFindInFilesWait();
    EditFindInFilesWait();
    const std::string initial = EnsureAttached() ? EditInitialFindText(m_model) : std::string();
    CFindInFilesDlg dialog(this, initial, m_doc ? m_doc->path() : std::string(), g_TargetPath);
    dialog.exec();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
    if (dialog.Result() & kFindFlagStart)
        EditStartFindInFiles(dialog.Result(), dialog.FindText(), g_outputBarFindPane, SaveModifiedDocuments);
}
