/*
 * Keeps typed and pasted text at a fixed number of hexadecimal digits and turns the arrows and Tab
 * into requests for another cell. Printable keys never reach QLineEdit: keyPressEvent filters them
 * and Overwrite or Paste builds the whole new text, then reports it through changed. SetEditing
 * must give a digit count first; until then the cell only navigates and copies.
 */
#include "debugger/ui/hex_cell_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include "debugger/ui/hex_edit.h"

CHexCellEdit::CHexCellEdit(QWidget* parent) : QLineEdit(parent) {}

void CHexCellEdit::SetEditing(bool enabled, int maxDigits)
{
    // Editing without a positive width counts as off, so m_maxDigits is above 0 whenever m_editing
    // is true.
    m_editing = enabled && maxDigits > 0;
    m_maxDigits = m_editing ? maxDigits : 0;
    setReadOnly(!m_editing);
    setMaxLength(m_editing ? maxDigits : 32767);
}

void CHexCellEdit::Overwrite(QChar digit)
{
    QString text = this->text();
    int at = hasSelectedText() ? selectionStart() : cursorPosition();
    if (text.size() < m_maxDigits) {
        // A shorter text takes the digit where the caret is and is padded to the width in front.
        text.insert(at, digit);
        // The caret stays behind the new digit through the padding. With width 4, typing A in 12
        // at position 1 gives 1A2, then 01A2 with the caret at 3.
        ++at;
        while (text.size() < m_maxDigits)
            text.prepend('0'), ++at;
    } else {
        // A full field is typed over; at its end the last digit is replaced.
        if (at >= m_maxDigits)
            at = m_maxDigits - 1;
        // In a full 1234, F at position 1 gives 1F34; at the end, position 4 becomes 3 and the
        // result is 123F.
        text[at] = digit;
        ++at;
    }
    setText(text);
    // setText leaves the cursor at the end, so the caret is placed after it.
    setCursorPosition(at);
    if (changed)
        changed(text);
}

bool CHexCellEdit::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // QWidget::event would spend Tab on the focus chain before keyPressEvent saw it.
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CHexCellEdit::Paste()
{
    QString pasted;
    // The digits of the clipboard's text, as typing them would give; everything else (Backspace too) is dropped.
    for (QChar c : QApplication::clipboard()->text()) {
        const int digit = c.unicode() > 0xFF || c == '\b' ? 0 : HexEditFilterChar(c.unicode());
        if (digit != 0)
            pasted += QChar(digit);
    }
    if (m_maxDigits > 0) {
        // With width 4, 0x1F loses its x and becomes 001F, 12345 is cut to 1234, and a text with
        // no hexadecimal digits gives 0000. The result replaces the whole field, wherever the
        // caret is.
        if (pasted.size() > m_maxDigits)
            pasted = pasted.left(m_maxDigits);
        while (pasted.size() < m_maxDigits)
            pasted.prepend('0');
    }
    setText(pasted);
    if (changed)
        changed(pasted);
}

void CHexCellEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Tested before m_editing, so read-only cells can be left the same way.
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        if (move) {
            const bool back = key == Qt::Key_Backtab || (key == Qt::Key_Tab && (mods & Qt::ShiftModifier));
            move(key == Qt::Key_Up ? kCellUp : key == Qt::Key_Down ? kCellDown : back ? kCellPrevious : kCellNext);
        }
        return;
    }
    if ((mods & Qt::ControlModifier) && key == Qt::Key_C) {
        QApplication::clipboard()->setText(hasSelectedText() ? selectedText() : text());
        return;
    }
    if (!m_editing) {
        if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End)
            QLineEdit::keyPressEvent(event);
        return;
    }
    if ((mods & Qt::ControlModifier) && key == Qt::Key_V) {
        Paste();
        return;
    }
    // Delete on a full field would shorten a value that has a fixed width.
    if (key == Qt::Key_Delete && text().size() == m_maxDigits)
        return;
    const QString t = event->text();
    if (t.size() == 1 && t[0].unicode() >= 0x20 && t[0].unicode() != 0x7F) {
        const int c = t[0].unicode() > 0xFF ? 0 : HexEditFilterChar(t[0].unicode());
        if (c != 0 && !(mods & Qt::ShiftModifier))
            Overwrite(QChar(c));
        return;
    }
    // Backspace comes through here and may shorten the text; the next typed digit pads it again.
    QLineEdit::keyPressEvent(event);
}
