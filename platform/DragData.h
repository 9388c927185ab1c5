#pragma once
// The forms runtime's data object: dragged or dropped data in the system's
// clipboard formats (the format table of SystemClipboard.h), over a copy of
// the QMimeData it was made from. Late-bound callers and the drag events
// reach it by name: GetFormat, GetData, SetData, Clear and Files (Files(i)
// from 1, Files.Count, Files.Add, Files.Remove, Files.Clear). A drag source
// fills it; a format set without data is declared, and its data is asked
// for (OLESetData) only when a target wants it.

#include "platform/Api.h"
#include "platform/Object.h"
#include "platform/Variant.h"

#include <QStringList>

#include <memory>
#include <set>

class QMimeData;

namespace pw {

class DragData;

// The file list of one data object: every change changes the data's file
// list format (15).
class PW_PLATFORM_API DragDataFiles : public virtual Object {
public:
    DragDataFiles() = default;
    int32_t Count() const { return int32_t(files_.size()); }
    // Position 1 is the first file; outside 1..Count raises 9.
    QString Item(int32_t Index) const;
    // Before position Index (1 is the first), or at the end when missing;
    // outside 1..Count + 1 raises 9.
    void Add(const QString& FileName, const Variant& Index = Variant::missing());
    void Remove(int32_t Index);
    void Clear();
    const MemberTable* memberTable() const override;

private:
    friend class DragData;
    void changed();
    QStringList files_;
    DragData* owner_ = nullptr;  // the data object holds the list
};

class PW_PLATFORM_API DragData : public virtual Object {
public:
    // Copies what data carries; Nothing gives empty data.
    explicit DragData(const QMimeData* data = nullptr);
    ~DragData() override;
    // True for a format with data and for one declared without.
    bool GetFormat(int32_t format) const;
    // Text in format 1, the rich-text format or a registered one; a picture
    // object for 2 and 8; Empty when the format is absent or unreadable.
    Variant GetData(int32_t format) const;
    // Text in format 1 (the default), the rich-text format or a registered
    // one; a picture in 2 or 8; the files of a list of texts in 15. Data
    // Empty or missing declares the format without data. Another value or
    // format raises 461.
    void SetData(const Variant& Data = Variant::missing(), const Variant& DataFormat = Variant::missing());
    // Takes every format and file away.
    void Clear();
    // The data's own file list, the same object each time.
    Ref<DragDataFiles> Files() const { return files_; }
    const QMimeData* mimeData() const { return data_.get(); }
    // The formats declared without data.
    const std::set<int32_t>& declaredFormats() const { return declared_; }
    const MemberTable* memberTable() const override;

private:
    friend class DragDataFiles;
    void storeFiles();
    std::unique_ptr<QMimeData> data_;
    Ref<DragDataFiles> files_;
    std::set<int32_t> declared_;
};

}  // namespace pw
