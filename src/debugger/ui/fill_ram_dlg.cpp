/*
 * Lets the user edit a FillRamInput and choose what is done with it. DbgRunFillRam calls back with
 * the input, the dialog shows its texts, and a button other than Cancel writes the fields and a
 * mode back before closing. The dialog holds the input by reference, so it must outlive the
 * dialog; Cancel leaves it untouched.
 */
#include "debugger/ui/fill_ram_dlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "debugger/ui/hex_edit.h"
#include "platform/ui/text_codec.h"

namespace {

constexpr int kBinaryFileStrings = 356;

CHexEdit* HexField(QWidget* parent, const char* id, const std::string& text)
{
    auto* edit = new CHexEdit(parent);
    edit->setObjectName(id);
    edit->setMaxLength(4);
    edit->setText(UiText(text));
    return edit;
}

QPushButton* Button(QWidget* parent, const char* text, const char* id)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(id);
    return button;
}

}  // namespace

CFillRamDlg::CFillRamDlg(FillRamInput& input, FillRamFilePrompt prompt, QWidget* parent)
    : QDialog(parent), m_input(input), m_prompt(std::move(prompt))
{
    setObjectName("255");
    setWindowTitle("Fill RAM");
    m_start = HexField(this, "1005", input.start);
    m_length = HexField(this, "1006", input.length);
    m_data = HexField(this, "1007", input.data);
    m_fill = Button(this, "Fill by Data", "1");
    m_cancel = Button(this, "Cancel", "2");
    m_fromFile = Button(this, "Fill from &File", "1462");
    m_save = Button(this, "&Save to File", "1463");
    m_fill->setDefault(true);

    auto* fields = new QGridLayout;
    const std::pair<const char*, CHexEdit*> rows[] = {
        {"S&tart Addr :", m_start}, {"&Length :", m_length}, {"&Data :", m_data}};
    // Label and field share a row: the counter moves on only after the field is placed.
    int row = 0;
    for (const auto& [caption, edit] : rows) {
        auto* label = new QLabel(caption, this);
        // The buddy makes the caption's mnemonic work: Alt+T puts the focus in the start field.
        label->setBuddy(edit);
        fields->addWidget(label, row, 0);
        fields->addWidget(edit, row++, 1);
    }
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_fill, m_cancel, m_fromFile, m_save})
        buttons->addWidget(b);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    setTabOrder(m_start, m_length);
    setTabOrder(m_length, m_data);
    setTabOrder(m_data, m_fill);
    setTabOrder(m_fill, m_cancel);
    setTabOrder(m_cancel, m_fromFile);
    setTabOrder(m_fromFile, m_save);

    connect(m_fill, &QPushButton::clicked, this, [this] { Finish(kFillByData); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    const auto withFile = [this](int mode) {
        // The prompt works on a copy, so a cancelled file choice changes nothing and leaves the
        // dialog open. With an empty prompt function the two file buttons do nothing.
        std::string path = m_input.path;
        if (m_prompt && m_prompt(kBinaryFileStrings, path, mode == kFillFromFile)) {
            m_input.path = path;
            Finish(mode);
        }
    };
    // withFile is captured by value because it is a local of the constructor, while the click
    // comes later.
    connect(m_fromFile, &QPushButton::clicked, this, [withFile] { withFile(kFillFromFile); });
    connect(m_save, &QPushButton::clicked, this, [withFile] { withFile(kFillSaveToFile); });
}

void CFillRamDlg::Finish(int mode)
{
    // The texts go back as typed, with no conversion to numbers here; an empty field gives an
    // empty string.
    m_input.start = UiBytes(m_start->text());
    m_input.length = UiBytes(m_length->text());
    m_input.data = UiBytes(m_data->text());
    m_input.mode = mode;
    accept();
}

int DbgRunFillRamDialog(const FillRamFilePrompt& prompt)
{
    // The dialog lives for one call, and the result tells DbgRunFillRam whether the input was
    // accepted.
    return DbgRunFillRam([&](FillRamInput& input) {
        CFillRamDlg dialog(input, prompt, QApplication::activeWindow());
        return dialog.exec() == QDialog::Accepted;
    });
}
