#pragma once
// The main window's named pictures as the window library reads them: the
// shell installs its picture store here, so that the layered frame, the
// slider and the music list below it draw the same art and place their
// controls at the same rectangles.

#include <QPixmap>
#include <QRect>
#include <QString>

#include <functional>

namespace pagewright {

struct StoreEntry {
    QPixmap picture;  // null for an entry that holds only a place
    QRect rect;       // left, top, width, height in pixels
};

using StorePictureSource = std::function<StoreEntry(const QString& name)>;
void setStorePictureSource(StorePictureSource source);
bool hasStorePictureSource();
// A null pixmap when no source is installed or the name is unknown.
QPixmap storePicture(const QString& name);
// An empty rectangle when no source is installed or the name is unknown.
QRect storeRect(const QString& name);

}  // namespace pagewright
