/*
 * Builds the tabbed pages of the Output bar and keeps globals that tell which panes exist and at
 * which page index. UiFillOutputBar has to run first, because it creates the panes and settles the
 * indices that page selection, location stepping and the Find in Files calls read afterwards. Text
 * for a pane travels as a notification addressed by a NotifyTarget, while selecting a page or
 * stepping through locations goes straight to the bar or the pane object.
 */
#include "shell/output_bar.h"

#include <QTabWidget>

#include "editor/document_list.h"
#include "editor/line_markers.h"
#include "editor/location_lists.h"
#include "editor/ui/output_pane.h"
#include "platform/notify.h"
#include "shell/dock_bars.h"

COutputPane* g_BuildPane = nullptr;
COutputPane* g_DebugPane = nullptr;
COutputPane* g_LogPane = nullptr;
COutputPane* g_FindPane1 = nullptr;
COutputPane* g_FindPane2 = nullptr;
int g_DebugPageIndex = -1;
int g_LogPageIndex = -1;
int g_FindPage1Index = 1;
int g_LogPaneWritten = 0;
NotifyTarget g_CurrentFindPane = NotifyTarget::FindPane1;

namespace {

constexpr int kNumberedLineLimit = 255;

COutputPane* AddPane(CTabbedBar& bar, const char* caption, NotifyTarget target, COutputPane*& slot)
{
    auto* pane = new COutputPane(target, bar.Tabs());
    slot = pane;
    // The panes go with the frame: their globals must not outlive them.
    QObject::connect(pane, &QObject::destroyed, [&slot, pane] {
        // The slot may already hold null or a newer pane when an old one is destroyed, since
        // ForgetPanes and a new fill rewrite it. Only the pane still recorded there may clear it.
        if (slot == pane)
            slot = nullptr;
    });
    // Taken before AddPage, the count equals the index the new page is about to get; the page
    // selector below captures it by value.
    const int page = bar.ShownPageCount();
    bar.AddPage(caption, pane, nullptr);
    pane->SetPageSelector([page] { UiSelectOutputPage(page, 1); });
    pane->SetDebugPageSelector([] { return UiSelectDebugPage() != 0; });
    return pane;
}

void ForgetPanes()
{
    // Returns to the state of a bar without options, where Find in Files 1 follows Build directly
    // at index 1. The fill then only moves indices up from there.
    g_BuildPane = g_DebugPane = g_LogPane = g_FindPane1 = g_FindPane2 = nullptr;
    g_DebugPageIndex = g_LogPageIndex = -1;
    g_FindPage1Index = 1;
    g_LogPaneWritten = 0;
}

}  // namespace

void UiFillOutputBar(CTabbedBar& bar, int options)
{
    ForgetPanes();
    AddPane(bar, "Build", NotifyTarget::BuildPane, g_BuildPane);
    if (options & kBarOptionDebugPage) {
        AddPane(bar, "Debug", NotifyTarget::DebugPane, g_DebugPane);
        // Build holds page 0, so Debug is page 1 and the find pages start at 2.
        g_DebugPageIndex = 1;
        g_FindPage1Index = 2;
        g_DebugPane->InitOutputPane(1, nullptr, 0);
    }
    if (options & kBarOptionLogPage) {
        AddPane(bar, "Log", NotifyTarget::LogPane, g_LogPane);
        // Log takes the index the find pages had and pushes them up by one: with both options Log
        // is 2 and Find in Files 1 is 3, with Log alone they are 1 and 2.
        g_LogPageIndex = g_FindPage1Index++;
        g_LogPane->InitOutputPane(8, nullptr, 0);
    }
    AddPane(bar, "Find in Files 1", NotifyTarget::FindPane1, g_FindPane1);
    AddPane(bar, "Find in Files 2", NotifyTarget::FindPane2, g_FindPane2);
    g_BuildPane->InitOutputPane(1, OutGotoBuildLocation, kNumberedLineLimit);
    g_FindPane1->InitOutputPane(1, OutGotoFindLocation1, kNumberedLineLimit);
    g_FindPane2->InitOutputPane(1, OutGotoFindLocation2, kNumberedLineLimit);
    bar.SetPageChangeCallback([](int page) { UiOutputPageChanged(page); });
}

QTabWidget* UiOutputTabs()
{
    return g_OutputBar ? g_OutputBar->Tabs() : nullptr;
}

