/*
 * Carries objects of the page library to stored form and back by two routes. The short route calls
 * an object's own WriteProperties or ReadProperties on an in-memory bag, whose entries a test can
 * fill or inspect by name. The long route goes through the stream serializer to bytes and back,
 * with reading held to the page allow-list. Both can pass an extra argument, which is the missing
 * variant unless the test gives one.
 */
#pragma once
// Helpers of the page library's tests: persistence over an in-memory bag
// and through the real serializer with the page allow-list.

#include "MemoryBag.h"
#include "TestSupport.h"

#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/IWSObject.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/WsObjects.h"

#include "keelbase/core/ThreadState.h"
#include "keelbase/serial/StreamSerializerStatic.h"

namespace sctest {

inline pw::Ref<MemoryBag> bag() { return pw::makeRef<MemoryBag>(); }

// The interface refers to the same bag, so what is written through it can be read from the bag
// afterwards.
inline pw::Ref<pw::IProperties> props(const pw::Ref<MemoryBag>& b) { return pw::Ref<pw::IProperties>(b); }

template <class T>
pw::Ref<MemoryBag> written(const pw::Ref<T>& o)
{
    auto b = bag();
    auto op = props(b);
    o->WriteProperties(op);
    return b;
}

// The same for the readers and writers that take the extra argument.
template <class T>
pw::Ref<MemoryBag> writtenWith(const pw::Ref<T>& o, const pw::Variant& arg = pw::Variant::missing())
{
    auto b = bag();
    auto op = props(b);
    // A copy, so the call can't change the caller's value.
    pw::Variant extra = arg;
    o->WriteProperties(op, extra);
    return b;
}

// Reads into an existing object, so a test can see what the bag's entries do to values already
// set.
template <class T>
void readWith(const pw::Ref<T>& o, const pw::Ref<MemoryBag>& b, const pw::Variant& arg = pw::Variant::missing())
{
    auto op = props(b);
    pw::Variant extra = arg;
    o->ReadProperties(op, extra);
}

inline QString textOf(const pw::Ref<MemoryBag>& b, const char* name)
{
    return b->ReadProperty(QString::fromLatin1(name), pw::Variant::missing()).toString();
}

// Gives null when the entry does not hold an object, so a test should assert the result before
// using it.
template <class T>
pw::Ref<T> objectOf(const pw::Ref<MemoryBag>& b, const char* name)
{
    pw::Variant v = b->ReadProperty(QString::fromLatin1(name), pw::Variant::missing());
    return v.isObject() ? pw::refCast<T>(v.toObject()) : nullptr;
}

// A bag holding the given entries, objects by reference.
inline pw::Ref<MemoryBag> bagOf(std::initializer_list<std::pair<const char*, pw::Variant>> entries)
{
    auto b = bag();
    for (const auto& [name, value] : entries) {
        // Entries of an initializer list are const, so each value is copied before it is handed to
        // the bag.
        pw::Variant v = value;
        b->WriteProperty(QString::fromLatin1(name), v);
    }
    return b;
}

inline pw::Ref<keelbase::StreamSerializerStatic> serializer()
{
    return keelbase::staticInstance<keelbase::StreamSerializerStatic>();
}

// A result that is not a byte array becomes an empty one, so a failure shows as empty bytes.
inline QByteArray serialized(const pw::Ref<pw::Object>& o, const pw::Variant& arg = pw::Variant::missing())
{
    pw::Variant v = serializer()->Serialize2(o, pw::Variant::missing(), pw::Variant::missing(), arg);
    return v.isByteArray() ? v.toBytes() : QByteArray();
}

template <class T>
pw::Ref<T> deserialized(const QByteArray& bytes, const pw::Variant& arg = pw::Variant::missing())
{
    pw::Variant none = pw::Variant::missing();
    return pw::refCast<T>(
        serializer()->Deserialize2(pw::Variant::fromBytes(bytes), none, arg, &sheetcraft::pageAllowList()));
}

// The same extra argument goes to both directions, so writer and reader work under the same
// setting. The result comes from the bytes alone, not from the object passed in.
template <class T>
pw::Ref<T> roundTrip(const pw::Ref<T>& o, const pw::Variant& arg = pw::Variant::missing())
{
    return deserialized<T>(serialized(pw::Ref<pw::Object>(o), arg), arg);
}

inline pw::Ref<sheetcraft::Url> url(int32_t type, const QString& value)
{
    auto u = pw::makeRef<sheetcraft::Url>();
    u->Init(type, value);
    return u;
}

inline pw::Ref<sheetcraft::WsObjectCore> object(const QString& name = {})
{
    auto o = pw::makeRef<sheetcraft::WsObjectCore>();
    o->LetName(name);
    return o;
}

}  // namespace sctest
