/*
 * Turns Variant values into child elements of an XML element and back. Writing runs from Store to
 * pStoreProperty, which picks a tag by the value's kind; container writers append their own
 * element and call pStoreProperty again for what they hold. Reading runs from Load through
 * pLoadProperty, which finds the child by name, to pReadElement, which picks the reader by tag.
 * Both directions share the XmlCall, whose depth counter limits nesting. fInit has to come first:
 * without a call, Store raises and Load gives Empty.
 */
#include "keelbase/serial/pProperties.h"

#include "keelbase/serial/RecordsetXml.h"
#include "platform/data/Recordset.h"

#include "keelbase/core/ArrayList.h"
#include "keelbase/core/modFuncs.h"
#include "keelbase/serial/XmlSerializerStatic.h"

#include <QDate>

#include <charconv>
#include <cmath>

namespace keelbase {

using pw::Variant;
namespace vt = pw::vt;

// The cap is tested before the counter moves, so with a cap of N the depths 0 to N-1 can still be
// entered, which makes N nested scopes.
XmlDepth::XmlDepth(XmlCall& call) : call_(call), entered_(call.depth < XmlSerializerStatic::kMaxDepth)
{
    // Counted only when entered, as the destructor takes one off under the same flag; a refused
    // scope must leave the counter alone.
    if (entered_) ++call_.depth;
}

// Number and description survive, only the source changes. A relabelled error no longer matches
// the test, so the innermost label stays while the error climbs through the outer labelled calls.
// Errors raised with source() do not match either and pass unchanged.
void rethrowLabelled(const pw::Error& e, const QString& label)
{
    if (e.source() == u"QoSerializationLib") throw pw::Error(e.number(), label, e.description());
    throw e;
}

namespace {

QString source() { return QStringLiteral("Keelbase"); }

// Runs body; its error passes on, with label as source where rethrowLabelled says.
template <class F>
auto labelled(const char* label, F&& body)
{
    // The catch needs no return value because rethrowLabelled never returns; the body's return
    // type is the function's.
    try {
        return body();
    } catch (const pw::Error& e) {
        rethrowLabelled(e, QString::fromLatin1(label));
    }
}

[[noreturn]] void raiseNotSerializable(const QString& name)
{
    pw::raise(errUnknownType, source(), QStringLiteral("属性 '") + name + QStringLiteral("' 不能被串行化! "));
}

// Used by the writers only. A reader past the cap gives up quietly instead, since reading does not
// raise.
[[noreturn]] void raiseTooDeep() { pw::raise(28, source(), QStringLiteral("Out of stack space")); }

// ---------------------------------------------------------------- text forms

// The shortest text that reads back to the same value: plain digits, or a
// mantissa with "E+nn"/"E-nn" for very large or small values.
QString realText(double value, bool single, const QString& name)
{
    if (!std::isfinite(value)) raiseNotSerializable(name);
    // Negative zero compares equal to 0 as well, so it is written without its sign.
    if (value == 0) return QStringLiteral("0");
    char buffer[64];
    // Without a precision to_chars gives the fewest digits that read back exactly. A Single is
    // narrowed to float first: 0.1 as a float then gives 1e-01, while its double value would need
    // many more digits.
    auto [end, ec] = single ? std::to_chars(buffer, buffer + sizeof buffer, float(value), std::chars_format::scientific)
                            : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    PW_ASSERT(ec == std::errc(), "a finite number fits the buffer");
    const std::string s(buffer, end);
    const size_t e = s.find('e');
    const bool negative = s[0] == '-';
    // Splits the scientific form into bare digits and an exponent: 1234.5 arrives as 1.2345e+03
    // and becomes digits 12345 with exponent 3.
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (s[i] != '.') digits += s[i];
    const int exponent = std::stoi(s.substr(e + 1));
    std::string out = negative ? "-" : "";
    // Exponents from -5 to 6 for a Single, or to 14 for a Double, are written plainly. A Double of
    // 1e14 gives 100000000000000, 1e15 gives 1E+15, and 0.00000123 gives 1.23E-06.
    if (exponent < -5 || exponent >= (single ? 7 : 15)) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += '.' + digits.substr(1);
        char tail[16];
        std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += tail;
    } else if (exponent < 0) {
        // Puts back the zeros behind the point: 0.00123 has digits 123 and exponent -3, so two
        // zeros go before the digits.
        out += "0." + std::string(size_t(-exponent - 1), '0') + digits;
    } else {
        // The whole part needs exponent + 1 digits. 1500 has digits 15 and exponent 3 and is
        // padded to 1500; 12345 with exponent 3 is not padded and is cut into 1234 and .5.
        if (digits.size() <= size_t(exponent) + 1) digits.append(size_t(exponent) + 1 - digits.size(), '0');
        out += digits.substr(0, size_t(exponent) + 1);
        if (digits.size() > size_t(exponent) + 1) out += '.' + digits.substr(size_t(exponent) + 1);
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

// Day 0 of the Date type; dateText and dateOf must count from the same day, or written dates would
// come back shifted.
const QDate kEpoch(1899, 12, 30);

// Rounded to the second; a negative date is its day before the epoch
// plus the time of day, so -1.25 is 1899-12-29 06:00:00.
QString dateText(double days, const QString& name)
{
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too. It also keeps the later casts to integer in range.
    if (!(days > -657435.0 && days < 2958466.0)) raiseNotSerializable(name);
    // Cuts toward zero, so the size of the remainder is the time of day on both sides of the
    // epoch: -1.25 gives day -1 and 0.25 * 86400 = 21600 seconds, which is 06:00:00.
    double whole = std::trunc(days);
    int64_t seconds = std::llround(std::fabs(days - whole) * 86400.0);
    // Rounding can fill up the day: 1.999999 leaves 86399.91 seconds, which round to 86400 and
    // would print as hour 24. It becomes second 0 of day 2 instead.
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += days < 0 ? -1 : 1;
    }
    const QDate date = kEpoch.addDays(qint64(whole));
    // Tested again after the carry: 2958465.999999 passes the range test but rounds up into the
    // year 10000, which no longer fits four digits.
    if (date.year() < 100 || date.year() > 9999) raiseNotSerializable(name);
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", date.year(), date.month(), date.day(),
                             int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
}

// The date of "YYYY-MM-DDTHH:MM:SS" by position; date 0 for anything else.
Variant dateOf(const QString& text)
{
    const Variant zero(pw::Date{0});
    // Only the first 19 characters count. Whatever follows them is ignored, and the separators
    // between the fields are not checked.
    if (text.size() < 19) return zero;
    auto field = [&](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i) {
            // isDigit also accepts digits of other scripts; the second test leaves just 0 to 9,
            // for which the subtraction below holds. -1 marks a field that is not a number.
            if (!text[i].isDigit() || text[i].unicode() > u'9') return -1;
            v = v * 10 + (text[i].unicode() - u'0');
        }
        return v;
    };
    const int year = field(0, 4), month = field(5, 2), day = field(8, 2);
    const int hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    // An impossible day such as 30 February, or a month or day of -1, makes the date invalid. A
    // year of -1 is caught by the test for years below 100.
    const QDate date(year, month, day);
    if (year < 100 || !date.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59)
        return zero;
    const double serial = double(kEpoch.daysTo(date));
    const double fraction = (hour * 3600 + minute * 60 + second) / 86400.0;
    // Mirrors dateText: before the epoch the time is subtracted, so 1899-12-29 06:00:00 is day -1
    // and fraction 0.25 and gives -1.25, not -0.75.
    return Variant(pw::Date{serial >= 0 ? serial + fraction : serial - fraction});
}

// The text converted without any locale; the 16-bit Integer 0 when it
// does not convert (also on overflow).
Variant converted(const QString& text, uint16_t kind)
{
    try {
        return Variant(text).changeType(kind);
    } catch (const pw::Error&) {
        // Callers that must notice a failure compare the type of the result with the kind they
        // asked for. For vt::Integer that does not work, as a failed text and a real 0 look the
        // same.
        return Variant(int16_t(0));
    }
}

void checkText(const QString& text, const QString& name)
{
    if (!xml::isXmlText(text)) raiseNotSerializable(name);
}

QString attributeText(const xml::Element& e, QStringView name)
{
    const QString* v = e.attribute(name);
    // A missing attribute and one with empty text look the same to the caller.
    return v ? *v : QString();
}

// A count or bound read as a Long; nullopt when it does not convert.
std::optional<int32_t> longAttribute(const xml::Element& e, QStringView name)
{
    try {
        return Variant(attributeText(e, name)).toLong();
    } catch (const pw::Error&) {
        return std::nullopt;
    }
}

// The first child of each "name", found in one pass.
QHash<QString, const xml::Element*> itemsOf(const xml::Element& container)
{
    // The pointers are borrowed from the container's children, so the table must not outlive the
    // element or be kept while children are removed. It lets the readers find items by index name
    // without a scan for each one.
    QHash<QString, const xml::Element*> items;
    items.reserve(qsizetype(container.children.size()));
    for (const auto& child : container.children)
        if (const QString* name = child->attribute(u"name"); name && !items.contains(*name))
            items.insert(*name, child.get());
    return items;
}

// A count from the document: never more than the container's children.
std::optional<int32_t> itemCount(const xml::Element& container)
{
    std::optional<int32_t> count = longAttribute(container, u"count");
    // The limit ties the readers' loops to what the document really holds: a count of 1000000 over
    // two children is refused, not looped over. A count below the number of children is accepted,
    // and the loops then stop at the count.
    if (!count || *count < 0 || size_t(*count) > container.children.size()) return std::nullopt;
    return count;
}

// pLoadArray asks this before it narrows the kind to 16 bits, so a number such as 65539, which
// would narrow to 3, is turned away first.
bool isArrayElementKind(int32_t kind)
{
    switch (kind) {
        case vt::Integer:
        case vt::Long:
        case vt::Single:
        case vt::Double:
        case vt::Currency:
        case vt::Date:
        case vt::String:
        case vt::Object:
        case vt::Error:
        case vt::Boolean:
        case vt::Variant:
        case vt::Decimal:
        case vt::Byte: return true;
        default: return false;
    }
}

}  // namespace

