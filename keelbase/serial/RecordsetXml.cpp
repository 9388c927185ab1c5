/*
 * Turns a record set into XML text and builds one back from such text. Writing and reading are
 * mirrored recursive pairs: a set function walks fields and rows and hands each cell to a value
 * function, which calls the set function again for a chapter, one level deeper. The kind code
 * written with each value picks the reading branch, so a change to one side needs its match on the
 * other. Reading checks structure, counts and ranges as it goes and raises an error at the first
 * mismatch, so the caller gets a complete record set or none.
 */
#include "keelbase/serial/RecordsetXml.h"

#include "keelbase/serial/XmlDocument.h"
#include "platform/data/DataErrors.h"

#include <cmath>

namespace keelbase {

// The form:
//
//   <recordset version="1" state="1">
//     <field name="id" type="3" size="4" null="0"/>        one per field, in order
//     <row><v k="3">12</v><v k="1"/>…</row>                 one per row of the view
//   </recordset>
//
// A value's k is its kind code: 0 Empty, 1 Null, 2 and 3 integers, 4 single
// and 5 double (shortest text that reads back exactly), 6 currency (the
// ten-thousandths), 7 date (the day number, exactly), 8 text, 11 Boolean
// (1 or 0), 14 decimal, 17 byte, 8209 bytes (base64), 136 a chapter, whose
// one child is a record set in this form. A text XML cannot carry is
// written in base64 of its UTF-8 with b64="1". Chapters nest at most 16 deep.

namespace {

using pw::Variant;
namespace vt = pw::vt;

// Shared by writing and reading, so both stop at the same level. The outermost set is depth 0: a
// chapter at depth 16 still passes, one at depth 17 raises.
constexpr int kMaxDepth = 16;
// The array flag joined with the byte type, 8192 + 17 = 8209.
constexpr int kBytesKind = vt::Array | vt::Byte;
constexpr int kChapterKind = 136;

// Never returns, which is why callers go on without a check and why branches of readValue may end
// in this call without a return of their own.
[[noreturn]] void refuseXml(const QString& why)
{
    pw::raise(pw::data::kErrBadRecordsetForm, pw::data::kDataSource,
              QStringLiteral("Not a record set's XML form: %1.").arg(why));
}

// Seventeen significant digits are enough to tell any two doubles apart, so the text converts back
// to the same bits: 0.1 becomes 0.10000000000000001.
QString exactNumber(double v) { return QString::number(v, 'g', 17); }

void writeSet(xml::Element& e, bool open, const std::vector<pw::data::FieldInfo>& fields,
              const std::vector<std::vector<Variant>>& rows, int depth);

// Appends one <v> to the row for the value, even for Empty and Null, because reading matches cells
// to fields by position alone. Simple types return from the switch; byte arrays and record sets
// are tested after it. Anything else raises, which abandons the whole save instead of leaving a
// row one value short.
void writeValue(xml::Element& row, const Variant& v, int depth)
{
    xml::Element& e = row.append(QStringLiteral("v"));
    auto kind = [&](int k) { e.setAttribute(QStringLiteral("k"), QString::number(k)); };
    switch (v.type()) {
        case vt::Empty: kind(0); return;
        case vt::Null: kind(1); return;
        case vt::Integer:
        case vt::Long:
        // These three types use their own type number as the kind, and reading switches on the
        // same constants.
        case vt::Byte: kind(v.type()), e.text = QString::number(v.toLong()); return;
        // Nine significant digits identify a single. The reader parses the text as a double and
        // narrows it, which gives the same single again.
        case vt::Single: kind(4), e.text = QString::number(double(v.toSingle()), 'g', 9); return;
        case vt::Double: kind(5), e.text = exactNumber(v.toDouble()); return;
        // The scaled integer is written, not the decimal amount, so no rounding can occur: 1.5 is
        // stored as 15000.
        case vt::Currency: kind(6), e.text = QString::number(v.toCurrency().scaled); return;
        case vt::Date: kind(7), e.text = exactNumber(v.toDate().days); return;
        case vt::Boolean: kind(11), e.text = v.toBool() ? QStringLiteral("1") : QStringLiteral("0"); return;
        case vt::Decimal: kind(14), e.text = v.toDecimal().toString(); return;
        case vt::String: {
            kind(8);
            const QString text = v.toString();
            if (xml::isXmlText(text)) {
                e.text = text;
            } else {
                e.setAttribute(QStringLiteral("b64"), QStringLiteral("1"));
                e.text = QString::fromLatin1(text.toUtf8().toBase64());
            }
            return;
        }
        default: break;
    }
    if (v.isByteArray()) {
        kind(kBytesKind), e.text = QString::fromLatin1(v.toBytes().toBase64());
        return;
    }
    // An object that is not a record set leaves child null and falls through to the error below.
    if (auto child = v.isObject() ? pw::refCast<pw::data::Recordset>(v.toObject()) : nullptr) {
        kind(kChapterKind);
        // Rows are asked for only while the chapter is open; a closed one is saved with its fields
        // and no rows. The depth passed on is checked at the start of writeSet, which also ends
        // the recursion for a set that contains itself.
        writeSet(e.append(QStringLiteral("recordset")), child->State() == 1, child->fieldInfos(),
                 child->State() == 1 ? child->rowsInView() : std::vector<std::vector<Variant>>{}, depth + 1);
        return;
    }
    pw::raise(pw::data::kErrBadArguments, pw::data::kDataSource,
              QStringLiteral("A value of kind %1 cannot be saved in a record set.").arg(v.type()));
}

// Fields go out before rows because readSet checks the length of each row against the fields it
// has already met, and refuses a field that follows a row.
void writeSet(xml::Element& e, bool open, const std::vector<pw::data::FieldInfo>& fields,
              const std::vector<std::vector<Variant>>& rows, int depth)
{
    if (depth > kMaxDepth)
        pw::raise(pw::data::kErrBadArguments, pw::data::kDataSource, QStringLiteral("Chapters nest too deeply."));
    e.setAttribute(QStringLiteral("version"), QStringLiteral("1"));
    e.setAttribute(QStringLiteral("state"), open ? QStringLiteral("1") : QStringLiteral("0"));
    for (const pw::data::FieldInfo& f : fields) {
        // Unlike a text value, a name has no base64 form, so one that XML cannot hold stops the
        // save.
        if (!xml::isXmlText(f.name))
            pw::raise(pw::data::kErrBadArguments, pw::data::kDataSource, QStringLiteral("A field name XML cannot carry."));
        xml::Element& field = e.append(QStringLiteral("field"));
        field.setAttribute(QStringLiteral("name"), f.name);
        field.setAttribute(QStringLiteral("type"), QString::number(f.type));
        field.setAttribute(QStringLiteral("size"), QString::number(f.size));
        field.setAttribute(QStringLiteral("null"), f.nullable ? QStringLiteral("1") : QStringLiteral("0"));
    }
    for (const auto& cells : rows) {
        xml::Element& row = e.append(QStringLiteral("row"));
        for (const Variant& v : cells) writeValue(row, v, depth);
    }
}

// A missing attribute leaves ok false just as unreadable or overflowing text does, so all three
// are refused and no default is ever supplied.
int32_t intAttribute(const xml::Element& e, QStringView name)
{
    const QString* text = e.attribute(name);
    bool ok = false;
    const int32_t value = text ? text->toInt(&ok) : 0;
    if (!ok) refuseXml(QStringLiteral("the attribute \"%1\" of <%2> is missing or not a number").arg(name, e.tag));
    return value;
}

double numberOf(const xml::Element& e)
{
    bool ok = false;
    const double v = e.text.toDouble(&ok);
    if (!ok) refuseXml(QStringLiteral("\"%1\" is not a number").arg(e.text.left(40)));
    return v;
}

pw::Ref<pw::data::Recordset> readSet(const xml::Element& e, int depth);

Variant readValue(const xml::Element& e, int depth)
{
    if (e.tag != u"v") refuseXml(QStringLiteral("<%1> where a value belongs").arg(e.tag));
    const int32_t k = intAttribute(e, u"k");
    // Parses an integer and checks it against the target type before the caller narrows it.
    // Without the check, "300" read as a byte would quietly become 44.
    auto whole = [&](int64_t low, int64_t high) {
        bool ok = false;
        const qlonglong v = e.text.toLongLong(&ok);
        if (!ok || v < low || v > high) refuseXml(QStringLiteral("\"%1\" is not a whole number in range").arg(e.text.left(40)));
        return v;
    };
    switch (k) {
        case 0: return {};
        case 1: return Variant::null();
        case vt::Integer: return int16_t(whole(INT16_MIN, INT16_MAX));
        case vt::Long: return int32_t(whole(INT32_MIN, INT32_MAX));
        case vt::Byte: return uint8_t(whole(0, 255));
        case vt::Single: return float(numberOf(e));
        case vt::Double: return numberOf(e);
        case vt::Currency: return pw::Currency{whole(INT64_MIN, INT64_MAX)};
        case vt::Date: {
            const double days = numberOf(e);
            // The text "nan" or "inf" parses as a number and so passes numberOf; a double may hold
            // it, but a day number may not.
            if (!std::isfinite(days)) refuseXml(QStringLiteral("a date is not a number"));
            return pw::Date{days};
        }
        case vt::Boolean: return whole(0, 1) == 1;
        case vt::Decimal:
            if (auto d = pw::Decimal::fromText(e.text)) return *d;
            refuseXml(QStringLiteral("\"%1\" is not a decimal").arg(e.text.left(40)));
        case vt::String: {
            const QString* b64 = e.attribute(u"b64");
            // The marker attribute alone decides the decoding, since base64 text cannot be told
            // from ordinary text by its look.
            if (b64 && *b64 == u"1") return QString::fromUtf8(QByteArray::fromBase64(e.text.toLatin1()));
            return e.text;
        }
        case kBytesKind: return Variant::fromBytes(QByteArray::fromBase64(e.text.toLatin1()));
        case kChapterKind:
            // Checked before front() is used, which needs at least one child. The child's tag is
            // checked by readSet.
            if (e.children.size() != 1) refuseXml(QStringLiteral("a chapter holds one record set"));
            return readSet(*e.children.front(), depth + 1);
        default: refuseXml(QStringLiteral("an unknown kind of value %1").arg(k));
    }
}

// Rebuilds a set from its element, collecting fields and rows first and creating the record set
// only once every child has been accepted. Chapters come back through readValue with a greater
// depth.
pw::Ref<pw::data::Recordset> readSet(const xml::Element& e, int depth)
{
    if (depth > kMaxDepth) refuseXml(QStringLiteral("chapters nest too deeply"));
    if (e.tag != u"recordset") refuseXml(QStringLiteral("<%1> where a record set belongs").arg(e.tag));
    if (intAttribute(e, u"version") != 1) refuseXml(QStringLiteral("an unknown version"));
    const int32_t state = intAttribute(e, u"state");
    std::vector<pw::data::FieldInfo> fields;
    std::vector<std::vector<Variant>> rows;
    for (const auto& child : e.children) {
        if (child->tag == u"field") {
            // A late field would make the rows already accepted too short.
            if (!rows.empty()) refuseXml(QStringLiteral("a field after the rows"));
            const QString* name = child->attribute(u"name");
            if (!name) refuseXml(QStringLiteral("a field without a name"));
            fields.push_back({*name, intAttribute(*child, u"type"), intAttribute(*child, u"size"),
                              intAttribute(*child, u"null") != 0});
        } else if (child->tag == u"row") {
            if (state != 1) refuseXml(QStringLiteral("rows in a closed record set"));
            // Values carry no field name, so the count must match exactly. Empty and Null cells
            // have elements too and are counted.
            if (child->children.size() != fields.size()) refuseXml(QStringLiteral("a row without a value per field"));
            std::vector<Variant> cells;
            cells.reserve(fields.size());
            for (const auto& v : child->children) cells.push_back(readValue(*v, depth));
            rows.push_back(std::move(cells));
        } else {
            refuseXml(QStringLiteral("an unknown element <%1>").arg(child->tag));
        }
    }
    // The state decides, not the number of rows: an open set without rows also takes this path.
    // Any state but 1 gives a set that only has its fields appended.
    if (state == 1) return pw::data::Recordset::fromRows(std::move(fields), std::move(rows));
    auto closed = pw::makeRef<pw::data::Recordset>();
    for (auto& f : fields) closed->appendField(std::move(f));
    return closed;
}

}  // namespace

// The view is asked for its rows only when the set is open, as for chapters.
QString recordsetToXml(const pw::data::Recordset& rs)
{
    xml::Element root(QStringLiteral("recordset"));
    const bool open = rs.State() == 1;
    writeSet(root, open, rs.fieldInfos(), open ? rs.rowsInView() : std::vector<std::vector<Variant>>{}, 0);
    return xml::render(root);
}

pw::Ref<pw::data::Recordset> recordsetFromXml(const QString& text)
{
    xml::Parsed parsed = xml::parse(text.toUtf8(), xml::Encoding::Utf8);
    // Without a root element there is nothing to read; the parser's own message is passed on when
    // it has one.
    if (!parsed.root) refuseXml(parsed.failure ? parsed.failure->message.trimmed() : QStringLiteral("unreadable"));
    return readSet(*parsed.root, 0);
}

}  // namespace keelbase
