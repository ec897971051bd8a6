// The editor's part in the code-option step: the chosen code options written into a source through the editor, so
// that the user sees the change in the source's window and can undo it. The file is opened in an editor window (or
// its window found), each edit is one undoable step, and the document is then saved under its own path. The editor
// windows put it into the step when they are installed.
#pragma once

#include <string>

struct SourceEditBatch;

// False when the file could not be opened in the editor or saved (the editor has said why).
bool EditorApplySourceEdits(const SourceEditBatch& batch, std::string* error);