// ---------------------------------------------------------------- the store

void pProperties::fInit(XmlCall* call, xml::Element* element)
{
    // Both pointers are borrowed and must stay valid for as long as the store is used with them.
    call_ = call;
    element_ = element;
}

Variant pProperties::ReadProperty(const QString& name, const Variant& vDefault)
{
    Variant value = Load(name, vDefault);
    Variant out;
    modFuncs::AssignVariant(out, value);
    return out;
}

// Store takes the value as const, so the caller's variable is not changed here. Failure shows as a
// raised error, not as false.
bool pProperties::WriteProperty(const QString& name, Variant& value) { return Store(name, value); }

Variant pProperties::Load(const QString& name, const Variant& vDefault)
{
    Variant value;
    // The call is tested here because the functions below use call_ without a test; a null
    // element_ may go through, as pLoadProperty copes with it.
    if (call_) pLoadProperty(element_, name, value, vDefault);
    return value;
}

bool pProperties::Store(const QString& name, const Variant& value)
{
    // A store kept past its call has nothing to write to.
    if (!call_ || !element_) pw::raise(pw::err::kObjectNotSet, source());
    return pStoreProperty(*element_, name, value);
}

// ---------------------------------------------------------------- writing

bool pProperties::pStoreProperty(xml::Element& element, const QString& name, const Variant& value)
{
    // Simple kinds only set tag and text and share the append at the end. Containers return early,
    // because their writers append an element of their own.
    return labelled("Properties.pStoreProperty()", [&] {
        checkText(name, name);
        // Comes before the look at the value, so a dotted name is split whatever the value is, and
        // a dot never ends up in a written name attribute.
        if (name.contains(u'.')) return pStoreStructMember(element, name, value);
        QString tag, text;
        if (value.isObject()) {
            const pw::Ref<pw::Object> o = value.toObject();
            if (!o) {
                tag = text = QStringLiteral("no");
            } else if (auto persist = pw::refCast<pw::IXMLPersistence>(o)) {
                // Runs before the element is appended, so an object that raises leaves no
                // half-made entry here. The returned text is what pReadElement later hands to
                // fDeserializeObject. Since this interface is tested first, a list or table that
                // implements it is written this way and not as a container.
                text = call_->serializer->fSerializeObject(*call_, persist);
                tag = QStringLiteral("io");
            } else if (pw::refCast<ArrayList>(o)) {
                return pStoreArrayList(element, name, o);
            } else if (pw::refCast<Hashtable>(o)) {
                return pStoreHashtable(element, name, o);
            } else if (pw::refCast<DictionaryEntry>(o)) {
                return pStoreDictionaryEntry(element, name, o);
            } else if (pw::refCast<pw::data::Recordset>(o)) {
                return pStoreRecordset(element, name, o);
            } else {
                raiseNotSerializable(name);
            }
        } else if (value.isArray()) {
            return pStoreArray(element, name, value);
        } else {
            switch (value.type()) {
                // For kinds without content the tag is repeated as the text; the reader goes by
                // the tag alone.
                case vt::Empty: tag = text = QStringLiteral("emp"); break;
                case vt::Null: tag = text = QStringLiteral("null"); break;
                case vt::Integer: tag = QStringLiteral("i"), text = value.toString(); break;
                case vt::Long: tag = QStringLiteral("l"), text = value.toString(); break;
                case vt::Byte: tag = QStringLiteral("b"), text = value.toString(); break;
                case vt::Single: tag = QStringLiteral("sng"), text = realText(value.toDouble(), true, name); break;
                case vt::Double: tag = QStringLiteral("dbl"), text = realText(value.toDouble(), false, name); break;
                case vt::Currency: tag = QStringLiteral("cur"), text = value.toString(); break;
                case vt::Decimal: tag = QStringLiteral("dec"), text = value.toString(); break;
                case vt::Date: tag = QStringLiteral("date"), text = dateText(value.toDate().days, name); break;
                case vt::Boolean: tag = QStringLiteral("bool"), text = value.toBool() ? u"1"_qs : u"0"_qs; break;
                // The error number is not written: any Error value reads back as the
                // missing-argument value.
                case vt::Error: tag = text = QStringLiteral("err"); break;
                case vt::String:
                    tag = QStringLiteral("s");
                    text = value.toString();
                    // Checked before the append below, so a string with characters XML cannot
                    // carry leaves no element behind.
                    checkText(text, name);
                    break;
                // A record is named by its type name, anything else by the number of its kind.
                default: {
                    const QString typeName = value.type() == vt::Record && value.record()
                                                 ? value.record()->typeName
                                                 : QString::number(value.type());
                    pw::raise(errUnknownType, source(),
                              QStringLiteral("属性 '") + name + QStringLiteral("' 是一个不可知的类型 '") + typeName +
                                  QStringLiteral("'!"));
                }
            }
        }
        xml::Element& e = element.append(tag);
        e.setAttribute(QStringLiteral("name"), name);
        // Tells XML processors to keep blanks, which matters for strings that start or end with
        // spaces or hold nothing else.
        if (tag == u"s") e.setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        e.text = text;
        return true;
    });
}

