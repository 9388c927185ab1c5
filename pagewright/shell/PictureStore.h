#pragma once
// The main window's store of named pictures, each with its rectangle in
// pixels (left, top, width, height): the window frame's buttons, the
// sliders and the music window's controls. The art is ours: flat shapes
// drawn in code (docs/ARCHITECTURE.md lists them).

#include <QHash>
#include <QPixmap>
#include <QRect>
#include <QString>

namespace pagewright::shell {

struct StoredPicture {
    QPixmap picture;  // null for an entry that holds only a place
    QRect rect;
};

class PictureStore {
public:
    PictureStore();
    // An empty entry when the name is unknown.
    StoredPicture item(const QString& name) const { return items_.value(name); }
    bool contains(const QString& name) const { return items_.contains(name); }
    QStringList names() const { return items_.keys(); }

private:
    QHash<QString, StoredPicture> items_;
};

// Makes the program's store the window library's source of pictures and
// rectangles (the main window's load; the format dialog when it comes first).
void installPictureStoreSource();

}  // namespace pagewright::shell
