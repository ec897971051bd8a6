/*
 * Builds and runs a modal window that edits the current chip's code options through a
 * CodeOptionChoice, which holds the state and the rules while the window keeps just widgets and
 * tip state. Control goes in a circle: a pick in a list is passed to the choice, then every list
 * is refilled from its slots, because one pick may alter others. Tips come from two sources,
 * hovering over a control and moving through an open list, and a shared flag keeps the first quiet
 * while the second is active. The runner puts the global option value back unless the user
 * accepts.
 */
#include "asm/ui/code_option_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <functional>

#include "asm/chipbound/code_option_writer.h"
#include "asm/chipbound/code_options.h"
#include "chip/chip_record.h"
#include "platform/title_tip.h"
#include "platform/ui/text_codec.h"

namespace {

// A drop-down list that tells when its list opens and closes (tips on hover wait while it is open).
class OptionList : public QComboBox {
public:
    OptionList(QWidget* parent, std::function<void(bool)> dropped) : QComboBox(parent), m_dropped(std::move(dropped)) {}
    // The callback runs before the popup opens, so the owner has already hidden its hover tip and
    // set its flag when the first item is highlighted.
    void showPopup() override
    {
        if (m_dropped)
            m_dropped(true);
        QComboBox::showPopup();
    }
    // The reverse order of showPopup(): the owner hears of the closing after the base class has
    // done it, so hover tips stay off until then.
    void hidePopup() override
    {
        QComboBox::hidePopup();
        if (m_dropped)
            m_dropped(false);
    }
    // The dialog goes: the list closes its popup without telling it.
    void Detach() { m_dropped = nullptr; }

protected:
    // A list that cannot be changed reads as part of the dialog: the button face behind grey text, in every style.
    void paintEvent(QPaintEvent* event) override
    {
        if (isEnabled()) {
            QComboBox::paintEvent(event);
            return;
        }
        QPainter painter(this);
        const QPalette& colours = palette();
        painter.fillRect(rect(), colours.color(QPalette::Active, QPalette::Button));
        painter.setPen(colours.color(QPalette::Disabled, QPalette::Text));
        // drawRect() with a one-pixel pen covers one pixel more than the rectangle's width and
        // height; without the -1 the right and bottom edges would fall outside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.setPen(CodeOptionGreyText());
        painter.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         currentText());
    }

private:
    // May be empty, either from the start or after Detach(), so both popup methods test it before
    // the call.
    std::function<void(bool)> m_dropped;
};

// The items of an open list: the highlight colours for the selected one, the window colours for the others, the
// text on one line, vertically centred.
class OptionItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the whole item without the base class, so icons, check marks and a focus frame do not
    // appear. The item's size still comes from the base class.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& colours = option.palette;
        painter->fillRect(option.rect, colours.color(selected ? QPalette::Highlight : QPalette::Base));
        painter->setPen(colours.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
    }
};

// QRect's right() and bottom() name the last pixel inside, while the result holds the first one
// beyond. A rectangle at left 10 with width 100 has right() 109 and gives 110.
TipRect ScreenRect(const QRect& global)
{
    return TipRect{global.left(), global.top(), global.right() + 1, global.bottom() + 1};
}

}  // namespace

QColor CodeOptionGreyText()
{
    return QColor(0x80, 0x80, 0x80);
}