// Splits at the first dot and hands the rest back to pStoreProperty, which comes here again while
// dots remain: A.B.C becomes struct A holding struct B holding property C, and takes two levels of
// depth.
bool pProperties::pStoreStructMember(xml::Element& element, const QString& name, const Variant& value)
{
    return labelled("Properties.pStoreStructMember()", [&] {
        XmlDepth depth(*call_);
        if (!depth.entered()) raiseTooDeep();
        const qsizetype dot = name.indexOf(u'.');
        const QString head = name.left(dot);
        // An existing group is reused, so A.X and A.Y written one after the other end up in the
        // same struct element.
        xml::Element* group = element.findChild(u"struct", u"name", head);
        if (!group) {
            group = &element.append(QStringLiteral("struct"));
            group->setAttribute(QStringLiteral("name"), head);
        }
        return pStoreProperty(*group, name.mid(dot + 1), value);
    });
}

bool pProperties::pStoreArray(xml::Element& element, const QString& name, const Variant& value)
{
    return labelled("Properties.pStoreArray()", [&] {
        XmlDepth depth(*call_);
        if (!depth.entered()) raiseTooDeep();
        const pw::Array& a = value.array();
        // Only one dimension can be written, since items are named by a single index. Raised
        // before the append, so the document gets no ar element.
        if (a.dims() > 1) pw::raise(pw::err::kSubscriptOutOfRange, source());
        xml::Element& ar = element.append(QStringLiteral("ar"));
        ar.setAttribute(QStringLiteral("name"), name);
        // An array without bounds is told apart from a sized one that is empty. It gets -1 for
        // both bounds, and pLoadArray, seeing isnullarr, does not read them.
        ar.setAttribute(QStringLiteral("isnullarr"), a.isSized() ? u"0"_qs : u"1"_qs);
        ar.setAttribute(QStringLiteral("lowerBound"), QString::number(a.isSized() ? a.lbound() : -1));
        ar.setAttribute(QStringLiteral("upperBound"), QString::number(a.isSized() ? a.ubound() : -1));
        ar.setAttribute(QStringLiteral("arraytype"), QString::number(a.elementType()));
        // Items are named by their real index, so bounds 1 to 3 give names 1, 2 and 3. The 64-bit
        // counter lets the loop end even when the upper bound is the largest 32-bit number.
        if (a.isSized())
            for (int64_t i = a.lbound(); i <= a.ubound(); ++i)
                pStoreProperty(ar, QString::number(i), a.get(int32_t(i)));
        return true;
    });
}

