/*
 * Asks the user for a password, a file name or what to do with unsaved changes, and turns each
 * dialog's outcome into a bool. False stands for a refusal, and the caller's string is then left
 * as it was. The questions about modified documents go through the message box and hand a Yes on
 * to the document's own save.
 */
#include "editor/ui/document_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>

#include "editor/document_list.h"
#include "editor/edit_document.h"
#include "platform/message_box.h"
#include "platform/ui/file_dialog_names.h"
#include "platform/ui/text_codec.h"

QWidget* QtDocumentDialogs::DialogOwner()
{
    if (QWidget* focus = QApplication::focusWidget())
        return focus->window();
    return MainWindow();
}

bool QtDocumentDialogs::AskString(const std::string& prompt, std::string* answer)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(DialogOwner(), QString(), UiText(prompt), QLineEdit::Password, QString(), &ok);
    // OK with an empty field still counts as an answer; only cancelling gives false.
    if (!ok)
        return false;
    *answer = UiBytes(text);
    return true;
}

bool QtDocumentDialogs::AskSaveFileName(std::string* path)
{
    QFileDialog dialog(DialogOwner(), "Save As", UiPathText(*path), "All Files (*.*) (*)");
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    UiNoteUnlistableNames(&dialog);
    if (dialog.exec() != QDialog::Accepted || UiDialogPath(dialog).empty())
        return false;
    *path = UiDialogPath(dialog);
    return true;
}

bool EditAskSaveModified(CMEditDoc& doc)
{
    if (!doc.IsModified())
        return true;
    // The title's modified mark is cut from the question: "MAIN.ASM *" is asked about as
    // "MAIN.ASM".
    std::string name = doc.shownTitle();
    if (name.size() > 2 && name.ends_with(" *"))
        name.resize(name.size() - 2);
    switch (AppMessageBox("Save changes to " + name + "?", kMbYesNoCancel | kMbIconQuestion)) {
    case kIdYes: return doc.DoFileSave();
    case kIdNo: return true;
    default: return false;
    }
}

bool EditAskSaveAllModified()
{
    bool ok = true;
    EditForEachDoc(nullptr, [&](CMEditDoc& doc) {
        // Once one document is refused, ok short-circuits the test and no further question
        // appears.
        if (ok && !EditAskSaveModified(doc))
            ok = false;
        return 0;
    });
    return ok;
}
