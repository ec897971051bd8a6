#include "debugger/ui/run_window_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "platform/ui/text_codec.h"
#include "sim/sim_lcd.h"
#include "sim/sim_lcd_thread.h"

namespace {

// The template's size in dialog units (a quarter of the average character width, an eighth of the line height).
constexpr int kTemplateWidthDu = 106;
constexpr int kTemplateHeightDu = 60;

// What the window shows of the simulator's form, taken under the picture's lock.
struct FormView {
    std::string caption;
    bool lcd = false;        // the LCD display (a zoom) or a plot: the picture is shown
    bool buttonsHidden = false;
    bool stopHidden = false;
    int width = 0;
    int height = 0;
};

FormView TakeForm()
{
    std::lock_guard<std::mutex> lock(g_SimLcdMutex);
    const SimRunWindowState& w = g_SimLcd.window;
    FormView v;
    v.caption = w.caption;
    v.lcd = w.zoom > 0 || w.plotButtonHidden;
    v.buttonsHidden = w.lcdButtonsHidden;
    v.stopHidden = w.lcdButtonsHidden || w.plotButtonHidden;
    v.width = g_SimLcd.picture.width;
    v.height = g_SimLcd.picture.height;
    return v;
}

}  // namespace

// ---- the LCD display's surface ------------------------------------------------------------------------------------

CLcdDisplayView::CLcdDisplayView(QWidget* parent) : QWidget(parent)
{
    setObjectName("LcdDisplay");
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CLcdDisplayView::PictureChanged()
{
    m_ownRepaint = true;
    update();
}

void CLcdDisplayView::paintEvent(QPaintEvent*)
{
    QImage image;
    int zoom = 0;
    {
        std::lock_guard<std::mutex> lock(g_SimLcdMutex);
        const SimPicture& p = g_SimLcd.picture;
        zoom = g_SimLcd.window.zoom;
        if (p.width > 0 && p.height > 0) {
            image = QImage(p.width, p.height, QImage::Format_RGB32);
            for (int y = 0; y < p.height; ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < p.width; ++x)
                    line[x] = 0xFF000000u | p.At(x, y);
            }
        }
    }
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!image.isNull())
        painter.drawImage(0, 0, image);
    // A paint that the window system asked for (the window was uncovered, shown, resized) has the LCD thread
    // draw the whole LCD again; the thread's own new pictures ask for nothing more.
    const bool own = std::exchange(m_ownRepaint, false);
    if (!own && zoom > 0)
        SimRequestLcdRedraw(1);
}

void CLcdDisplayView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The right button erases a plot that was started.
    {
        std::lock_guard<std::mutex> lock(g_SimLcdMutex);
        if (g_SimLcd.window.zoom != 0 || !g_SimLcd.window.plotButtonHidden)
            return;
        SimPicture& p = g_SimLcd.picture;
        p.Fill(0, 0, p.width, p.height, kSimColourWhite);
    }
    m_ownRepaint = true;
    update();
}

// ---- the window ----------------------------------------------------------------------------------------------------

CRunWindowDlg::CRunWindowDlg()
{
    setObjectName("RunWindow");
    setWindowTitle("Run");
    setModal(false);
    // Shown while the user goes on working in the editor: never takes the focus from it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The window has no owner on the screen: up as the LCD display, it must not keep the program running once the
    // main window is closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_text = new QLabel(this);
    m_text->setObjectName("1251");
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setAlignment(Qt::AlignCenter);
    m_stop = new QPushButton("Stop Run", this);
    m_stop->setObjectName("1");
    m_stop->setAutoDefault(false);
    m_lcd = new CLcdDisplayView(this);
    m_lcd->hide();
    layout->addWidget(m_text, 1);
    layout->addWidget(m_stop, 0, Qt::AlignHCenter);
    layout->addWidget(m_lcd);
    connect(m_stop, &QPushButton::clicked, this, [] { DbgRunWindowStopRun(); });

    // The template's size from the dialog font, grown when the fixed-font text needs more.
    const QFontMetrics fm(font());
    const int du = std::max(1, fm.averageCharWidth());
    m_text->setMinimumSize(kTemplateWidthDu * du / 4 - 2 * layout->contentsMargins().left(),
                           kTemplateHeightDu * fm.height() / 8 - m_stop->sizeHint().height() -
                               layout->spacing() - 2 * layout->contentsMargins().top());
    std::string text;
    DbgRunWindowStateText(kRunWindowRun, text);
    m_text->setText(UiText(text));
    adjustSize();
    CentreOnScreen();
    m_templateClient = rect();
}

