/*
 * Lets the user edit the register breakpoint's settings and commits them in one step. The
 * constructor takes a snapshot of g_RegisterBreak, fills the controls from it and only then
 * connects their signals, so that user changes land in m_copy. Typed numbers pass through
 * FieldEdited into the edit members, while the check box, radio buttons and combo boxes write
 * their final members directly. accept() folds the edit members back, overwrites the global and
 * sends it on; cancelling just closes and leaves the global as it was.
 */
#include "debugger/ui/register_break_dlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "debugger/fill_ram.h"
#include "debugger/ui/hex_edit.h"
#include "platform/ui/text_codec.h"

namespace {

constexpr const char* kWarning = "Warning : Enable the function, sometime,\n    maybe stop at fail address,\n"
                                 "    and become slower !!";

// The cast prints a negative value as its bit pattern instead of with a minus sign. There is no
// padding: 0x0A shows as "A".
QString Hex(int value) { return QString::number(static_cast<unsigned>(value), 16).toUpper(); }

// Four digits hold an address up to FFFF, but they also let a mask or value be typed beyond FF,
// which FieldEdited then cuts down.
CHexEdit* Field(QWidget* parent, const char* id, int value)
{
    auto* edit = new CHexEdit(parent);
    edit->setObjectName(id);
    edit->setMaxLength(4);
    edit->setText(Hex(value));
    return edit;
}

// An item's index is its position in the list, and the settings store that index, so reordering a
// list changes what a stored number selects.
template <typename List>
QComboBox* Combo(QWidget* parent, const char* id, const List& texts)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(id);
    for (const char* t : texts)
        combo->addItem(t);
    return combo;
}

// A caption with widgets placed over its runs of blanks, as the condition's lines are drawn: each widget takes
// the blanks from the character `from` to the character `to` of the text.
struct Overlay {
    QWidget* widget;
    // The end is exclusive: {12, 24} covers the characters 12 to 23.
    int from, to;
};
// No layout manages the line: places are computed once, in pixels, from the label's font, so a
// later font change would not move the widgets.
QWidget* CaptionLine(QWidget* parent, const char* text, std::initializer_list<Overlay> overlays)
{
    auto* line = new QWidget(parent);
    auto* label = new QLabel(text, line);
    const QFontMetrics metrics(label->font());
    int height = metrics.height();
    for (const Overlay& o : overlays)
        height = std::max(height, o.widget->sizeHint().height());
    const QString caption(text);
    const int width = metrics.horizontalAdvance(caption);
    // The caption is centred on the tallest widget: a text 16 high beside a combo box 24 high
    // starts at y = 4.
    label->setGeometry(0, (height - metrics.height()) / 2, width, metrics.height());
    for (const Overlay& o : overlays) {
        // The widgets were created under the dialog. Moving them here makes the geometry relative
        // to the line and stacks them above the label.
        o.widget->setParent(line);
        // Measures the text before the blanks instead of multiplying by a character width, so it
        // also fits proportional fonts.
        const int x = metrics.horizontalAdvance(caption.left(o.from));
        const int w = metrics.horizontalAdvance(caption.left(o.to)) - x;
        o.widget->setGeometry(x, 0, w, height);
    }
    line->setMinimumSize(width, height);
    return line;
}

}  // namespace

