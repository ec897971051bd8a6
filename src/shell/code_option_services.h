// The windowed program's part in the code-option step: the dialog, and the way of writing the chosen code options
// into a source through the editor, so that the user sees the change in the source's window and can undo it. The
// file is opened in an editor window (or its window found), each edit is one undoable step, and the document is
// then saved under its own path.
#pragma once

#include <string>

struct SourceEditBatch;

// False when the file could not be opened in the editor or saved (the editor has said why).
bool EditorApplySourceEdits(const SourceEditBatch& batch, std::string* error);

// The shell puts the dialog and the editor's way of rewriting the source into the code-option step once the
// application object exists (after CoreInstall), and takes them out before the application goes: the step then
// answers as without a window.
void InstallCodeOptionDialog();
void UninstallCodeOptionDialog();