bool pProperties::pStoreArrayList(xml::Element& element, const QString& name, const pw::Ref<pw::Object>& value)
{
    return labelled("Properties.pStoreArrayList()", [&] {
        XmlDepth depth(*call_);
        if (!depth.entered()) raiseTooDeep();
        const auto list = pw::refCast<ArrayList>(value);
        xml::Element& arl = element.append(QStringLiteral("arl"));
        arl.setAttribute(QStringLiteral("name"), name);
        // Has to agree with the items written below: itemCount refuses the list when the count
        // exceeds the number of children.
        arl.setAttribute(QStringLiteral("count"), QString::number(list->Count()));
        for (int32_t i = 0; i < list->Count(); ++i) pStoreProperty(arl, QString::number(i), list->Item(i));
        return true;
    });
}

bool pProperties::pStoreHashtable(xml::Element& element, const QString& name, const pw::Ref<pw::Object>& value)
{
    return labelled("Properties.pStoreHashtable()", [&] {
        XmlDepth depth(*call_);
        if (!depth.entered()) raiseTooDeep();
        const auto table = pw::refCast<Hashtable>(value);
        xml::Element& h = element.append(QStringLiteral("hashtable"));
        h.setAttribute(QStringLiteral("name"), name);
        h.setAttribute(QStringLiteral("count"), QString::number(table->Count()));
        int32_t n = 0;
        // Each entry becomes a two-item array of key and value under a running number. The key is
        // not used as the name, because it can be of other kinds than text and a dot in it would
        // be split into structs. A table so takes two levels of depth, one for itself and one for
        // the pair.
        for (const Variant& item : pw::each(table->GetEnumerator())) {
            const auto entry = pw::refCast<DictionaryEntry>(item.toObject());
            pStoreProperty(h, QString::number(n++),
                           Variant(pw::Array::fromList({entry->Key(), entry->Value()}, vt::Variant)));
        }
        return true;
    });
}

