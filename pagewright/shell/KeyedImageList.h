#pragma once
// A list of small pictures, each under a key; keys compare without regard
// to case. Indexes count from 1 in the order pictures were added and move
// down when one is removed, so holders refer to pictures by key.

#include <QPixmap>
#include <QString>

#include <functional>
#include <vector>

namespace pagewright::shell {

class KeyedImageList {
public:
    explicit KeyedImageList(QSize size = QSize(16, 16)) : size_(size) {}
    // The main window's small list: its eleven pictures of our own, keyed
    // "无", "sysRoot", "PPT文档", "Word文档", "Excel文档", "Pdf文档", "文本",
    // "图片", "热区", "按钮", "视频".
    static KeyedImageList mainWindowSmallList();

    QSize imageSize() const { return size_; }
    int count() const { return int(items_.size()); }
    // The 1-based index of the first picture of that key; 0 when none.
    int find(const QString& key) const;
    // Adds the picture at the end; its index.
    int add(const QString& key, const QPixmap& picture);
    // Adds a picture drawn the first time it is asked for; its index.
    int addDrawn(const QString& key, std::function<QPixmap()> draw);
    // Removes the first picture of that key; false when none.
    bool remove(const QString& key);
    // Null for an unknown index or key.
    QPixmap picture(int index) const;
    QPixmap picture(const QString& key) const { return picture(find(key)); }
    QString key(int index) const;

private:
    struct Item {
        QString key;
        // Drawn on first use: the main window's list is made at start-up,
        // and most runs never show a picture of it.
        mutable QPixmap picture;
        mutable std::function<QPixmap()> draw;
    };
    QSize size_;
    std::vector<Item> items_;
};

}  // namespace pagewright::shell
