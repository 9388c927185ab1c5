/*
 * Helpers for storing values and for making objects from stored class names. Creation runs in two
 * steps: FindClassByName checks the allow-list, splits the name and finds the registered library,
 * then CreateObjectOf makes an object from that result; CreateObjectByName joins the two. Refused
 * names and pw::Error failures come back as Nothing instead of an error. The rest moves bytes
 * between streams and arrays and raises argument errors in one fixed form.
 */
#include "keelbase/serial/modSerializeFuncs.h"

#include "keelbase/core/pLibs.h"
#include "keelbase/storage/modByteOptFuncs.h"
#include "keelbase/storage/modFuncsForStorage.h"

#include <cstring>

namespace keelbase::modSerializeFuncs {

uint16_t TypeCodeOf(const pw::Variant& value) { return static_cast<uint16_t>(modByteOptFuncs::TypeCode(value)); }

pw::Variant StreamToByteArray(const pw::Ref<pw::SystemStream>& stream)
{
    return modByteOptFuncs::StreamToBytes(stream);
}

void StreamIntoByteArray(const pw::Ref<pw::SystemStream>& stream, pw::Variant& bytes, int32_t position)
{
    if (!stream || position < 0) return;
    const QByteArray& content = stream->bytes();
    if (modFuncsForStorage::IsArrayEmpty(bytes)) {
        // Empty may become a byte array, but an unsized array of another element type is left as
        // it is.
        if (!bytes.isEmpty() && !bytes.isByteArray()) return;
        // Added in 64 bits, so a large position cannot overflow before the comparison.
        if (int64_t(position) + content.size() > INT32_MAX) return;
        // The gap before position is filled with zeros: position 3 and two bytes of content give
        // five bytes, indexes 0 to 4.
        bytes = pw::Variant::fromBytes(QByteArray(position, '\0') + content);
        return;
    }
    if (!bytes.isByteArray() || bytes.array().dims() != 1) return;
    // position is an index, not an offset. With lower bound 1 and five elements, position 3 is
    // offset 2, so three bytes of content fit and four copy nothing.
    const int64_t at = int64_t(position) - bytes.array().lbound();
    const int64_t size = bytes.array().size();
    if (at < 0 || at >= size || at + content.size() > size) return;
    // A working copy: QByteArray shares its data until data() detaches it, so other holders of the
    // same bytes do not see the change until it is set below.
    QByteArray data = bytes.array().bytes();
    std::memcpy(data.data() + at, content.constData(), size_t(content.size()));
    bytes.editArray([&](pw::Array& held) { held.setBytes(data); });
}

// Splits at the last dot: "A.B.C" looks up library "A.B" and leaves "C" in name. The name is cut
// after the lookup, so it stays whole when there is no dot or Item raises.
pw::Ref<pw::ILib> FindLibraryOf(QString& name)
{
    pw::Ref<pw::ILibs> libs = threadLibs();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (!libs || libs->Count() == 0 || dot < 0) return {};
    pw::Ref<pw::ILib> lib = libs->Item(pw::Variant(name.left(dot)));
    name = name.mid(dot + 1);
    return lib;
}

// The allow-list under which value classes read themselves from XML. A name added here lets stored
// text create that class, so it belongs here only if its reading may be driven by such text.
const SerialAllowList& coreValueClasses()
{
    static const SerialAllowList list{
        QStringLiteral("Keelbase.ErrInfo"), QStringLiteral("Keelbase.ErrInfos"), QStringLiteral("Keelbase.Result"),
        QStringLiteral("Keelbase.KeysCollection"), QStringLiteral("Keelbase.KeyValuePair"),
        // The HTTP message model's value classes.
        QStringLiteral("Keelbase.NameValueCollection"), QStringLiteral("Keelbase.Uri"),
        QStringLiteral("Keelbase.HTTPRequestHeader"), QStringLiteral("Keelbase.HTTPResponseHeader"),
        QStringLiteral("Keelbase.HTTPContentDetail"), QStringLiteral("Keelbase.HTTPContentDetails"),
        QStringLiteral("Keelbase.HTTPContent"), QStringLiteral("Keelbase.HTTPPostedFile"),
        QStringLiteral("Keelbase.HTTPFileCollection"), QStringLiteral("Keelbase.HTTPRequest"),
        QStringLiteral("Keelbase.HTTPResponse"),
        // The remote-call records.
        QStringLiteral("Keelbase.WebServiceInvoke"), QStringLiteral("Keelbase.WebServiceInvokeArgs"),
        QStringLiteral("Keelbase.WebServiceInvokeArg"),
        // The data layer's value classes.
        QStringLiteral("Keelbase.DataBases"), QStringLiteral("Keelbase.qoCaption"), QStringLiteral("Keelbase.qoProp"),
        QStringLiteral("Keelbase.qoProps"), QStringLiteral("Keelbase.qoTable"), QStringLiteral("Keelbase.qoTables"),
        QStringLiteral("Keelbase.Clause"), QStringLiteral("Keelbase.Condition"),
        QStringLiteral("Keelbase.ConditionClause"), QStringLiteral("Keelbase.Sort"),
        QStringLiteral("Keelbase.SortClause"), QStringLiteral("Keelbase.UpdateSeed"),
        QStringLiteral("Keelbase.AggregateSeed"), QStringLiteral("Keelbase.ListValueSeed"),
        QStringLiteral("Keelbase.ADOShape"), QStringLiteral("Keelbase.ADOShapes"), QStringLiteral("Keelbase.SQL"),
        QStringLiteral("Keelbase.DBOperation"), QStringLiteral("Keelbase.DBOperations"),
        QStringLiteral("Keelbase.DBOperateResult"), QStringLiteral("Keelbase.pDataBaseLocal"),
        QStringLiteral("Keelbase.Datas"), QStringLiteral("Keelbase.GetterSeed"), QStringLiteral("Keelbase.GetterSeeds"),
        // The record set a result set holds (our checked binary form).
        QStringLiteral("{00000535-0000-0010-8000-00AA006D2EA4}")};
    return list;
}

ClassByName FindClassByName(const QString& name, const SerialAllowList* allow)
{
    ClassByName found;
    // Comes before any registry access, so a refused name does not reach a library; a null list
    // refuses everything.
    if (!allow || !allow->allowsClass(name)) return found;
    try {
        // Starts as the whole name; FindLibraryOf cuts it down to the class part.
        found.className = name;
        found.lib = FindLibraryOf(found.className);
        found.name = name;
        // The same order as CreateObjectOf's: the class part, then the whole name.
        if (auto makers = dynamic_cast<ClassMakers*>(found.lib.get())) {
            found.make = makers->MakerOf(found.className);
            if (!found.make) found.make = makers->MakerOf(found.name);
        }
    } catch (const pw::Error&) {
        // Clearing lib is enough to void the result, because CreateObjectOf tests it first.
        found.lib = nullptr;
    }
    return found;
}

// Can be called repeatedly with one lookup result. Without a maker it asks NewInstance for the
// class part, then for the whole name. A pw::Error gives Nothing, while other exceptions, such as
// running out of memory, pass through.
pw::Ref<pw::Object> CreateObjectOf(const ClassByName& found)
{
    if (!found.lib) return {};
    try {
        if (found.make) return found.make();
        pw::Ref<pw::Object> made = found.lib->NewInstance(found.className);
        return made ? made : found.lib->NewInstance(found.name);
    } catch (const pw::Error&) {
        return {};
    }
}

pw::Ref<pw::Object> CreateObjectByName(const QString& name, const SerialAllowList* allow)
{
    return CreateObjectOf(FindClassByName(name, allow));
}

void SetVariant(pw::Variant& target, const pw::Variant& value) { target = value; }

void raiseArgumentError(const QString& source, const QString& message, const QString& paramName)
{
    pw::raise(kArgumentError, source, message + QStringLiteral("\nParameter name: ") + paramName);
}

void raiseArgumentOutOfRange(const QString& source, const QString& message, const QString& paramName,
                             const pw::Variant& actualValue)
{
    QString actual;
    // A value whose toString raises must not replace the range error being reported, so its type
    // number stands in, as in "(kind 9)".
    try {
        actual = actualValue.toString();
    } catch (const pw::Error&) {
        actual = QStringLiteral("(kind %1)").arg(actualValue.type());
    }
    pw::raise(kArgumentOutOfRange, source,
              message + QStringLiteral("\nParameter name: ") + paramName + QStringLiteral("\nActual value: ") + actual);
}

}  // namespace keelbase::modSerializeFuncs
