/*
 * Runs a symbol search as a modal dialog. DbgRunSearchSymbolDialog begins the search, which
 * supplies the check box captions, and the dialog then fills its combo box with the names the
 * search yields. Toggling a check box changes a bit in g_SearchSymbolOptions and refills the list.
 * On OK the chosen or typed name goes to AsmGotoSymbolDefinition; on Cancel only the option bits
 * stay changed. The dialog reaches the search through the shared g_SymbolSearch, so the search
 * must have begun before the dialog is built.
 */
#include "debugger/ui/search_symbol_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "asm/expr/symbol_query.h"
#include "platform/ui/text_codec.h"

unsigned g_SearchSymbolOptions = 0;

namespace {

// Shows the box with its stored state, or hides and disables it when the search gave no caption.
// It runs before the toggled signals are connected, so setChecked causes no refill.
void SetUpOption(QCheckBox* box, const std::string& caption, unsigned bit)
{
    const bool shown = !caption.empty();
    box->setVisible(shown);
    box->setEnabled(shown);
    if (shown) {
        box->setText(UiText(caption));
        box->setChecked((g_SearchSymbolOptions & bit) != 0);
    }
}

}  // namespace

CSearchSymbolDlg::CSearchSymbolDlg(const std::string& caption1, const std::string& caption2, int shift,
                                   QWidget* parent)
    : QDialog(parent), m_shift(shift)
{
    setObjectName("268");
    setWindowTitle("Search Symbol");
    m_names = new QComboBox(this);
    m_names->setObjectName("1134");
    m_names->setEditable(true);
    m_names->setInsertPolicy(QComboBox::NoInsert);
    m_names->setMinimumWidth(240);
    m_option1 = new QCheckBox(this);
    m_option1->setObjectName("1180");
    m_option2 = new QCheckBox(this);
    m_option2->setObjectName("1181");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_names);
    layout->addWidget(m_option1);
    layout->addWidget(m_option2);
    layout->addWidget(buttons);

    // Each search owns two neighbouring bits: shift 0 gives 1 and 2, shift 4 would give 0x10 and
    // 0x20.
    const unsigned bit1 = 1u << shift, bit2 = 2u << shift;
    SetUpOption(m_option1, caption1, bit1);
    SetUpOption(m_option2, caption2, bit2);
    Fill();
    const auto toggle = [this](unsigned bit, bool on) {
        g_SearchSymbolOptions = on ? (g_SearchSymbolOptions | bit) : (g_SearchSymbolOptions & ~bit);
        Fill();
    };
    connect(m_option1, &QCheckBox::toggled, this, [toggle, bit1](bool on) { toggle(bit1, on); });
    connect(m_option2, &QCheckBox::toggled, this, [toggle, bit2](bool on) { toggle(bit2, on); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CSearchSymbolDlg::Fill()
{
    // The shift binds tighter than the mask: with options 2 and shift 0, registerOption is false
    // and bitOption true. Both must be set before the first name is drawn.
    g_SymbolSearch.registerOption = (g_SearchSymbolOptions >> m_shift & 1) != 0;
    g_SymbolSearch.bitOption = (g_SearchSymbolOptions >> m_shift & 2) != 0;
    QStringList names;
    while (const char* name = AsmNextSymbolSearchName())
        names << UiText(name);
    m_names->clear();
    m_names->addItems(names);
    m_names->setCurrentIndex(names.isEmpty() ? -1 : 0);
}

std::string CSearchSymbolDlg::Name() const { return UiBytes(m_names->currentText()); }

void DbgRunSearchSymbolDialog(unsigned mode)
{
    std::string caption1, caption2;
    // This must come before the dialog, whose constructor needs the captions and already draws the
    // names.
    AsmBeginSymbolSearch(mode, &caption1, &caption2);
    CSearchSymbolDlg dialog(caption1, caption2, 0, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::string name = dialog.Name();
    // The data mode places the name as a watch entry: the search's range word carries the page's index.
    if (mode >= 0x10000)
        g_SymbolSearch.range = mode;
    AsmGotoSymbolDefinition(name.c_str());
}