bool pProperties::pStoreDictionaryEntry(xml::Element& element, const QString& name, const pw::Ref<pw::Object>& value)
{
    return labelled("Properties.pStoreDictionaryEntry()", [&] {
        XmlDepth depth(*call_);
        if (!depth.entered()) raiseTooDeep();
        const auto entry = pw::refCast<DictionaryEntry>(value);
        xml::Element& de = element.append(QStringLiteral("de"));
        de.setAttribute(QStringLiteral("name"), name);
        // The names 0 and 1 are fixed: pLoadDictionaryEntry looks for the key and the value under
        // them.
        pStoreProperty(de, QStringLiteral("0"), entry->Key());
        pStoreProperty(de, QStringLiteral("1"), entry->Value());
        return true;
    });
}

bool pProperties::pStoreRecordset(xml::Element& element, const QString& name, const pw::Ref<pw::Object>& value)
{
    return labelled("Properties.pStoreRecordset()", [&] {
        // The record set's own XML form goes in as a text, converted in
        // memory: no file is written for it.
        const auto rs = pw::refCast<pw::data::Recordset>(value);
        const int32_t state = rs->State();
        xml::Element& msrs = element.append(QStringLiteral("msrs"));
        msrs.setAttribute(QStringLiteral("name"), name);
        msrs.setAttribute(QStringLiteral("state"), QString::number(state));
        // Goes through pStoreProperty to get the same character check and blank handling as any
        // string. A closed record set has its state and no child.
        if (state > 0) pStoreProperty(msrs, QStringLiteral("sXML"), Variant(recordsetToXml(*rs)));
        return true;
    });
}

// ---------------------------------------------------------------- reading

