#include "sheetcraft/model/PersistFields.h"

#include "keelbase/core/modFuncs.h"

#include <optional>
#include <utility>

namespace sheetcraft {

namespace {
thread_local DamageLog* currentLog = nullptr;

// A plain decimal integer ("-12", "0", at most nine digits), read directly:
// the common field of every record, with the value the general conversion
// gives it.
std::optional<int32_t> plainInteger(QStringView text)
{
    const qsizetype sign = text.startsWith(u'-') ? 1 : 0;
    const qsizetype digits = text.size() - sign;
    if (digits < 1 || digits > 9) return std::nullopt;
    int32_t value = 0;
    for (qsizetype i = sign; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return sign ? -value : value;
}
}  // namespace

DamageLog::DamageLog() : outer_(std::exchange(currentLog, this)) {}

DamageLog::~DamageLog() { currentLog = outer_; }

void DamageLog::report(ReadDamage damage)
{
    if (currentLog) currentLog->entries.push_back(std::move(damage));
}

QString unreadableObject(const pw::Variant& v)
{
    if (!v.isObject()) return QStringLiteral("holds a value that is no object");
    const pw::Ref<pw::Object> o = v.toObject();
    if (!o) return QStringLiteral("holds Nothing (a class pages may not hold, or one not read)");
    QString name;
    if (auto persisted = pw::refCast<pw::IStreamPersistence>(o)) name = persisted->ClassName();
    if (auto persisted = pw::refCast<pw::IStreamPersistence2>(o)) name = persisted->ClassName();
    return QStringLiteral("holds an object of another kind (%1)").arg(name.isEmpty() ? QStringLiteral("?") : name);
}

pw::Variant readReported(pw::Ref<pw::IProperties>& op, const QString& name, const Reader& reader)
{
    try {
        return op->ReadProperty(name);
    } catch (const pw::Error& e) {
        DamageLog::report({reader.objectClass, reader.guid, name, e.description()});
        return pw::Variant::missing();
    }
}

RecordFields::RecordFields(pw::Ref<pw::IProperties>& op, const QString& name)
{
    try {
        const pw::Variant v = op->ReadProperty(name);
        if (v.isMissing()) return;
        whole_ = v.toString();
        split();
    } catch (const pw::Error&) {
    }
}

void RecordFields::split()
{
    // A plain loop: the fields are short, and a search call per field costs more.
    const QChar* text = whole_.constData();
    qsizetype start = 0;
    for (qsizetype i = 0; i < whole_.size(); ++i) {
        if (text[i] != u'|') continue;
        fields_.append(QStringView(text + start, i - start));
        start = i + 1;
    }
    fields_.append(QStringView(text + start, whole_.size() - start));
}

void RecordFields::text(int at, QString& field) const
{
    // A field that holds the current value keeps it: most hold the default,
    // and a copy of each would cost an allocation.
    if (has(at) && !(!field.isEmpty() && field == fields_[at])) field = fields_[at].toString();
}

void RecordFields::lenient(int at, int32_t& field) const
{
    if (!has(at)) return;
    if (const std::optional<int32_t> plain = plainInteger(fields_[at])) {
        field = *plain;
        return;
    }
    try {
        field = pw::Variant(keelbase::modFuncs::leadingNumber(fields_[at].toString())).toLong();
    } catch (const pw::Error&) {
    }
}

void RecordFields::lenientByte(int at, uint8_t& field) const
{
    int32_t value = -1;
    lenient(at, value);
    if (has(at) && value >= 0 && value <= 255) field = static_cast<uint8_t>(value);
}

void RecordFields::strict(int at, int32_t& field) const
{
    if (!has(at)) return;
    if (const std::optional<int32_t> plain = plainInteger(fields_[at])) {
        field = *plain;
        return;
    }
    try {
        field = pw::Variant(fields_[at].toString()).toLong();
    } catch (const pw::Error&) {
    }
}

void RecordFields::flag(int at, bool& field) const
{
    if (!has(at)) return;
    if (const std::optional<int32_t> plain = plainInteger(fields_[at])) {
        field = *plain != 0;
        return;
    }
    const std::optional<double> number = pw::text::parseNumber(fields_[at].toString());
    field = number && *number != 0;
}

void RecordFields::truth(int at, bool& field) const
{
    if (!has(at)) return;
    if (const std::optional<int32_t> plain = plainInteger(fields_[at])) {
        field = *plain != 0;
        return;
    }
    try {
        field = pw::Variant(fields_[at].toString()).toBool();
    } catch (const pw::Error&) {
    }
}

void RecordFields::single(int at, float& field) const
{
    if (!has(at)) return;
    if (const std::optional<int32_t> plain = plainInteger(fields_[at])) {
        field = float(*plain);
        return;
    }
    try {
        field = pw::Variant(keelbase::modFuncs::leadingNumber(fields_[at].toString())).toSingle();
    } catch (const pw::Error&) {
    }
}

void readText(pw::Ref<pw::IProperties>& op, const QString& name, QString& field)
{
    try {
        const pw::Variant v = op->ReadProperty(name);
        if (!v.isMissing()) field = v.toString();
    } catch (const pw::Error&) {
    }
}

int16_t readVersion(pw::Ref<pw::IProperties>& op)
{
    try {
        return op->ReadProperty(QStringLiteral("Version"), pw::Variant(int16_t(0))).toInteger();
    } catch (const pw::Error&) {
        return 0;
    }
}

void writeVersion(pw::Ref<pw::IProperties>& op)
{
    op->WriteProperty(QStringLiteral("Version"), pw::Variant(int16_t(1)));
}

pw::Ref<pw::Object> serializedCopy(pw::Object& self, const pw::Variant& arg)
{
    try {
        auto serializer = keelbase::staticInstance<keelbase::StreamSerializerStatic>();
        const pw::Variant bytes =
            serializer->Serialize2(pw::Ref<pw::Object>(&self), pw::Variant::missing(), pw::Variant::missing(), arg);
        if (!bytes.isByteArray()) return {};
        pw::Variant none = pw::Variant::missing();
        return serializer->Deserialize2(bytes, none, arg, &pageAllowList());
    } catch (const pw::Error&) {
        return {};
    }
}

}  // namespace sheetcraft
