/*
 * Reads stored properties field by field and collects notes on what could not be read. The newest
 * living DamageLog of a thread receives the entries that findReported and reportDamage make.
 * RecordFields splits a joined text once, then serves its fields by position; its required readers
 * raise on an absent or unusable field, whereas readLong, readText and readVersion swallow
 * pw::Error. serializedCopy copies an object by writing it to bytes and reading them back.
 */
#include "sheetcraft/model/PersistFields.h"

#include <cmath>

#include <bit>
#include <cstring>
#include <optional>
#include <utility>

namespace sheetcraft {

namespace {
thread_local DamageLog* currentLog = nullptr;
}  // namespace

// Logs nest: the new one takes over the thread and the destructor hands back to outer_. They must
// therefore be destroyed in reverse order, on the thread that made them.
DamageLog::DamageLog() : outer_(std::exchange(currentLog, this)) {}

DamageLog::~DamageLog() { currentLog = outer_; }

void DamageLog::report(ReadDamage damage)
{
    // Without a living log on this thread the entry is dropped, so callers may report at any time.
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

const pw::Variant* findReported(pw::Ref<pw::IProperties>& op, const QString& name, const Reader& reader,
                                pw::Variant& holder)
{
    try {
        // Null can mean an absent property or a failed read; only the failure leaves an entry in
        // the log.
        return op->FindProperty(name, holder);
    } catch (const pw::Error& e) {
        reportDamage(reader, name, e.description());
        return nullptr;
    }
}

void reportDamage(const Reader& reader, const QString& record, const QString& reason)
{
    DamageLog::report({reader.objectClass.toString(), reader.guid.toString(), record, reason});
}

RecordFields::RecordFields(pw::Ref<pw::IProperties>& op, const QString& name)
{
    try {
        const pw::Variant* v = op->FindProperty(name, held_);
        if (!v || v->isMissing()) return;
        // text_ is only a view. A held string is split in place without a copy; any other value is
        // converted into whole_ first, because a view of a temporary would dangle.
        if (const QString* text = v->heldString()) {
            split(*text);
        } else {
            whole_ = v->toString();
            split(whole_);
        }
    } catch (const pw::Error&) {
    }
}

void RecordFields::split(QStringView whole)
{
    text_ = whole;
    const auto cut = [this](qsizetype at) {
        if (count_ < kInline)
            ends_[count_] = at;
        else
            moreEnds_.push_back(at);
        ++count_;
    };
    const char16_t* text = whole.utf16();
    const qsizetype size = whole.size();
    // Four units a step, the separators found by a test of all four at once:
    // most fields are short, but the GUID that leads a record is 38 units.
    qsizetype i = 0;
    // The block test needs little-endian order, where the lowest bits are the first unit.
    // Otherwise the plain loop below does the whole text.
    if (separator_ == u'|' && std::endian::native == std::endian::little) {
        constexpr uint64_t kBars = 0x007C'007C'007C'007CULL, kLow = 0x7FFF'7FFF'7FFF'7FFFULL;
        for (; i + 4 <= size; i += 4) {
            uint64_t units;
            std::memcpy(&units, text + i, sizeof units);
            const uint64_t x = units ^ kBars;  // a zero unit where a separator stands
            // The top bit of each unit that is zero, exactly (no carry crosses units).
            uint64_t zero = ~(((x & kLow) + kLow) | x | kLow);
            // A separator sets the top bit of its unit. In "ab|c" that is bit 47, and 47 / 16 = 2
            // gives the cut at i + 2. Clearing the lowest set bit each time keeps the cuts in text
            // order.
            for (; zero; zero &= zero - 1) cut(i + std::countr_zero(zero) / 16);
        }
    }
    for (; i < size; ++i)
        if (text[i] == separator_) cut(i);
    // The last field ends with the text, not at a separator: "a|bc" gives the ends 1 and 4, and an
    // empty text counts as one empty field.
    cut(size);
}

void RecordFields::requiredText(int at, QString& field) const
{
    if (!has(at)) pw::raise(pw::err::kSubscriptOutOfRange, QStringLiteral("Sheetcraft"));
    field = fieldAt(at).toString();
}

void RecordFields::requiredLong(int at, int32_t& field) const
{
    if (!has(at)) pw::raise(pw::err::kSubscriptOutOfRange, QStringLiteral("Sheetcraft"));
    if (const std::optional<int32_t> plain = plainInteger(fieldAt(at)))
        field = *plain;
    else
        field = pw::Variant(fieldAt(at).toString()).toLong();
}

void RecordFields::requiredFlag(int at, bool& field) const
{
    int32_t number = 0;
    requiredLong(at, number);
    // Any number but 0 is true, so 1 and -1 read alike.
    field = number != 0;
}

void RecordFields::requiredSingle(int at, float& field) const
{
    if (!has(at)) pw::raise(pw::err::kSubscriptOutOfRange, QStringLiteral("Sheetcraft"));
    // Converted into a local first, so a refused value leaves the caller's field unchanged.
    const float value = pw::Variant(fieldAt(at).toString()).toSingle();
    // "NaN" is no number a record holds.
    if (!std::isfinite(value)) pw::raise(pw::err::kTypeMismatch, QStringLiteral("Sheetcraft"));
    field = value;
}

void readLong(pw::Ref<pw::IProperties>& op, const QString& name, int32_t& field)
{
    try {
        pw::Variant holder;
        const pw::Variant* v = op->FindProperty(name, holder);
        // An absent property sets 0, but a failed conversion keeps the field's earlier value.
        // readText below keeps it in both cases.
        field = v ? v->toLong() : 0;
    } catch (const pw::Error&) {
    }
}

void readText(pw::Ref<pw::IProperties>& op, const QString& name, QString& field)
{
    try {
        pw::Variant holder;
        const pw::Variant* v = op->FindProperty(name, holder);
        if (v && !v->isMissing()) field = v->toString();
    } catch (const pw::Error&) {
    }
}

int16_t readVersion(pw::Ref<pw::IProperties>& op)
{
    try {
        pw::Variant holder;
        const pw::Variant* v = op->FindProperty(QStringLiteral("Version"), holder);
        // 0 stands for absent as well as unreadable; writeVersion stores 1.
        return v ? v->toInteger() : 0;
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
        // Null is the answer to a failure on either side, so callers must test the result.
        if (!bytes.isByteArray()) return {};
        pw::Variant none = pw::Variant::missing();
        return serializer->Deserialize2(bytes, none, arg, &pageAllowList());
    } catch (const pw::Error&) {
        return {};
    }
}

}  // namespace sheetcraft
