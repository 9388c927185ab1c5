#pragma once
// Qt's Fusion style, with the standard icons every window asks for as it
// is built or first painted (the bars' extension arrows, the tabs' close
// cross, the folder and file of a folder view) read from Qt's own pictures as the PNG files they are. Fusion reads
// them by file name, and Qt's image reader then asks every image-format
// plug-in whether it reads PNG before using its own reader: all ten
// plug-ins with TIFF, WebP, MNG, SVG and their libraries loaded into every
// process for a few small pictures. Here a plug-in loads only when a picture
// of its format is read.

#include "platform/skin/Api.h"

#include <QHash>
#include <QIcon>
#include <QProxyStyle>

namespace pw::skin {

class PW_SKIN_API FusionStyle : public QProxyStyle {
    Q_OBJECT
public:
    FusionStyle();

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    // Each icon read once: every bar asks as it is made.
    mutable QHash<int, QIcon> read_;
};

}  // namespace pw::skin
