/*
 * Lays out a multipart/form-data body from a list of parts and finds the parts again in received
 * bytes. Writing collects the pieces of each part, then joins them between delimiter lines in one
 * buffer. Reading walks the bytes with a single cutting routine that the parser and the counter
 * share, so the two agree on what a part is. The allow-list has to be set before parsing, because
 * parts receive it as they are made. A small wrapper object holds one such list and appends values
 * and files to it.
 */
#include "keelbase/http/HTTPContentDetails.h"

#include "keelbase/core/ValueClassTable.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/Cp936.h"

#include <QUuid>

#include <utility>
#include <vector>

namespace keelbase {

namespace {
const pw::ClassRegistration detailsClass{"Keelbase", "HTTPContentDetails",
                                         [] { return pw::Ref<pw::Object>(pw::makeRef<HTTPContentDetails>()); }};
const pw::ClassRegistration contentClass{"Keelbase", "HTTPContent",
                                         [] { return pw::Ref<pw::Object>(pw::makeRef<HTTPContent>()); }};

constexpr char kDashes[] = "-----------------------------";  // 29

// Only an omitted argument selects the fixed id; any id that is passed is used as it stands.
QString idOr(const pw::Variant& id) { return id.isMissing() ? QString::fromUtf16(kFixedBoundaryId) : id.toString(); }
}  // namespace

// ---------------------------------------------------------------- HTTPContentDetails

const std::vector<Field<KeyedListRecord>>& HTTPContentDetails::fields()
{
    static const std::vector<Field<KeyedListRecord>> list = keyedListFields<KeyedListRecord>();
    return list;
}

// Writing, parsing, counting and the boundary test all take the delimiter from here, which keeps
// them in step.
QByteArray HTTPContentDetails::delimiterOf(const QString& boundaryId)
{
    return QByteArray(kDashes) + pw::cp936::encode(boundaryId);
}

QByteArray HTTPContentDetails::toBytes(const QString& boundaryId)
{
    QByteArray body;
    if (Count() == 0) return body;
    const QByteArray delimiter = delimiterOf(boundaryId);
    // The pieces first, then one buffer of the body's size: a large value
    // is copied once, not once for every concatenation.
    std::vector<std::pair<QByteArray, QByteArray>> pieces(static_cast<size_t>(Count()));
    // The closing line: the delimiter, "--" and CR LF.
    qsizetype size = delimiter.size() + 4;
    for (int32_t i = 0; i < Count(); ++i) {
        pw::Ref<HTTPContentDetail> part = itemAt(i);
        // Raised, like the error from fBinaryPieces, before any byte is put into body, so no
        // partial body results.
        if (!part) pw::raise(pw::err::kObjectNotSet);
        auto& [head, data] = pieces[size_t(i)];
        part->fBinaryPieces(head, data);
        // With a 32-character id the delimiter is 61 bytes. One part with a head of 50 and data of
        // 3 adds 61 + 2 + 50 + 3 + 2 = 118 to the initial 65, which makes 183.
        size += delimiter.size() + 2 + head.size() + data.size() + 2;
    }
    body.reserve(size);
    // The CR LF appended last is the one fBinaryPieces leaves to its caller. It also stands before
    // the next delimiter, where fNextPart needs it to find the end of the part.
    for (const auto& [head, data] : pieces)
        body.append(delimiter).append("\r\n").append(head).append(data).append("\r\n");
    return body.append(delimiter).append("--\r\n");
}

pw::Variant HTTPContentDetails::ToBinary(const pw::Variant& sContentBoundary)
{
    // The id is not tested against the data here; a caller that wants that calls fSafeBoundary
    // first.
    return pw::Variant::fromBytes(toBytes(idOr(sContentBoundary)));
}

// With a delimiter shortened to "--X", take the 19 bytes "--X" CR LF "abcde" CR LF "--X--" CR LF.
// The first call finds a = 0, s = 5 and b = 10, and returns the 5 bytes "abcde". The next, from
// 10, finds no "--X" CR LF, since the closing line goes on with "--", and returns false with
// nextStart at 19.
bool HTTPContentDetails::fNextPart(QByteArrayView body, const QByteArray& delimiter, qsizetype start,
                                   QByteArrayView& part, qsizetype& nextStart)
{
    const qsizetype len = body.size();
    // Set before the searches, so that each return for want of a part ends the loops of fParse and
    // fCountParts.
    nextStart = len;
    const qsizetype a = body.indexOf(QByteArrayView(delimiter + "\r\n"), start);
    if (a < 0) return false;
    const qsizetype s = a + delimiter.size() + 2;
    if (s > len - 1) return false;
    // The search starts one byte into the part, so n is at least 1.
    const qsizetype b = body.indexOf(QByteArrayView("\r\n" + delimiter), s + 1);
    if (b < 0) return false;
    // Points at the CR LF before the delimiter, not past it, because the same delimiter also opens
    // the following part.
    nextStart = b;
    const qsizetype n = b - s;
    // A part skipped here returns false with nextStart already at its end, so the callers go on to
    // the parts behind it.
    if (n == 1 || n == 4) return false;
    part = body.sliced(s, n);
    return true;
}

bool HTTPContentDetails::fParse(QByteArrayView body, const QString& boundaryId,
                                const std::shared_ptr<const SharedReadFile>& file)
{
    const QByteArray delimiter = delimiterOf(boundaryId);
    qsizetype next = 0;
    QByteArrayView bytes;
    // The sizes are signed, so an empty body gives 0 < -1 and the loop is not entered.
    while (next < body.size() - 1) {
        qsizetype after = next;
        if (fNextPart(body, delimiter, next, bytes, after)) {
            auto part = pw::makeRef<HTTPContentDetail>();
            part->fSetAllowList(allow_);
            // The distance between the two views is the part's offset in the file, which holds
            // only because body views the file from its first byte.
            part->fInitFromSpooled(bytes, file, bytes.data() - body.data());
            // Added after it is initialised, because the list takes its key from the part's Name.
            Add(part);
        }
        next = after;
    }
    return true;
}

// Makes no part objects. With stopPast 2 and ten parts the loop ends at a count of 3, which tells
// the caller that the limit is passed without walking the rest.
int32_t HTTPContentDetails::fCountParts(QByteArrayView body, const QString& boundaryId, int32_t stopPast)
{
    const QByteArray delimiter = delimiterOf(boundaryId);
    int32_t count = 0;
    qsizetype next = 0;
    QByteArrayView part;
    while (next < body.size() - 1 && count <= stopPast) {
        qsizetype after = next;
        if (fNextPart(body, delimiter, next, part, after)) ++count;
        next = after;
    }
    return count;
}

QString HTTPContentDetails::fSafeBoundary(const QString& boundaryId)
{
    QString id = boundaryId;
    auto collides = [this](const QString& candidate) {
        // The same byte sequence at which fNextPart ends a part.
        const QByteArray marker = "\r\n" + delimiterOf(candidate);
        for (int32_t i = 0; i < Count(); ++i) {
            pw::Ref<HTTPContentDetail> part = itemAt(i);
            // Parts without a stream are passed over; they have no data to compare.
            if (part && part->Stream() && part->Stream()->ToArray().toBytes().contains(marker)) return true;
        }
        return false;
    };
    while (collides(id)) id = QUuid::createUuid().toString(QUuid::Id128).toUpper();
    return id;
}

const pw::MemberTable* HTTPContentDetails::memberTable() const
{
    using pw::bind::member;
    using L = HTTPContentDetails;
    // The casts pick one overload of each overloaded method. Item is entered for get, let and set
    // under DISPID_VALUE, which makes it the default member.
    static const pw::MemberTable& table = pw::permanentTable(withProtocol(
        pw::MemberTable()
            .method("ToBinary", member(&L::ToBinary))
            .get("AllKeys", member(&L::AllKeys))
            .get("Keys", member(&L::Keys))
            .method("Add", member(static_cast<int32_t (L::*)(const pw::Ref<HTTPContentDetail>&)>(&L::Add)))
            .get("Item", member(static_cast<pw::Ref<HTTPContentDetail> (L::*)(pw::Variant&)>(&L::Item)),
                 pw::DISPID_VALUE)
            .let("Item", member(static_cast<void (L::*)(pw::Variant&, const pw::Ref<HTTPContentDetail>&)>(&L::LetItem)),
                 pw::DISPID_VALUE)
            .set("Item", member(static_cast<void (L::*)(pw::Variant&, const pw::Ref<HTTPContentDetail>&)>(&L::SetItem)),
                 pw::DISPID_VALUE)
            .method("Contains", member(static_cast<bool (L::*)(pw::Variant&)>(&L::Contains)))
            .method("IndexOf", member(static_cast<int32_t (L::*)(pw::Variant&)>(&L::IndexOf)))
            .get("Count", member(static_cast<int32_t (L::*)()>(&L::Count)))
            .method("Remove", member(static_cast<void (L::*)(pw::Variant&)>(&L::Remove)))
            .method("RemoveAt", member(static_cast<void (L::*)(int32_t)>(&L::RemoveAt)))
            .method("Clear", member(static_cast<void (L::*)()>(&L::Clear)))
            .method("CopyTo", member(static_cast<void (L::*)(pw::Variant&, pw::Variant&)>(&L::CopyTo)))
            .method("Insert", member(static_cast<void (L::*)(int32_t, const pw::Ref<HTTPContentDetail>&)>(&L::Insert)))
            .method("GetEnumerator",
                    member(static_cast<pw::Ref<pw::IEnumerator> (L::*)(pw::Variant&, pw::Variant&)>(&L::GetEnumerator)))
            .method("NewEnum", member(static_cast<pw::Ref<pw::Object> (L::*)()>(&L::NewEnum)))));
    return &table;
}

// ---------------------------------------------------------------- HTTPContent

const std::vector<Field<HTTPContentRecord>>& HTTPContent::fields()
{
    using R = HTTPContentRecord;
    static const std::vector<Field<R>> list{field(u"Details"_qs, &R::Details)};
    return list;
}

void HTTPContent::WriteValue(const pw::Variant& Value)
{
    auto part = pw::makeRef<HTTPContentDetail>();
    // The count is taken before the part is added, so the first part of an empty list is named
    // "0".
    part->fInitValue(QString::number(record_.Details->Count()), Value);
    record_.Details->Add(part);
}

void HTTPContent::WriteFile(const QString& sFile)
{
    auto part = pw::makeRef<HTTPContentDetail>();
    // A bad part keeps an empty Name but still takes a place in the count. Having no stream, it
    // makes ToBinary of the whole list raise an error.
    part->fInitFile(QString::number(record_.Details->Count()), sFile);
    record_.Details->Add(part);
}

void HTTPContent::ReadProperties(pw::Ref<pw::IProperties>& op)
{
    ValueClass::ReadProperties(op);
    // Restores what the constructor set up: WriteValue and WriteFile use Details without a check,
    // so it must not stay null after loading.
    if (!record_.Details) record_.Details = pw::makeRef<HTTPContentDetails>();
}

void HTTPContent::ReadProperties(pw::IProperties& op)
{
    ValueClass::ReadProperties(op);
    // The same guarantee for this overload.
    if (!record_.Details) record_.Details = pw::makeRef<HTTPContentDetails>();
}

const pw::MemberTable* HTTPContent::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(withProtocol(pw::MemberTable()
                                            .get("Details", member(&HTTPContent::Details))
                                            .method("WriteValue", member(&HTTPContent::WriteValue))
                                            .method("WriteFile", member(&HTTPContent::WriteFile))));
    return &table;
}

}  // namespace keelbase
