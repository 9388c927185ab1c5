#pragma once
// The main window's named pictures as the window library reads them: the
// shell installs its picture store here, so that the layered frame and
// slider below it draw the same art.

#include <QPixmap>
#include <QString>

#include <functional>

namespace pagewright {

using StorePictureSource = std::function<QPixmap(const QString& name)>;
void setStorePictureSource(StorePictureSource source);
bool hasStorePictureSource();
// A null pixmap when no source is installed or the name is unknown.
QPixmap storePicture(const QString& name);

}  // namespace pagewright
