// The debugger's views in the main frame: the Memory bar's pages (a MemDump per row of the page table, over its
// data callback), the Disassembly bar's view, the state they keep in the debugging layout, and what they ask of
// the frame's bars and windows.
#pragma once

#include <string>

class Archive;
class QWidget;

// The view of the record-th row of the Memory bar's pages.
QWidget* UiCreateMemoryPage(int record);
QWidget* UiCreateDisassemblyView();
// The bar-layout callbacks: only in the debugging layout (bar mode 4) they keep the memory page's horizontal-
// scroll choice and the disassembly view's code-word choice (32 bits each); both always return 1. The bar mode is
// the main frame's.
int DbgSerializeMemDumpState(QWidget* view, Archive& ar);
int DbgSerializeDisViewState(QWidget* view, Archive& ar);
// Connects the views to the frame: bar docking and hiding, the redraw of the debugger's bars, the caret pane, the
// reopening of a document with another template, the memory pages' reload and the listing at the PC.
void UiInstallDebugViewHooks();

// Opens a file with the document template of the extension: ".BIN" as a memory dump, any other in the editor.
bool AppOpenDocumentByExtension(const std::string& path, const std::string& extension);
// Opens a binary file as a memory-dump document in a window of its own (the window that shows it already is
// activated instead). False when the file could not be read whole (the user has been told) or there is no frame.
bool DbgOpenMemDumpWindow(const std::string& path);
// Reopens the file of a document view (an editor view or a dump) with the template of the extension, on the old
// window's place when the new window is neither minimised nor maximised, and closes the old window (a modified
// document is asked about as its window closes).
void EditReopenViewAs(QWidget* view, const std::string& extension);
