// The Output bar: a docking bar at the bottom of the main frame whose tabbed pages are the Output panes (Build,
// then with the options Debug and Log, then Find in Files 1 and 2), the operations that select its pages, Next
// and Previous Error on the pane in front, and the tool chain's Build and Log pane calls delivered to the panes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/notify.h"

class QTabWidget;
class COutputPane;
class CTabbedBar;

constexpr int kOutputBarId = 382;
// Option bits of the bars: the Output bar's Debug page (0x04) and Log page (0x08).
constexpr int kBarOptionDebugPage = 0x04;
constexpr int kBarOptionLogPage = 0x08;

// The panes (null when their page does not exist) and the page indices (-1 when absent).
extern COutputPane* g_BuildPane;
extern COutputPane* g_DebugPane;
extern COutputPane* g_LogPane;
extern COutputPane* g_FindPane1;
extern COutputPane* g_FindPane2;
extern int g_DebugPageIndex;
extern int g_LogPageIndex;
extern int g_FindPage1Index;
// Set when text goes to the Log pane: the next request for the Debug page is then skipped once.
extern int g_LogPaneWritten;

// Fills the Output bar with its pages by the options (the docking bars make the bar itself).
void UiFillOutputBar(CTabbedBar& bar, int options);
// The bar's tabs (null before creation and after the frame went).
QTabWidget* UiOutputTabs();

// Makes the page current: 1 when the bar was visible already; otherwise, with show, shows it and returns 0.
int UiSelectOutputPage(int page, int show);
// The pane of the selected page (null when none).
COutputPane* UiCurrentOutputPane();
// Next Error and Previous Error on the pane in front.
void UiOutputNextLocation();
int UiOutputPrevLocation();
// The Debug page, unless the Log pane was just written to (then the flag is only cleared): 1 when the bar shows.
int UiSelectDebugPage();
// The page-change callback: the current locations forgotten in the editors and in every pane.
void UiOutputPageChanged(int page);
// Whether the bar shows.
bool UiIsOutputBarVisible();

// The windowed Build and Log pane calls: each sends its pane code and returns false when the pane does not exist.
bool UiSendBuildLocation(const std::string& text, const std::string& file, int line);
bool UiSendBuildPaneCode(int code);
bool UiSendLogPaneText(const char* text);
bool UiSendLogPaneCode(int code);

// The Find in Files pane that receives the running search (FindPane1 or FindPane2).
extern NotifyTarget g_CurrentFindPane;
// The search's pane: Find in Files 2 when which is 1, else 1; it is emptied, its page made current and the bar shown.
void UiSelectFindInFilesPane(int which);
// The search's pane calls (any thread): a pane code with its text; the next numbered location (nothing for 0).
std::intptr_t UiSendFindInFilesPane(int code, std::string text);
void UiFindInFilesNextLocation(std::intptr_t value);
// The Debug pane's whole text replaced (any thread).
bool UiSetDebugPaneText(const char* text);
// The Build pane repainted and its page brought to the front, the bar shown.
void UiShowBuildPane();
