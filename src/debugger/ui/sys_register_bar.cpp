/*
 * Builds a column of register edits from a parsed layout text and keeps them in step with the
 * target. The constructor makes one edit per layout field, so m_edits and m_layout.fields share
 * their indexes. Refresh carries values from the target to the edits; FieldChanged carries typed
 * text back and asks the main window for a refresh when the write reports success.
 */
#include "debugger/ui/sys_register_bar.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "debugger/target_values_bar.h"
#include "debugger/ui/hex_edit.h"
#include "debugger/ui/text_view.h"
#include "platform/notify.h"
#include "platform/run_state.h"
#include "platform/ui/text_codec.h"
#include "sim/sim_debug_output.h"

namespace {
const QColor kChanged(192, 0, 0);
const QColor kUnchanged(0, 0, 0);
}  // namespace

CSysRegisterEdit::CSysRegisterEdit(bool binary, QWidget* parent) : QLineEdit(parent), m_binary(binary)
{
    setFont(TextViewFont());
    SetTextColor(kUnchanged);
}

void CSysRegisterEdit::SetTextColor(const QColor& color)
{
    // m_color starts as an invalid colour, which differs from black, so the constructor's first
    // call still sets the palette. Later calls with the same colour cost nothing.
    if (color == m_color)
        return;
    m_color = color;
    QPalette p = palette();
    p.setColor(QPalette::Text, color);
    setPalette(p);
    update();
}

void CSysRegisterEdit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // Keys without one printable character, such as arrows, Backspace and Enter, keep their normal
    // line edit behaviour.
    if (text.size() != 1 || text[0].unicode() < 0x20 || text[0].unicode() == 0x7F) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const int c = text[0].unicode();
    // Zero means rejected; the digit '0' is a nonzero character code, so it passes.
    const int accepted = m_binary ? ((c == '0' || c == '1') ? c : 0) : (c > 0xFF ? 0 : HexEditFilterChar(c));
    if (accepted == 0) {
        // Accepting the event keeps a rejected character from travelling on to the parent widget.
        event->accept();
        return;
    }
    QKeyEvent upper(event->type(), event->key(), event->modifiers(), QString(QChar(accepted)));
    QLineEdit::keyPressEvent(&upper);
}

CSysRegisterBar::CSysRegisterBar(std::string_view layoutText, QWidget* parent)
    : QWidget(parent), m_layout(DbgParseSysRegisterLayout(layoutText))
{
    setObjectName("CSysRegisterBar");
    auto* outer = new QVBoxLayout(this);
    std::vector<QVBoxLayout*> groupLayouts;
    for (const std::string& caption : m_layout.groups) {
        auto* box = new QGroupBox(UiText(caption), this);
        groupLayouts.push_back(new QVBoxLayout(box));
        outer->addWidget(box);
    }
    const int cw = TextViewCharWidth();
    int captionWidth = 0;
    for (const SysRegisterRow& row : m_layout.rows)
        captionWidth = std::max(captionWidth, static_cast<int>(row.caption.size()) + 1);
    // This list is indexed like m_layout.rows, because each field names its row by that index.
    std::vector<QHBoxLayout*> rowLayouts;
    for (const SysRegisterRow& row : m_layout.rows) {
        auto* line = new QHBoxLayout;
        auto* label = new QLabel(UiText(row.caption), this);
        label->setFont(TextViewFont());
        label->setFixedWidth(captionWidth * cw);
        line->addWidget(label);
        rowLayouts.push_back(line);
        if (row.group >= 0)
            groupLayouts[static_cast<std::size_t>(row.group)]->addLayout(line);
        else
            outer->insertLayout(0, line);
    }
    for (std::size_t i = 0; i < m_layout.fields.size(); ++i) {
        const SysRegisterField& f = m_layout.fields[i];
        auto* edit = new CSysRegisterEdit(DbgSysFieldIsBinary(f), this);
        edit->setObjectName(QString::number(i + 1));
        // A field of width 4 is six characters wide on the screen and takes at most four.
        edit->setFixedWidth((f.width + 2) * cw);
        edit->setMaxLength(std::max(1, f.width));
        // A hidden field still gets its edit, otherwise the indexes of the later fields would
        // shift.
        edit->setVisible(f.kind != kSysFieldHidden);
        QHBoxLayout* line = rowLayouts[static_cast<std::size_t>(f.row)];
        if (f.gap > 0)
            line->addSpacing(f.gap * cw);
        line->addWidget(edit);
        m_edits.push_back(edit);
        const int index = static_cast<int>(i);
        // textEdited comes only from the user's typing, so the setText in Refresh never writes
        // back to the target.
        connect(edit, &QLineEdit::textEdited, this, [this, index] { FieldChanged(index); });
        // Enter on a special field with a code shows the source line that belongs to it.
        if (f.kind == kSysFieldSpecial && f.code != 0)
            connect(edit, &QLineEdit::returnPressed, this, [code = f.code] { DbgRegisterBarControl(code & 0xFF); });
    }
    for (QHBoxLayout* line : rowLayouts)
        line->addStretch();
    outer->addStretch();
}

void CSysRegisterBar::Refresh()
{
    for (std::size_t i = 0; i < m_edits.size(); ++i) {
        unsigned changed = 0;
        const QString text = UiText(DbgSysFieldText(m_layout.fields[i], &changed));
        // Setting equal text would still move the cursor to the end and clear the undo history.
        if (m_edits[i]->text() != text)
            m_edits[i]->setText(text);
        m_edits[i]->SetTextColor(changed ? kChanged : kUnchanged);
    }
}

void CSysRegisterBar::FieldChanged(int index)
{
    // Nothing is written while the target is busy; the typed text stays until a Refresh replaces
    // it.
    if (g_TargetBusy.load())
        return;
    if (DbgSysFieldWrite(m_layout.fields[static_cast<std::size_t>(index)], UiBytes(m_edits[index]->text())))
        IdeSendNotify(NotifyTarget::MainFrame, kNotifyDebugRefresh);
}
