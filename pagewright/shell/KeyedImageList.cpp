/*
 * Keeps pictures in one vector in the order they were added and finds them by a linear search over
 * their keys. Callers see indexes from 1, so 0 can mean "not found", and picture() answers that 0
 * with a null pixmap. An entry holds either a finished picture or a function that draws it, which
 * picture() runs once and then drops.
 */
#include "pagewright/shell/KeyedImageList.h"

#include <QPainter>

namespace pagewright::shell {

namespace {

// A 16 × 16 sheet with a folded corner, a coloured band and a letter.
QPixmap smallSheet(QColor band, const QString& letter)
{
    QPixmap picture(16, 16);
    // A new pixmap's content is undefined until it is filled.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QColor(0x5A, 0x5A, 0x5A));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygon({QPoint(2, 0), QPoint(10, 0), QPoint(13, 3), QPoint(13, 15), QPoint(2, 15)}));
    // An invalid colour gives the plain sheet, and the letter is then ignored; the first row of
    // the main window's list uses this.
    if (band.isValid()) {
        p.fillRect(QRect(3, 9, 10, 6), band);
        QFont font = p.font();
        font.setPixelSize(7);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(3, 9, 10, 6), Qt::AlignCenter, letter);
    }
    return picture;
}

}  // namespace

KeyedImageList KeyedImageList::mainWindowSmallList()
{
    KeyedImageList list;
    const struct {
        const char16_t* key;
        QColor band;
        const char* letter;
    } rows[] = {
        {u"无", QColor(), ""},
        {u"sysRoot", QColor(0x1F, 0x4E, 0x8C), "R"},
        {u"PPT文档", QColor(0xC5, 0x4B, 0x1E), "P"},
        {u"Word文档", QColor(0x2B, 0x57, 0x9A), "W"},
        {u"Excel文档", QColor(0x21, 0x73, 0x46), "X"},
        {u"Pdf文档", QColor(0xB3, 0x0B, 0x00), "A"},
        {u"文本", QColor(0x60, 0x60, 0x60), "T"},
        {u"图片", QColor(0x7A, 0x3E, 0xA0), "I"},
        {u"热区", QColor(0xE0, 0x8A, 0x00), "H"},
        {u"按钮", QColor(0x00, 0x80, 0x80), "B"},
        {u"视频", QColor(0x20, 0x20, 0x20), "V"},
    };
    for (const auto& row : rows) {
        // Copied into the function by value: it runs long after rows has gone out of scope.
        const QColor band = row.band;
        const QString letter = QString::fromLatin1(row.letter);
        list.addDrawn(QString::fromUtf16(row.key), [band, letter] { return smallSheet(band, letter); });
    }
    return list;
}

int KeyedImageList::find(const QString& key) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].key.compare(key, Qt::CaseInsensitive) == 0) return int(i) + 1;
    return 0;
}

int KeyedImageList::add(const QString& key, const QPixmap& picture)
{
    // Duplicate keys are accepted, but a lookup by key keeps finding the earlier entry until that
    // one is removed.
    items_.push_back({key, picture, {}});
    return count();
}

int KeyedImageList::addDrawn(const QString& key, std::function<QPixmap()> draw)
{
    items_.push_back({key, QPixmap(), std::move(draw)});
    return count();
}

bool KeyedImageList::remove(const QString& key)
{
    const int at = find(key);
    if (at == 0) return false;
    // Later entries move down by one: after removing index 2 of 3, the old 3 answers to 2.
    items_.erase(items_.begin() + (at - 1));
    return true;
}

QPixmap KeyedImageList::picture(int index) const
{
    if (index < 1 || index > count()) return QPixmap();
    const Item& item = items_[size_t(index - 1)];
    if (item.draw) {
        // The draw function must not add to or remove from this list, since item refers into the
        // vector.
        item.picture = item.draw();
        item.draw = nullptr;
    }
    return item.picture;
}

QString KeyedImageList::key(int index) const
{
    return index >= 1 && index <= count() ? items_[size_t(index - 1)].key : QString();
}

}  // namespace pagewright::shell
