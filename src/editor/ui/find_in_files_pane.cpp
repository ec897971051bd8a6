#include "editor/ui/find_in_files_pane.h"

#include <QCoreApplication>

#include "editor/find_in_files.h"
#include "platform/ui/bar_host.h"
#include "platform/ui/ui_thread.h"

namespace {

// The Output bar's Find in Files panes, reached from the search's thread through their wrappers.
class OutputBarFindPane : public FindInFilesPane {
public:
    void Select(int which) override { UiBarHost().SelectFindInFilesPane(which); }
    void Send(int code, const std::string& text) override
    {
        // A found line is shown up to its first NUL byte.
        UiBarHost().SendFindInFilesPane(code, text.c_str());
    }
    void GotoFirst() override { UiBarHost().FindInFilesNextLocation(1); }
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

// A wait on the user-interface thread keeps delivering the search's lines, so that a search blocked in sending
// one can reach its end. Another thread that waits (the simulator's LCD thread at its end) only waits.
void DeliverNotifications()
{
    if (OnUiThread())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

FindInFilesPane& UiFindInFilesPane()
{
    static OutputBarFindPane pane;
    return pane;
}

void UiInstallFindInFilesWait()
{
    g_FindWaitPump = DeliverNotifications;
}
