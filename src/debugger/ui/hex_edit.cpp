/*
 * Filters typed characters down to upper-case hexadecimal digits. CHexEdit passes each through
 * HexEditFilterChar and gives QLineEdit a rewritten key event, so the length limit and the
 * selection stay QLineEdit's work.
 */
#include "debugger/ui/hex_edit.h"

#include <QKeyEvent>

int HexEditFilterChar(int c)
{
    if (c == '\b')
        return c;
    if (c < '0')
        return 0;
    if (c <= '9')
        return c;
    const int upper = (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
    // So b becomes B, while g becomes G and is dropped, as are the signs between 9 and A.
    return (upper >= 'A' && upper <= 'F') ? upper : 0;
}

CHexEdit::CHexEdit(QWidget* parent) : QLineEdit(parent) {}

void CHexEdit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // Keys that type no character, and the dialog's own keys, go their usual way.
    const bool typesChar = text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() != 0x7F;
    const bool control = text.size() == 1 && text[0].unicode() < 0x20;
    const int key = event->key();
    if (key == Qt::Key_Backspace || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
        key == Qt::Key_Tab || key == Qt::Key_Backtab || (!typesChar && !control)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const int c = HexEditFilterChar(control ? text[0].unicode() : text[0].unicode() > 0xFF ? 0 : text[0].unicode());
    if (c == 0) {
        event->accept();
        return;
    }
    // QLineEdit inserts the text of the event, not its key code, so the upper-case character has
    // to travel in a new event.
    QKeyEvent upper(event->type(), key, event->modifiers(), QString(QChar(c)), event->isAutoRepeat(),
                    static_cast<ushort>(event->count()));
    QLineEdit::keyPressEvent(&upper);
    update();
}
