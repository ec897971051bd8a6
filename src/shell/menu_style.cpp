/*
 * Measures and paints popup menu items in place of the platform style, and passes everything else
 * on to QProxyStyle. UiPrepareMenuPopup runs first: it installs the shared style, stores the
 * widest label and accelerator widths as properties of the menu, and gives items their toolbar
 * images. Qt then asks sizeFromContents for each item's size, which reads those properties, and
 * drawControl paints into the resulting rectangle. Measuring and painting rely on the same left
 * and right offsets, so a change to one side must be matched in the other.
 */
#include "shell/menu_style.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionMenuItem>
#include <QToolBar>

#include <algorithm>

#include "shell/menu_colors.h"
#include "shell/toolbars.h"

namespace {

constexpr int kStripWidth = 22;   // the image strip on the left
constexpr int kTextLeft = 30;     // where labels and separators start
constexpr int kRightKeep = 12;    // kept free right of the accelerator
constexpr char kImageTaken[] = "k7MenuImageTaken";

// Goes through the packed colour form and back; the base colour's alpha is not carried over.
QColor Shade(const QColor& base, int lightness, int saturation)
{
    const UiColor c = UiAdjustColor(UiRgb(base.red(), base.green(), base.blue()), lightness, saturation);
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// The ampersand that marks a mnemonic is not painted, so it must not count in the width. Only the
// first goes: a literal "&&" leaves one, as it is drawn.
QString WithoutFirstAmpersand(QString text)
{
    const qsizetype at = text.indexOf('&');
    if (at >= 0)
        text.remove(at, 1);
    return text;
}

QFont ItemFont(QFont font, bool isDefault)
{
    font.setBold(isDefault);
    return font;
}

// Names of the dynamic properties in which UiPrepareMenuPopup leaves the widths on the menu for
// sizeFromContents.
constexpr char kWidestLabel[] = "k7MenuWidestLabel";
constexpr char kWidestAccelerator[] = "k7MenuWidestAccelerator";

// Both widths are running maxima that the caller starts at 0; an empty part leaves its maximum
// unchanged. The default item is measured in bold because it is painted in bold, which is usually
// wider.
void MeasureText(const QFont& font, const QString& text, bool isDefault, int& label, int& accelerator)
{
    const MenuItemText parts = UiSplitMenuText(text);
    const QFontMetrics fm(ItemFont(font, isDefault));
    if (!parts.label.isEmpty())
        label = std::max(label, fm.horizontalAdvance(WithoutFirstAmpersand(parts.label)));
    if (!parts.accelerator.isEmpty())
        accelerator = std::max(accelerator, fm.horizontalAdvance(WithoutFirstAmpersand(parts.accelerator)));
}

// The widest label and the widest accelerator text over the popup's items.
void MeasureItems(const QMenu& menu, int& label, int& accelerator)
{
    for (QAction* action : menu.actions())
        if (!action->isSeparator() && action->isVisible())
            MeasureText(menu.font(), action->text(), action == menu.defaultAction(), label, accelerator);
}

// The image's one-colour shape at a point.
void DrawSilhouette(QPainter& p, const QPixmap& image, const QPoint& at, const QColor& colour)
{
    QPixmap shape(image.size());
    shape.fill(Qt::transparent);
    QPainter sp(&shape);
    sp.drawPixmap(0, 0, image);
    // SourceIn keeps the alpha of the image already drawn and replaces its colours, so the fill
    // shows only where the image is opaque.
    sp.setCompositionMode(QPainter::CompositionMode_SourceIn);
    sp.fillRect(shape.rect(), colour);
    // Painting on the pixmap has to end before the pixmap is itself drawn.
    sp.end();
    p.drawPixmap(at, shape);
}

}  // namespace

// Font height 12 gives max(14, 16) + 4 = 20; height 15 gives 17 + 4 = 21.
int UiMenuItemHeight(int fontHeight) { return std::max(fontHeight + 2, 16) + 4; }
int UiMenuSeparatorHeight(int fontHeight) { return fontHeight / 2 + 2; }
// The 42 equals kTextLeft plus kRightKeep (30 + 12), so it must change with them. Widths 80 and 40
// give 162: the label spans 30 to 110 and the accelerator 110 to 150, leaving 12 at the right.
int UiMenuItemWidth(int widestLabel, int widestAccelerator) { return widestLabel + widestAccelerator + 42; }

// "Copy\tCtrl+C" gives "Copy" and "Ctrl+C". Any further tab stays in the accelerator part.
MenuItemText UiSplitMenuText(const QString& text)
{
    const qsizetype tab = text.indexOf('\t');
    if (tab < 0)
        return {text, {}};
    return {text.left(tab), text.mid(tab + 1)};
}

CMenuStyle::CMenuStyle() = default;

int CMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_MenuHMargin:
    case PM_MenuVMargin: return 0;
    case PM_MenuPanelWidth: return 1;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize CMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                   const QWidget* widget) const
{
    // The cast gives null for a null option or one of another type, and the base style then
    // answers.
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type != CT_MenuItem || !item)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    const QFont font = widget ? widget->font() : item->font;
    const int fontHeight = QFontMetrics(font).height();
    if (item->menuItemType == QStyleOptionMenuItem::Separator)
        return {kTextLeft, UiMenuSeparatorHeight(fontHeight)};
    // Every item of the popup is as wide as its widest label and its widest accelerator together: measured when
    // the popup is prepared, else here.
    const auto* menu = qobject_cast<const QMenu*>(widget);
    int label = 0, accelerator = 0;
    // The property is invalid until the popup has been prepared once. The stored widths are those
    // of the last preparation, so item texts changed later count only after the next one.
    if (menu && menu->property(kWidestLabel).isValid()) {
        label = menu->property(kWidestLabel).toInt();
        accelerator = menu->property(kWidestAccelerator).toInt();
    } else if (menu) {
        MeasureItems(*menu, label, accelerator);
    } else {
        MeasureText(font, item->text, item->menuItemType == QStyleOptionMenuItem::DefaultItem, label, accelerator);
    }
    return {UiMenuItemWidth(label, accelerator), UiMenuItemHeight(fontHeight)};
}

void CMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuItem || !item) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const QRect r = item->rect;
    const QPalette& pal = item->palette;
    const QColor face = pal.color(QPalette::Button);
    const QColor highlight = pal.color(QPalette::Highlight);
    const bool enabled = item->state & State_Enabled;
    // A separator is never treated as selected, so it always gets the strip and the plain
    // background under its line.
    const bool selected = (item->state & State_Selected) && item->menuItemType != QStyleOptionMenuItem::Separator;
    const bool checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
    painter->save();

    if (selected) {
        painter->setPen(highlight);
        painter->setBrush(enabled ? Shade(highlight, 70, -57) : Shade(face, 73, 0));
        // An outline one pixel wide reaches one pixel past the rectangle's width and height, so
        // the rectangle is shrunk to stay inside the item.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
    } else {
        painter->fillRect(QRect(r.left(), r.top(), kStripWidth, r.height()), Shade(face, 20, 0));
        painter->fillRect(QRect(r.left() + kStripWidth, r.top(), r.width() - kStripWidth, r.height()),
                          Shade(face, 75, 0));
    }
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        painter->setPen(Shade(face, -18, 0));
        const int y = r.top() + r.height() / 2;
        painter->drawLine(r.left() + kTextLeft, y, r.right() - 1, y);
        painter->restore();
        return;
    }

    const MenuItemText parts = UiSplitMenuText(item->text);
    if (!parts.label.isEmpty()) {
        painter->setPen(enabled ? pal.color(QPalette::WindowText) : Shade(face, -18, 0));
        painter->setFont(ItemFont(item->font, item->menuItemType == QStyleOptionMenuItem::DefaultItem));
        int flags = Qt::AlignVCenter | Qt::TextSingleLine;
        // Either flag keeps the ampersand itself from being painted; the style hint only decides
        // whether the letter after it is underlined.
        flags |= styleHint(SH_UnderlineShortcut, item, widget) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
        painter->drawText(QRect(r.left() + kTextLeft, r.top(), r.width() - kTextLeft, r.height()),
                          flags | Qt::AlignLeft, parts.label);
        if (!parts.accelerator.isEmpty())
            painter->drawText(QRect(r.left(), r.top(), r.width() - kRightKeep, r.height()), flags | Qt::AlignRight,
                              parts.accelerator);
    }

    // The box is painted after the background and before the image, so that a checked item's image
    // lies on top of it.
    QColor box;
    if (checked) {
        box = !enabled ? Shade(face, 73, 0) : selected ? Shade(highlight, 50, -50) : Shade(highlight, 70, -57);
        painter->setPen(highlight);
        painter->setBrush(box);
        painter->drawRect(QRect(QPoint(r.left() + 1, r.top() + 1), QPoint(r.left() + 19, r.bottom() - 1)));
    }
    // A disabled item shows only a one-colour shape of its image. A selected, unchecked one has
    // the image moved up and left to (2, 2) over a shadow at (4, 4), so it seems raised; otherwise
    // the image sits at (3, 3).
    if (!item->icon.isNull()) {
        const QPixmap image = item->icon.pixmap(QSize(16, 16), QIcon::Normal);
        const QPoint at = r.topLeft();
        if (!enabled)
            DrawSilhouette(*painter, image, at + QPoint(3, 3), Shade(face, -27, 0));
        else if (selected && !checked)
            DrawSilhouette(*painter, image, at + QPoint(4, 4), Shade(highlight, 50, -66));
        if (enabled)
            painter->drawPixmap(at + (selected && !checked ? QPoint(2, 2) : QPoint(3, 3)), image);
    } else if (checked) {
        // The check mark on the box, 5 pixels in and 3 down.
        painter->setPen(QPen(enabled ? pal.color(QPalette::WindowText) : Shade(face, -18, 0), 2));
        const QPoint o = r.topLeft() + QPoint(5, 3);
        // For an item 20 high, h is min(14, 13) = 13, and the stroke runs through (1, 6), (4, 10)
        // and (10, 2) from o.
        const int h = std::min(r.height() - 6, 13);
        painter->drawPolyline(QPolygon({o + QPoint(1, h / 2), o + QPoint(4, h - 3), o + QPoint(10, 2)}));
    }
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        // Copying into the base option keeps the item's state and palette for the arrow while its
        // rectangle is narrowed to the space kept free at the right.
        QStyleOption arrow(*item);
        arrow.rect = QRect(r.right() - kRightKeep, r.top(), kRightKeep, r.height());
        proxy()->drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
    }
    painter->restore();
}

