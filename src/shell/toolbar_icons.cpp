/*
 * Paints toolbar pictures with vector strokes instead of loading image files. Draw chooses by
 * command id among a few small painter helpers and works on a 16 by 16 grid; ToolButtonPicture
 * scales that grid onto a transparent pixmap of the size asked for. ToolButtonIcon paints nothing
 * itself: it wraps the command in an icon engine whose Prepare calls ToolButtonPicture the first
 * time a size is needed and keeps the result in an inner QIcon. A size has to be prepared before
 * the inner icon is asked, or it would answer from whatever pictures it already holds.
 */
#include "shell/toolbar_icons.h"

#include <iterator>

#include <QIconEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "platform/command_ids.h"

namespace {

const QColor kInk(0x20, 0x20, 0x20);
const QColor kBlue(0x1f, 0x4e, 0x8c);
const QColor kGreen(0x1e, 0x8c, 0x3a);
const QColor kRed(0xc0, 0x20, 0x20);
const QColor kPaper(0xfa, 0xfa, 0xfa);
const QColor kYellow(0xe8, 0xb8, 0x20);

// A page with its top right corner cut off between (10, 1.5) and (12.5, 4). Its pen and brush stay
// set on return, so a caller that draws over the page in another colour must set them again.
void Sheet(QPainter& p)
{
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(kPaper);
    QPainterPath page;
    page.moveTo(3.5, 1.5);
    page.lineTo(10, 1.5);
    page.lineTo(12.5, 4);
    page.lineTo(12.5, 14.5);
    page.lineTo(3.5, 14.5);
    page.closeSubpath();
    p.drawPath(page);
}

// One horizontal stroke from x0 to x1 at each height in ys; a single height gives the ground line
// of the step pictures.
void Lines(QPainter& p, double x0, double x1, std::initializer_list<double> ys)
{
    p.setPen(QPen(kInk, 0.8));
    for (double y : ys)
        p.drawLine(QPointF(x0, y), QPointF(x1, y));
}

// The head is built from the unit vector u along the shaft and its normal n: each barb ends 3
// units back from the tip and 2.5 to one side. From (2, 8) to (14, 8), u is (1, 0) and n is (0,
// 1), so the barbs end at (11, 10.5) and (11, 5.5). The lower bound on len avoids a division by
// zero when both points are the same.
void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& c)
{
    p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::max(0.001, std::hypot(d.x(), d.y()));
    const QPointF u(d.x() / len, d.y() / len), n(-u.y(), u.x());
    p.drawLine(to, to - 3 * u + 2.5 * n);
    p.drawLine(to, to - 3 * u - 2.5 * n);
}

void Bookmark(QPainter& p, const QColor& fill)
{
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(fill);
    QPainterPath mark;
    mark.moveTo(5, 2);
    mark.lineTo(11, 2);
    mark.lineTo(11, 14);
    mark.lineTo(8, 11);
    mark.lineTo(5, 14);
    mark.closeSubpath();
    p.drawPath(mark);
}

void Lens(QPainter& p, double x, double y)
{
    p.setPen(QPen(kInk, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(x, y), 3.2, 3.2);
    p.drawLine(QPointF(x + 2.3, y + 2.3), QPointF(x + 5.5, y + 5.5));
}

// The font's 8 pixels are grid units, because the painter's scale applies to text too: in a 32
// pixel picture the letters come out 16 pixels high. The text is centred on the whole grid.
void Letters(QPainter& p, const char* text, const QColor& c)
{
    QFont f = p.font();
    f.setPixelSize(8);
    f.setBold(true);
    p.setFont(f);
    p.setPen(c);
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, text);
}

