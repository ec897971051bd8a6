// The System Register bar: one edit field per system register of a layout text, grouped under captions, showing
// the registers' values (changed ones in red) and writing what the user types back to the target. Nothing in the
// program creates it; it is kept so that its layout format and field kinds work as described.
#pragma once

#include <QLineEdit>
#include <QWidget>

#include <string_view>
#include <vector>

#include "debugger/sys_register_layout.h"

// The field edit: binary fields take '0' and '1', the others hexadecimal digits (upper-cased); Backspace passes.
class CSysRegisterEdit : public QLineEdit {
public:
    CSysRegisterEdit(bool binary, QWidget* parent = nullptr);
    void SetTextColor(const QColor& color);
    QColor TextColor() const { return m_color; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_binary;
    QColor m_color;
};

class CSysRegisterBar : public QWidget {
public:
    explicit CSysRegisterBar(std::string_view layoutText = kSysRegisterDefaultLayout, QWidget* parent = nullptr);

    // Every field's text rebuilt from the target (set only when it differs), changed values in red.
    void Refresh();

    const SysRegisterLayout& Layout() const { return m_layout; }
    // The field with id index + 1.
    CSysRegisterEdit* Field(int index) const { return m_edits.at(static_cast<std::size_t>(index)); }
    int FieldCount() const { return static_cast<int>(m_edits.size()); }

private:
    void FieldChanged(int index);

    SysRegisterLayout m_layout;
    std::vector<CSysRegisterEdit*> m_edits;
};
