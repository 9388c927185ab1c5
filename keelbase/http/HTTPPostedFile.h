#pragma once
// The files a multipart request carries: one posted file (its part's type,
// the file name the sender wrote and the part's own stream), the keyed list
// of them, and the fill that turns a body's parts into form values and files.

#include "keelbase/core/Api.h"
#include "keelbase/core/KeyedList.h"
#include "keelbase/http/HTTPContentDetails.h"
#include "keelbase/http/NameValueCollection.h"

namespace keelbase {

struct KEELBASE_API HTTPPostedFileRecord {
    QString ContentType;
    QString FileName;
    pw::Ref<QoStream> InputStream;
};

class KEELBASE_API HTTPPostedFile : public ValueClass<HTTPPostedFile, HTTPPostedFileRecord> {
public:
    static constexpr const char16_t* kClassName = u"HTTPPostedFile";
    static const std::vector<Field<HTTPPostedFileRecord>>& fields();

    int32_t ContentLength() const { return record_.InputStream ? record_.InputStream->Length() : 0; }
    QString ContentType() const { return record_.ContentType; }
    QString FileName() const { return record_.FileName; }
    // The part's stream itself: reading it moves the part's position too.
    pw::Ref<QoStream> InputStream() const { return record_.InputStream; }
    // Writes the data to sFilename, replacing the file only once all of it
    // is written; raises 75 when the file cannot be written.
    void SaveAs(const QString& sFilename);

    void fInit(const QString& contentType, const QString& fileName, const pw::Ref<QoStream>& inputStream);

    const pw::MemberTable* memberTable() const override;
};

class KEELBASE_API HTTPFileCollection : public KeyedList<HTTPFileCollection, HTTPPostedFile> {
public:
    static constexpr const char16_t* kClassName = u"HTTPFileCollection";
    static const std::vector<Field<KeyedListRecord>>& fields();
    static pw::Variant keyOf(HTTPPostedFile& file) { return pw::Variant(file.FileName()); }

    // Unlike the part list, a position outside the list raises 5.
    void RemoveAt(int32_t Index) override;

    const pw::MemberTable* memberTable() const override;
};

// The form and file fill: each good part gives a form value under its name
// ("FileStream" for a file, the text of a text value, "" for a value sent
// with a type code or without data), and each file part a posted file.
KEELBASE_API void fillFormAndFiles(HTTPContentDetails& parts, pw::Ref<NameValueCollection>& form,
                                   pw::Ref<HTTPFileCollection>& files);

}  // namespace keelbase
