// What an editor document asks of the user interface beyond the message box: the string-input dialog (for
// passwords), the Save As dialog, the recent file list and the project's index of a file. The shell installs its
// implementation; the headless one cancels every dialog, keeps no recent list and knows no project.
#pragma once

#include <string>

class DocumentHost {
public:
    virtual ~DocumentHost() = default;
    // The string-input dialog with a prompt: true with the answer on OK, false on Cancel.
    virtual bool AskString(const std::string& prompt, std::string* answer) { return false; }
    // The Save As dialog ("Save As", "All Files (*.*)", asks before overwriting, the folder must exist), starting
    // with `path`: true with the chosen name in path, false on Cancel.
    virtual bool AskSaveFileName(std::string* path) { return false; }
    // The document has been saved under `path` (Save, Save As, the question before a build or a close): the name
    // goes to the top of the recent file list.
    virtual void DocumentSaved(const std::string& path) = 0;
    // The file's index in the loaded project's debug information, -1 when none.
    virtual int ProjectIndexOfPath(const std::string& path) { return -1; }
};

// Installs the host (nullptr: the headless one) and returns the one before.
DocumentHost* SetDocumentHost(DocumentHost* host);
DocumentHost& DocHost();