// Each case sets the pen and brush it needs or calls a helper that does, since nothing is restored
// between shapes. Later shapes cover earlier ones, so backgrounds come first. Changes to the
// painter's state may be left behind, as ToolButtonPicture uses a new painter for each picture.
void Draw(QPainter& p, int command)
{
    switch (command) {
    case kCmdFileNew:
        Sheet(p);
        p.setPen(QPen(kYellow, 1.4));
        p.drawLine(QPointF(12, 1), QPointF(15, 4));
        p.drawLine(QPointF(15, 1), QPointF(12, 4));
        return;
    case kCmdFileOpen:
        p.setPen(QPen(kInk, 0.8));
        p.setBrush(kYellow);
        p.drawRect(QRectF(1.5, 4.5, 12, 9));
        p.drawLine(QPointF(1.5, 4.5), QPointF(5, 2.5));
        return;
    case kCmdFileSave:
        p.setPen(QPen(kInk, 0.8));
        p.setBrush(kBlue);
        p.drawRect(QRectF(2, 2, 12, 12));
        p.setBrush(kPaper);
        p.drawRect(QRectF(4.5, 2, 7, 5));
        p.drawRect(QRectF(5, 10, 6, 4));
        return;
    case kEditCmdCut:
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(5, 12), 2, 2);
        p.drawEllipse(QPointF(11, 12), 2, 2);
        p.drawLine(QPointF(6, 10.5), QPointF(11, 2));
        p.drawLine(QPointF(10, 10.5), QPointF(5, 2));
        return;
    case kEditCmdCopy:
        // The two shifts add up: the back page sits at (-1.5, -1) and the front one at (1.5, 1),
        // which keeps the pair centred on the grid.
        p.translate(-1.5, -1);
        Sheet(p);
        p.translate(3, 2);
        Sheet(p);
        return;
    case kEditCmdPaste:
        p.setPen(QPen(kInk, 0.8));
        p.setBrush(QColor(0xb0, 0x80, 0x40));
        p.drawRect(QRectF(2.5, 2.5, 10, 12));
        p.setBrush(kPaper);
        p.drawRect(QRectF(7, 6, 7, 8.5));
        return;
    case kEditCmdUndo:
        Arrow(p, QPointF(13, 10), QPointF(3, 6), kBlue);
        return;
    case kEditCmdRedo:
        Arrow(p, QPointF(3, 10), QPointF(13, 6), kBlue);
        return;
    case kCmdAppAbout:
        p.setPen(QPen(kBlue, 0.8));
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        Letters(p, "?", kPaper);
        return;
    case kEditCmdFindInFiles:
        Sheet(p);
        Lens(p, 7, 7);
        return;
    case kCmdReport:
        Sheet(p);
        Lines(p, 5, 11, {5, 7.5, 10, 12.5});
        return;
    case kCmdFormGenerator:
        Sheet(p);
        p.setPen(QPen(kGreen, 1.4));
        p.drawLine(QPointF(5, 9), QPointF(7, 12));
        p.drawLine(QPointF(7, 12), QPointF(11, 5));
        return;
    case kCmdCheckLiveUpdate:
        Arrow(p, QPointF(8, 14), QPointF(8, 3), kGreen);
        return;
    case kEditCmdToggleBookmark:
        Bookmark(p, QColor(0x40, 0x90, 0xe0));
        return;
    case kEditCmdPrevBookmark:
        Bookmark(p, QColor(0x40, 0x90, 0xe0));
        Arrow(p, QPointF(14, 8), QPointF(2, 8), kInk);
        return;
    case kEditCmdNextBookmark:
        Bookmark(p, QColor(0x40, 0x90, 0xe0));
        Arrow(p, QPointF(2, 8), QPointF(14, 8), kInk);
        return;
    case kEditCmdClearBookmarks:
        Bookmark(p, kPaper);
        p.setPen(QPen(kRed, 1.6));
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
        return;
    case kEditCmdFind:
        Lens(p, 6.5, 6.5);
        return;
    case kCmdDebugReset:
        Arrow(p, QPointF(12, 12), QPointF(4, 4), kBlue);
        // Uses the blue pen that Arrow has just left set, so it has to follow that call.
        p.drawLine(QPointF(3, 3), QPointF(3, 9));
        return;
    case kCmdDebugStopDebugging:
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawRect(QRectF(3, 3, 10, 10));
        return;
    case kCmdDebugBreak:
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawRect(QRectF(3.5, 3, 3, 10));
        p.drawRect(QRectF(9.5, 3, 3, 10));
        return;
    case kCmdDebugShowNext:
        Arrow(p, QPointF(2, 8), QPointF(14, 8), kYellow);
        return;
    case kCmdDebugStepInto:
        Lines(p, 2, 14, {3});
        Arrow(p, QPointF(8, 3), QPointF(8, 13), kBlue);
        return;
    case kCmdDebugStepOver:
        Lines(p, 2, 14, {12});
        p.setPen(QPen(kBlue, 1.6));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
        // Starting at 180 degrees with a negative span runs clockwise from (3, 8) over the top to
        // (13, 8), where the arrow below takes over.
        p.drawArc(QRectF(3, 3, 10, 10), 180 * 16, -180 * 16);
        Arrow(p, QPointF(13, 8), QPointF(13, 11), kBlue);
        return;
    case kCmdDebugStepOut:
        Lines(p, 2, 14, {13});
        Arrow(p, QPointF(8, 13), QPointF(8, 3), kBlue);
        return;
    case kCmdDebugRunToCursor:
        Lines(p, 9, 14, {4, 8, 12});
        Arrow(p, QPointF(2, 8), QPointF(8, 8), kBlue);
        return;
    case kCmdDebugPcToCursor:
        Letters(p, "PC", kBlue);
        return;
    case kCmdViewWatch:
        Letters(p, "W", kInk);
        return;
    case kCmdViewVariables:
        Letters(p, "V", kInk);
        return;
    case kCmdViewRegisters:
        Letters(p, "R", kInk);
        return;
    case kCmdViewMemory:
        Letters(p, "M", kInk);
        return;
    case kCmdBuild:
    case kCmdBuildAssembly:
        p.setPen(QPen(kInk, 0.8));
        p.setBrush(kBlue);
        p.drawRect(QRectF(2, 9, 12, 5));
        Arrow(p, QPointF(8, 1.5), QPointF(8, 8), kInk);
        return;
    case kCmdBuildRebuildAll:
        p.setPen(QPen(kInk, 0.8));
        p.setBrush(kBlue);
        p.drawRect(QRectF(2, 9, 12, 5));
        p.drawRect(QRectF(4, 4, 8, 5));
        Arrow(p, QPointF(8, 0.5), QPointF(8, 4), kInk);
        return;
    case kCmdStopBuild:
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawEllipse(QPointF(8, 8), 6, 6);
        p.setPen(QPen(kPaper, 1.6));
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
        return;
    case kCmdDownload:
        p.setPen(QPen(kInk, 0.8));
        p.setBrush(kGreen);
        p.drawRect(QRectF(3, 11, 10, 3.5));
        Arrow(p, QPointF(8, 1.5), QPointF(8, 10), kGreen);
        return;
    // The braces give the local path its own scope; without them the later case labels would jump
    // past its initialization, which C++ rejects.
    case kCmdDebugGo: {
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        QPainterPath play;
        play.moveTo(4, 2.5);
        play.lineTo(13, 8);
        play.lineTo(4, 13.5);
        play.closeSubpath();
        p.drawPath(play);
        return;
    }
    case kCmdDebugToggleBreakpoint:
        p.setPen(QPen(kInk, 0.6));
        p.setBrush(kRed);
        p.drawEllipse(QPointF(8, 8), 5, 5);
        return;
    case kCmdDebugRemoveAllBreakpoints:
        p.setPen(QPen(kInk, 0.6));
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(8, 8), 5, 5);
        p.setPen(QPen(kRed, 1.6));
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
        return;
    default:
        // A command with no case of its own gets an empty square, so its button is still visible
        // and can be clicked.
        p.setPen(QPen(kInk, 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(3, 3, 10, 10));
        return;
    }
}

