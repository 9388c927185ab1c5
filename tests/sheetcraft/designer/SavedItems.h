#pragma once
// The items of a written page file, read back item by item.

#include "PageDump.h"
#include "keelbase/storage/Storage.h"
#include "keelbase/storage/StorageItem.h"
#include "keelbase/storage/StorageItems.h"
#include "keelbase/storage/StorageFormat.h"
#include "sheetcraft/model/modCreator.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <vector>

namespace designertest {

struct SavedItem {
    QString key;
    int32_t flags = 0;
    QByteArray bytes;
    bool operator==(const SavedItem&) const = default;
};

inline std::vector<SavedItem> savedItems(const QString& file)
{
    std::vector<SavedItem> items;
    auto s = pw::makeRef<keelbase::Storage>();
    if (s->OpenIt(file) != keelbase::kOpenOk) return items;
    for (int32_t i = 0; i < s->Items()->Count(); ++i) {
        const auto item = s->Items()->fItemAt(i);
        items.push_back({item->Key(), item->fGetRecord().Flags, item->Bytes().toBytes()});
    }
    s->CloseIt();
    return items;
}

// Two page files hold the same items (keys, order, flags and bytes), and
// the page tool prints the same text for both.
inline void expectSameSavedFiles(const QString& a, const QString& b)
{
    const std::vector<SavedItem> x = savedItems(a), y = savedItems(b);
    ASSERT_EQ(x.size(), 4u);
    ASSERT_EQ(x.size(), y.size());
    for (size_t i = 0; i < x.size(); ++i) {
        EXPECT_EQ(x[i].key, y[i].key);
        EXPECT_EQ(x[i].flags, y[i].flags) << x[i].key.toStdString();
        EXPECT_TRUE(x[i].bytes == y[i].bytes) << x[i].key.toStdString();
    }
    const auto pageA = sheetcraft::modCreator::ReadPageFile(a, false);
    const auto pageB = sheetcraft::modCreator::ReadPageFile(b, false);
    ASSERT_TRUE(pageA && pageB);
    EXPECT_EQ(pgtool::pageDump(pageA), pgtool::pageDump(pageB));
}

}  // namespace designertest
