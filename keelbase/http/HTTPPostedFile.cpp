/*
 * Presents the parts of a parsed form body as a collection of named values and a collection of
 * posted files. One pass over the part list fills both: a good part gets an entry among the
 * values, and a file part also becomes a posted file. A posted file refers to the stream of its
 * part instead of copying the data, so saving it reads through that stream in chunks. The file
 * collection is a keyed list that adds its own range check to removal by position.
 */
#include "keelbase/http/HTTPPostedFile.h"

#include "keelbase/core/ValueClassTable.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

#include <QSaveFile>

#include <algorithm>

namespace keelbase {

namespace {
const pw::ClassRegistration fileClass{"Keelbase", "HTTPPostedFile",
                                      [] { return pw::Ref<pw::Object>(pw::makeRef<HTTPPostedFile>()); }};
const pw::ClassRegistration collectionClass{"Keelbase", "HTTPFileCollection",
                                            [] { return pw::Ref<pw::Object>(pw::makeRef<HTTPFileCollection>()); }};
}  // namespace

const std::vector<Field<HTTPPostedFileRecord>>& HTTPPostedFile::fields()
{
    using R = HTTPPostedFileRecord;
    // The stored property is spelled "Filename", while the member table says "FileName". Property
    // bags written through this table hold the first spelling, so it has to stay for them to be
    // read.
    static const std::vector<Field<R>> list{field(u"ContentType"_qs, &R::ContentType),
                                            field(u"Filename"_qs, &R::FileName),
                                            field(u"InputStream"_qs, &R::InputStream)};
    return list;
}

// The stream may be null; SaveAs then treats the file as empty.
void HTTPPostedFile::fInit(const QString& contentType, const QString& fileName, const pw::Ref<QoStream>& inputStream)
{
    record_.ContentType = contentType;
    record_.FileName = fileName;
    record_.InputStream = inputStream;
}

void HTTPPostedFile::SaveAs(const QString& sFilename)
{
    // QSaveFile writes to a temporary file and puts it in place of the target on commit, so a file
    // already at sFilename keeps its content if a step before that fails.
    QSaveFile file(sFilename);
    bool written = file.open(QIODevice::WriteOnly);
    // In chunks: a part read from its spool file is never held whole.
    constexpr int32_t kChunk = 1 << 20;
    // With length 0 the loop is skipped and the commit leaves an empty file.
    const int32_t length = record_.InputStream ? record_.InputStream->Length() : 0;
    // A length of 2500000 gives two chunks of 1048576 bytes and a last one of 402848. A failed
    // open or write clears written and ends the loop.
    for (int32_t at = 0; written && at < length; at += kChunk) {
        pw::Variant out;
        // The position is passed with each read, so it does not matter where the stream stood
        // before the call.
        record_.InputStream->ReadBlock(out, pw::Variant(at), pw::Variant(std::min(kChunk, length - at)));
        const QByteArray data = out.toBytes();
        // A short write counts as a failure too, as does the -1 that write returns on an error.
        written = file.write(data) == data.size();
    }
    // The commit is tried only when all chunks were written. Otherwise the temporary file is
    // discarded when file is destroyed, and the error carries its message.
    if (!written || !file.commit())
        pw::raise(pw::err::kPathFileAccess, u"HTTPPostedFile.SaveAs"_qs, file.errorString());
}

const pw::MemberTable* HTTPPostedFile::memberTable() const
{
    using pw::bind::member;
    using F = HTTPPostedFile;
    static const pw::MemberTable& table =
        pw::permanentTable(withProtocol(pw::MemberTable()
                                            .get("ContentLength", member(&F::ContentLength))
                                            .get("ContentType", member(&F::ContentType))
                                            .get("FileName", member(&F::FileName))
                                            .get("InputStream", member(&F::InputStream))
                                            .method("SaveAs", member(&F::SaveAs))));
    return &table;
}

const std::vector<Field<KeyedListRecord>>& HTTPFileCollection::fields()
{
    static const std::vector<Field<KeyedListRecord>> list = keyedListFields<KeyedListRecord>();
    return list;
}

void HTTPFileCollection::RemoveAt(int32_t Index)
{
    // Valid positions run from 0 to Count() - 1, so an empty collection refuses every index.
    if (Index < 0 || Index >= Count()) pw::raise(pw::err::kInvalidCall);
    // The base class is named because an unqualified call would come back to this method.
    KeyedList::RemoveAt(Index);
}

const pw::MemberTable* HTTPFileCollection::memberTable() const
{
    using pw::bind::member;
    using L = HTTPFileCollection;
    // RemoveAt is bound to this class's own method, so calls through the table get the range check
    // as well.
    static const pw::MemberTable& table = pw::permanentTable(withProtocol(
        pw::MemberTable()
            .get("AllKeys", member(&L::AllKeys))
            .get("Keys", member(&L::Keys))
            .method("Add", member(static_cast<int32_t (L::*)(const pw::Ref<HTTPPostedFile>&)>(&L::Add)))
            .get("Item", member(static_cast<pw::Ref<HTTPPostedFile> (L::*)(pw::Variant&)>(&L::Item)), pw::DISPID_VALUE)
            .let("Item", member(static_cast<void (L::*)(pw::Variant&, const pw::Ref<HTTPPostedFile>&)>(&L::LetItem)),
                 pw::DISPID_VALUE)
            .set("Item", member(static_cast<void (L::*)(pw::Variant&, const pw::Ref<HTTPPostedFile>&)>(&L::SetItem)),
                 pw::DISPID_VALUE)
            .method("Remove", member(static_cast<void (L::*)(pw::Variant&)>(&L::Remove)))
            .method("Clear", member(static_cast<void (L::*)()>(&L::Clear)))
            .method("RemoveAt", member(static_cast<void (L::*)(int32_t)>(&L::RemoveAt)))
            .method("IndexOf", member(static_cast<int32_t (L::*)(pw::Variant&)>(&L::IndexOf)))
            .get("Count", member(static_cast<int32_t (L::*)()>(&L::Count)))
            .method("Contains", member(static_cast<bool (L::*)(pw::Variant&)>(&L::Contains)))
            .method("CopyTo", member(static_cast<void (L::*)(pw::Variant&, pw::Variant&)>(&L::CopyTo)))
            .method("Insert", member(static_cast<void (L::*)(int32_t, const pw::Ref<HTTPPostedFile>&)>(&L::Insert)))
            .method("GetEnumerator",
                    member(static_cast<pw::Ref<pw::IEnumerator> (L::*)(pw::Variant&, pw::Variant&)>(&L::GetEnumerator)))
            .method("NewEnum", member(static_cast<pw::Ref<pw::Object> (L::*)()>(&L::NewEnum)))));
    return &table;
}

void fillFormAndFiles(HTTPContentDetails& parts, pw::Ref<NameValueCollection>& form, pw::Ref<HTTPFileCollection>& files)
{
    // Both references get new collections, so whatever the caller held in them before is replaced,
    // not added to.
    form = pw::makeRef<NameValueCollection>();
    files = pw::makeRef<HTTPFileCollection>();
    const int32_t n = parts.Count();
    for (int32_t i = 0; i < n; ++i) {
        // Item takes its argument by non-const reference, so the index needs a variable of its
        // own.
        pw::Variant at(i);
        pw::Ref<HTTPContentDetail> part = parts.Item(at);
        // Bad parts appear in neither collection.
        if (!part || part->IsBadOne()) continue;
        QString value;
        if (part->Category() == qoHTTPContentFile) {
            // The form holds this fixed text in place of a file's content, which is reached
            // through files.
            value = u"FileStream"_qs;
            auto file = pw::makeRef<HTTPPostedFile>();
            file->fInit(part->ContentType(), part->Key(), part->Stream());
            files->Add(file);
        } else if (part->Stream() && part->ContentLength() > 0 && part->ContentType().isEmpty()) {
            // Reached only for text with data. The stream is tested first because ContentLength
            // raises an error without one. A value part with a content type, such as a
            // property-bag image, keeps the empty text.
            value = part->Value().toString();
        }
        // Runs for file parts and for empty values too, so the form shows the name of each good
        // part.
        form->Add(part->Name(), value);
    }
}

}  // namespace keelbase
