/*
 * Moves text between the editor's local 8-bit strings and the system clipboard, converting through
 * Qt's Unicode strings.
 */
#include "shell/edit_clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

bool EditOleCopyText(const std::string& text)
{
    // Empty text leaves the clipboard as it was.
    if (text.empty())
        return false;
    QApplication::clipboard()->setText(QString::fromLocal8Bit(text.data(), static_cast<int>(text.size())));
    return true;
}

std::string EditOlePasteText()
{
    return QApplication::clipboard()->text().toLocal8Bit().toStdString();
}

bool EditOleCanPasteText()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}