int UiSelectOutputPage(int page, int show)
{
    // An absent page has index -1 and is refused here, so callers can pass g_DebugPageIndex
    // without checking it.
    if (!g_OutputBar || page < 0 || page >= g_OutputBar->ShownPageCount())
        return 0;
    return UiSelectBarPage(g_OutputBar, page, show);
}

COutputPane* UiCurrentOutputPane()
{
    if (!g_OutputBar)
        return nullptr;
    const int index = g_OutputBar->CurrentPage();
    if (index == 0)
        return g_BuildPane;
    // Has to come before the comparisons below: with no current page, an index of -1 would
    // otherwise match the -1 of an absent Debug or Log page.
    if (index < 0)
        return nullptr;
    if (index == g_DebugPageIndex)
        return g_DebugPane;
    if (index == g_LogPageIndex)
        return g_LogPane;
    if (index == g_FindPage1Index)
        return g_FindPane1;
    // Find in Files 2 has no index of its own. It is added right after Find in Files 1, so a
    // greater index means this pane.
    if (index > g_FindPage1Index)
        return g_FindPane2;
    return nullptr;
}

void UiOutputNextLocation()
{
    if (COutputPane* pane = UiCurrentOutputPane())
        pane->GotoNextLocation();
}

int UiOutputPrevLocation()
{
    if (COutputPane* pane = UiCurrentOutputPane())
        return pane->GotoPrevLocation() ? 1 : 0;
    return 0;
}

int UiSelectDebugPage()
{
    // The flag works once: after Log text the first request returns 0 and leaves the page as it
    // is, and the second selects Debug again.
    if (g_LogPaneWritten) {
        g_LogPaneWritten = 0;
        return 0;
    }
    return UiSelectOutputPage(g_DebugPageIndex, 0);
}

void UiOutputPageChanged(int)
{
    EditClearCurrentLocations();
    EditRepaintAllDocs();
    // Panes of pages that were not created are null in this list and are skipped.
    for (COutputPane* pane : {g_BuildPane, g_FindPane1, g_FindPane2, g_DebugPane, g_LogPane})
        if (pane) {
            pane->Model().ClearCurrentEntry();
            pane->viewport()->update();
        }
}

bool UiIsOutputBarVisible()
{
    return UiIsBarVisible(kOutputBarId - 380) != 0;
}

bool UiSendBuildLocation(const std::string& text, const std::string& file, int line)
{
    return IdeSendNotify(NotifyTarget::BuildPane, Notification{kPaneBuildLocation, 0, line, text, file}) != 0;
}

bool UiSendBuildPaneCode(int code)
{
    return IdeSendNotify(NotifyTarget::BuildPane, code) != 0;
}

bool UiSendLogPaneText(const char* text)
{
    // Null text asks for the Log page to be selected instead of appending anything.
    if (text) {
        // Set before the text is sent, so that a Debug page request made during the delivery is
        // already skipped.
        g_LogPaneWritten = 1;
        return IdeSendNotifyText(NotifyTarget::LogPane, kPaneAppendText, text) != 0;
    }
    return IdeSendNotify(NotifyTarget::LogPane, kPaneSelectPage, 0, g_LogPageIndex) != 0;
}

bool UiSendLogPaneCode(int code)
{
    return IdeSendNotify(NotifyTarget::LogPane, code) != 0;
}

void UiSelectFindInFilesPane(int which)
{
    g_CurrentFindPane = which == 1 ? NotifyTarget::FindPane2 : NotifyTarget::FindPane1;
    IdeSendNotify(g_CurrentFindPane, kPaneClear);
    // The second find page lies one after the first: with Debug and Log present, which == 1
    // selects page 3 + 1 = 4.
    UiSelectOutputPage(g_FindPage1Index + (which == 1 ? 1 : 0), 1);
}

std::intptr_t UiSendFindInFilesPane(int code, std::string text)
{
    // Goes to the pane that UiSelectFindInFilesPane chose last, or to FindPane1 if it has not been
    // called yet.
    return IdeSendNotifyText(g_CurrentFindPane, code, std::move(text));
}

void UiFindInFilesNextLocation(std::intptr_t value)
{
    if (value != 0)
        IdeSendNotify(g_CurrentFindPane, kPaneNextLocation, 0, value);
}

bool UiSetDebugPaneText(const char* text)
{
    return IdeSendNotifyText(NotifyTarget::DebugPane, kPaneSetText, text ? text : "") != 0;
}

void UiShowBuildPane()
{
    if (g_BuildPane)
        g_BuildPane->RefreshOutput();
    // Build is added first by the fill, so its page is 0 whatever the options are.
    UiSelectOutputPage(0, 1);
}
