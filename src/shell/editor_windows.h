// The editor's place in the windowed program: its services installed at start-up (the tool chain's editor
// services, the reload check's way onto the user-interface thread, the dialogs that documents ask for), and source
// files opened in editor windows of the MDI area, which ask about a modified document before they close.
#pragma once

#include <string>

class CMEditView;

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