CCodeOptionDlg::CCodeOptionDlg(CodeOptionChoice& choice, QWidget* parent) : QDialog(parent), m_choice(choice)
{
    setWindowTitle(UiText(g_CurrentChip.name));
    setObjectName(QStringLiteral("CodeOption%1").arg(choice.templateId()));

    const int slotCount = static_cast<int>(choice.Slots().size());
    const int columns = CodeOptionChoice::ColumnsFor(choice.templateId());
    // Rounds up, so that the last column is the one that may be short: 7 slots in 2 columns give
    // (7 + 1) / 2 = 4 per column. With no slots this can be 0, but then the loop that divides by
    // it does not run.
    const int perColumn = (slotCount + columns - 1) / columns;
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    for (int k = 0; k < slotCount; ++k) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("label%1").arg(kCodeOptionLabelId + k));
        auto* list = new OptionList(this, [this](bool dropped) {
            m_dropped = dropped;
            if (dropped)
                HideTip();
        });
        list->setObjectName(QStringLiteral("list%1").arg(kCodeOptionListId + k));
        list->setMinimumContentsLength(10);
        // The width follows the minimum of ten characters and not the entries, so refilling a list
        // after a pick does not shift the layout.
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // setItemDelegate() does not take ownership; the list is made the parent so that the
        // delegate is deleted with it.
        list->setItemDelegate(new OptionItemDelegate(list));
        // An empty slot keeps its place, so that the lists stand where the template puts them.
        for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(list)}) {
            QSizePolicy policy = w->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            w->setSizePolicy(policy);
            w->installEventFilter(this);
        }
        // Only a pick by the user counts: the lists are refilled without it.
        connect(list, QOverload<int>::of(&QComboBox::activated), this, [this, k](int entry) { OnPicked(k, entry); });
        // Fires for mouse and keyboard moves alike. The tip belongs to the entry under the
        // highlight, which need not be the one selected in the slot.
        connect(list, QOverload<int>::of(&QComboBox::highlighted), this, [this, k, list](int entry) {
            if (!m_dropped)
                return;
            const std::string text = m_choice.ListTip(k, entry);
            QAbstractItemView* view = list->view();
            const QRect item = view->visualRect(view->model()->index(entry, 0));
            if (text.empty()) {
                HideTip();
                return;
            }
            // Beside the item that the focus moved onto.
            const QRect beside(view->viewport()->mapToGlobal(item.topRight()), item.size());
            ShowTip(text, nullptr, &beside);
        });
        // Slots fill a column from top to bottom before the next one starts, and each takes two
        // grid rows, label above list. With 4 per column, slot 5 goes to column 1, row 1, so its
        // label is in grid row 2 and its list in row 3.
        const int column = k / perColumn;
        const int row = k % perColumn;
        grid->addWidget(label, row * 2, column);
        grid->addWidget(list, row * 2 + 1, column);
        m_labels.push_back(label);
        m_lists.push_back(list);
    }

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("button%1").arg(kCodeOptionOkId));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("button2"));
    m_update = new QPushButton(QStringLiteral("Update Code Option"), this);
    m_update->setObjectName(QStringLiteral("button%1").arg(kCodeOptionUpdateId));
    // The longest caption of the row: the layout would otherwise squeeze it below its text.
    m_update->setMinimumWidth(m_update->fontMetrics().horizontalAdvance(m_update->text()) + 24);
    connect(m_ok, &QPushButton::clicked, this, &CCodeOptionDlg::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_update, &QPushButton::clicked, this, &CCodeOptionDlg::OnUpdate);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_update);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    // Unlocking makes sense just while the choice is not editable yet.
    m_update->setEnabled(!choice.editable());
    ShowSlots();
}

// The child lists are deleted by the base class destructor, when m_tip and the other members here
// are already gone. Detaching them first keeps a late hidePopup() from calling back into those
// members. The cast holds because the constructor puts nothing but OptionList objects into
// m_lists.
CCodeOptionDlg::~CCodeOptionDlg()
{
    for (QComboBox* list : m_lists)
        static_cast<OptionList*>(list)->Detach();
    HideTip();
}

