#pragma once
// Library-internal helpers of the readers and writers: the fields of a
// "|"-joined record, each read on its own (a field that is absent or does
// not convert keeps the current value), sub-objects read the same way, and
// the deep clone through the stream serializer.

#include "sheetcraft/model/Global.h"

#include "interfaces/Persistence.h"
#include "keelbase/core/ThreadState.h"
#include "keelbase/serial/StreamSerializerStatic.h"
#include "platform/Error.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace sheetcraft {

inline QString flagText(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

class RecordFields {
public:
    RecordFields(pw::Ref<pw::IProperties>& op, const QString& name);
    // Fields already split.
    explicit RecordFields(QStringList fields) : fields_(std::move(fields)) {}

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

private:
    bool has(int at) const { return at < fields_.size(); }
    QStringList fields_;
};

// The stored object of that name when it is a T; otherwise the field stays.
template <class T>
void readObject(pw::Ref<pw::IProperties>& op, const QString& name, pw::Ref<T>& field)
{
    try {
        const pw::Variant v = op->ReadProperty(name);
        if (pw::Ref<T> read = v.isObject() ? pw::refCast<T>(v.toObject()) : nullptr) field = read;
    } catch (const pw::Error&) {
    }
}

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
