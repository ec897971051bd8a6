/*
 * Forwards the tool chain's requests to the shell implementation in the slot, and defines the
 * headless one that stands in for the windows. The headless one answers from plain members: what
 * was posted or opened is kept in vectors, while the outcome of a prompt or a close is set
 * beforehand through promptReplies and cancelClose.
 */
#include "platform/ide_services.h"

#include "platform/service_slot.h"

namespace {
ServiceSlot<IdeUiServices, HeadlessIdeUi> g_uiSlot;
}

std::string HeadlessIdeUi::FormatLocation(const Location& loc)
{
    if (loc.file.empty())
        return loc.text;
    return loc.file + "(" + std::to_string(loc.line) + "): " + loc.text;
}

void HeadlessIdeUi::PostBuildLocation(const std::string& text, const std::string& file, int line)
{
    buildPane.push_back({text, file, line});
    if (echo) {
        std::string shown = FormatLocation(buildPane.back());
        // Written as raw bytes, so a percent sign in a message is not taken for a format.
        std::fwrite(shown.data(), 1, shown.size(), echo);
        std::fputc('\n', echo);
        // Flushed per line, so whoever reads the stream sees each message as it is posted.
        std::fflush(echo);
    }
}

void HeadlessIdeUi::ClearBuildPane()
{
    buildPane.clear();
}

void HeadlessIdeUi::LogPaneWrite(const char* text)
{
    // A null pointer only asks for the pane to come forward, and a string must not be built from
    // it.
    if (text)
        logPane.emplace_back(text);
}

void HeadlessIdeUi::RefreshWorkspaceViews(bool withFilePage, const std::vector<std::string>& files)
{
    ++refreshWorkspaceCalls;
    lastRefreshWithFilePage = withFilePage;
    lastRefreshFiles = files;
}

bool HeadlessIdeUi::CloseAllDocuments()
{
    ++closeAllCalls;
    // A cancelled close has been counted but leaves openDocuments whole, and cancelClose stays set
    // for the next call.
    if (cancelClose)
        return false;
    openDocuments.clear();
    return true;
}

void HeadlessIdeUi::OpenDocumentFile(const std::string& path)
{
    for (const std::string& open : openDocuments)
        if (open == path)
            return;
    openDocuments.push_back(path);
}

int HeadlessIdeUi::PromptFileName(int templateId, std::string& path, bool mustExist)
{
    // Recorded before the replies are looked at, so a cancelled dialog leaves its template too.
    // With one reply "b.asm", the first call returns 1 and that path; the second returns 0 and
    // leaves path unchanged.
    promptTemplates.push_back(templateId);
    if (promptReplies.empty())
        return 0;
    path = promptReplies.front();
    promptReplies.erase(promptReplies.begin());
    return 1;
}

HeadlessIdeUi& HeadlessUi() { return g_uiSlot.HeadlessInstance(); }
IdeUiServices* SetIdeUiServices(IdeUiServices* services) { return g_uiSlot.Install(services); }
IdeUiServices& IdeUi() { return g_uiSlot.Current(); }

void UiPostBuildLocation(const std::string& text, const std::string& file, int line) { IdeUi().PostBuildLocation(text, file, line); }
void UiClearBuildPane() { IdeUi().ClearBuildPane(); }
void UiSelectBuildPage() { IdeUi().SelectBuildPage(); }
void UiBuildPaneNextLocation() { IdeUi().BuildPaneNextLocation(); }
void UiLogPaneWrite(const char* text) { IdeUi().LogPaneWrite(text); }
void UiSetBarMode(int mode) { IdeUi().SetBarMode(mode); }
// Headless, barMode starts at 0, so asking for mode 3 gives 0 until UiSetBarMode(3).
int UiIsBarMode(int mode) { return IdeUi().IsBarMode(mode); }
void UiResetWorkspaceViews() { IdeUi().ResetWorkspaceViews(); }
void UiCollectProjectFiles(bool withHeaders) { IdeUi().CollectProjectFiles(withHeaders); }
void UiRefreshWorkspaceViews(bool withFilePage, const std::vector<std::string>& files) { IdeUi().RefreshWorkspaceViews(withFilePage, files); }
void AppRedrawAllDocumentFrames() { IdeUi().RedrawAllDocumentFrames(); }
