#include "platform/DragData.h"

#include "platform/Binding.h"
#include "platform/Error.h"
#include "platform/SystemClipboard.h"

#include <QImage>
#include <QMimeData>

namespace pw {

QString DragDataFiles::Item(int32_t Index) const
{
    if (Index < 1 || Index > Count()) raise(err::kSubscriptOutOfRange, QStringLiteral("DataObjectFiles.Item"));
    return files_[Index - 1];
}

const MemberTable* DragDataFiles::memberTable() const
{
    using bind::member;
    static const MemberTable& table = permanentTable(
        MemberTable().get("Item", member(&DragDataFiles::Item), 0).get("Count", member(&DragDataFiles::Count)));
    return &table;
}

DragData::DragData(const QMimeData* data) : data_(std::make_unique<QMimeData>())
{
    if (!data) return;
    for (const QString& type : data->formats())
        if (type != QLatin1String("application/x-qt-image")) data_->setData(type, data->data(type));
    // An image Qt holds only in memory has no bytes to copy.
    if (data->formats().contains(QStringLiteral("application/x-qt-image")))
        if (const pw::Ref<pw::Picture> picture = clipboard::pictureOf(data)) data_->setImageData(picture->image());
}

DragData::~DragData() = default;

bool DragData::GetFormat(int32_t format) const { return clipboard::offers(data_.get(), format); }

Variant DragData::GetData(int32_t format) const
{
    if (format == clipboard::kFormatBitmap || format == clipboard::kFormatDib) {
        if (const Ref<Picture> picture = clipboard::pictureOf(data_.get())) return Variant(Ref<Object>(picture));
        return {};
    }
    if (format == clipboard::kFormatMetafilePict || format == clipboard::kFormatEnhMetafile) {
        if (const Ref<Picture> picture = clipboard::metafilePictureOf(data_.get(), format))
            return Variant(Ref<Object>(picture));
        return {};
    }
    if (const std::optional<QString> text = clipboard::textOf(data_.get(), format)) return Variant(*text);
    return {};
}

Ref<DragDataFiles> DragData::Files() const { return makeRef<DragDataFiles>(clipboard::localFilesOf(data_.get())); }

const MemberTable* DragData::memberTable() const
{
    using bind::member;
    static const MemberTable& table = permanentTable(MemberTable()
                                                         .method("GetFormat", member(&DragData::GetFormat))
                                                         .method("GetData", member(&DragData::GetData))
                                                         .get("Files", member(&DragData::Files)));
    return &table;
}

}  // namespace pw
