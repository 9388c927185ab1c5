#pragma once
// The parts of one multipart/form-data body, keyed by each part's Name when
// it was added, and the body layout: around a boundary id (no dashes) the
// delimiter D is 29 "-" and the id.
//
//   D CR LF  part 1 (HTTPContentDetail.h, ending with its CR LF)
//   D CR LF  part 2 ...
//   D "--" CR LF
//
// An empty list writes no bytes at all. Reading skips what comes before the
// first D CR LF and after the closing line, and a part ends at the first
// CR LF D after its first byte.

#include "keelbase/core/Api.h"
#include "keelbase/core/KeyedList.h"
#include "keelbase/http/HTTPContentDetail.h"

namespace keelbase {

// The fixed boundary id of the system's own bodies.
inline constexpr char16_t kFixedBoundaryId[] = u"F501890B76B642AE84303BE0EF7FE24D";

class KEELBASE_API HTTPContentDetails : public KeyedList<HTTPContentDetails, HTTPContentDetail> {
public:
    static constexpr const char16_t* kClassName = u"HTTPContentDetails";
    static const std::vector<Field<KeyedListRecord>>& fields();
    static pw::Variant keyOf(HTTPContentDetail& part) { return pw::Variant(part.Name()); }

    // The body; the id defaults to the fixed one. 91 when a part has no stream.
    pw::Variant ToBinary(const pw::Variant& sContentBoundary = pw::Variant::missing());
    QByteArray toBytes(const QString& boundaryId);

    // Library-internal.
    // Adds every part found in body (bad parts too); always true.
    bool fParse(const QByteArray& body, const QString& boundaryId) { return fParse(QByteArrayView(body), boundaryId); }
    // With a file, body is a view of all of it and each part's data stream
    // reads the file (HTTPContentDetail::fInitFromSpooled).
    bool fParse(QByteArrayView body, const QString& boundaryId,
                const std::shared_ptr<const SharedReadFile>& file = nullptr);
    bool fParse(const pw::Variant& body, const QString& boundaryId)
    {
        return fParse(pw::Variant(body).toBytes(), boundaryId);
    }
    // Cuts out the next part at or after start: true with the part's bytes,
    // false for none (or a part of 1 or 4 bytes, which is skipped); nextStart
    // always lies past start.
    static bool fNextPart(QByteArrayView body, const QByteArray& delimiter, qsizetype start, QByteArrayView& part,
                          qsizetype& nextStart);
    // The parts fParse would find in body, counted up to one past stopPast.
    static int32_t fCountParts(QByteArrayView body, const QString& boundaryId, int32_t stopPast);
    // The id to write this body with: boundaryId unless some part's data
    // holds CR LF followed by its delimiter, and then a fresh random one
    // (32 upper-case hexadecimal digits).
    QString fSafeBoundary(const QString& boundaryId);
    // What the parts that fParse makes may create from their values.
    void fSetAllowList(std::shared_ptr<const SerialAllowList> allow) { allow_ = std::move(allow); }

    static QByteArray delimiterOf(const QString& boundaryId);

    const pw::MemberTable* memberTable() const override;

private:
    std::shared_ptr<const SerialAllowList> allow_;
};

struct KEELBASE_API HTTPContentRecord {
    pw::Ref<HTTPContentDetails> Details;
};

// A message body: one list of parts, to which values and files are added
// under the names "0", "1", ... (the count at the time).
class KEELBASE_API HTTPContent : public ValueClass<HTTPContent, HTTPContentRecord> {
public:
    static constexpr const char16_t* kClassName = u"HTTPContent";
    static const std::vector<Field<HTTPContentRecord>>& fields();

    HTTPContent() { record_.Details = pw::makeRef<HTTPContentDetails>(); }

    pw::Ref<HTTPContentDetails> Details() const { return record_.Details; }
    void WriteValue(const pw::Variant& Value);
    // Added also when no file is there: the part is then bad.
    void WriteFile(const QString& sFile);

    void ReadProperties(pw::Ref<pw::IProperties>& op) override;
    void ReadProperties(pw::IProperties& op) override;

    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
