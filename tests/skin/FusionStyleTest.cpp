// The Fusion style's standard icons read as PNG: the same pictures as Qt's
// Fusion gives, without loading the image-format plug-ins.

#include "WidgetApp.h"
#include "platform/skin/FusionStyle.h"

#include <QFile>
#include <QIcon>
#include <QStyleFactory>
#include <QStyleOption>

#include <gtest/gtest.h>

#include <memory>

namespace {

bool imagePluginLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

const QStyle::StandardPixmap kReadIcons[] = {QStyle::SP_ToolBarHorizontalExtensionButton,
                                             QStyle::SP_ToolBarVerticalExtensionButton, QStyle::SP_TabCloseButton,
                                             QStyle::SP_DirIcon, QStyle::SP_FileIcon};

}  // namespace

// Every size, mode and state of each icon, left to right and right to left.
TEST(FusionStyleIcons, SameAsFusion)
{
    testsupport::ScopedWidgetApp app;
    pw::skin::FusionStyle ours;
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QStyleOption option;
        option.direction = direction;
        for (QStyle::StandardPixmap sp : kReadIcons) {
            SCOPED_TRACE(testing::Message() << "icon " << int(sp) << " direction " << int(direction));
            const QIcon mine = ours.standardIcon(sp, &option), theirs = fusion->standardIcon(sp, &option);
            ASSERT_FALSE(mine.isNull());
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
                for (QIcon::State state : {QIcon::Off, QIcon::On}) {
                    const QList<QSize> sizes = theirs.availableSizes(mode, state);
                    EXPECT_EQ(mine.availableSizes(mode, state), sizes);
                    for (QSize size : sizes)
                        EXPECT_EQ(mine.pixmap(size, mode, state).toImage(), theirs.pixmap(size, mode, state).toImage())
                            << size.width() << "x" << size.height() << " mode " << mode << " state " << state;
                }
        }
    }
}

// In a process of its own (ALONE in this folder's CMakeLists.txt): nothing
// before has read a picture.
TEST(FusionStyleLoading, IconsLoadNoImagePlugin)
{
    testsupport::ScopedWidgetApp app;
    if (imagePluginLoaded()) GTEST_SKIP() << "an image plug-in was loaded before";
    pw::skin::FusionStyle ours;
    for (QStyle::StandardPixmap sp : kReadIcons) EXPECT_FALSE(ours.standardIcon(sp).pixmap(16).isNull());
    EXPECT_FALSE(imagePluginLoaded());
}
