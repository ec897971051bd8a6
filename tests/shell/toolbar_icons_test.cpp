// The toolbar buttons' pictures, painted a size at a time as they are asked for, answer every request (any size,
// screen scale, mode and state, in any order) with the same pixels and sizes as an ordinary icon holding every
// size painted at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>

#include <string>

#include "platform/command_ids.h"
#include "shell/toolbar_icons.h"
#include "shell_test_support.h"

namespace {

// Every size painted up front, as an icon of pixmaps holds them.
QIcon AllSizesIcon(int command)
{
    QIcon icon;
    for (int side : {16, 24, 32})
        icon.addPixmap(ToolButtonPicture(command, side));
    return icon;
}

// Commands with pictures of their own of every kind (sheets, letters, arrows, marks) and one without (a plain mark).
const int kCommands[] = {kCmdFileNew, kCmdFileOpen, kEditCmdCut, kEditCmdFind, kCmdDebugGo,
                         kCmdDebugToggleBreakpoint, kCmdDebugRemoveAllBreakpoints, kCmdBuild, kCmdViewMemory, 1};
const int kSides[] = {48, 8, 16, 20, 24, 30, 32, 12};
const qreal kRatios[] = {1.0, 1.5, 2.0};
const QIcon::Mode kModes[] = {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected};
const QIcon::State kStates[] = {QIcon::Off, QIcon::On};

std::string What(int command, int side, qreal ratio, QIcon::Mode mode, QIcon::State state)
{
    return "command " + std::to_string(command) + " side " + std::to_string(side) + " ratio " +
           std::to_string(ratio) + " mode " + std::to_string(mode) + " state " + std::to_string(state);
}

QImage Pixels(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST(ToolbarIcons, PixmapsAndSizesAreThoseOfEverySizePaintedAtOnce)
{
    k7test::QtApp();
    for (int command : kCommands) {
        const QIcon eager = AllSizesIcon(command);
        // One icon takes every request in turn (each answer after some sizes are painted); a fresh one answers
        // each request as its first.
        const QIcon lazy = ToolButtonIcon(command);
        for (int side : kSides)
            for (qreal ratio : kRatios)
                for (QIcon::Mode mode : kModes)
                    for (QIcon::State state : kStates) {
                        SCOPED_TRACE(What(command, side, ratio, mode, state));
                        const QSize size(side, side);
                        const QPixmap want = eager.pixmap(size, ratio, mode, state);
                        ASSERT_FALSE(want.isNull());
                        for (const QIcon& icon : {lazy, ToolButtonIcon(command)}) {
                            const QPixmap got = icon.pixmap(size, ratio, mode, state);
                            EXPECT_EQ(got.size(), want.size());
                            EXPECT_EQ(got.devicePixelRatio(), want.devicePixelRatio());
                            EXPECT_EQ(Pixels(got), Pixels(want));
                        }
                        EXPECT_EQ(ToolButtonIcon(command).actualSize(size, mode, state),
                                  eager.actualSize(size, mode, state));
                        EXPECT_EQ(lazy.actualSize(size, mode, state), eager.actualSize(size, mode, state));
                    }
        for (QIcon::Mode mode : kModes)
            for (QIcon::State state : kStates)
                EXPECT_EQ(ToolButtonIcon(command).availableSizes(mode, state), eager.availableSizes(mode, state))
                    << What(command, 0, 1, mode, state);
        EXPECT_FALSE(ToolButtonIcon(command).isNull());
    }
}

TEST(ToolbarIcons, PaintedIntoARectangleAsEverySizePaintedAtOnce)
{
    k7test::QtApp();
    for (int command : {int{kCmdFileNew}, int{kCmdDebugGo}, 1})
        for (int side : kSides)
            for (qreal ratio : kRatios)
                for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
                    SCOPED_TRACE(What(command, side, ratio, mode, QIcon::Off));
                    auto paint = [&](const QIcon& icon) {
                        QImage image(QSize(60, 60) * ratio, QImage::Format_ARGB32_Premultiplied);
                        image.setDevicePixelRatio(ratio);
                        image.fill(Qt::white);
                        QPainter painter(&image);
                        icon.paint(&painter, QRect(3, 5, side, side), Qt::AlignCenter, mode);
                        return image;
                    };
                    EXPECT_EQ(paint(ToolButtonIcon(command)), paint(AllSizesIcon(command)));
                }
}

}  // namespace
