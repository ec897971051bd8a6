/*
 * Moves text between the code page's bytes and Qt's clipboard; copying turns line ends into LF,
 * while pasting hands them on as the clipboard gives them.
 */
#include "editor/ui/edit_clipboard.h"
#include "editor/line_reader.h"
#include "platform/ui/text_codec.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

bool EditOleCopyText(const std::string& text)
{
    if (text.empty())
        return false;
    QApplication::clipboard()->setText(UiText(EditTextWithLf(text)));
    return true;
}

std::string EditOlePasteText()
{
    return UiBytes(QApplication::clipboard()->text());
}

bool EditOleCanPasteText()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}
