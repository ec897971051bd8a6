/*
 * Shows the program's title tip in one popup window and puts that window behind the title-tip
 * service. The installed service forwards to the window while it exists and to the headless tip
 * otherwise, so creating the window and installing the service are separate steps. ShowText stores
 * the lines and sizes the window; paintEvent draws them with the same cell functions, which keeps
 * text and frame in step. An application-wide event filter hides the tip on keys and on
 * deactivation.
 */
#include "platform/ui/title_tip.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

#include "platform/ui/text_codec.h"
#include "platform/ui/text_metrics.h"

namespace {

// A QPointer becomes null when the window is deleted, also when its parent deletes it, so a plain
// test tells whether the window still exists.
QPointer<CTitleTip> g_TitleTip;
// The program's main window, which the window that created the tip named.
QPointer<QWidget> g_TipMainWindow;

QWidget* TipParent()
{
    if (g_TipMainWindow)
        return g_TipMainWindow;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QMainWindow"))
            return w;
    return nullptr;
}

// Shows and hides through the window while it exists.
class TitleTipWindowService : public TitleTipService {
public:
    void Show(const std::string& text, const TipRect* rect) override
    {
        if (g_TitleTip) {
            // Hiding first also gives up a mouse grab that the tip may hold.
            g_TitleTip->Hide();
            g_TitleTip->ShowText(text, rect);
        } else {
            HeadlessTitleTipService().Show(text, rect);
        }
    }
    void Hide() override
    {
        if (g_TitleTip)
            g_TitleTip->Hide();
        else
            HeadlessTitleTipService().Hide();
    }
};

TitleTipWindowService g_service;
TitleTipService* g_serviceBefore = nullptr;
bool g_serviceInstalled = false;

int CellWidth(const QFontMetrics& fm)
{
    // The editor's metrics are 0 until they are measured; the tip's own font serves until then,
    // with at least 1 so that the window has a size.
    return g_EditCharWidth > 0 ? g_EditCharWidth : std::max(1, fm.averageCharWidth());
}

int CellHeight(const QFontMetrics& fm)
{
    return g_EditLineHeight > 0 ? g_EditLineHeight : std::max(1, fm.height());
}

}  // namespace

CTitleTip::CTitleTip(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    setPalette(pal);
    setAutoFillBackground(true);
    // Installed on the application, the filter sees events for other widgets too; the tip never
    // has the focus and would get no key events of its own.
    qApp->installEventFilter(this);
}

CTitleTip::~CTitleTip()
{
    qApp->removeEventFilter(this);
}

std::vector<std::string> CTitleTip::SplitTipLines(const std::string& text)
{
    // Starts with one line, so an empty text gives one empty line, and a break at the end adds
    // one: "a\r\nb\n" gives "a", "b" and "".
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

void CTitleTip::ShowText(const std::string& text, const TipRect* rect)
{
    m_lines = SplitTipLines(text);
    const QFontMetrics fm(font());
    size_t longest = 0;
    for (const std::string& line : m_lines)
        longest = std::max(longest, line.size());
    // A byte is one character of the code page, so the byte count is the width in cells. The 2
    // extra cells are a margin on each side: "abc" and "de" with an 8 by 16 cell give 40 by 32
    // pixels.
    const int width = static_cast<int>(longest + 2) * CellWidth(fm);
    const int height = static_cast<int>(m_lines.size()) * CellHeight(fm);
    // Stays at (0, 0) when there is neither a rectangle nor a main window.
    QPoint at;
    if (rect) {
        at = QPoint(rect->left, rect->top);
    } else if (QWidget* main = TipParent()) {
        const QRect client(main->mapToGlobal(QPoint(0, 0)), main->size());
        at = client.center() - QPoint(width / 2, height / 2);
    }
    setGeometry(at.x(), at.y(), width, height);
    show();
    raise();
    update();
}

void CTitleTip::Hide()
{
    if (mouseGrabber() == this)
        releaseMouse();
    hide();
}

void CTitleTip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFontMetrics fm(font());
    p.setPen(palette().color(QPalette::ToolTipText));
    const int cw = CellWidth(fm);
    const int lh = CellHeight(fm);
    for (size_t i = 0; i < m_lines.size(); ++i)
        p.drawText(cw, static_cast<int>(i) * lh + fm.ascent(), UiText(m_lines[i]));
    p.setPen(palette().color(QPalette::WindowText));
    // A one-pixel pen draws the right and bottom edges at x + width and y + height, so the
    // rectangle is reduced by 1 to keep them inside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool CTitleTip::eventFilter(QObject* watched, QEvent* event)
{
    if (!isVisible())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        // The key goes on to the window it was meant for.
        Hide();
        // False lets the event continue to its receiver; true would swallow the key.
        return false;
    case QEvent::ApplicationDeactivate: Hide(); return false;
    default: return false;
    }
}

void CTitleTip::mousePressEvent(QMouseEvent* e)
{
    // A click on the tip belongs to the window beneath it.
    const QPointF global = e->globalPosition();
    // The tip must be hidden before widgetAt looks, or the lookup would find the tip itself.
    Hide();
    QWidget* target = QApplication::widgetAt(global.toPoint());
    if (!target)
        target = parentWidget();
    if (!target)
        return;
    // The receiver expects the position in its own coordinates, so the global point is mapped
    // anew.
    const QPointF local = target->mapFromGlobal(global);
    QMouseEvent forwarded(e->type(), local, global, e->button(), e->buttons(), e->modifiers());
    QApplication::sendEvent(target, &forwarded);
}

void UiCreateTitleTip(QWidget* mainWindow)
{
    // `/a` loads the settings without a window system: its tips stay with the headless tip.
    if (g_TitleTip || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Set before TipParent is called, which prefers it; when it is null, TipParent searches the
    // top-level windows.
    g_TipMainWindow = mainWindow;
    g_TitleTip = new CTitleTip(TipParent());
}

void UiCloseTitleTip()
{
    if (g_TitleTip) {
        g_TitleTip->close();
        // The delete also clears g_TitleTip, so a second call does nothing and later shows go to
        // the headless tip.
        delete g_TitleTip.data();
    }
}

CTitleTip* UiTitleTip()
{
    return g_TitleTip.data();
}

void UiInstallTitleTipService()
{
    // A second install would store g_service as its own predecessor, and uninstalling could not
    // bring the earlier service back.
    if (g_serviceInstalled)
        return;
    g_serviceInstalled = true;
    g_serviceBefore = SetTitleTipService(&g_service);
}

void UiUninstallTitleTipService()
{
    if (!g_serviceInstalled)
        return;
    g_serviceInstalled = false;
    // The earlier service is put back before the window goes.
    SetTitleTipService(g_serviceBefore);
    UiCloseTitleTip();
}
