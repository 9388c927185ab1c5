#pragma once
// One part of a multipart/form-data body: a value part (text, or any other
// value as a property-bag image naming its type code) or a file part. It is
// made from a value, from a local file, or from the bytes of a received
// part, and writes itself back to bytes.
//
// One part on the wire (texts in code page 936; the delimiter lines around
// it belong to the body, HTTPContentDetails):
//   Content-Disposition: form-data; name="<Name>"[; filename="<Key>"] CR LF
//   [Content-Type: <ContentType> CR LF]      (a file's MIME type, or the
//                                             value's type code; none for text)
//   CR LF
//   <data> CR LF                              (also after empty data)

#include "keelbase/core/Api.h"
#include "keelbase/core/ValueClass.h"
#include "keelbase/serial/SerialAllowList.h"
#include "keelbase/storage/QoMemoryStream.h"
#include "keelbase/storage/QoStream.h"

#include <memory>

namespace keelbase {

enum qoHttpContentCategoryEnum : int32_t { qoHTTPContentFile = 0, qoHTTPContentValue = 1 };

struct KEELBASE_API HTTPContentDetailRecord {
    bool IsBadOne = false;
    int32_t Category = qoHTTPContentFile;
    QString ContentDisposition;
    QString Name;
    QString Key;
    QString ContentType;
    pw::Ref<QoStream> Stream;
};

class KEELBASE_API HTTPContentDetail : public ValueClass<HTTPContentDetail, HTTPContentDetailRecord> {
public:
    static constexpr const char16_t* kClassName = u"HTTPContentDetail";
    static const std::vector<Field<HTTPContentDetailRecord>>& fields();

    bool IsBadOne() const { return record_.IsBadOne; }
    int32_t Category() const { return record_.Category; }
    QString ContentDisposition() const { return record_.ContentDisposition; }
    QString Name() const { return record_.Name; }
    QString Key() const { return record_.Key; }
    QString ContentType() const { return record_.ContentType; }
    // The stream's length; 91 without a stream.
    int32_t ContentLength();
    pw::Ref<QoStream> Stream() const { return record_.Stream; }
    // A value part's value (text, or property "0" of the property-bag image
    // its data holds); Empty for a file part or a part without a stream.
    // Objects are made only for classes on the part's allow-list (none by
    // default): an object record reads as Nothing.
    pw::Variant Value();
    // The part's bytes (above); 91 without a stream.
    pw::Variant ToBinary();
    // Library-internal: the same bytes in two pieces, the header lines with
    // their blank line and the data (the closing CR LF is the caller's), so
    // that a body can be assembled without copying a large value again.
    void fBinaryPieces(QByteArray& head, QByteArray& data);

    // Library-internal initialisers.
    void fInitValue(const QString& name, const pw::Variant& value);
    // A part of the file at path; bad, and nothing else set, when there is
    // no regular file there.
    void fInitFile(const QString& name, const QString& path);
    // One part as a body holds it, without the CR LF before the next
    // delimiter; true when good.
    bool fInitFromBinary(QByteArrayView bytes);
    bool fInitFromBinary(const QByteArray& bytes) { return fInitFromBinary(QByteArrayView(bytes)); }
    bool fInitFromBinary(const pw::Variant& bytes)
    {
        return fInitFromBinary(QByteArrayView(pw::Variant(bytes).toBytes()));
    }
    // The same for a part that lies at offset in file (bytes are a view of
    // it): the data stream reads the file and copies nothing until changed.
    bool fInitFromSpooled(QByteArrayView bytes, const std::shared_ptr<const SharedReadFile>& file, int64_t offset);
    static QString MIMETypeOfPath(const QString& path);
    bool ParseHeaders(const QByteArray& headerBlock);
    // What Value may create from a property-bag image.
    void fSetAllowList(std::shared_ptr<const SerialAllowList> allow) { allow_ = std::move(allow); }

    // A value part's data goes into "Length" and "Data"; a file part stores
    // only its path, reopened on reading when a regular file is there.
    void ReadProperties(pw::Ref<pw::IProperties>& op) override;
    void ReadProperties(pw::IProperties& op) override;

    const pw::MemberTable* memberTable() const override;

private:
    void reopenAfterRead();
    std::shared_ptr<const SerialAllowList> allow_;
};

}  // namespace keelbase
