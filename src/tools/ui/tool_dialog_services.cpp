/*
 * Answers the file tools' questions with Qt windows. InstallToolDialogs registers the one QtToolUi
 * object and keeps the services that were set before, and UninstallToolDialogs hands those back;
 * the installed flag makes a repeated call of either do nothing. File and text prompts are passed
 * on to the bar host, while the test code question opens its own modal dialog, which can be
 * reached through g_activeDialog for as long as exec() runs.
 */
#include "tools/ui/tool_dialog_services.h"

#include <QApplication>

#include "platform/ui/bar_host.h"
#include "platform/ui/ui_thread.h"
#include "tools/tool_services.h"
#include "tools/ui/tool_dialogs.h"

namespace {

CTestReportDlg* g_activeDialog = nullptr;

class QtToolUi : public ToolUiServices {
public:
    int BrowseFile(const std::string& title, const std::string& filter, std::string& path) override
    {
        // The host works on a copy, so the caller's path keeps its old text when the dialog is
        // cancelled.
        std::string chosen = path;
        const std::string shown = ToolQtFileFilter(filter);
        if (UiBarHost().BrowseFile(title.c_str(), nullptr, nullptr, chosen, shown, nullptr) != QDialog::Accepted)
            return 0;
        path = chosen;
        return 1;
    }
    int BrowseFileLabelled(const std::string& title, const std::string& okText, const std::string& secondText,
                           const std::string& filter, std::string& path) override
    {
        std::string chosen = path;
        const int result =
            UiBarHost().BrowseFile(title.c_str(), okText.empty() ? nullptr : okText.c_str(), nullptr, chosen,
                                   ToolQtFileFilter(filter), secondText.empty() ? nullptr : secondText.c_str());
        // The extra button has its own result and is tested first; the Accepted test below would
        // turn it into a cancel.
        if (result == kBrowseOtherButton)
            return kBrowseSecond;
        if (result != QDialog::Accepted)
            return 0;
        path = chosen;
        return 1;
    }
    int PromptSaveFile(int templateId, std::string& path) override
    {
        return UiBarHost().PromptFileName(templateId, path, 0);
    }
    int ChooseTestCode(const std::string& info, int availableMask) override
    {
        CTestReportDlg dialog(info, availableMask, QApplication::activeWindow());
        // The former pointer is put back rather than nullptr, so a nested dialog uncovers the
        // outer one. The reset must come before the local dialog is destroyed.
        CTestReportDlg* before = g_activeDialog;
        g_activeDialog = &dialog;
        const int result = dialog.exec();
        g_activeDialog = before;
        return result == QDialog::Accepted ? kTestChoiceOtp : kTestChoiceMask;
    }
    int AskString(const std::string& caption, std::string& text) override
    {
        return UiBarHost().AskString(caption, text, 0, 1);
    }
    void BeginWait() override { UiWaitCursor(true); }
    void EndWait() override { UiWaitCursor(false); }
};

QtToolUi g_qtToolUi;
ToolUiServices* g_before = nullptr;
bool g_installed = false;

}  // namespace

CTestReportDlg* ToolActiveTestReportDialog()
{
    return g_activeDialog;
}

void InstallToolDialogs()
{
    if (g_installed)
        return;
    g_before = SetToolUiServices(&g_qtToolUi);
    g_installed = true;
}

void UninstallToolDialogs()
{
    if (!g_installed)
        return;
    SetToolUiServices(g_before);
    g_installed = false;
}
