// The editor's questions as Qt dialogs: the ones a document asks for (the password prompt, the Save As name) and
// the question about a modified document before it closes.
#pragma once

#include <string>

#include "editor/document_host.h"

class CMEditDoc;
class QWidget;

// The dialogs a document asks for, owned by the window that has the focus, else by the main window that the program
// names. What a document tells of its saves and asks of the project is left to the program's host.
class QtDocumentDialogs : public DocumentHost {
public:
    bool AskString(const std::string& prompt, std::string* answer) override;
    bool AskSaveFileName(std::string* path) override;

protected:
    // The main window, the dialogs' owner when no window has the focus (null: none).
    virtual QWidget* MainWindow() = 0;

private:
    QWidget* DialogOwner();
};

// Asks about one modified document ("Save changes to NAME?", Yes, No, Cancel) and saves it on Yes. False when
// the user cancelled or the save failed; true for an unmodified document.
bool EditAskSaveModified(CMEditDoc& doc);
// The same for every open document; false as soon as one is cancelled.
bool EditAskSaveAllModified();
