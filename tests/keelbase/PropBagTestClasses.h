#pragma once
// Test classes for the property bags and the stream serializer: a class
// library "TestLib" registered with Lib.Libs, persistable classes of each
// kind, and helpers to write pinned bytes.

#include "interfaces/Library.h"
#include "interfaces/Persistence.h"
#include "keelbase/core/pLibs.h"
#include "keelbase/serial/PropBag2.h"
#include "keelbase/serial/StandardObjects.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

namespace bagtest {

// Every object the test classes' factories made on this thread, so that a
// harness can break the cycles hostile data ties them into.
inline thread_local std::vector<pw::WeakRef<pw::Object>> made;
template <class T>
pw::Ref<pw::Object> make()
{
    auto o = pw::makeRef<T>();
    made.emplace_back(pw::Ref<pw::Object>(o));
    return o;
}

using testsupport::hex;
inline QByteArray bytesOf(const pw::Variant& v) { return v.isByteArray() ? v.toBytes() : QByteArray(); }
inline pw::Variant bytesVariant(const QByteArray& b) { return pw::Variant::fromBytes(b); }

// A graph node persisted through IStreamPersistence; counts its reads.
class Node : public virtual pw::IStreamPersistence {
public:
    inline static int reads = 0;
    QString name;
    pw::Variant value;
    pw::Ref<pw::Object> child, other;
    QString storedAs = QStringLiteral("TestLib.Node");

    QString ClassName() override { return storedAs; }
    void ReadProperties(pw::Ref<pw::IProperties>& op) override
    {
        ++reads;
        name = op->ReadProperty(QStringLiteral("Name")).toString();
        value = op->ReadProperty(QStringLiteral("Value"));
        pw::Variant c = op->ReadProperty(QStringLiteral("Child"));
        child = c.isObject() ? c.toObject() : nullptr;
        pw::Variant o = op->ReadProperty(QStringLiteral("Other"));
        other = o.isObject() ? o.toObject() : nullptr;
    }
    void WriteProperties(pw::Ref<pw::IProperties>& op) override
    {
        op->WriteProperty(QStringLiteral("Name"), pw::Variant(name));
        op->WriteProperty(QStringLiteral("Value"), pw::Variant(value));
        op->WriteProperty(QStringLiteral("Child"), child ? pw::Variant(child) : pw::Variant(nullptr));
        op->WriteProperty(QStringLiteral("Other"), other ? pw::Variant(other) : pw::Variant(nullptr));
    }
};

inline pw::Ref<Node> node(const QString& name, pw::Variant value = {})
{
    auto n = pw::makeRef<Node>();
    n->name = name;
    n->value = std::move(value);
    return n;
}

// Persisted through IStreamPersistence2: remembers the extra argument.
class Node2 : public virtual pw::IStreamPersistence2 {
public:
    QString name;
    pw::Variant argOnWrite, argOnRead;

    QString ClassName() override { return QStringLiteral("TestLib.Node2"); }
    void ReadProperties(pw::Ref<pw::IProperties>& op, pw::Variant& vAnyArg) override
    {
        argOnRead = vAnyArg;
        name = op->ReadProperty(QStringLiteral("Name")).toString();
    }
    void WriteProperties(pw::Ref<pw::IProperties>& op, pw::Variant& vAnyArg) override
    {
        argOnWrite = vAnyArg;
        op->WriteProperty(QStringLiteral("Name"), pw::Variant(name));
    }
};

// Stored as a Node, but leaves another bag behind when it writes: what it
// wrote into the bag it was handed is dropped.
class BagSwapper : public virtual pw::IStreamPersistence {
public:
    std::function<pw::Ref<pw::IProperties>()> replacement;

    QString ClassName() override { return QStringLiteral("TestLib.Node"); }
    void ReadProperties(pw::Ref<pw::IProperties>&) override {}
    void WriteProperties(pw::Ref<pw::IProperties>& op) override
    {
        op->WriteProperty(QStringLiteral("Name"), pw::Variant(QStringLiteral("dropped")));
        op = replacement();
        if (op) op->WriteProperty(QStringLiteral("Name"), pw::Variant(QStringLiteral("kept")));
    }
};

// Known to its library only by its full name.
class FullOnly : public Node {
public:
    QString ClassName() override { return QStringLiteral("TestLib.FullOnly"); }
};

// No persistence at all.
class Plain : public virtual pw::Object {};

// Stored as a Node; making or reading one runs fault, which may throw.
class Failing : public Node {
public:
    inline static std::function<void()> fault;
    inline static bool whenMade = false;

