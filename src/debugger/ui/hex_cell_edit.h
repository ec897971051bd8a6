// The cell editor of the tabbed hex bar: a field of a fixed number of hexadecimal digits that the user types over
// (the text keeps its length), pastes into (upper-cased, non-hexadecimal characters dropped, cut or padded to the
// length) and leaves with the arrows and Tab for the neighbouring cell.
#pragma once

#include <QLineEdit>

#include <functional>

enum HexCellMove : int { kCellUp = 0, kCellDown, kCellNext, kCellPrevious };

class CHexCellEdit : public QLineEdit {
public:
    explicit CHexCellEdit(QWidget* parent = nullptr);

    // Editing on with a maximum digit count, or off (0).
    void SetEditing(bool enabled, int maxDigits);

    // Each change of the text is handed to the bar; the arrows and Tab ask it for another cell.
    std::function<void(const QString& text)> changed;
    std::function<void(int move)> move;

protected:
    // Tab and Shift+Tab go to the neighbouring cell, not to the next widget.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Overwrite(QChar digit);
    void Paste();

    bool m_editing = false;
    int m_maxDigits = 0;
};
