/*
 * Keeps the process-wide table of standard classes, with the loader for pictures and the filling
 * of the allow-list. Each table function takes the one mutex for its whole run. The picture class
 * enters itself through a static object when the library loads, so later lookups by identifier or
 * by instance find it.
 */
#include "keelbase/serial/StandardObjects.h"

#include "keelbase/serial/SerialAllowList.h"
#include "platform/Picture.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace keelbase {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<StandardClass> entries;
};

// Created on first call, so static registrations in other source files can use it whatever order
// they are initialized in.
Registry& registry()
{
    static Registry* instance = new Registry;  // lives until the process ends
    return *instance;
}

// A picture's stream data is its header form: the marker, a 32-bit length
// and the image-file bytes. Raw file bytes (no marker) take the rest.
pw::Ref<pw::Object> loadPicture(pw::SystemStream& stream)
{
    const qint64 start = stream.pos();
    QByteArray head = stream.read(8);
    uint32_t marker = 0, length = 0;
    if (head.size() == 8) {
        std::memcpy(&marker, head.constData(), 4);
        std::memcpy(&length, head.constData() + 4, 4);
    }
    QByteArray bytes;
    if (head.size() == 8 && marker == pw::Picture::kHeaderMarker) {
        // The length is compared with what remains before reading. When too little is left, the
        // position goes back to the start and Nothing is returned.
        if (length > uint64_t(stream.size() - stream.pos())) {
            stream.seek(start);
            return {};
        }
        bytes = head + stream.read(qint64(length));
    } else {
        // The bytes read while looking for the marker belong to the image and are put back in
        // front. This path consumes the stream to its end.
        bytes = head + stream.read(stream.size() - stream.pos());
    }
    return pw::Picture::load(bytes);
}

const StandardObjectRegistration pictureClass{
    {kPictureClassId,
     [](const pw::Object& o) { return dynamic_cast<const pw::Picture*>(&o) != nullptr; },
     loadPicture,
     {}}};

}  // namespace

void StandardObjects::add(StandardClass entry)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // A replaced entry keeps its place in the order, which streamClassOf depends on.
    for (StandardClass& e : r.entries)
        if (e.id == entry.id) {
            e = std::move(entry);
            return;
        }
    r.entries.push_back(std::move(entry));
}

void StandardObjects::remove(const QUuid& id)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.entries, [&](const StandardClass& e) { return e.id == id; });
}

std::optional<StandardClass> StandardObjects::find(const QUuid& id)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Returns a copy, so the caller can use it after the lock is released, even if the entry is
    // then replaced or removed.
    for (const StandardClass& e : r.entries)
        if (e.id == id) return e;
    return std::nullopt;
}

QUuid StandardObjects::streamClassOf(const pw::Object& o)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // The first match in registration order wins. The test runs under the lock, so an isInstance
    // function must not call back into this registry: the mutex is not recursive.
    for (const StandardClass& e : r.entries)
        if (e.isInstance && e.load && e.isInstance(o)) return e.id;
    return {};
}

SerialAllowList::SerialAllowList(std::initializer_list<QString> entries)
{
    for (const QString& e : entries) {
        // Malformed text in braces gives a null QUuid, which allowClassId ignores.
        if (e.startsWith(u'{'))
            allowClassId(QUuid(e));
        else
            allowClass(e);
    }
}

SerialAllowList& SerialAllowList::allowClass(const QString& qualifiedName)
{
    names_.insert(qualifiedName.toLower());
    return *this;
}

SerialAllowList& SerialAllowList::allowClassId(const QUuid& id)
{
    if (!id.isNull()) ids_.insert(id);
    return *this;
}

}  // namespace keelbase
