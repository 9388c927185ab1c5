/*
 * Serves a handful of standard icons straight from the PNG pictures built into Qt and hands the
 * rest to Fusion, its base style. A request first passes the icon-theme check, then looks in a
 * hash kept on the style object, and reads pictures just on a miss. One picture that cannot be
 * read makes the whole icon null, which sends that request to the base style and stores nothing.
 */
#include "platform/skin/FusionStyle.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QStyleFactory>
#include <QStyleOption>

#include <initializer_list>

namespace pw::skin {
namespace {

struct Picture {
    const char* name;  // under Qt's common style pictures, without ".png"
    QIcon::Mode mode;
    QIcon::State state;
};

// The icon Fusion makes for these, or a null icon when a picture is missing.
QIcon readIcon(std::initializer_list<Picture> pictures)
{
    QIcon icon;
    for (const Picture& p : pictures) {
        QImageReader reader(
            QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1.png").arg(QLatin1String(p.name)), "png");
        // Detection is off so the reader goes by the "png" format given above and does not probe
        // the contents for others.
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (image.isNull()) return {};
        icon.addPixmap(QPixmap::fromImage(image), p.mode, p.state);
    }
    return icon;
}

}  // namespace

FusionStyle::FusionStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QIcon FusionStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    constexpr QIcon::Mode normal = QIcon::Normal;
    constexpr QIcon::State off = QIcon::Off, on = QIcon::On;
    // A desktop's icon theme answers folders and files before these.
    if ((icon == SP_DirIcon || icon == SP_FileIcon) && QGuiApplication::desktopSettingsAware() &&
        !QIcon::themeName().isEmpty())
        return QProxyStyle::standardIcon(icon, option, widget);
    // The option's direction decides when there is an option; the application's direction counts
    // only without one.
    const bool rtl = (option && option->direction == Qt::RightToLeft) || (!option && QGuiApplication::isRightToLeft());
    // Doubling the icon number leaves the low bit free for the mirrored arrow, so the two
    // directions of icon n sit at 2n and 2n + 1 and no other icon shares either key.
    const int key = int(icon) * 2 + (rtl && icon == SP_ToolBarHorizontalExtensionButton);
    // This lookup comes after the theme test, so an icon theme set later still wins over a stored
    // folder or file icon.
    if (const auto at = read_.constFind(key); at != read_.cend()) return *at;
    QIcon read;
    switch (icon) {
        case SP_ToolBarHorizontalExtensionButton:
            if (rtl)
                read = readIcon({{"toolbar-ext-h-rtl-8", normal, off},
                                 {"toolbar-ext-h-rtl-16", normal, off},
                                 {"toolbar-ext-h-rtl-32", normal, off}});
            else
                read = readIcon({{"toolbar-ext-h-8", normal, off},
                                 {"toolbar-ext-h-16", normal, off},
                                 {"toolbar-ext-h-32", normal, off}});
            break;
        case SP_ToolBarVerticalExtensionButton:
            read = readIcon({{"toolbar-ext-v-5", normal, off},
                             {"toolbar-ext-v-10", normal, off},
                             {"toolbar-ext-v-20", normal, off}});
            break;
        case SP_TabCloseButton:
            read = readIcon({{"standardbutton-closetab-16", normal, off},
                             {"standardbutton-closetab-32", normal, off},
                             {"standardbutton-closetab-down-16", normal, on},
                             {"standardbutton-closetab-down-32", normal, on},
                             {"standardbutton-closetab-hover-16", QIcon::Active, off},
                             {"standardbutton-closetab-hover-32", QIcon::Active, off}});
            break;
        case SP_DirIcon:
            read = readIcon({{"dirclosed-16", normal, off},
                             {"diropen-16", normal, on},
                             {"dirclosed-32", normal, off},
                             {"diropen-32", normal, on},
                             {"dirclosed-128", normal, off},
                             {"diropen-128", normal, on}});
            break;
        case SP_FileIcon:
            read = readIcon({{"file-16", normal, off}, {"file-32", normal, off}, {"file-128", normal, off}});
            break;
        default: break;
    }
    // Null here means an icon the switch does not handle or a failed read. Neither is stored, so
    // the base style is asked again next time.
    if (read.isNull()) return QProxyStyle::standardIcon(icon, option, widget);
    read_.insert(key, read);
    return read;
}

}  // namespace pw::skin
