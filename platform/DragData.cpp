/*
 * Keeps dragged data in a private QMimeData plus a set of formats declared without data, and maps
 * numeric formats to MIME types through the clipboard functions. The file list exists twice, as
 * strings in DragDataFiles and as URLs in the QMimeData; a change to the list goes through
 * changed() to storeFiles(), which rewrites the URLs. The list points back at its data object
 * until that object ends. SetData either declares a format or stores its data and withdraws the
 * declaration.
 */
#include "platform/DragData.h"

#include "platform/Binding.h"
#include "platform/Cp936.h"
#include "platform/Error.h"
#include "platform/Picture.h"
#include "platform/SystemClipboard.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QUrl>

namespace pw {

namespace {

// "The format does not match the data".
constexpr int32_t kFormatMismatch = 461;

// Positions count from 1. Add passes Count() + 1 as last, so the slot after the final file is
// accepted there; with last 0 every index raises.
void checkFilePosition(int32_t index, int32_t last)
{
    if (index < 1 || index > last) raise(err::kSubscriptOutOfRange, QStringLiteral("DataObjectFiles"));
}

}  // namespace

QString DragDataFiles::Item(int32_t Index) const
{
    checkFilePosition(Index, Count());
    return files_[Index - 1];
}

void DragDataFiles::Add(const QString& FileName, const Variant& Index)
{
    // With three files a missing Index gives 4, which passes the check against 4 and inserts at
    // offset 3, the end; Index 1 inserts at offset 0.
    const int32_t at = Index.isMissing() ? Count() + 1 : Index.toLong();
    checkFilePosition(at, Count() + 1);
    files_.insert(at - 1, FileName);
    changed();
}

void DragDataFiles::Remove(int32_t Index)
{
    checkFilePosition(Index, Count());
    files_.removeAt(Index - 1);
    changed();
}

void DragDataFiles::Clear()
{
    files_.clear();
    changed();
}

void DragDataFiles::changed()
{
    // Null once the data object has ended: a list that a caller still holds then changes only its
    // own strings.
    if (owner_) owner_->storeFiles();
}

const MemberTable* DragDataFiles::memberTable() const
{
    using bind::member;
    using P = DragDataFiles;
    static const MemberTable& table = permanentTable(MemberTable()
                                                         .get("Item", member(&P::Item), 0)
                                                         .get("Count", member(&P::Count))
                                                         .method("Add", member(&P::Add))
                                                         .method("Remove", member(&P::Remove))
                                                         .method("Clear", member(&P::Clear)));
    return &table;
}

DragData::DragData(const QMimeData* data) : data_(std::make_unique<QMimeData>()), files_(makeRef<DragDataFiles>())
{
    files_->owner_ = this;
    if (!data) return;
    for (const QString& type : data->formats())
        if (type != QLatin1String("application/x-qt-image")) data_->setData(type, data->data(type));
    // An image Qt holds only in memory has no bytes to copy.
    if (data->formats().contains(QStringLiteral("application/x-qt-image")))
        if (const pw::Ref<pw::Picture> picture = clipboard::pictureOf(data)) data_->setImageData(picture->image());
    // Assigned directly, not through Add, so the text/uri-list just copied is not rewritten.
    files_->files_ = clipboard::localFilesOf(data_.get());
}

// Callers may hold the list from Files() longer than this object, so its back pointer must not be
// left dangling.
DragData::~DragData() { files_->owner_ = nullptr; }

bool DragData::GetFormat(int32_t format) const
{
    return declared_.count(format) || clipboard::offers(data_.get(), format);
}

// Looks at the stored data alone and does not consult declared_, so GetFormat can answer true
// where this gives Empty.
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

void DragData::SetData(const Variant& Data, const Variant& DataFormat)
{
    const bool noData = Data.isMissing() || Data.isEmpty();
    // Data alone is taken as text and DataFormat alone declares that format; with neither there is
    // nothing to do.
    if (DataFormat.isMissing() && noData) raise(kFormatMismatch, QStringLiteral("DataObject.SetData"));
    const int32_t format = DataFormat.isMissing() ? clipboard::kFormatText : DataFormat.toLong();
    if (noData) {
        // Data already stored under this format stays in place.
        declared_.insert(format);
        return;
    }
    if (format == clipboard::kFormatBitmap || format == clipboard::kFormatDib) {
        const auto picture = Data.isObject() ? refCast<Picture>(Data.toObject()) : Ref<Picture>();
        if (!picture) raise(kFormatMismatch, QStringLiteral("DataObject.SetData"));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture->image().save(&buffer, "PNG");
        data_->setData(QStringLiteral("image/png"), png);
    } else if (format == clipboard::kFormatFileList) {
        if (Data.isObject()) raise(kFormatMismatch, QStringLiteral("DataObject.SetData"));
        // Replaces the whole list; storeFiles must follow, because a direct assignment does not
        // reach the QMimeData.
        files_->files_ = QStringList{Data.toString()};
        storeFiles();
    } else if (format == clipboard::kFormatText) {
        data_->setText(Data.toString());
    } else if (format == clipboard::kFormatRichText) {
        // Stored as code page 936 bytes, whereas the formats of the next branch are stored as
        // UTF-8.
        data_->setData(clipboard::mimeTypeOf(format), cp936::encode(Data.toString()));
    } else if (const QString type = clipboard::mimeTypeOf(format); !type.isEmpty()) {
        data_->setData(type, Data.toString().toUtf8());
    } else {
        raise(kFormatMismatch, QStringLiteral("DataObject.SetData"));
    }
    // Reached only when a branch above has run through; a raise leaves an earlier declaration
    // standing.
    declared_.erase(format);
}

void DragData::Clear()
{
    // Pointers taken earlier from mimeData() end here, while the list object stays the same and is
    // only emptied.
    data_ = std::make_unique<QMimeData>();
    declared_.clear();
    files_->files_.clear();
}

void DragData::storeFiles()
{
    QList<QUrl> urls;
    for (const QString& file : files_->files_) urls << QUrl::fromLocalFile(file);
    // An empty list removes the format instead of leaving one with no files in it.
    if (urls.isEmpty())
        data_->removeFormat(QStringLiteral("text/uri-list"));
    else
        data_->setUrls(urls);
    declared_.erase(clipboard::kFormatFileList);
}

const MemberTable* DragData::memberTable() const
{
    using bind::member;
    using P = DragData;
    static const MemberTable& table = permanentTable(MemberTable()
                                                         .method("GetFormat", member(&P::GetFormat))
                                                         .method("GetData", member(&P::GetData))
                                                         .method("SetData", member(&P::SetData))
                                                         .method("Clear", member(&P::Clear))
                                                         .get("Files", member(&P::Files)));
    return &table;
}

}  // namespace pw