CRegisterBreakDlg::CRegisterBreakDlg(QWidget* parent) : QDialog(parent), m_copy(g_RegisterBreak)
{
    setObjectName("227");
    setWindowTitle("Register Breakpoints");
    // The command's copies of what the dialog edits.
    m_copy.editAddress = m_copy.address;
    m_copy.editMask1 = m_copy.mask1;
    m_copy.editMask2 = m_copy.mask2;
    m_copy.editValue1 = m_copy.value1;
    m_copy.editValue2 = m_copy.value2;
    // A space the dialog does not offer becomes the first one it does.
    if (!(g_RegisterBreakSpaces >> m_copy.space & 1))
        for (int s = 0; s < 3; ++s)
            if (g_RegisterBreakSpaces >> s & 1) {
                // With g_RegisterBreakSpaces = 6 and space 0, bit 0 is clear and s = 1 is the
                // first set bit, so 1 is taken. With no bit set among the three, the space stays
                // as it is.
                m_copy.space = s;
                break;
            }

    m_enable = new QCheckBox("&Enable", this);
    m_enable->setObjectName("280");
    m_enable->setChecked(m_copy.enabled != 0);
    m_address = Field(this, "1004", m_copy.editAddress);
    auto* addressLabel = new QLabel("&Address :", this);
    addressLabel->setBuddy(m_address);

    auto* typeBox = new QGroupBox("Break Type", this);
    auto* typeLayout = new QHBoxLayout(typeBox);
    const char* spaceTexts[3] = {"RAM", "I / O", "ROM"};
    const char* spaceIds[3] = {"1071", "1072", "1073"};
    auto* spaceGroup = new QButtonGroup(this);
    for (int s = 0; s < 3; ++s) {
        m_space[s] = new QRadioButton(spaceTexts[s], typeBox);
        m_space[s]->setObjectName(spaceIds[s]);
        m_space[s]->setEnabled((g_RegisterBreakSpaces >> s & 1) != 0);
        m_space[s]->setChecked(s == m_copy.space);
        // The button's id is the space number itself, so idClicked can store it without a lookup.
        spaceGroup->addButton(m_space[s], s);
        typeLayout->addWidget(m_space[s]);
    }
    auto* statusBox = new QGroupBox("Break Status", this);
    auto* statusLayout = new QHBoxLayout(statusBox);
    // Alt+A belongs to the address label, so "Access" answers to Alt+C.
    const char* accessTexts[3] = {"&Read", "&Write", "A&ccess"};
    const char* accessIds[3] = {"1068", "1069", "1070"};
    auto* accessGroup = new QButtonGroup(this);
    for (int a = 0; a < 3; ++a) {
        m_access[a] = new QRadioButton(accessTexts[a], statusBox);
        m_access[a]->setObjectName(accessIds[a]);
        m_access[a]->setChecked(a == m_copy.access);
        accessGroup->addButton(m_access[a], a);
        statusLayout->addWidget(m_access[a]);
    }

    m_mask1 = Field(this, "1005", m_copy.editMask1);
    m_mask2 = Field(this, "1006", m_copy.editMask2);
    m_value1 = Field(this, "1007", m_copy.editValue1);
    m_value2 = Field(this, "1008", m_copy.editValue2);
    m_compare1 = Combo(this, "1134", kRegisterBreakCompareTexts);
    m_combine = Combo(this, "1135", kRegisterBreakCombineWords);
    m_compare2 = Combo(this, "1136", kRegisterBreakCompareTexts);
    m_compare1->setCurrentIndex(m_copy.compare1);
    m_compare2->setCurrentIndex(m_copy.compare2);
    m_combine->setCurrentIndex(m_copy.combine);

    auto* conditionBox = new QGroupBox("Condiction", this);
    auto* conditionLayout = new QVBoxLayout(conditionBox);
    auto* masks = new QGridLayout;
    masks->addWidget(new QLabel("Val_1  =    Register  &&", conditionBox), 0, 0);
    masks->addWidget(m_mask1, 0, 1);
    masks->addWidget(new QLabel("Val_2  =    Register  &&", conditionBox), 1, 0);
    masks->addWidget(m_mask2, 1, 1);
    conditionLayout->addLayout(masks);
    // "If  ( Val_1 [compare] [value] )   [combine]   Break" and "( Val_2 [compare] [value] )".
    const char* line1 = "If  ( Val_1                           )                    Break";
    const char* line2 = "( Val_2                           )";
    // The ranges must follow the blanks of line1: 11 to 37 lie between "Val_1" and the bracket, 39
    // to 58 before "Break". The second line starts four characters further into the same pattern,
    // hence 8 for 12 and 21 for 25.
    conditionLayout->addWidget(CaptionLine(conditionBox, line1,
                                           {{m_compare1, 12, 24}, {m_value1, 25, 37}, {m_combine, 40, 58}}));
    auto* second = new QHBoxLayout;
    second->addStretch();
    second->addWidget(CaptionLine(conditionBox, line2, {{m_compare2, 8, 20}, {m_value2, 21, 33}}));
    conditionLayout->addLayout(second);

    m_warning = new QLabel(kWarning, this);
    m_warning->setObjectName("1251");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName("1");
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    m_cancel->setObjectName("2");

    auto* top = new QHBoxLayout;
    top->addWidget(m_enable);
    top->addStretch();
    top->addWidget(addressLabel);
    top->addWidget(m_address);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(typeBox);
    layout->addWidget(statusBox);
    layout->addWidget(conditionBox);
    layout->addWidget(m_warning);
    layout->addWidget(buttons);

    // The order on the screen, which differs from the order of creation: the value fields were
    // made before the combo boxes. It is set after CaptionLine has moved the widgets to their
    // final parents.
    QWidget* order[] = {m_enable, m_address, m_space[0], m_space[1], m_space[2], m_access[0], m_access[1],
                        m_access[2], m_mask1, m_mask2, m_compare1, m_value1, m_combine, m_compare2, m_value2,
                        m_ok, m_cancel};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(m_enable, &QCheckBox::toggled, this, [this](bool on) { m_copy.enabled = on ? 1 : 0; });
    connect(spaceGroup, &QButtonGroup::idClicked, this, [this](int id) { m_copy.space = id; });
    connect(accessGroup, &QButtonGroup::idClicked, this, [this](int id) { m_copy.access = id; });
    connect(m_compare1, &QComboBox::currentIndexChanged, this, [this](int i) { m_copy.compare1 = i; });
    connect(m_compare2, &QComboBox::currentIndexChanged, this, [this](int i) { m_copy.compare2 = i; });
    connect(m_combine, &QComboBox::currentIndexChanged, this, [this] { ApplyCombine(); });
    connect(m_address, &QLineEdit::textEdited, this, [this] { FieldEdited(m_address, &m_copy.editAddress, 0xFFFF); });
    connect(m_mask1, &QLineEdit::textEdited, this, [this] { FieldEdited(m_mask1, &m_copy.editMask1, 0xFF); });
    connect(m_mask2, &QLineEdit::textEdited, this, [this] { FieldEdited(m_mask2, &m_copy.editMask2, 0xFF); });
    connect(m_value1, &QLineEdit::textEdited, this, [this] { FieldEdited(m_value1, &m_copy.editValue1, 0xFF); });
    connect(m_value2, &QLineEdit::textEdited, this, [this] { FieldEdited(m_value2, &m_copy.editValue2, 0xFF); });
    // accept is virtual, so OK reaches the override below and not just QDialog's own version.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The combo box was set before its signal was connected, so the second comparison's enabled
    // state still has to be worked out here.
    ApplyCombine();
}