void CRunWindowDlg::CentreOnScreen()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void CRunWindowDlg::ApplyText(const QString& text)
{
    m_text->setText(text);
}

void CRunWindowDlg::ApplyStopButton()
{
    m_stop->show();
}

void CRunWindowDlg::ApplyVisibility()
{
    const bool visible = DbgIsRunWindowVisible() != 0;
    if (visible && !isVisible()) {
        QWidget* active = QApplication::activeWindow();
        m_keyboardWindow = active != this ? active : nullptr;
        show();
    } else if (!visible && isVisible()) {
        const bool heldKeyboard = isActiveWindow();
        hide();
        if (heldKeyboard)
            GiveBackKeyboard();
    }
}

// The window asks to be shown without activation, but a window system may activate it all the same (one without a
// window manager does). Hidden while it holds the keyboard, it would leave the keyboard with no window: the key
// that follows a run, such as F11 for the next step, would be lost. The window that had the keyboard when the Run
// window came up gets it back, also when the activation only arrives once the Run window is gone again.
void CRunWindowDlg::GiveBackKeyboard()
{
    if (m_keyboardWindow && m_keyboardWindow->isVisible())
        m_keyboardWindow->activateWindow();
}

bool CRunWindowDlg::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && !isVisible())
        GiveBackKeyboard();
    return QDialog::event(event);
}

void CRunWindowDlg::ApplyForm()
{
    const FormView v = TakeForm();
    setWindowTitle(UiText(v.caption));
    m_text->setVisible(!v.buttonsHidden);
    m_stop->setVisible(!v.stopHidden);
    m_lcd->setVisible(v.lcd);
    if (v.lcd) {
        m_lcd->setFixedSize(std::max(v.width, 1), std::max(v.height, 1));
        layout()->setContentsMargins(0, 0, 0, 0);
    } else {
        const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
        layout()->setContentsMargins(margin, margin, margin, margin);
    }
    layout()->activate();
    adjustSize();
    CentreOnScreen();
    // Painted as the window system asks: the LCD thread then draws the whole LCD in its new form.
    m_lcd->update();
}

void CRunWindowDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
    DbgRunWindowClosed();
}

void CRunWindowDlg::reject()
{
    DbgRunWindowClosed();
}

// ---- the services --------------------------------------------------------------------------------------------------

template <class F>
void QtRunWindow::OnWindowThread(F f)
{
    CRunWindowDlg* dlg = m_dlg.load();
    if (!dlg)
        return;
    if (QThread::currentThread() == dlg->thread())
        f(dlg);
    else
        QMetaObject::invokeMethod(dlg, [dlg, f] { f(dlg); }, Qt::QueuedConnection);
}

void QtRunWindow::Create()
{
    if (!m_dlg.load())
        m_dlg = new CRunWindowDlg();
}

void QtRunWindow::SetText(const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(m_textMutex);
        m_text = text;
    }
    // The latest text wins, whichever request runs last.
    OnWindowThread([this](CRunWindowDlg* dlg) {
        std::string latest;
        {
            std::lock_guard<std::mutex> lock(m_textMutex);
            latest = m_text;
        }
        dlg->ApplyText(UiText(latest));
    });
}

void QtRunWindow::ShowStopButton()
{
    OnWindowThread([](CRunWindowDlg* dlg) { dlg->ApplyStopButton(); });
}

void QtRunWindow::ApplyVisibility()
{
    OnWindowThread([](CRunWindowDlg* dlg) { dlg->ApplyVisibility(); });
}

void QtRunWindow::FormChanged()
{
    OnWindowThread([](CRunWindowDlg* dlg) { dlg->ApplyForm(); });
}

void QtRunWindow::PictureChanged()
{
    OnWindowThread([](CRunWindowDlg* dlg) { dlg->LcdView()->PictureChanged(); });
}

void QtRunWindow::Destroy()
{
    delete m_dlg.exchange(nullptr);
}

QtRunWindow& DbgQtRunWindow()
{
    static QtRunWindow services;
    return services;
}

void DbgCreateQtRunWindow()
{
    DbgSetRunWindowServices(&DbgQtRunWindow());
    DbgCreateRunWindow();
}

void DbgDestroyQtRunWindow()
{
    if (&DbgRunWindowServices() == &DbgQtRunWindow())
        DbgSetRunWindowServices(nullptr);
    DbgQtRunWindow().Destroy();
}
