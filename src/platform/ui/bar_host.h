// What the windows of the subsystems ask of the main frame that holds them: its docking bars (a bar's pages, showing
// and hiding a bar, docking the bar of a view, the bar layout in force), the panes of its Output bar, its status
// bar's caret pane, its MDI area of document windows, its menus and the small dialogs it shares. The shell fills it
// and installs it once; the windows call it and never the shell. Until it does (and after it has taken it away at
// the end), the frameless host in bar_host.cpp answers: without a frame there is no bar, no area and no menu, and
// the calls that act on them do nothing.
#pragma once

#include <QDialog>
#include <QMenu>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/archive.h"

class QComboBox;
class QDockWidget;
class QMdiArea;
class QMdiSubWindow;
class QWidget;

// Option bits of the docking bars.
enum : int {
    kBarOptionRegisterViews = 0x01,  // four "Reg %d" pages in place of Reg, All and DS
    kBarOptionLocalPage = 0x02,      // the Variable bar's "Local" page
    kBarOptionDebug = 0x04,          // the Output bar's "Debug" page
    kBarOptionLog = 0x08,            // the Output bar's "Log" page
    kBarOptionDisassembly = 0x10,    // the Disassembly bar can be shown
    kBarOptionCallTree = 0x20,       // the Workspace bar's "CallTree" page
};

// The result of a file dialog ended through its third button.
enum : int { kBrowseOtherButton = 2 };

// The state callback of a page: stores or loads the page's own state; 0 refuses the record.
using PageStateFn = std::function<int(QWidget* view, Archive& ar)>;

// The docking bars whose pages the subsystems' windows are.
enum class DockBar { Workspace, Output, Watch, Variable, Register, Memory, Disassembly };

// A tabbed docking bar as the windows on its pages see it.
class TabbedPages {
public:
    virtual ~TabbedPages() = default;
    // The bar itself: shown or hidden, and the owner of what is connected to its pages.
    virtual QDockWidget* Dock() = 0;
    // Appends a page with its view (the bar takes it) and its state callback; the first page is the current one.
    virtual QWidget* AddPage(const std::string& name, QWidget* view, PageStateFn state) = 0;
    virtual int PageCount() const = 0;
    virtual int ShownPageCount() const = 0;
    // The view of the page-th shown page (null for -1 or out of range), and of the page in front.
    virtual QWidget* GetPageView(int page) const = 0;
    virtual QWidget* GetContentWindow() const = 0;
    // The record-th page's tab taken away (it stands at tabPos) or given back at tabPos.
    virtual void HidePageTab(int tabPos, int record) = 0;
    virtual void ShowPageTab(int tabPos, int record) = 0;
    // The call-stack box of the bar (null when it has none).
    virtual QComboBox* Box() const = 0;
};

class BarHost {
public:
    virtual ~BarHost() = default;

    // ---- the docking bars ----
    // The bar (null when it was not made or is gone) and the view in front on it.
    virtual QDockWidget* Bar(DockBar bar) = 0;
    virtual QWidget* BarView(DockBar bar) = 0;
    // The pages of a tabbed bar (null for the Disassembly bar, which has one view, and for a bar not made).
    virtual TabbedPages* Pages(DockBar bar) = 0;
    // The option bits the bars were made with, and the bar mode (0 until the first switch; 2 no project, 3 a
    // project open, 4 a debug session), whose layout the pages' state callbacks serve.
    virtual int BarOptions() = 0;
    virtual int BarMode() = 0;
    // The bar of command 380 + bar: shown with force, else toggled.
    virtual void ShowBar(int bar, int force) = 0;
    // The page made current: 1 when the bar showed already; otherwise, with show, the bar shows and 0.
    virtual int SelectBarPage(DockBar bar, int page, int show) = 0;
    // Whether the bar that holds a window is docked; its docking turned over.
    virtual bool IsViewBarDocked(QWidget* view) = 0;
    virtual void ToggleViewBarDocking(QWidget* view) = 0;

    // ---- the Output bar's panes and the status bar ----
    virtual bool SendLogPaneCode(int code) = 0;
    // The Debug pane's whole text replaced (any thread).
    virtual bool SetDebugPaneText(const char* text) = 0;
    // The Find in Files pane of a search (FindPane2 when which is 1, else FindPane1) emptied, in front and shown;
    // a pane code with its text (any thread); the next numbered location (nothing for 0).
    virtual void SelectFindInFilesPane(int which) = 0;
    virtual void SendFindInFilesPane(int code, const std::string& text) = 0;
    virtual void FindInFilesNextLocation(std::intptr_t value) = 0;
    virtual void ShowCaretPosition(int column, int line) = 0;

    // ---- the document windows ----
    virtual QWidget* MainWindow() = 0;
    virtual QMdiArea* DocumentArea() = 0;
    // A new document window added to the area, shown maximised, minimised or normal as the active window before it
    // was, and made the active one.
    virtual void ShowDocumentWindow(QMdiSubWindow& window) = 0;
    // A document window's view took the focus: it is the active view of the program.
    virtual void NoteActiveView(QWidget* view) = 0;
    // A document window has closed.
    virtual void DocumentWindowClosed(QMdiSubWindow& window) = 0;
    // A saved file goes to the recent file list.
    virtual void AddRecentFile(const std::string& path) = 0;

    // ---- menus and shared dialogs ----
    // Popup `popup` of menu resource `menuId`, its items in their current state, each running its command through
    // the frame's routing when it is triggered (null without a frame).
    virtual std::unique_ptr<QMenu> ContextMenu(int menuId, int popup) = 0;
    // The text prompt: 1 with the answer in text, 0 when cancelled.
    virtual int AskString(const std::string& caption, std::string& text, int requireText, int lines) = 0;
    // The open-file dialog with relabelled buttons: QDialog::Accepted with the chosen path, kBrowseOtherButton
    // for the third button, else QDialog::Rejected.
    virtual int BrowseFile(const char* title, const char* okText, const char* cancelText, std::string& path,
                           const std::string& filter, const char* otherText) = 0;
    // The file prompt of a document template: 1 with the file in path, else 0.
    virtual int PromptFileName(int stringId, std::string& path, int mustExist) = 0;
};

// The host in force: the shell's once it has installed it, else one without a frame.
BarHost& UiBarHost();
// Installs a host (nullptr: the one without a frame again) and returns the one before.
BarHost* SetBarHost(BarHost* host);
