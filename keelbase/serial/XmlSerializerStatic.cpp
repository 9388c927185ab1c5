/*
 * Turns a graph of persistable objects into an XML element tree and builds the objects again from
 * such a tree. One XmlCall per top-level call carries the shared state: the root element, the ids
 * given out while writing, and the element index and finished objects while reading. Serialize
 * enters fSerializeObject, and the two Deserialize paths meet in readDocument, which enters
 * fDeserializeObject. Both inner methods lend the object a pProperties store bound to the call and
 * to one element. They record the object before its own WriteProperties or ReadProperties runs,
 * which is what lets a cycle end.
 */
#include "keelbase/serial/XmlSerializerStatic.h"

#include "keelbase/core/Paths.h"
#include "keelbase/core/ThreadState.h"
#include "keelbase/core/UpperLayers.h"
#include "keelbase/serial/XmlDocument.h"
#include "keelbase/serial/modSerializeFuncs.h"
#include "keelbase/serial/pProperties.h"
#include "platform/Binding.h"

#include <QRegularExpression>

namespace keelbase {

using pw::Variant;

namespace {

QString source() { return QStringLiteral("Keelbase"); }

constexpr int32_t kFileAccessError = 75;

// Only pw::Error gets the label. Other exceptions pass through untouched, so a std::bad_alloc from
// a nested read still reaches memoryBounded further out.
template <class F>
auto labelled(const char* label, F&& body)
{
    try {
        return body();
    } catch (const pw::Error& e) {
        rethrowLabelled(e, QString::fromLatin1(label));
    }
}

[[noreturn]] void raiseNotPersistable()
{
    pw::raise(errUnknownType, source(), QStringLiteral("该类型不能被XML串行化或是反串行化！"));
}

[[noreturn]] void raiseNoObject() { pw::raise(pw::err::kObjectNotSet, source()); }

// quote: the part of the line around the error that the parser gives.
[[noreturn]] void raiseParseError(const QString& reason, int line, int column, const QByteArray& quote)
{
    pw::raise(errMSXMLerror, source(),
              QStringLiteral("Error loading XML.  Reason: ") + reason + QStringLiteral("XML-Source (line/char ") +
                  QString::number(line) + u'/' + QString::number(column) + QStringLiteral("): '") +
                  QString::fromUtf8(quote) + u'\'');
}

std::unique_ptr<xml::Element> parsedRoot(const QByteArray& bytes, xml::Encoding encoding)
{
    xml::Parsed parsed = xml::parse(bytes, encoding);
    // A failure is set exactly when there is no root, so callers may dereference the returned
    // pointer without a check.
    if (parsed.failure)
        raiseParseError(parsed.failure->message, parsed.failure->line, parsed.failure->column, parsed.failure->quote);
    return std::move(parsed.root);
}

// Runs a read; a tree or object table too large for memory raises the out-of-memory error.
template <class F>
auto memoryBounded(F&& read)
{
    try {
        return read();
    } catch (const std::bad_alloc&) {
        // Raised as a pw::Error so that the enclosing labelled() adds its label to this one too;
        // for that, memoryBounded has to stay inside labelled.
        pw::raise(pw::err::kOutOfMemory, source());
    }
}

}  // namespace

// Returns the object's id, adding its "Object" element on first sight. Elements go directly under
// the root, not inside the element of the object that refers to them, so a reference is carried by
// the id alone.
QString XmlSerializerStatic::fSerializeObject(XmlCall& call, const pw::Ref<pw::IXMLPersistence>& o)
{
    return labelled("XmlSerializerStatic.fSerializeObject()", [&] {
        if (!o) raiseNoObject();
        const pw::Object* identity = o.get();
        // An object met before, through sharing or a cycle, yields its first id and no second
        // element.
        if (auto it = call.idOf.constFind(identity); it != call.idOf.cend()) return *it;
        XmlDepth depth(call);
        if (!depth.entered()) pw::raise(28, source(), QStringLiteral("Out of stack space"));
        // Numbered from the table size before the insert: an empty table gives "id1", two entries
        // give "id3". Ids stay unique because entries are not removed during a call.
        const QString id = QStringLiteral("id") + QString::number(call.idOf.size() + 1);
        call.idOf.insert(identity, id);
        // idOf is keyed by address. Holding the object keeps a temporary from being freed during
        // the write and a later object at the same address from being taken for it.
        call.held.emplace_back(o);
        const QString className = o->Classname();
        // Checked before the element is appended, since render requires text that XML can carry.
        if (!xml::isXmlText(className)) raiseNotPersistable();
        // The reference stays valid while nested objects append to the same root: children holds
        // pointers, so growth of the vector moves those and not the elements.
        xml::Element& element = call.root->append(QStringLiteral("Object"));
        element.setAttribute(QStringLiteral("id"), id);
        element.setAttribute(QStringLiteral("classname"), className);
        auto store = pw::makeRef<pProperties>();
        // The store gets plain pointers to the call and the element, and the object may keep the
        // store beyond this call. Both exits therefore unbind it, the error path through the
        // catch.
        store->fInit(&call, &element);
        try {
            o->WriteProperties(*store);
        } catch (...) {
            store->fInit(nullptr, nullptr);
            throw;
        }
        store->fInit(nullptr, nullptr);
        return id;
    });
}

// Returns the object for an id, reading it on first request. Later requests in the same call get
// the same object, which restores sharing.
pw::Ref<pw::Object> XmlSerializerStatic::fDeserializeObject(XmlCall& call, const QString& id, Variant* target)
{
    return labelled("XmlSerializerStatic.fDeserializeObject()", [&] {
        if (auto it = call.objectOf.constFind(id); it != call.objectOf.cend()) return *it;
        // The index is built once per call, so a lookup by id does not search the root's children
        // again. When two elements carry "id2", the first one counts; an element without an id is
        // not indexed.
        if (!call.elementsIndexed) {
            for (const auto& child : call.root->children)
                if (child->tag == u"Object")
                    if (const QString* childId = child->attribute(u"id"); childId && !call.elementOf.contains(*childId))
                        call.elementOf.insert(*childId, child.get());
            call.elementsIndexed = true;
        }
        // An id with no element gives nullptr, and create() then makes nothing.
        const xml::Element* element = call.elementOf.value(id);
        // Also yields nothing when the element has no classname or the allow-list refuses it.
        auto create = [&]() -> pw::Ref<pw::Object> {
            const QString* className = element ? element->attribute(u"classname") : nullptr;
            return className ? modSerializeFuncs::CreateObjectByName(*className, call.allow) : nullptr;
        };
        pw::Ref<pw::Object> o;
        // Without a target the stored class decides. A target of Nothing receives the newly made
        // object, and an existing object is filled in place without looking at the stored class
        // name.
        if (!target) {
            o = create();
        } else if (!target->isObject()) {
            raiseNotPersistable();
        } else if (target->isNothing()) {
            o = create();
            *target = o ? Variant(o) : Variant(nullptr);
        } else {
            o = target->toObject();
            if (!pw::refCast<pw::IXMLPersistence>(o)) raiseNotPersistable();
        }
        const auto persist = pw::refCast<pw::IXMLPersistence>(o);
        // Covers both an object that could not be made and one that does not implement
        // IXMLPersistence.
        if (!persist) raiseNoObject();
        XmlDepth depth(call);
        if (!depth.entered()) pw::raise(28, source(), QStringLiteral("Out of stack space"));
        // Entered before ReadProperties: a property that refers back to this id gets the object
        // still being filled, instead of starting to read it again without end.
        call.objectOf.insert(id, o);
        auto store = pw::makeRef<pProperties>();
        // Only reads: the store never writes to a document it reads.
        store->fInit(&call, const_cast<xml::Element*>(element));
        // As in writing, the store is unbound on both exits, because the call and the tree end
        // before the objects do.
        try {
            persist->ReadProperties(*store);
        } catch (...) {
            store->fInit(nullptr, nullptr);
            throw;
        }
        store->fInit(nullptr, nullptr);
        return o;
    });
}

pw::Ref<pw::Object> XmlSerializerStatic::readDocument(const xml::Element& root, Variant& DeserializeTo,
                                                      const SerialAllowList* allow)
{
    // The writer appends the root object's element before those of the objects it reaches, so the
    // first "Object" child is the root of the graph.
    const xml::Element* first = nullptr;
    for (const auto& child : root.children)
        if (child->tag == u"Object") {
            first = child.get();
            break;
        }
    if (!first) raiseNoObject();
    const QString* id = first->attribute(u"id");
    XmlCall call;
    call.serializer = this;
    // The field is not const because writing appends through it; reading only looks children up.
    call.root = const_cast<xml::Element*>(&root);
    call.allow = allow;
    return fDeserializeObject(call, id ? *id : QString(), DeserializeTo.isMissing() ? nullptr : &DeserializeTo);
}

pw::Ref<pw::Object> XmlSerializerStatic::Deserialize(const QString& XMLSource, Variant& DeserializeTo,
                                                     const SerialAllowList* allow)
{
    return labelled("XmlSerializerStatic.Deserialize()", [&] {
        return memoryBounded([&] {
            // Text only: anything else (a path, an address, a blank or a
            // byte-order mark first) would once have been loaded from there.
            if (!XMLSource.startsWith(u'<'))
                raiseParseError(QStringLiteral("The source is not XML text.\n"), 1, 1,
                                XMLSource.left(40).section(u'\n', 0, 0).toUtf8());
            // The text has just been encoded as UTF-8, so an encoding named in its declaration no
            // longer describes these bytes and is passed over.
            const std::unique_ptr<xml::Element> root = parsedRoot(XMLSource.toUtf8(), xml::Encoding::Utf8);
            // The call inside readDocument points into this tree, so root must outlive it.
            return readDocument(*root, DeserializeTo, allow);
        });
    });
}

pw::Ref<pw::Object> XmlSerializerStatic::Deserialize(const QString& XMLSource, const SerialAllowList* allow)
{
    Variant none = Variant::missing();
    return Deserialize(XMLSource, none, allow);
}

pw::Ref<pw::Object> XmlSerializerStatic::DeserializeFile(const QString& sPath, Variant& DeserializeTo,
                                                         const SerialAllowList* allow)
{
    return labelled("XmlSerializerStatic.DeserializeFile()", [&] {
        // An address ("http://...") is never a local file; a drive letter is.
        static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
        std::optional<QByteArray> bytes;
        // The pattern wants at least two characters before the colon: "C:/a.xml" counts as local,
        // "http:" does not. An empty path, an address and a failed read all leave bytes unset and
        // share the error below.
        if (!sPath.isEmpty() && !scheme.match(sPath).hasMatch())
            bytes = paths::readRegularFile(paths::toLocal(sPath), kMaxFileSize);
        if (!bytes)
            raiseParseError(QStringLiteral("The source is not a readable local file of at most 64 MiB.\n"), 1, 1, {});
        return memoryBounded([&] {
            const std::unique_ptr<xml::Element> root = parsedRoot(*bytes, xml::Encoding::Declared);
            bytes.reset();  // the tree holds all that is read from here on
            return readDocument(*root, DeserializeTo, allow);
        });
    });
}

QString XmlSerializerStatic::Serialize(const pw::Ref<pw::IXMLPersistence>& RootObject, const Variant& sFile)
{
    return labelled("XmlSerializerStatic.Serialize()", [&] {
        xml::Element root(QStringLiteral("XmlSerializer"));
        root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
        XmlCall call;
        call.serializer = this;
        call.root = &root;
        // A null RootObject raises the object-not-set error here, before any text or file is made.
        fSerializeObject(call, RootObject);
        call = XmlCall();  // the identity table ends before the text is made
        const QString text = xml::render(root);
        // A missing, non-string or empty sFile means no save.
        if (sFile.isString() && !sFile.toString().isEmpty()) {
            const QString file = sFile.toString();
            // The declaration that render writes names no encoding, so DeserializeFile reads these
            // bytes as UTF-8 by default.
            if (!paths::writeFileAtomically(paths::toLocal(file), text.toUtf8()))
                pw::raise(kFileAccessError, source(), QStringLiteral("Path/File access error: ") + file);
        }
        return text;
    });
}

const pw::MemberTable* XmlSerializerStatic::memberTable() const
{
    using S = XmlSerializerStatic;
    // Late-bound and remote callers pass no allow-list, so their reads
    // create no objects from data.
    static const pw::MemberTable& table = pw::permanentTable([] {
        auto arg = [](pw::Args& args, size_t i) { return i < args.size() ? args[i] : Variant::missing(); };
        pw::MemberTable t;
        // Padding to two arguments gives DeserializeTo a real slot: args[1] is passed by
        // reference, so a target of Nothing is replaced there by the new root.
        t.method("Deserialize", [](pw::Object& self, pw::Args& args) {
            while (args.size() < 2) args.push_back(Variant::missing());
            pw::Ref<pw::Object> root = dynamic_cast<S&>(self).Deserialize(args[0].toString(), args[1]);
            return root ? Variant(root) : Variant(nullptr);
        });
        t.method("Serialize", [=](pw::Object& self, pw::Args& args) {
            const Variant root = arg(args, 0);
            auto persist = pw::refCast<pw::IXMLPersistence>(root.isObject() ? root.toObject() : nullptr);
            // An object without IXMLPersistence is refused as an unknown type. Nothing or a
            // non-object goes on as null, and Serialize raises the object-not-set error.
            if (root.isObject() && root.toObject() && !persist) raiseNotPersistable();
            return Variant(dynamic_cast<S&>(self).Serialize(persist, arg(args, 1)));
        });
        t.method("DeserializeFile", [](pw::Object& self, pw::Args& args) {
            while (args.size() < 2) args.push_back(Variant::missing());
            pw::Ref<pw::Object> root = dynamic_cast<S&>(self).DeserializeFile(args[0].toString(), args[1]);
            return root ? Variant(root) : Variant(nullptr);
        });
        t.get("Name", pw::bind::member(&S::Name));
        t.method("ToString", pw::bind::member(&S::ToString));
        return t;
    }());
    return &table;
}

// ---------------------------------------------------------------- value classes

namespace {
QString valueClassToXml(const pw::Ref<pw::Object>& self)
{
    return staticInstance<XmlSerializerStatic>()->Serialize(pw::refCast<pw::IXMLPersistence>(self));
}

void valueClassFromXml(const pw::Ref<pw::Object>& self, const QString& sXML)
{
    // The target holds the object itself, so it is filled in place; the allow-list matters for the
    // objects nested in it.
    Variant target(self);
    staticInstance<XmlSerializerStatic>()->Deserialize(sXML, target, &modSerializeFuncs::coreValueClasses());
}

// The constant exists for its initializer, which installs both hooks during static initialization,
// so that core code can reach the serializer without depending on it.
const bool kValueXmlRegistered = [] {
    upperLayers().serializeToXml = &valueClassToXml;
    upperLayers().deserializeFromXml = &valueClassFromXml;
    return true;
}();
}  // namespace

}  // namespace keelbase
