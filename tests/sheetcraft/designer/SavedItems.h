#pragma once
// The items of a written page file, read back item by item.

#include "keelbase/storage/Storage.h"
#include "keelbase/storage/StorageItem.h"
#include "keelbase/storage/StorageItems.h"
#include "keelbase/storage/StorageFormat.h"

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

}  // namespace designertest
