#include "builder/ui/build_status_window.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <memory>

#include "platform/ui/text_codec.h"

namespace {

std::unique_ptr<CBuildStatusDlg> g_dialog;
BuildStatusWindowView* g_viewBefore = nullptr;

QLabel* MakeField(QWidget* parent, int id)
{
    auto* field = new QLabel(parent);
    field->setObjectName(QString::number(id));
    field->setTextFormat(Qt::PlainText);
    field->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    field->setMinimumWidth(60);
    return field;
}

}  // namespace

CBuildStatusDlg::CBuildStatusDlg(QWidget* parent) : QDialog(parent)
{
    setModal(false);
    // It shows the build's progress beside the main window, which keeps the keys (F4 after a build with errors).
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(UiText(kStatusTemplateCaption));
    auto* grid = new QGridLayout(this);
    m_file = MakeField(this, kStatusFieldFile);
    m_file->setMinimumWidth(360);
    m_line = MakeField(this, kStatusFieldLine);
    m_warnings = MakeField(this, kStatusFieldWarnings);
    m_errors = MakeField(this, kStatusFieldErrors);
    grid->addWidget(new QLabel(kStatusLabelFile, this), 0, 0);
    grid->addWidget(m_file, 0, 1, 1, 5);
    grid->addWidget(new QLabel(kStatusLabelLine, this), 1, 0);
    grid->addWidget(m_line, 1, 1);
    grid->addWidget(new QLabel(kStatusLabelWarnings, this), 1, 2);
    grid->addWidget(m_warnings, 1, 3);
    grid->addWidget(new QLabel(kStatusLabelErrors, this), 1, 4);
    grid->addWidget(m_errors, 1, 5);
    m_button = new QPushButton(kStatusButtonText, this);
    m_button->setObjectName(QString::number(kStatusButtonId));
    m_button->setDefault(true);
    grid->addWidget(m_button, 2, 5);
    connect(m_button, &QPushButton::clicked, this, [] { BuildStatusWindowButton(); });
}

QLabel* CBuildStatusDlg::Field(int id) const
{
    switch (id) {
    case kStatusFieldFile: return m_file;
    case kStatusFieldLine: return m_line;
    case kStatusFieldErrors: return m_errors;
    case kStatusFieldWarnings: return m_warnings;
    default: return nullptr;
    }
}

void CBuildStatusDlg::reject()
{
    BuildStatusWindowButton();
}

bool CBuildStatusDlg::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::MouseButtonPress)
        m_keysOwner = nullptr;
    if (event->type() == QEvent::WindowActivate) {
        QWidget* owner = m_keysOwner ? m_keysOwner.data() : (isVisible() ? nullptr : parentWidget());
        m_keysOwner = nullptr;
        if (owner)
            QApplication::setActiveWindow(owner->window());
    }
    return handled;
}

void CBuildStatusDlg::Repaint(const BuildStatusWindowModel& model)
{
    setWindowTitle(UiText(model.caption));
    m_file->setText(UiText(model.file));
    m_line->setText(QString::number(model.line));
    m_errors->setText(QString::number(model.errors));
    m_warnings->setText(QString::number(model.warnings));
    if (!model.buttonText.empty())
        m_button->setText(UiText(model.buttonText));
    if (model.visible != isVisible()) {
        // The window that had the keys keeps them: the status window only shows the build beside it.
        QPointer<QWidget> active = QApplication::activeWindow();
        if (active == this || !active)
            active = parentWidget();
        setVisible(model.visible);
        if (model.visible) {
            // The first activation after the show is the show's own, unless the user clicks into the window first.
            m_keysOwner = active;
        } else {
            m_keysOwner = nullptr;
        }
        // Asking the window system to activate is not enough: until it answers, the keys of the window that had
        // them (the main frame's shortcuts among them) would go nowhere.
        if (active && QApplication::activeWindow() != active) {
            active->activateWindow();
            QApplication::setActiveWindow(active);
        }
    }
    if (isVisible())
        repaint();
}

void BuildInstallStatusWindow(QWidget* mainWindow)
{
    if (g_dialog)
        return;
    g_dialog = std::make_unique<CBuildStatusDlg>(mainWindow);
    g_dialog->adjustSize();
    if (mainWindow)
        g_dialog->move(mainWindow->geometry().center() - g_dialog->rect().center());
    g_viewBefore = BuildSetStatusWindowView(g_dialog.get());
    BuildCreateStatusWindow(nullptr);
}

void BuildUninstallStatusWindow()
{
    if (!g_dialog)
        return;
    BuildSetStatusWindowView(g_viewBefore);
    g_viewBefore = nullptr;
    g_dialog.reset();
}

CBuildStatusDlg* BuildStatusDialog()
{
    return g_dialog.get();
}
