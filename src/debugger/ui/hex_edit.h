// The edit control of the debugger's hexadecimal fields: only hexadecimal digits can be typed, letters come out in
// upper case, Backspace passes, every other character is dropped. Keys that type nothing (arrows, Delete, Enter,
// Esc, Tab) keep their usual meaning.
#pragma once

#include <QLineEdit>

// The character a typed character becomes in a hexadecimal field; 0 when it is dropped.
int HexEditFilterChar(int c);

class CHexEdit : public QLineEdit {
public:
    explicit CHexEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
