/*
 * Lets serializer tests script what an object writes and inspect what it read back. xnode() makes
 * the nodes, whether a test calls it or NewInstance is asked for XNode, and notes each one weakly
 * in a per-thread list. A test whose nodes point at one another calls breakCycles() when done,
 * which walks that list and empties the nodes still alive. Registration is per thread too, so
 * registerXLib() has to run on the thread that looks the class up.
 */
#pragma once
// Test classes for the XML serializer: a class library "XTest" registered
// with Lib.Libs, and XNode, which writes a list of named values and reads
// a fixed set of names (counting its reads).

#include "interfaces/Library.h"
#include "interfaces/Persistence.h"
#include "keelbase/core/pLibs.h"
#include "keelbase/serial/SerialAllowList.h"

#include <QStringList>

#include <functional>
#include <map>
#include <vector>

namespace xmltest {

class XNode : public virtual pw::IXMLPersistence {
public:
    inline static thread_local int reads = 0;
    // Every node made on this thread, so that cycles can be broken.
    inline static thread_local std::vector<pw::WeakRef<pw::Object>> made;
    inline static const QStringList kNames{"Name", "A",   "B",    "Next",  "Value", "x",
                                           "a.b",  "a.c", "it's", "x'y.z", "Other"};

    QString classname = QStringLiteral("XTest.XNode");
    // A list rather than a map, so values are written in the given order and a name may occur
    // twice.
    std::vector<std::pair<QString, pw::Variant>> props;
    std::map<QString, pw::Variant> read;
    std::function<void(pw::IProperties&)> onWrite;

    QString Classname() override { return classname; }
    void WriteProperties(pw::IProperties& op) override
    {
        if (onWrite) onWrite(op);
        for (auto& [name, value] : props) op.WriteProperty(name, value);
    }
    void ReadProperties(pw::IProperties& op) override
    {
        ++reads;
        // A name missing from kNames is not asked for and leaves no trace in read, so a test with
        // a new property name must add it there.
        for (const QString& name : kNames) read[name] = op.ReadProperty(name);
    }
    pw::Variant value(const QString& name) const
    {
        // A name that was not read gives an empty Variant, which node() turns into a null
        // reference.
        auto it = read.find(name);
        return it == read.end() ? pw::Variant() : it->second;
    }
    pw::Ref<XNode> node(const QString& name) const
    {
        const pw::Variant v = value(name);
        return v.isObject() ? pw::refCast<XNode>(v.toObject()) : nullptr;
    }
};

inline pw::Ref<XNode> xnode(std::vector<std::pair<QString, pw::Variant>> props = {})
{
    auto n = pw::makeRef<XNode>();
    n->props = std::move(props);
    XNode::made.emplace_back(pw::Ref<pw::Object>(n));
    return n;
}

// Clears what every node holds, so that cycles end.
inline void breakCycles()
{
    for (const auto& weak : XNode::made)
        if (auto n = pw::refCast<XNode>(weak.lock())) {
            // Clearing one node can end others further down the list; their weak references then
            // lock to null and are skipped.
            n->props.clear();
            n->read.clear();
            n->onWrite = nullptr;
        }
    XNode::made.clear();
}

class XLib : public virtual pw::ILib {
public:
    void Abount() override {}
    QString Name() override { return QStringLiteral("XTest"); }
    pw::Ref<pw::Object> NewInstance(const QString& sClassName) override
    {
        if (sClassName.compare(u"XNode", Qt::CaseInsensitive) == 0) return xnode();
        return {};
    }
    pw::Ref<pw::Object> Convert(pw::Variant&, const QString&) override { return {}; }
    pw::Ref<pw::Object> NullInstance(const QString&) override { return {}; }
    pw::Ref<pw::Object> Host() override { return {}; }
    pw::Ref<pw::Object> Classes() override { return {}; }
};

inline void registerXLib()
{
    thread_local bool registered = false;
    if (!registered) keelbase::threadLibs()->Add(pw::makeRef<XLib>());
    registered = true;
}

inline const keelbase::SerialAllowList& xAllow()
{
    static const keelbase::SerialAllowList list{QStringLiteral("XTest.XNode")};
    return list;
}

}  // namespace xmltest