void pProperties::pLoadProperty(const xml::Element* element, const QString& name, Variant& value,
                                const Variant& vDefault)
{
    // The default is not handed on: a dotted name that is not found gives Empty.
    if (name.contains(u'.')) {
        pLoadStructMember(element, name, value);
        return;
    }
    // Searches by name and not by tag, since the tag is what tells the kind of the value found.
    const xml::Element* item = element ? element->findChild({}, u"name", name) : nullptr;
    if (!item) {
        Variant given = vDefault.isMissing() ? Variant() : vDefault;
        modFuncs::AssignVariant(value, given);
        return;
    }
    // The result is not looked at: when the element cannot be read, value keeps what it held,
    // which is Empty when coming from Load, and not vDefault.
    pReadElement(*item, value);
}

void pProperties::pLoadStructMember(const xml::Element* element, const QString& name, Variant& value)
{
    XmlDepth depth(*call_);
    const qsizetype dot = name.indexOf(u'.');
    // Past the cap the group counts as not found, so the read ends in Empty where the writer would
    // raise.
    const xml::Element* group =
        element && depth.entered() ? element->findChild(u"struct", u"name", name.left(dot)) : nullptr;
    pLoadProperty(group, name.mid(dot + 1), value, Variant::missing());
}

// Chooses by tag alone. Container readers call back into it for their items, so one unreadable
// item makes its own call return false without ending the read of the whole container.
bool pProperties::pReadElement(const xml::Element& item, Variant& value)
{
    const QString& tag = item.tag;
    const QString& text = item.text;
    try {
        if (tag == u"s")
            value = Variant(text);
        else if (tag == u"b")
            value = converted(text, vt::Byte);
        else if (tag == u"i")
            value = converted(text, vt::Integer);
        else if (tag == u"l")
            value = converted(text, vt::Long);
        else if (tag == u"sng")
            value = converted(text, vt::Single);
        else if (tag == u"dbl")
            value = converted(text, vt::Double);
        else if (tag == u"cur")
            value = converted(text, vt::Currency);
        else if (tag == u"dec")
            value = converted(text, vt::Decimal);
        else if (tag == u"bool") {
            // A failed conversion comes back as an Integer, so the type test turns unreadable text
            // into False.
            const Variant b = converted(text, vt::Boolean);
            value = Variant(b.type() == vt::Boolean && b.toBool());
        } else if (tag == u"date")
            value = dateOf(text);
        else if (tag == u"emp")
            value = Variant();
        else if (tag == u"err")
            value = Variant::missing();
        else if (tag == u"null")
            value = Variant::null();
        else if (tag == u"no")
            value = Variant(nullptr);
        else if (tag == u"io") {
            // No object means the element could not be read; a reference that was null when
            // written has its own tag, no.
            pw::Ref<pw::Object> o = call_->serializer->fDeserializeObject(*call_, text, nullptr);
            if (!o) return false;
            value = Variant(o);
        } else if (tag == u"ar" || tag == u"arl" || tag == u"hashtable" || tag == u"de") {
            // One guard serves all four container readers, which take none themselves; a new
            // nesting container belongs in this branch so that its depth is counted.
            XmlDepth depth(*call_);
            if (!depth.entered()) return false;
            // Filled apart from value, so a container that fails halfway does not disturb what the
            // caller holds.
            Variant read;
            const bool ok = tag == u"ar"          ? pLoadArray(read, item)
                            : tag == u"arl"       ? pLoadArrayList(read, item)
                            : tag == u"hashtable" ? pLoadHashtable(read, item)
                                                  : pLoadDictionaryEntry(read, item);
            if (!ok) return false;
            value = std::move(read);
        } else if (tag == u"msrs") {
            Variant read;
            if (!pLoadRecordset(read, item)) return false;
            value = std::move(read);
        } else {
            // An unknown tag is taken as a string and is not an error.
            value = Variant(text);
        }
        return true;
    } catch (const pw::Error&) {
        return false;
    }
}