CMenuStyle& UiMenuStyle()
{
    // The application deletes the style as its child, and QPointer then turns null, so no dangling
    // pointer is left. The application object must exist at the first call for the style to get
    // its owner.
    static QPointer<CMenuStyle> style;
    if (!style) {
        style = new CMenuStyle;
        style->setParent(qApp);
    }
    return *style;
}

void UiPrepareMenuPopup(QMenu& menu)
{
    // QWidget::setStyle does not take ownership, so many menus can share the one style. Setting it
    // again is skipped, since that would repolish the menu for nothing.
    if (menu.style() != &UiMenuStyle())
        menu.setStyle(&UiMenuStyle());
    // Measured anew at each call, because item texts, visibility and the default item may have
    // changed since the last opening.
    int label = 0, accelerator = 0;
    MeasureItems(menu, label, accelerator);
    menu.setProperty(kWidestLabel, label);
    menu.setProperty(kWidestAccelerator, accelerator);
    const std::vector<QToolBar*> bars = UiToolBars();
    for (QAction* action : menu.actions()) {
        if (action->isSeparator() || action->menu() || !action->data().isValid() ||
            action->property(kImageTaken).toBool())
            continue;
        // Marked before the search, so an action whose command is on no toolbar is not looked up
        // again, even if a button for it appears later.
        action->setProperty(kImageTaken, true);
        const int id = action->data().toInt();
        for (QToolBar* bar : bars) {
            const auto buttons = bar->actions();
            const auto button = std::find_if(buttons.begin(), buttons.end(), [id](QAction* a) {
                return !a->isSeparator() && a->data().isValid() && a->data().toInt() == id && !a->icon().isNull();
            });
            if (button != buttons.end()) {
                action->setIcon((*button)->icon());
                // The first match in the order of UiToolBars wins.
                break;
            }
        }
    }
}
