#pragma once
// Library-internal helpers of the readers and writers: the fields of a
// "|"-joined record, each read on its own (a field that is absent or does
// not convert keeps the current value), sub-objects read the same way, and
// the deep clone through the stream serializer.

#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/ReadDamage.h"

#include "interfaces/Persistence.h"
#include "keelbase/core/ThreadState.h"
#include "keelbase/core/modFuncs.h"
#include "keelbase/serial/BagEntries.h"
#include "keelbase/serial/StreamSerializerStatic.h"
#include "platform/CastCache.h"
#include "platform/Error.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace sheetcraft {

inline QString flagText(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

class RecordFields {
public:
    // The fields view the bag's own text where it keeps one: read them
    // before the bag changes.
    RecordFields(pw::Ref<pw::IProperties>& op, const QString& name);
    // Fields of a "|"-joined text.
    explicit RecordFields(const QString& joined) : whole_(joined) { split(whole_); }
    // Fields of a text joined by another separator; empty text has none.
    RecordFields(const QString& joined, char16_t separator) : whole_(joined), separator_(separator)
    {
        if (!whole_.isEmpty()) split(whole_);
    }
    RecordFields(const RecordFields&) = delete;
    RecordFields& operator=(const RecordFields&) = delete;

    void text(int at, QString& field) const;
    // The leading number of the text (0 when none), rounded half to even.
    void lenient(int at, int32_t& field) const;
    // As lenient; a number outside 0 to 255 keeps the field.
    void lenientByte(int at, uint8_t& field) const;
    // The whole text converts to a 32-bit integer, or the field stays.
    void strict(int at, int32_t& field) const;
    // "0" false, any other number true; anything else false.
    void flag(int at, bool& field) const;
    // A truth value (a number, "True", "False"); anything else keeps the field.
    void truth(int at, bool& field) const;
    // The leading number of the text (0 when none) as a single.
    void single(int at, float& field) const;

    bool has(int at) const { return at < count_; }
    int count() const { return count_; }

    // The strict readings of intolerant records: a missing field raises 9,
    // one that does not convert raises 13, and the field is not changed.
    void requiredText(int at, QString& field) const;
    void requiredLong(int at, int32_t& field) const;
    void requiredFlag(int at, bool& field) const;
    void requiredSingle(int at, float& field) const;

private:
    // A plain decimal integer ("-12", "0", at most nine digits), read
    // directly: the common field of every record, with the value the
    // general conversion gives it.
    static std::optional<int32_t> plainInteger(QStringView text)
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
    void split(QStringView text);
    qsizetype end(int at) const { return at < kInline ? ends_[at] : moreEnds_[size_t(at - kInline)]; }
    QStringView fieldAt(int at) const
    {
        const qsizetype start = at == 0 ? 0 : end(at - 1) + 1;
        return text_.sliced(start, end(at) - start);
    }

    // Numbers are read from views without a copy each, and records of up
    // to kInline fields split without allocating: only where each field
    // ends is kept.
    static constexpr int kInline = 32;
    pw::Variant held_;  // a value the bag could not hand out in place
    QString whole_;     // the text, when it had to be made
    char16_t separator_ = u'|';
    QStringView text_;
    int count_ = 0;
    qsizetype ends_[kInline];
    std::vector<qsizetype> moreEnds_;
};

// The readers call these for every field of every record: inline.
inline void RecordFields::text(int at, QString& field) const
{
    // A field that holds the current value keeps it: most hold the default,
    // and a copy of each would cost an allocation.
    if (has(at) && !(!field.isEmpty() && field == fieldAt(at))) field = fieldAt(at).toString();
}

inline void RecordFields::lenient(int at, int32_t& field) const
{
    if (!has(at)) return;
    if (const std::optional<int32_t> plain = plainInteger(fieldAt(at))) {
        field = *plain;
        return;
    }
    try {
        field = pw::Variant(keelbase::modFuncs::leadingNumber(fieldAt(at).toString())).toLong();
    } catch (const pw::Error&) {
    }
}

inline void RecordFields::lenientByte(int at, uint8_t& field) const
{
    int32_t value = -1;
    lenient(at, value);
    if (has(at) && value >= 0 && value <= 255) field = static_cast<uint8_t>(value);
}

inline void RecordFields::strict(int at, int32_t& field) const
{
    if (!has(at)) return;
    if (const std::optional<int32_t> plain = plainInteger(fieldAt(at))) {
        field = *plain;
        return;
    }
    try {
        field = pw::Variant(fieldAt(at).toString()).toLong();
    } catch (const pw::Error&) {
    }
}

inline void RecordFields::flag(int at, bool& field) const
{
    if (!has(at)) return;
    if (const std::optional<int32_t> plain = plainInteger(fieldAt(at))) {
        field = *plain != 0;
        return;
    }
    const std::optional<double> number = pw::text::parseNumber(fieldAt(at).toString());
    field = number && *number != 0;
}

inline void RecordFields::truth(int at, bool& field) const
{
    if (!has(at)) return;
    if (const std::optional<int32_t> plain = plainInteger(fieldAt(at))) {
        field = *plain != 0;
        return;
    }
    try {
        field = pw::Variant(fieldAt(at).toString()).toBool();
    } catch (const pw::Error&) {
    }
}

inline void RecordFields::single(int at, float& field) const
{
    if (!has(at)) return;
    if (const std::optional<int32_t> plain = plainInteger(fieldAt(at))) {
        field = float(*plain);
        return;
    }
    try {
        field = pw::Variant(keelbase::modFuncs::leadingNumber(fieldAt(at).toString())).toSingle();
    } catch (const pw::Error&) {
    }
}

// Collects the damage the readers on this thread report while it lives;
// the innermost log of a thread takes it. Reports with no log are dropped.
class DamageLog {
public:
    DamageLog();
    ~DamageLog();
    DamageLog(const DamageLog&) = delete;
    DamageLog& operator=(const DamageLog&) = delete;

    std::vector<ReadDamage> entries;

    static void report(ReadDamage damage);

private:
    DamageLog* outer_;
};

// The reading object, as damage names it (views of texts that outlive the read).
struct Reader {
    QStringView objectClass;
    QStringView guid;
};

// Why the value v of a record cannot be a T (library-internal).
QString unreadableObject(const pw::Variant& v);

// The stored value of that name (see IProperties::FindProperty), or nullptr
// when absent; when reading it raises, the damage is reported.
const pw::Variant* findReported(pw::Ref<pw::IProperties>& op, const QString& name, const Reader& reader,
                                pw::Variant& holder);

void reportDamage(const Reader& reader, const QString& record, const QString& reason);

// The stored object of that name when it is a T; otherwise the field stays,
// and a record that is present is reported as damage (a stored Nothing too,
// unless the writer may store one there).
template <class T>
void readObject(pw::Ref<pw::IProperties>& op, const QString& name, pw::Ref<T>& field, const Reader& reader,
                bool nothingMayBeStored = false)
{
    pw::Variant holder;
    const pw::Variant* v = findReported(op, name, reader, holder);
    if (!v || v->isMissing() || (nothingMayBeStored && v->isNothing())) return;
    if (T* read = pw::cachedCast<T>(v->heldObject()))
        field = pw::Ref<T>(read);
    else
        reportDamage(reader, name, unreadableObject(*v));
}

// The stored number of that name as a Long, 0 when absent; one that does
// not convert keeps the field.
void readLong(pw::Ref<pw::IProperties>& op, const QString& name, int32_t& field);
// The stored text of that name; absent or not convertible keeps the field.
void readText(pw::Ref<pw::IProperties>& op, const QString& name, QString& field);
// The stored layout number "Version" as a 16-bit integer, 0 when absent or
// not convertible.
int16_t readVersion(pw::Ref<pw::IProperties>& op);
// Writes "Version" as the 16-bit integer 1, the current layout.
void writeVersion(pw::Ref<pw::IProperties>& op);

// Written and read back through the serializer, with arg as the special
// argument on both sides; Nothing when either step fails.
pw::Ref<pw::Object> serializedCopy(pw::Object& self, const pw::Variant& arg);

template <class T>
pw::Ref<T> deepClone(pw::Object& self, const pw::Variant& arg = pw::Variant::missing())
{
    return pw::refCast<T>(serializedCopy(self, arg));
}

}  // namespace sheetcraft