bool pProperties::pLoadArray(Variant& value, const xml::Element& element)
{
    const Variant isNull = converted(attributeText(element, u"isnullarr"), vt::Boolean);
    const std::optional<int32_t> kind = longAttribute(element, u"arraytype");
    if (!kind || !isArrayElementKind(*kind)) return false;
    // An isnullarr that is missing or does not convert counts as false, and then both bounds must
    // be readable.
    if (isNull.type() == vt::Boolean && isNull.toBool()) {
        value = Variant(pw::Array(uint16_t(*kind)));
        return true;
    }
    const std::optional<int32_t> lower = longAttribute(element, u"lowerBound");
    const std::optional<int32_t> upper = longAttribute(element, u"upperBound");
    if (!lower || !upper) return false;
    // Worked out in 64 bits, as the full 32-bit range holds 4294967296 items. Bounds 0 to -1 give
    // 0, an empty array; 5 to 3 give -1 and are refused. The limit by children comes before the
    // array is made, so huge bounds over a short element allocate nothing.
    const int64_t count = int64_t(*upper) - *lower + 1;
    if (count < 0 || size_t(count) > element.children.size()) return false;
    pw::Array a = pw::Array::sized(uint16_t(*kind), *lower, int32_t(count));
    const QHash<QString, const xml::Element*> items = itemsOf(element);
    for (int64_t i = *lower; i <= *upper; ++i) {
        const xml::Element* item = items.value(QString::number(i));
        Variant v;
        // A missing or unreadable item leaves its slot as sized made it, and the other items are
        // still read. The same goes for a value that set refuses.
        if (!item || !pReadElement(*item, v)) continue;
        try {
            a.set(int32_t(i), v);
        } catch (const pw::Error&) {
        }
    }
    value = Variant(std::move(a));
    return true;
}

bool pProperties::pLoadArrayList(Variant& value, const xml::Element& element)
{
    const std::optional<int32_t> count = itemCount(element);
    if (!count) return false;
    const QHash<QString, const xml::Element*> items = itemsOf(element);
    auto list = pw::makeRef<ArrayList>();
    for (int32_t i = 0; i < *count; ++i) {
        // An item that cannot be read is still added, as Empty, so that the ones after it keep
        // their positions.
        Variant v;
        if (const xml::Element* item = items.value(QString::number(i))) pReadElement(*item, v);
        list->Add(v);
    }
    value = Variant(list);
    return true;
}

bool pProperties::pLoadHashtable(Variant& value, const xml::Element& element)
{
    const std::optional<int32_t> count = itemCount(element);
    if (!count) return false;
    const QHash<QString, const xml::Element*> items = itemsOf(element);
    auto table = pw::makeRef<Hashtable>();
    for (int32_t n = 0; n < *count; ++n) {
        const xml::Element* item = items.value(QString::number(n));
        Variant pair;
        // Entries are dropped here, not filled up as in a list, so the table can end up with fewer
        // entries than its count says.
        if (!item || !pReadElement(*item, pair) || !pair.isArray()) continue;
        const pw::Array& a = pair.array();
        if (a.dims() != 1 || a.size() != 2) continue;
        try {
            table->Add(a.at(0), a.at(1));
        } catch (const pw::Error&) {
            // a key that repeats (the first wins) or cannot be a key
        }
    }
    value = Variant(table);
    return true;
}

bool pProperties::pLoadRecordset(Variant& value, const xml::Element& element)
{
    const QString* state = element.attribute(u"state");
    // toInt gives 0 for text that is not a number, so such a state also yields a closed record
    // set.
    if (!state || state->toInt() == 0) {
        value = Variant(pw::makeRef<pw::data::Recordset>());  // a new, closed record set
        return true;
    }
    const QHash<QString, const xml::Element*> items = itemsOf(element);
    const xml::Element* text = items.value(QStringLiteral("sXML"));
    // A state that says open without the text to rebuild it makes the element unreadable.
    if (!text) return false;
    try {
        value = Variant(recordsetFromXml(text->text));
    } catch (const pw::Error&) {
        return false;  // the value stays as it was, as for any container that cannot be read
    }
    return true;
}

bool pProperties::pLoadDictionaryEntry(Variant& value, const xml::Element& element)
{
    const QHash<QString, const xml::Element*> items = itemsOf(element);
    auto entry = pw::makeRef<DictionaryEntry>();
    // Both parts start Empty and stay so when their item is missing or unreadable; the entry
    // itself is made in any case.
    Variant key, val;
    if (const xml::Element* item = items.value(QStringLiteral("0"))) pReadElement(*item, key);
    if (const xml::Element* item = items.value(QStringLiteral("1"))) pReadElement(*item, val);
    entry->LetKey(key);
    entry->LetValue(val);
    value = Variant(entry);
    return true;
}

}  // namespace keelbase
