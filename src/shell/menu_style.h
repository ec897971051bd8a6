// The main window's popup menus drawn in the program's own look: a light strip on the left with the toolbar image
// of the item's command, the label and the accelerator text, a box around the selected item, and colours made
// from the system palette by `UiAdjustColor`. The menus stay Qt menus; this style measures and draws their items.
#pragma once

#include <QProxyStyle>
#include <QString>

class QMenu;

// An item's height and a separator's for a font of this height.
int UiMenuItemHeight(int fontHeight);
int UiMenuSeparatorHeight(int fontHeight);
// A popup's width from its widest label and its widest accelerator text.
int UiMenuItemWidth(int widestLabel, int widestAccelerator);

// An item's text split at its first tab: the label before it, the accelerator after it (empty without a tab).
struct MenuItemText {
    QString label, accelerator;
};
MenuItemText UiSplitMenuText(const QString& text);

class CMenuStyle : public QProxyStyle {
public:
    CMenuStyle();
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
};

// The style that every popup of the main window uses (made once, owned by the application).
CMenuStyle& UiMenuStyle();

// Before a popup opens: it takes the menu style, and each item that has none yet takes the image of the first
// toolbar button with its command (kept from then on).
void UiPrepareMenuPopup(QMenu& menu);