    QString ClassName() override { return QStringLiteral("TestLib.Failing"); }
    void ReadProperties(pw::Ref<pw::IProperties>&) override
    {
        if (fault && !whenMade) fault();
    }
};

class TestLib : public virtual pw::ILib {
public:
    void Abount() override {}
    QString Name() override { return QStringLiteral("TestLib"); }
    pw::Ref<pw::Object> NewInstance(const QString& sClassName) override
    {
        const QString n = sClassName.toLower();
        if (n == u"node") return make<Node>();
        if (n == u"node2") return make<Node2>();
        if (n == u"testlib.fullonly") return make<FullOnly>();
        if (n == u"failing") {
            if (Failing::fault && Failing::whenMade) Failing::fault();
            return make<Failing>();
        }
        return {};
    }
    pw::Ref<pw::Object> Convert(pw::Variant&, const QString&) override { return {}; }
    pw::Ref<pw::Object> NullInstance(const QString&) override { return {}; }
    pw::Ref<pw::Object> Host() override { return {}; }
    pw::Ref<pw::Object> Classes() override { return {}; }
};

// Registers TestLib with the thread's registry for the scope.
class ScopedTestLib {
public:
    ScopedTestLib() { keelbase::threadLibs()->Add(pw::makeRef<TestLib>()); }
    ~ScopedTestLib() { keelbase::threadLibs()->Remove(pw::Variant(QStringLiteral("TestLib"))); }
};

// Standard objects of the three kinds.
inline const QUuid kStreamThingId{"{6F1C2D3E-0001-4A5B-8C9D-0E1F2A3B4C5D}"};
inline const QUuid kInitThingId{"{6F1C2D3E-0002-4A5B-8C9D-0E1F2A3B4C5D}"};
inline const QUuid kBagThingId{"{6F1C2D3E-0003-4A5B-8C9D-0E1F2A3B4C5D}"};

// Saves its text as a length byte and the bytes (pw::IPersistStream).
class StreamThing : public virtual pw::IPersistStream {
public:
    QByteArray data;
    void Save(pw::SystemStream& stream) override { stream.write(char(data.size()) + data); }
    static pw::Ref<pw::Object> load(pw::SystemStream& stream)
    {
        QByteArray size = stream.read(1);
        if (size.isEmpty()) return {};
        auto thing = pw::makeRef<StreamThing>();
        thing->data = stream.read(uint8_t(size[0]));
        return thing;
    }
};

class InitThing : public virtual keelbase::IPersistStreamInit {
public:
    QByteArray data;
    QUuid GetClassID() override { return kInitThingId; }
    void InitNew() override {}
    void Load(pw::SystemStream& stream) override
    {
        QByteArray size = stream.read(1);
        data = size.isEmpty() ? QByteArray() : stream.read(uint8_t(size[0]));
    }
    void Save(pw::SystemStream& stream, bool) override { stream.write(char(data.size()) + data); }
};

class BagThing : public virtual keelbase::IPersistPropertyBag {
public:
    pw::Variant color, caption, neverWritten;
    QUuid GetClassID() override { return kBagThingId; }
    void InitNew() override {}
    void Load(keelbase::IPropertyBag& bag, keelbase::IErrorLog*) override
    {
        bag.Read(QStringLiteral("Color"), color, nullptr);
        bag.Read(QStringLiteral("Caption"), caption, nullptr);
        bag.Read(QStringLiteral("NeverWritten"), neverWritten, nullptr);
    }
    void Save(keelbase::IPropertyBag& bag, bool, bool) override
    {
        bag.Write(QStringLiteral("Color"), color);
        bag.Write(QStringLiteral("Caption"), caption);
    }
};

inline void registerStandardThings()
{
    static const keelbase::StandardObjectRegistration stream{
        {kStreamThingId,
         [](const pw::Object& o) { return dynamic_cast<const StreamThing*>(&o) != nullptr; },
         StreamThing::load,
         {}}};
    static const keelbase::StandardObjectRegistration init{{kInitThingId, {}, {}, [] { return make<InitThing>(); }}};
    static const keelbase::StandardObjectRegistration bag{{kBagThingId, {}, {}, [] { return make<BagThing>(); }}};
}

// Everything above, for reads that may make it.
inline keelbase::SerialAllowList allowAll()
{
    return keelbase::SerialAllowList{
        QStringLiteral("TestLib.Node"), QStringLiteral("TestLib.Node2"), QStringLiteral("TestLib.FullOnly"),
        kStreamThingId.toString(),      kInitThingId.toString(),         kBagThingId.toString()};
}

// The test library registered, the standard things known, read counts at
// zero; reads may make everything above.
class BagTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerStandardThings();
        Node::reads = 0;
    }
    ScopedTestLib lib_;
    keelbase::SerialAllowList allow_ = allowAll();
};

// The contents of a new bag of kind Bag holding the entries.
template <class Bag>
QByteArray contentsOfBag(std::initializer_list<std::pair<QString, pw::Variant>> entries)
{
    auto bag = pw::makeRef<Bag>();
    for (const auto& [name, value] : entries) bag->WriteProperty(name, pw::Variant(value));
    return bytesOf(bag->Contents());
}

// A new bag of kind Bag read from contents.
template <class Bag>
pw::Ref<Bag> readBag(const QByteArray& contents, const keelbase::SerialAllowList* allow)
{
    auto bag = pw::makeRef<Bag>();
    bag->LetContents(bytesVariant(contents), allow);
    return bag;
}

}  // namespace bagtest
