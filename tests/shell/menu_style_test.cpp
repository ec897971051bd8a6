// The popup menus' own look: the colour routines against values worked out by hand from their formulas, the item
// metrics, the width rule, the toolbar images that the items take, and pictures of an open Debug menu and of a
// popup with a checked, a disabled and a default item.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <QToolBar>

#include <string>

#include "platform/command_ids.h"
#include "shell/main_frame.h"
#include "shell/menu_colors.h"
#include "shell/menu_style.h"
#include "shell/toolbars.h"
#include "shell_test_support.h"
#include "support/test_files.h"

namespace {

TEST(MenuColors, RgbToHls)
{
    struct Case {
        UiColor rgb;
        std::uint32_t hls;  // saturation, lightness, hue bytes
    };
    const Case cases[] = {
        {UiRgb(0, 0, 0), 0x000000},
        {UiRgb(255, 255, 255), 0x00FF00},    // lightness 510 / 510
        {UiRgb(100, 100, 100), 0x006400},    // grey: no hue, no saturation
        {UiRgb(255, 0, 0), 0xFF7FFF},        // hue 60 x 6 = 360, not above 360: 255; lightness 0.5 x 255 = 127
        {UiRgb(0, 255, 0), 0xFF7F55},        // hue 120: 85
        {UiRgb(0, 0, 255), 0xFF7FAA},        // hue 240: 170
        {UiRgb(200, 100, 50), 0x997D0E},     // hue 60 x (6 + 50/150) = 380, less 360: 20 -> 14; s 150/250 = 0.6
        {UiRgb(255, 128, 128), 0xFFBFFF},    // lightness 383/510 above 0.5: s = 127 / (510 - 383) = 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(UiRgbToHls(c.rgb), c.hls) << std::hex << c.rgb;
}

TEST(MenuColors, HueComponentAndHlsToRgb)
{
    struct Hue {
        double hue;
        int component;
    };
    // m1 0.2, m2 0.8: rising below 60, m2 to 180, falling to 240, m1 after; one turn added or taken.
    const Hue hues[] = {{30, 127}, {100, 204}, {210, 127}, {300, 51}, {-60, 51}, {400, 153}};
    for (const Hue& h : hues)
        EXPECT_EQ(UiHueComponent(0.2, 0.8, h.hue), h.component) << h.hue;

    struct Case {
        std::uint32_t hls;
        UiColor rgb;
    };
    const Case cases[] = {
        {0x006400, UiRgb(100, 100, 100)},  // no saturation: grey of the lightness byte
        {0xFF7FFF, UiRgb(254, 0, 0)},      // l 127/255: m2 = 2l, m1 0
        {0x997D0E, UiRgb(200, 99, 49)},    // h 14 x 360 / 255 = 19.76 degrees, m1 0.196, m2 0.784
        {0xFFBFFF, UiRgb(255, 127, 127)},  // l above 0.5: m2 = l + s - l s = 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(UiHlsToRgb(c.hls), c.rgb) << std::hex << c.hls;
}

TEST(MenuColors, AdjustMovesLightnessAndSaturationByPercents)
{
    EXPECT_EQ(UiAdjustColor(UiRgb(100, 100, 100), 20, 0), UiRgb(131, 131, 131));   // 100 + 155 x 20 / 100
    EXPECT_EQ(UiAdjustColor(UiRgb(100, 100, 100), -18, 0), UiRgb(82, 82, 82));    // 100 x 82 / 100
    // A grey given saturation takes hue 0: s 0 -> 127; l 100/255, m2 = l (1 + s) -> 149, m1 = 2l - m2 -> 50.
    EXPECT_EQ(UiAdjustColor(UiRgb(100, 100, 100), 0, 50), UiRgb(149, 50, 50));
    // (200, 100, 50): l 125 -> 125 + 130 x 50 / 100 = 190, s 153 -> 153 x 80 / 100 = 122, hue 14.
    EXPECT_EQ(UiAdjustColor(UiRgb(200, 100, 50), 50, -20), UiRgb(221, 179, 158));
    EXPECT_EQ(UiAdjustColor(UiRgb(255, 255, 255), -100, 0), UiRgb(0, 0, 0));
}

TEST(MenuMetrics, HeightsAndWidthRule)
{
    EXPECT_EQ(UiMenuItemHeight(13), 20);
    EXPECT_EQ(UiMenuSeparatorHeight(13), 8);
    EXPECT_EQ(UiMenuItemHeight(10), 20);  // never less than 16 + 4
    EXPECT_EQ(UiMenuItemHeight(20), 26);
    EXPECT_EQ(UiMenuSeparatorHeight(20), 12);
    EXPECT_EQ(UiMenuItemWidth(100, 0), 142);
    EXPECT_EQ(UiMenuItemWidth(100, 300), 442);  // a wide accelerator text is not cut to 8 bits

    const MenuItemText split = UiSplitMenuText("&Open...\tCtrl+O");
    EXPECT_EQ(split.label, "&Open...");
    EXPECT_EQ(split.accelerator, "Ctrl+O");
    EXPECT_EQ(UiSplitMenuText("E&xit").accelerator, "");
}

QSize ItemSize(QMenu& menu, QAction* action)
{
    QStyleOptionMenuItem opt;
    opt.initFrom(&menu);
    opt.text = action->text();
    opt.menuItemType = action->isSeparator()               ? QStyleOptionMenuItem::Separator
                       : action == menu.defaultAction()    ? QStyleOptionMenuItem::DefaultItem
                                                           : QStyleOptionMenuItem::Normal;
    return UiMenuStyle().sizeFromContents(QStyle::CT_MenuItem, &opt, {}, &menu);
}

TEST(MenuMetrics, APopupIsItsWidestLabelAndAcceleratorPlus42)
{
    k7test::QtApp();
    QMenu menu;
    QFont font = menu.font();
    font.setPixelSize(11);
    menu.setFont(font);
    const QFontMetrics fm(font);
    QAction* save = menu.addAction("Save &As");
    QAction* open = menu.addAction("&Open");
    QAction* separator = menu.addSeparator();
    // No accelerators: 42 wider than the widest label, its '&' left out.
    EXPECT_EQ(ItemSize(menu, open).width(), fm.horizontalAdvance("Save As") + 42);
    EXPECT_EQ(ItemSize(menu, save).height(), UiMenuItemHeight(fm.height()));
    EXPECT_EQ(ItemSize(menu, separator).height(), UiMenuSeparatorHeight(fm.height()));

    menu.addAction("E&xit\tAlt+F4");
    menu.addAction("&New\tCtrl+N");
    EXPECT_EQ(ItemSize(menu, open).width(), fm.horizontalAdvance("Save As") + fm.horizontalAdvance("Alt+F4") + 42);

    // The default item is measured in bold.
    menu.setDefaultAction(save);
    QFont bold = font;
    bold.setBold(true);
    const int widest = QFontMetrics(bold).horizontalAdvance("Save As") + fm.horizontalAdvance("Alt+F4") + 42;
    EXPECT_EQ(ItemSize(menu, open).width(), widest);
    // Measured once as the popup opens, the same.
    UiPrepareMenuPopup(menu);
    EXPECT_EQ(ItemSize(menu, open).width(), widest);
    EXPECT_EQ(ItemSize(menu, separator).height(), UiMenuSeparatorHeight(fm.height()));
}

TEST(MenuDrawing, StripSelectionCheckAndDisabledColours)
{
    k7test::QtApp();
    QMenu menu;
    menu.setStyle(&UiMenuStyle());
    QPixmap red(16, 16);
    red.fill(Qt::red);
    QAction* plain = menu.addAction("Plain");
    QAction* checked = menu.addAction("Checked");
    checked->setCheckable(true);
    checked->setChecked(true);
    QAction* disabled = menu.addAction(QIcon(red), "Disabled\tF9");
    disabled->setEnabled(false);
    QAction* image = menu.addAction(QIcon(red), "With image");
    menu.setDefaultAction(plain);
    menu.popup(QPoint(10, 10));
    menu.setActiveAction(image);
    QApplication::processEvents();
    const QImage picture = menu.grab().toImage();
    EXPECT_TRUE(picture.save(QString::fromStdString(k7test::ShellPictureFolder() + "/menu_items.png")));

    const QPalette pal = menu.palette();
    const auto shade = [](const QColor& c, int l, int s) {
        const UiColor v = UiAdjustColor(UiRgb(c.red(), c.green(), c.blue()), l, s);
        return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
    };
    const QColor face = pal.color(QPalette::Button);
    const QColor highlight = pal.color(QPalette::Highlight);
    const QRect plainRect = menu.actionGeometry(plain);
    EXPECT_EQ(picture.pixelColor(plainRect.left() + 10, plainRect.center().y()), shade(face, 20, 0));  // strip
    EXPECT_EQ(picture.pixelColor(plainRect.right() - 2, plainRect.center().y()), shade(face, 75, 0));
    const QRect checkRect = menu.actionGeometry(checked);
    EXPECT_EQ(picture.pixelColor(checkRect.left() + 1, checkRect.top() + 1), highlight);  // the box's border
    EXPECT_EQ(picture.pixelColor(checkRect.left() + 2, checkRect.top() + 2), shade(highlight, 70, -57));
    const QRect imageRect = menu.actionGeometry(image);
    EXPECT_EQ(picture.pixelColor(imageRect.left(), imageRect.top()), highlight);  // the selection's border
    EXPECT_EQ(picture.pixelColor(imageRect.right() - 2, imageRect.center().y()), shade(highlight, 70, -57));
    EXPECT_EQ(picture.pixelColor(imageRect.left() + 3, imageRect.top() + 3), QColor(Qt::red));  // image at (2, 2)
    EXPECT_EQ(picture.pixelColor(imageRect.left() + 19, imageRect.top() + 19), shade(highlight, 50, -66));
    const QRect disabledRect = menu.actionGeometry(disabled);
    // A grey silhouette at (3, 3), no image.
    EXPECT_EQ(picture.pixelColor(disabledRect.left() + 4, disabledRect.top() + 4), shade(face, -27, 0));
    menu.close();
}

class MenuImages : public k7test::ProgramWindowTest {};

TEST_F(MenuImages, ItemsTakeTheirToolbarButtonsImage)
{
    WriteFileBytes(Work("A.ASM"), "\tNOP\n");
    Start({Work("A.ASM")});
    QApplication::processEvents();
    QAction* go = Frame().ActionFor(kCmdDebugGo);
    ASSERT_NE(go, nullptr);
    auto* debug = qobject_cast<QMenu*>(go->parent());
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(debug->style(), &UiMenuStyle());
    Q_EMIT debug->aboutToShow();
    QAction* button = nullptr;
    for (QToolBar* bar : UiToolBars())
        for (QAction* a : bar->actions())
            if (!button && a->data().toInt() == kCmdDebugGo && !a->icon().isNull())
                button = a;
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(go->icon().cacheKey(), button->icon().cacheKey());
    QAction* dual = Frame().ActionFor(kCmdDualCpu0);
    ASSERT_NE(dual, nullptr);
    Q_EMIT qobject_cast<QMenu*>(dual->parent())->aboutToShow();
    EXPECT_TRUE(dual->icon().isNull());  // no toolbar has it

    debug->popup(Frame().mapToGlobal(QPoint(40, 40)));
    debug->setActiveAction(go);
    QApplication::processEvents();
    EXPECT_TRUE(debug->grab().save(QString::fromStdString(k7test::ShellPictureFolder() + "/debug_menu.png")));
    debug->close();
}

}  // namespace
