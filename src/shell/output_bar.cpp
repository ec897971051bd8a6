#include "shell/output_bar.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <QTabWidget>

#include "editor/document_list.h"
#include "editor/line_markers.h"
#include "editor/location_lists.h"
#include "editor/ui/output_pane.h"
#include "platform/notify.h"

COutputPane* g_BuildPane = nullptr;
COutputPane* g_DebugPane = nullptr;
COutputPane* g_LogPane = nullptr;
COutputPane* g_FindPane1 = nullptr;
COutputPane* g_FindPane2 = nullptr;
int g_DebugPageIndex = -1;
int g_LogPageIndex = -1;
int g_FindPage1Index = 1;
int g_LogPaneWritten = 0;

namespace {

QPointer<QDockWidget> g_outputBar;
QPointer<QTabWidget> g_outputTabs;

constexpr int kNumberedLineLimit = 255;

COutputPane* AddPane(QTabWidget& tabs, const char* caption, NotifyTarget target, COutputPane*& slot)
{
    auto* pane = new COutputPane(target, &tabs);
    slot = pane;
    // The panes go with the frame: their globals must not outlive them.
    QObject::connect(pane, &QObject::destroyed, [&slot, pane] {
        if (slot == pane)
            slot = nullptr;
    });
    const int page = tabs.addTab(pane, caption);
    pane->SetPageSelector([page] { UiSelectOutputPage(page, 1); });
    pane->SetDebugPageSelector([] { return UiSelectDebugPage() != 0; });
    return pane;
}

void ForgetPanes()
{
    g_BuildPane = g_DebugPane = g_LogPane = g_FindPane1 = g_FindPane2 = nullptr;
    g_DebugPageIndex = g_LogPageIndex = -1;
    g_FindPage1Index = 1;
    g_LogPaneWritten = 0;
}

}  // namespace

void UiCreateOutputBar(QMainWindow& frame, int options)
{
    auto* bar = new QDockWidget("Output", &frame);
    bar->setObjectName("Output");
    bar->setAllowedAreas(Qt::AllDockWidgetAreas);
    auto* tabs = new QTabWidget(bar);
    tabs->setTabPosition(QTabWidget::South);
    tabs->setDocumentMode(true);
    bar->setWidget(tabs);
    frame.addDockWidget(Qt::BottomDockWidgetArea, bar);
    g_outputBar = bar;
    g_outputTabs = tabs;

    ForgetPanes();
    AddPane(*tabs, "Build", NotifyTarget::BuildPane, g_BuildPane);
    if (options & kBarOptionDebugPage) {
        AddPane(*tabs, "Debug", NotifyTarget::DebugPane, g_DebugPane);
        g_DebugPageIndex = 1;
        g_FindPage1Index = 2;
        g_DebugPane->InitOutputPane(1, nullptr, 0);
    }
    if (options & kBarOptionLogPage) {
        AddPane(*tabs, "Log", NotifyTarget::LogPane, g_LogPane);
        g_LogPageIndex = g_FindPage1Index++;
        g_LogPane->InitOutputPane(8, nullptr, 0);
    }
    AddPane(*tabs, "Find in Files 1", NotifyTarget::FindPane1, g_FindPane1);
    AddPane(*tabs, "Find in Files 2", NotifyTarget::FindPane2, g_FindPane2);
    g_BuildPane->InitOutputPane(1, OutGotoBuildLocation, kNumberedLineLimit);
    g_FindPane1->InitOutputPane(1, OutGotoFindLocation1, kNumberedLineLimit);
    g_FindPane2->InitOutputPane(1, OutGotoFindLocation2, kNumberedLineLimit);

    QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [](int page) { UiOutputPageChanged(page); });
}

QDockWidget* UiOutputBar()
{
    return g_outputBar.data();
}

QTabWidget* UiOutputTabs()
{
    return g_outputTabs.data();
}

int UiSelectOutputPage(int page, int show)
{
    if (!g_outputBar || !g_outputTabs || page < 0 || page >= g_outputTabs->count())
        return 0;
    g_outputTabs->setCurrentIndex(page);
    if (g_outputBar->isVisible())
        return 1;
    if (show)
        g_outputBar->show();
    return 0;
}

COutputPane* UiCurrentOutputPane()
{
    if (!g_outputTabs)
        return nullptr;
    const int index = g_outputTabs->currentIndex();
    if (index == 0)
        return g_BuildPane;
    if (index < 0)
        return nullptr;
    if (index == g_DebugPageIndex)
        return g_DebugPane;
    if (index == g_LogPageIndex)
        return g_LogPane;
    if (index == g_FindPage1Index)
        return g_FindPane1;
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
    for (COutputPane* pane : {g_BuildPane, g_FindPane1, g_FindPane2, g_DebugPane, g_LogPane})
        if (pane) {
            pane->Model().ClearCurrentEntry();
            pane->viewport()->update();
        }
}

void UiShowOutputBar(bool force)
{
    if (!g_outputBar)
        return;
    g_outputBar->setVisible(force || !g_outputBar->isVisible());
}

bool UiIsOutputBarVisible()
{
    return g_outputBar && g_outputBar->isVisible();
}

bool UiSendBuildLocation(const std::string& text, const std::string& file, int line)
{
    const OutputLocationRecord record{text.c_str(), file.c_str(), line};
    return IdeSendNotify(NotifyTarget::BuildPane, kPaneBuildLocation, 0, reinterpret_cast<std::intptr_t>(&record)) != 0;
}

bool UiSendBuildPaneCode(int code)
{
    return IdeSendNotify(NotifyTarget::BuildPane, code) != 0;
}

bool UiSendLogPaneText(const char* text)
{
    if (text) {
        g_LogPaneWritten = 1;
        return IdeSendNotify(NotifyTarget::LogPane, kPaneAppendText, 0, reinterpret_cast<std::intptr_t>(text)) != 0;
    }
    return IdeSendNotify(NotifyTarget::LogPane, kPaneSelectPage, 0, g_LogPageIndex) != 0;
}
