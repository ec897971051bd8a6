// The editor's place in the windowed program: its services installed at start-up (the tool chain's editor
// services, the reload check's way onto the user-interface thread, the dialogs that documents ask for), and source
// files opened in editor windows of the MDI area, which ask about a modified document before they close.
#pragma once

#include <functional>
#include <string>

class CMEditDoc;
class CMEditView;
class QWidget;

// What the editor windows take from the debugger, which sits beside the editor: the view of a source window (the
// debugger's source view, with its commands), a file's index in the last build's debug information, and the other
// windows that show the breakpoints of source lines, repainted with the editors' margins. The debugger's windows
// fill them when the program starts; until then a source window has the editor's own view.
struct EditorWindowLinks {
    std::function<CMEditView*(CMEditDoc* doc, QWidget* parent)> createView;
    std::function<int(const std::string& path)> projectIndexOfPath;
    std::function<void()> marginsRepainted;
};
EditorWindowLinks& EditWindowLinks();

// Installs the editor's services for the application; its thread becomes the user-interface thread.
void InstallEditorServices();
void UninstallEditorServices();

// Opens the file in an editor window (the window that already shows it is activated instead). False when the
// file could not be opened (the document has said why) or there is no main window.
bool EditOpenDocumentWindow(const std::string& path);
// Opens a new, empty document without a path in an editor window, titled "QUELT1", "QUELT2"... in turn. False
// when there is no main window.
bool EditOpenNewDocumentWindow();
// The editor window that shows the document with this path (compared ignoring case); null when none.
CMEditView* EditFindDocumentView(const std::string& path);
