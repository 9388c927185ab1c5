#pragma once
// Dragged or dropped data in the system's clipboard formats (the format
// table of SystemClipboard.h), over a copy of the QMimeData it was made
// from. Late-bound callers and the drag events reach it by name: GetFormat,
// GetData and Files (Files(i) from 1, Files.Count).

#include "platform/Api.h"
#include "platform/Object.h"
#include "platform/Variant.h"

#include <QStringList>

#include <memory>

class QMimeData;

namespace pw {

class PW_PLATFORM_API DragDataFiles : public virtual Object {
public:
    explicit DragDataFiles(QStringList files) : files_(std::move(files)) {}
    int32_t Count() const { return int32_t(files_.size()); }
    // Position 1 is the first file; outside 1..Count raises 9.
    QString Item(int32_t Index) const;
    const MemberTable* memberTable() const override;

private:
    QStringList files_;
};

class PW_PLATFORM_API DragData : public virtual Object {
public:
    // Copies what data carries; Nothing gives empty data.
    explicit DragData(const QMimeData* data);
    ~DragData() override;
    bool GetFormat(int32_t format) const;
    // Text in format 1, the rich-text format or a registered one; a picture
    // object for 2 and 8; Empty when the format is absent or unreadable.
    Variant GetData(int32_t format) const;
    // The local files of a file list.
    Ref<DragDataFiles> Files() const;
    const QMimeData* mimeData() const { return data_.get(); }
    const MemberTable* memberTable() const override;

private:
    std::unique_ptr<QMimeData> data_;
};

}  // namespace pw