// Runs once at the end of the constructor and again whenever the combination changes. An index of
// -1, which a stored number outside the list gives, falls back to kCombineThen.
void CRegisterBreakDlg::ApplyCombine()
{
    if (m_combine->currentIndex() < 0)
        m_combine->setCurrentIndex(kCombineThen);
    m_copy.combine = m_combine->currentIndex();
    // kCombineThen uses the first comparison alone. The second one's controls are disabled but
    // keep their contents for a later change back.
    const bool second = m_copy.combine != kCombineThen;
    m_value2->setEnabled(second);
    m_compare2->setEnabled(second);
}

void CRegisterBreakDlg::FieldEdited(CHexEdit* edit, int* value, int mask)
{
    int parsed = 0;
    // A text that is not hexadecimal (an emptied field) gets the last value back, so that a slip never leaves a
    // mask or a value of 0 behind.
    if (!DbgScanHex(UiBytes(edit->text()), &parsed)) {
        // setText does not emit textEdited, so this does not call the handler again. With the text
        // selected, the next digit replaces it: clearing "5" brings "5" back, and typing A then
        // gives "A".
        edit->setText(Hex(*value));
        edit->selectAll();
        return;
    }
    *value = parsed & mask;
    // Typing 1FF into a mask parses as 0x1FF, stores 0xFF and shows "FF". Text is left alone when
    // nothing was cut, so leading zeros stay as typed.
    if (*value != parsed)
        edit->setText(Hex(*value));
}

void CRegisterBreakDlg::accept()
{
    m_copy.address = m_copy.editAddress;
    m_copy.mask1 = m_copy.editMask1;
    m_copy.mask2 = m_copy.editMask2;
    m_copy.value1 = m_copy.editValue1;
    m_copy.value2 = m_copy.editValue2;
    // Set on every OK, even if no control was touched.
    m_copy.changed = 1;
    // The whole structure is replaced, including members without a control. This comes before the
    // send, which takes no argument.
    g_RegisterBreak = m_copy;
    DbgSendRegisterBreakToIce();
    QDialog::accept();
}

bool DbgRunRegisterBreakDialog()
{
    CRegisterBreakDlg dialog(QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}