// The sizes a button's picture comes in: the toolbars' 16 pixels, and 24 and 32 for screens of 1.5 and 2 device
// pixels to the pixel.
constexpr int kPictureSizes[] = {16, 24, 32};

// A button's picture, painted a size at a time when first asked for. Most buttons sit on toolbars that start hidden,
// and a shown one needs one size: painting every size of every button up front was a twentieth of the window's start.
// The pictures go into an ordinary icon, which answers every request: it is given, before each request, the size it
// would pick for it were every size there (the smallest at least as large as the request, else the largest), so that
// it answers as such an icon would.
class ButtonIconEngine : public QIconEngine {
public:
    explicit ButtonIconEngine(int command) : m_command(command) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatio() : 1.0;
        // Both the size in logical pixels and the size in device pixels are prepared, so the right
        // picture is there whichever the inner icon picks by. A 16 pixel rectangle at ratio 2
        // prepares 16 and 32; at ratio 1 the second call finds its work done.
        Prepare(rect.size());
        Prepare(rect.size() * ratio);
        m_icon.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        Prepare(size);
        return m_icon.actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        Prepare(size);
        // The explicit ratio of 1.0 makes the inner icon take the size as it stands, which is the
        // size that was just prepared.
        return m_icon.pixmap(size, 1.0, mode, state);
    }
    // Every picture is painted at one device pixel to the pixel: the size alone picks it, whatever the scale.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        (void)scale;
        return pixmap(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        QList<QSize> sizes;
        // The sizes come from the table, so asking for them paints nothing. They are listed for
        // Normal and Off alone because Prepare adds its pictures under addPixmap's defaults, which
        // are that mode and state.
        if (mode == QIcon::Normal && state == QIcon::Off)
            for (int side : kPictureSizes)
                sizes.append(QSize(side, side));
        return sizes;
    }
    // The inner icon is null until the first picture is painted, but this engine can always make
    // one, so it must not be taken for an empty icon.
    bool isNull() override { return false; }
    // Copies the painted pictures together with their flags, so the clone does not paint them
    // again. QIcon is copy-on-write: sizes added to one engine later do not show up in the other.
    QIconEngine* clone() const override { return new ButtonIconEngine(*this); }

