/*
 * Shows a label as a link and opens its target through a replaceable opener or the desktop. Mouse,
 * key and focus events update the hover and active flags, and Restyle then rebuilds font, palette
 * and cursor from the flags and style bits. Opening yields a number: above 32 is success, and
 * other values become a message for the user.
 */
#include "platform/ui/hyperlink.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>

#include <cstdio>

#include "platform/message_box.h"
#include "platform/ui/text_codec.h"

LinkColours g_LinkColours;

namespace {

// Shared by all links; while it is empty, UiShellOpen uses the desktop.
std::function<int(const std::string&)> g_opener;

}  // namespace

CHyperLink::CHyperLink(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::StrongFocus);
    Restyle();
}

// Only the first colon splits the target: "a:b:c" is shown as "a : b:c".
std::string CHyperLink::LinkDisplayText(const std::string& target)
{
    const size_t colon = target.find(':');
    if (colon == std::string::npos)
        return " : " + target;
    return target.substr(0, colon) + " : " + target.substr(colon + 1);
}

void CHyperLink::SetLink(const std::string& target)
{
    m_target = target;
    const bool shown = isVisible();
    setText(UiText(LinkDisplayText(target)));
    setToolTip(UiText(target));
    FitToText();
    if (shown)
        show();
}

// Changes the visible text alone; the target and tooltip stay, so a click still opens what SetLink
// stored.
void CHyperLink::SetLinkText(const std::string& text)
{
    setText(UiText(text));
    FitToText();
}

// Hover takes precedence over active, but only with kLinkHoverColour, which the default style does
// not include; by default the pointer alone changes no colour.
QColor CHyperLink::CurrentColour() const
{
    if (m_hover && (m_style & kLinkHoverColour))
        return g_LinkColours.hover;
    if ((m_style & kLinkNoActiveColour) || !m_active)
        return g_LinkColours.normal;
    return g_LinkColours.active;
}

void CHyperLink::Restyle()
{
    QFont f = font();
    f.setUnderline((m_style & kLinkUnderline) != 0);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, CurrentColour());
    setPalette(pal);
    setCursor((m_style & kLinkNoHandCursor) ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

// Resizes the label around its text while keeping the edge or centre that the alignment names in
// place, so the text does not appear to jump.
void CHyperLink::FitToText()
{
    if (!(m_style & kLinkFitToText))
        return;
    const QFontMetrics fm(font());
    // The width covers the text, the frame on both sides and two spare pixels.
    const QSize size(fm.horizontalAdvance(text()) + 2 * frameWidth() + 2, fm.height() + 2 * frameWidth());
    QRect r = geometry();
    const Qt::Alignment align = alignment();
    if (align & Qt::AlignVCenter)
        r = QRect(r.left(), r.center().y() - size.height() / 2, r.width(), size.height());
    else
        r.setHeight(size.height());
    if (align & Qt::AlignHCenter)
        r = QRect(r.center().x() - size.width() / 2, r.top(), size.width(), r.height());
    else if (align & Qt::AlignRight)
        r.setLeft(r.right() - size.width() + 1);
    else
        r.setWidth(size.width());
    setGeometry(r);
    setMinimumSize(size);
}

void CHyperLink::OpenLink()
{
    const int result = UiShellOpen(m_target);
    if (result > 32) {
        m_visited = true;
        Restyle();
        return;
    }
    QApplication::beep();
    UiShowOpenError(result);
}

void CHyperLink::enterEvent(QEnterEvent* e)
{
    m_hover = true;
    Restyle();
    QLabel::enterEvent(e);
}

void CHyperLink::leaveEvent(QEvent* e)
{
    m_hover = false;
    Restyle();
    QLabel::leaveEvent(e);
}

void CHyperLink::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    if (m_style & kLinkTakeFocus)
        setFocus(Qt::MouseFocusReason);
    if (m_style & kLinkOpenOnPress)
        OpenLink();
    // Set here as well as on focus, because without kLinkTakeFocus the press may bring no focus
    // event, and the release opens the link only when this flag is set.
    m_active = true;
    Restyle();
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* e)
{
    // Dragging off the label before letting go cancels the click. Links that open on press are
    // excluded here, or one click would open them twice.
    if (e->button() == Qt::LeftButton && m_active && !(m_style & kLinkOpenOnPress) && rect().contains(e->position().toPoint()))
        OpenLink();
}

void CHyperLink::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Space) {
        OpenLink();
        return;
    }
    QLabel::keyPressEvent(e);
}

void CHyperLink::focusInEvent(QFocusEvent* e)
{
    m_active = true;
    Restyle();
    QLabel::focusInEvent(e);
}

// Hover is cleared too, so a link that loses the focus under the pointer returns to the normal
// colour until the pointer enters again.
void CHyperLink::focusOutEvent(QFocusEvent* e)
{
    m_hover = false;
    m_active = false;
    Restyle();
    QLabel::focusOutEvent(e);
}

void UiSetShellOpener(std::function<int(const std::string&)> opener)
{
    g_opener = std::move(opener);
}

int UiShellOpen(const std::string& target)
{
    if (g_opener)
        return g_opener(target);
    // fromUserInput also accepts text without a scheme, such as a plain host name or an absolute
    // file path.
    const QUrl url = QUrl::fromUserInput(UiPathText(target));
    if (!url.isValid())
        return 2;
    // Qt reports only success or failure, so 33 is simply a value above 32, and 31 stands for any
    // refusal whatever its cause.
    return QDesktopServices::openUrl(url) ? 33 : 31;
}

std::string UiOpenErrorText(int code)
{
    // Stays null for a code without a text of its own, which selects the numbered message below.
    const char* reason = nullptr;
    switch (code) {
    case 0: reason = "The operating system is out\nof memory or resources."; break;
    case 2: reason = "The specified file was not found."; break;
    case 3: reason = "The specified path was not found."; break;
    case 5: reason = "The operating system denied\naccess to the specified file."; break;
    case 8: reason = "There was not enough memory to complete the operation."; break;
    case 11: reason = "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."; break;
    case 26: reason = "A sharing violation occurred. "; break;
    case 27: reason = "The filename association is\nincomplete or invalid."; break;
    case 28: reason = "The DDE transaction could not\nbe completed because the request timed out."; break;
    case 29: reason = "The DDE transaction failed."; break;
    case 30:
        reason = "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
        break;
    case 31: reason = "There is no application associated\nwith the given filename extension."; break;
    case 32: reason = "The specified dynamic-link library was not found."; break;
    default: break;
    }
    std::string text = "Can't open link:\n\n";
    if (reason) {
        text += reason;
    } else {
        // The fixed text takes 26 characters, a 32-bit int at most 11 and the terminator one: 38
        // bytes, which fits.
        char buf[64];
        std::snprintf(buf, sizeof buf, "Unknown Error (%d) occurred.", code);
        text += buf;
    }
    return text;
}

void UiShowOpenError(int code)
{
    AppMessageBox(UiOpenErrorText(code), kMbOk | kMbIconWarning);
}
