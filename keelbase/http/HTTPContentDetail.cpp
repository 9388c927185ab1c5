/*
 * Turns one part of a multipart/form-data body into bytes and back. A part starts from a value, a
 * local file or received bytes, and these initialisers fill the same record, whose stream holds
 * the data and whose category tells how to read it. Writing joins header lines built from the
 * record with the stream's whole content; parsing cuts at the first blank line and hands the block
 * before it to ParseHeaders. The stream must be set before the length or the bytes are asked for,
 * or those calls raise an error. When a part is loaded from a property bag, its stream is made
 * again afterwards.
 */
#include "keelbase/http/HTTPContentDetail.h"

#include "keelbase/core/ValueClassTable.h"
#include "keelbase/core/VarTypeStatic.h"
#include "keelbase/http/HttpText.h"
#include "keelbase/serial/PropBag.h"
#include "keelbase/storage/MimeTable.h"
#include "keelbase/storage/QoFileStream.h"
#include "keelbase/storage/QoMemoryStream.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/Cp936.h"

#include <QFileInfo>

namespace keelbase {

namespace {
const pw::ClassRegistration registration{"Keelbase", "HTTPContentDetail",
                                         [] { return pw::Ref<pw::Object>(pw::makeRef<HTTPContentDetail>()); }};

pw::Ref<QoStream> memoryStreamOf(const QByteArray& data)
{
    auto stream = pw::makeRef<QoMemoryStream>();
    // Shares the bytes; the position ends after them, as after a write.
    stream->InitFromBytes(data);
    stream->LetPosition(int32_t(data.size()));
    return stream;
}

// The whole content, read from position 0 (which leaves the position at the end).
QByteArray contentOf(QoStream& stream)
{
    const int32_t length = stream.Length();
    if (length == 0) return {};
    pw::Variant out;
    stream.ReadBlock(out, pw::Variant(int32_t(0)), pw::Variant(length));
    return out.toBytes();
}

// Both callers test the path with isRegularFile first, since this function makes no check of its
// own.
pw::Ref<QoStream> fileStreamOf(const QString& path)
{
    auto stream = pw::makeRef<QoFileStream>();
    stream->OpenIt(pw::Variant(path), pw::Variant(int32_t(qoShareDenyWrite)));
    return stream;
}

// QFileInfo::isFile follows symbolic links, so a link to a regular file counts, while a directory
// does not.
bool isRegularFile(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

// Strips every quote at either end, not just one pair; quotes inside stay, and a text of quotes
// alone becomes empty.
QString unquote(QString text)
{
    while (text.startsWith(u'"')) text.remove(0, 1);
    while (text.endsWith(u'"')) text.chop(1);
    return text;
}

// Only U+0020 is trimmed, so tabs stay. The second loop stops at first, so an all-blank text gives
// an empty string.
QString trimSpaces(QStringView text)
{
    qsizetype first = 0, end = text.size();
    while (first < end && text[first] == u' ') ++first;
    while (end > first && text[end - 1] == u' ') --end;
    return text.mid(first, end - first).toString();
}
}  // namespace

const std::vector<Field<HTTPContentDetailRecord>>& HTTPContentDetail::fields()
{
    using R = HTTPContentDetailRecord;
    auto isValue = [](const R& r) { return r.Category == qoHTTPContentValue; };
    // "Length" is written as a currency value; reading it makes the stream
    // that "Data" fills.
    Field<R> length{
        u"Length"_qs,
        [](const R& r) {
            // The raw currency amount is the length times kScale, so the stored number equals the
            // length; a part without a stream counts as 0.
            return pw::Variant(pw::Currency{int64_t(r.Stream ? r.Stream->Length() : 0) * pw::Currency::kScale});
        },
        [](R& r, const pw::Variant& v) {
            // The number read is dropped: the stream gets its size from the bytes that Data writes
            // into it.
            r.Stream = memoryStreamOf({});
            (void)v.toLong();
        },
        isValue, isValue};
    // The getter uses Stream unchecked and relies on the condition below, which requires a stream
    // that is not empty.
    Field<R> data{u"Data"_qs, [](const R& r) { return pw::Variant::fromBytes(contentOf(*r.Stream)); },
                  [](R& r, const pw::Variant& v) {
                      if (!r.Stream) r.Stream = memoryStreamOf({});
                      const QByteArray bytes = v.toBytes();
                      if (!bytes.isEmpty()) r.Stream->WriteBlock(pw::Variant::fromBytes(bytes));
                  },
                  [](const R& r) { return r.Category == qoHTTPContentValue && r.Stream && r.Stream->Length() != 0; },
                  isValue};
    // The order matters to a reader that goes down the list. Category precedes Length and Data
    // because their conditions test it. Length precedes Data because its setter puts an empty
    // stream in place, which after Data would discard the bytes just read.
    static const std::vector<Field<R>> list{field(u"IsBadOne"_qs, &R::IsBadOne),
                                            field(u"Category"_qs, &R::Category),
                                            field(u"ContentDisposition"_qs, &R::ContentDisposition),
                                            field(u"Name"_qs, &R::Name),
                                            field(u"Key"_qs, &R::Key),
                                            field(u"ContentType"_qs, &R::ContentType),
                                            length,
                                            data};
    return list;
}

// A file part whose path names no regular file gets no stream here, and without one ContentLength
// and ToBinary raise kObjectNotSet. A value part that still lacks a stream gets an empty one, so
// those calls work on it.
void HTTPContentDetail::reopenAfterRead()
{
    HTTPContentDetailRecord& r = record_;
    if (r.Category == qoHTTPContentValue && !r.Stream) r.Stream = memoryStreamOf({});
    // Only an existing regular file: opening would create a missing one.
    if (r.Category == qoHTTPContentFile && isRegularFile(r.Key)) r.Stream = fileStreamOf(r.Key);
}

void HTTPContentDetail::ReadProperties(pw::Ref<pw::IProperties>& op)
{
    ValueClass::ReadProperties(op);
    // Must follow the base class call, because the choice depends on the Category and Key just
    // read.
    reopenAfterRead();
}

void HTTPContentDetail::ReadProperties(pw::IProperties& op)
{
    ValueClass::ReadProperties(op);
    reopenAfterRead();
}

int32_t HTTPContentDetail::ContentLength()
{
    if (!record_.Stream) pw::raise(pw::err::kObjectNotSet);
    return record_.Stream->Length();
}

pw::Variant HTTPContentDetail::Value()
{
    if (record_.Category != qoHTTPContentValue || !record_.Stream) return {};
    const QByteArray data = contentOf(*record_.Stream);
    // An empty ContentType marks text, because fInitValue sets a type code for all other values.
    // Any other content type, whatever it says, leads to the property-bag path below.
    if (record_.ContentType.isEmpty()) return pw::Variant(pw::cp936::decode(data));
    if (data.isEmpty()) return {};
    auto bag = pw::makeRef<PropBag>();
    bag->LetContents(pw::Variant::fromBytes(data), allow_ ? allow_.get() : nullptr);
    // The property name must match the one fInitValue writes.
    return bag->ReadProperty(pw::Variant(u"0"_qs));
}

void HTTPContentDetail::fBinaryPieces(QByteArray& head, QByteArray& data)
{
    if (!record_.Stream) pw::raise(pw::err::kObjectNotSet);
    const HTTPContentDetailRecord& r = record_;
    using http::oneLine;
    QString header =
        u"Content-Disposition: "_qs + oneLine(r.ContentDisposition) + u"; name=\""_qs + oneLine(r.Name) + u'"';
    // This second attribute is what makes ParseHeaders take the part for a file when it is read
    // back. For a part from fInitFile, Key is the path as it was given, not the bare file name.
    if (r.Category == qoHTTPContentFile) header += u"; filename=\""_qs + oneLine(r.Key) + u'"';
    header += u"\r\n"_qs;
    if (!r.ContentType.isEmpty()) header += u"Content-Type: "_qs + oneLine(r.ContentType) + u"\r\n"_qs;
    // Together with the CR LF that ends the last header line, this forms the CR LF CR LF at which
    // fInitFromSpooled separates header and data.
    header += u"\r\n"_qs;
    head = pw::cp936::encode(header);
    data = contentOf(*r.Stream);
}

pw::Variant HTTPContentDetail::ToBinary()
{
    QByteArray head, data;
    fBinaryPieces(head, data);
    // The CR LF after the data is written for empty data too, so that such a
    // part reads back as itself.
    QByteArray bytes;
    bytes.reserve(head.size() + data.size() + 2);
    bytes.append(head).append(data).append("\r\n");
    return pw::Variant::fromBytes(bytes);
}

// Text is stored as its plain code page 936 bytes; any other value becomes a property-bag image
// with its type code in ContentType. The text branch does not touch ContentType, so the call
// expects a fresh part, as WriteValue gives it.
void HTTPContentDetail::fInitValue(const QString& name, const pw::Variant& value)
{
    HTTPContentDetailRecord& r = record_;
    r.Category = qoHTTPContentValue;
    r.ContentDisposition = u"form-data"_qs;
    r.Name = name;
    pw::Variant v = value;
    const int32_t type = staticInstance<VarTypeStatic>()->VarType(v);
    QByteArray data;
    if (type == pw::vt::String) {
        data = pw::cp936::encode(value.toString());
    } else {
        // Written in decimal: a value whose VarType is 3 gets the header line "Content-Type: 3".
        r.ContentType = QString::number(type);
        auto bag = pw::makeRef<PropBag>();
        bag->WriteProperty(u"0"_qs, v);
        data = bag->Contents().toBytes();
    }
    r.Stream = memoryStreamOf(data);
}

void HTTPContentDetail::fInitFile(const QString& name, const QString& path)
{
    if (!isRegularFile(path)) {
        // On a fresh part this leaves an empty Name, the file category and no stream, so writing
        // the part raises an error.
        record_.IsBadOne = true;
        return;
    }
    HTTPContentDetailRecord& r = record_;
    r.Category = qoHTTPContentFile;
    r.ContentDisposition = u"form-data"_qs;
    r.Name = name;
    r.Key = path;
    r.ContentType = MIMETypeOfPath(path);
    r.Stream = fileStreamOf(path);
}

QString HTTPContentDetail::MIMETypeOfPath(const QString& path)
{
    // The last dot counts, so "a.tar.gz" is looked up as "gz".
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0) return QString::fromLatin1(kDefaultMimeType.data(), qsizetype(kDefaultMimeType.size()));
    return mimeTypeOfExtension(path.mid(dot + 1));
}

bool HTTPContentDetail::fInitFromBinary(QByteArrayView bytes) { return fInitFromSpooled(bytes, nullptr, 0); }

bool HTTPContentDetail::fInitFromSpooled(QByteArrayView bytes, const std::shared_ptr<const SharedReadFile>& file,
                                         int64_t offset)
{
    // Bad until ParseHeaders succeeds, so each early return below leaves the part marked bad.
    record_.IsBadOne = true;
    if (bytes.size() < 4) return false;
    // The first blank line ends the header; later ones belong to the data. In the 14 bytes of "A:
    // b;c=d", CR LF CR LF, "xy", h is 8, the header is 8 bytes long and the data starts at 12.
    const qsizetype h = bytes.indexOf(QByteArrayView("\r\n\r\n"));
    if (h == 0) return false;
    QByteArrayView header, data;
    if (h > 0) {
        header = bytes.first(h);
        data = bytes.sliced(h + 4);
    } else if (bytes.endsWith("\r\n")) {
        // What an older writer leaves of a part with empty data.
        header = bytes.first(bytes.size() - 2);
    } else {
        return false;
    }
    if (file) {
        // Read from the file as asked for: a big part is never held whole.
        auto stream = pw::makeRef<QoMemoryStream>();
        // The span starts at the part's offset plus the data's distance into the part: for a part
        // at 1000 whose data starts at 12, that is 1012.
        stream->InitFromFileSpan(file, offset + (data.data() - bytes.data()), int32_t(data.size()));
        stream->LetPosition(int32_t(data.size()));
        record_.Stream = stream;
    } else {
        // The one copy of the data a part makes.
        record_.Stream = memoryStreamOf(data.toByteArray());
    }
    if (ParseHeaders(header.toByteArray())) record_.IsBadOne = false;
    return !record_.IsBadOne;
}

// Works by position: the first line is read as the disposition and the second as the content type,
// without comparing the header names. After a false return some fields may already be set.
bool HTTPContentDetail::ParseHeaders(const QByteArray& headerBlock)
{
    HTTPContentDetailRecord& r = record_;
    const QStringList lines = pw::cp936::decode(headerBlock).split(u"\r\n"_qs);
    if (lines.isEmpty()) return false;
    const QString& disposition = lines[0];
    const qsizetype colon = disposition.indexOf(u':');
    const qsizetype semi = disposition.indexOf(u';');
    if (colon < 0 || semi < 0 || semi < colon) return false;
    // In "Content-Disposition: form-data; name=..." the colon is at 19 and the semicolon at 30, so
    // the 10 characters from 20 are taken and trimmed to "form-data".
    r.ContentDisposition = trimSpaces(QStringView(disposition).mid(colon + 1, semi - colon - 1));
    const qsizetype eq = disposition.indexOf(u'=', semi + 1);
    if (eq < 0) return false;
    // A further semicolon decides the category. With name="0"; filename="a.txt" in the line above,
    // eq is 36 and next is 40, so the name is the 3 characters from 37, and the search for the
    // second "=" starts at 42, the "f" of filename.
    const qsizetype next = disposition.indexOf(u';', eq + 1);
    if (next >= 0) {
        r.Name = unquote(trimSpaces(QStringView(disposition).mid(eq + 1, next - eq - 1)));
        // The second attribute begins after the ";" and one blank.
        const qsizetype eq2 = disposition.indexOf(u'=', next + 2);
        if (eq2 >= 0) r.Key = unquote(trimSpaces(QStringView(disposition).mid(eq2 + 1)));
        r.Category = qoHTTPContentFile;
    } else {
        r.Category = qoHTTPContentValue;
        r.Name = unquote(trimSpaces(QStringView(disposition).mid(eq + 1)));
    }
    // Without a second line ContentType keeps its value, which in a fresh part is empty, and Value
    // then reads the data as text.
    if (lines.size() > 1) {
        const qsizetype typeColon = lines[1].indexOf(u':');
        if (typeColon >= 0) r.ContentType = trimSpaces(QStringView(lines[1]).mid(typeColon + 1));
    }
    return true;
}

const pw::MemberTable* HTTPContentDetail::memberTable() const
{
    using pw::bind::member;
    using D = HTTPContentDetail;
    // Built on the first call and shared by all instances. The initialisers and parsing helpers
    // are not listed here.
    static const pw::MemberTable& table =
        pw::permanentTable(withProtocol(pw::MemberTable()
                                            .get("IsBadOne", member(&D::IsBadOne))
                                            .get("Category", member(&D::Category))
                                            .get("ContentDisposition", member(&D::ContentDisposition))
                                            .get("Name", member(&D::Name))
                                            .get("Key", member(&D::Key))
                                            .get("ContentType", member(&D::ContentType))
                                            .get("ContentLength", member(&D::ContentLength))
                                            .get("Stream", member(&D::Stream))
                                            .get("Value", member(&D::Value))
                                            .method("ToBinary", member(&D::ToBinary))));
    return &table;
}

}  // namespace keelbase