// Copies the state of the choice into the existing widgets; it creates none, so the slots must
// keep the number and order they had in the constructor. Anything that changes the choice has to
// call this afterwards, or the window shows old values.
void CCodeOptionDlg::ShowSlots()
{
    const std::vector<CodeOptionChoice::Slot>& all = m_choice.Slots();
    for (size_t k = 0; k < all.size() && k < m_lists.size(); ++k) {
        const CodeOptionChoice::Slot& slot = all[k];
        QComboBox* list = m_lists[k];
        QLabel* label = m_labels[k];
        // Clearing and refilling changes the current index; the blocker keeps the list from
        // reporting that as signals until this pass of the loop ends.
        const QSignalBlocker block(list);
        list->clear();
        for (const CodeOptionChoice::Entry& entry : slot.entries)
            list->addItem(UiText(entry.text));
        list->setCurrentIndex(slot.selected);
        list->setEnabled(slot.enabled);
        label->setText(UiText(slot.label));
        list->setVisible(slot.shown);
        label->setVisible(slot.shown);
    }
}

// Also runs when the user picks the entry that was already selected, since activated() does not
// need a change. The tip is asked for last, so it describes the slot as it stands after the pick.
void CCodeOptionDlg::OnPicked(int slot, int entry)
{
    m_choice.Pick(slot, entry);
    ShowSlots();
    ShowTip(m_choice.ListTip(slot), m_lists[static_cast<size_t>(slot)], nullptr);
}

// Collect() must come before accept(), which ends the modal loop and lets the caller carry on with
// the result.
void CCodeOptionDlg::OnOk()
{
    m_choice.Collect();
    accept();
}

// If the choice refuses to become editable, the window stays as it was. Otherwise the button goes
// grey for the rest of the dialog, and focus moves from it to OK.
void CCodeOptionDlg::OnUpdate()
{
    if (!m_choice.MakeEditable())
        return;
    m_update->setEnabled(false);
    m_ok->setFocus();
    ShowSlots();
}

void CCodeOptionDlg::ShowTip(const std::string& text, QWidget* below, const QRect* at)
{
    if (text.empty() || (!below && !at)) {
        HideTip();
        return;
    }
    m_tip = UiText(text);
    // At the given place, or just below the control.
    const QRect place = at ? *at : QRect(below->mapToGlobal(QPoint(0, below->height())), below->size());
    // For a 100 by 20 control at screen position (50, 200), the place starts at (50, 220) and the
    // edges passed on are 50, 220, 150 and 240.
    const TipRect rect = ScreenRect(place);
    UiShowTitleTip(text, &rect);
}

void CCodeOptionDlg::HideTip()
{
    m_tip.clear();
    UiHideTitleTip();
}

// Watches the labels and lists for the pointer coming and going. Events are observed and not
// consumed: the base class result is returned, so the controls still get them.
bool CCodeOptionDlg::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Enter || type == QEvent::Leave) {
        for (size_t k = 0; k < m_lists.size(); ++k) {
            QWidget* control = nullptr;
            std::string text;
            if (watched == m_lists[k]) {
                control = m_lists[k];
                text = m_choice.ListTip(static_cast<int>(k));
            } else if (watched == m_labels[k]) {
                control = m_labels[k];
                text = m_choice.LabelTip(static_cast<int>(k));
            }
            if (!control)
                continue;
            if (type == QEvent::Leave) {
                // A Leave counts just for the control that owns the tip. If the pointer's Enter on
                // a second control has been handled first, the late Leave of the first one must
                // not remove the new tip.
                if (m_hovered == control) {
                    m_hovered = nullptr;
                    HideTip();
                }
            } else if (!m_dropped && m_hovered != control) {
                m_hovered = control;
                ShowTip(text, control, nullptr);
            }
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int ChipRunCodeOptionDialog(int editable)
{
    // Taken before the choice is constructed, so that whatever the choice or the dialog does to
    // the value can be undone.
    const uint64_t saved = g_CodeOptions.value;
    CodeOptionChoice choice(editable);
    // The dialog keeps a reference to the choice, which must therefore be declared first and so be
    // destroyed last.
    CCodeOptionDlg dialog(choice, QApplication::activeWindow());
    // Closing the window or pressing Escape rejects the dialog as the Cancel button does, so these
    // also give 2 and restore the value.
    const int result = dialog.exec() == QDialog::Accepted ? 1 : 2;
    if (result == 2)
        g_CodeOptions.value = saved;
    return result;
}