private:
    // Picks the slot by area, in long long so that the product cannot overflow. A request of 20 by
    // 20 is 400: 256 is too small and 576 is enough, so the 24 pixel picture is painted. 40 by 40
    // is above 1024 and keeps the preset last slot, while an empty request takes the first. The
    // search relies on kPictureSizes being in ascending order.
    void Prepare(const QSize& request)
    {
        const long long wanted = static_cast<long long>(request.width()) * request.height();
        std::size_t slot = std::size(kPictureSizes) - 1;
        for (std::size_t i = 0; i < std::size(kPictureSizes); ++i)
            if (static_cast<long long>(kPictureSizes[i]) * kPictureSizes[i] >= wanted) {
                slot = i;
                break;
            }
        if (m_painted[slot])
            return;
        m_painted[slot] = true;
        m_icon.addPixmap(ToolButtonPicture(m_command, kPictureSizes[slot]));
    }

    int m_command;
    QIcon m_icon;
    // One flag for each entry of kPictureSizes, by the same index; a set flag means that m_icon
    // already holds that size.
    bool m_painted[std::size(kPictureSizes)] = {};
};

}  // namespace

QPixmap ToolButtonPicture(int command, int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined, so it has to be cleared before shapes that leave gaps
    // are drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 16 unit grid to the pixmap, pen widths included: at size 24 the factor is 1.5 and a
    // 0.8 stroke becomes 1.2 pixels wide.
    p.scale(size / 16.0, size / 16.0);
    Draw(p, command);
    return pixmap;
}

// The QIcon takes ownership of the engine and deletes it with its last copy.
QIcon ToolButtonIcon(int command)
{
    return QIcon(new ButtonIconEngine(command));
}
