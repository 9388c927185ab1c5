#include "XmlFuzzInput.h"

#include "XmlTestClasses.h"
#include "keelbase/core/ArrayList.h"
#include "keelbase/core/ErrInfo.h"
#include "keelbase/core/Lib.h"
#include "keelbase/serial/XmlSerializerStatic.h"
#include "keelbase/serial/pProperties.h"

namespace xmlfuzz {

using namespace xmltest;
using pw::Variant;

namespace {

// Writes what was read again; a value the writer refuses is no fault.
void writeBack(const pw::Ref<pw::Object>& o)
{
    if (auto persist = pw::refCast<pw::IXMLPersistence>(o)) keelbase::Lib().XmlSerializer()->Serialize(persist);
}

void readStore(const QString& text)
{
    keelbase::xml::Parsed parsed = keelbase::xml::parse(text.toUtf8(), keelbase::xml::Encoding::Utf8);
    if (!parsed.root) return;
    keelbase::XmlCall call;
    call.serializer = keelbase::Lib().XmlSerializer().get();
    call.root = parsed.root.get();
    call.allow = &xAllow();
    auto store = pw::makeRef<keelbase::pProperties>();
    store->fInit(&call, parsed.root->children.empty() ? parsed.root.get() : parsed.root->children.front().get());
    auto holder = xnode();
    for (const QString& name : XNode::kNames) holder->read[name] = store->ReadProperty(name, Variant(int32_t(1)));
    store->fInit(nullptr, nullptr);
    writeBack(holder);
}

}  // namespace

void run(const uint8_t* data, size_t size)
{
    if (size == 0) return;
    registerXLib();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    auto serializer = keelbase::Lib().XmlSerializer();
    try {
        switch (data[0] % 3) {
            case 0: writeBack(serializer->Deserialize(text, &xAllow())); break;
            case 1: {
                Variant target(xnode());
                serializer->Deserialize(text, target, &xAllow());
                writeBack(target.toObject());
                break;
            }
            default: readStore(text);
        }
    } catch (const pw::Error&) {
    }
    breakCycles();
}

std::vector<QByteArray> seeds()
{
    registerXLib();
    auto serializer = keelbase::Lib().XmlSerializer();
    auto list = pw::makeRef<keelbase::ArrayList>();
    list->Add(Variant::fromBytes("ab"));
    list->Add(Variant(pw::Array(pw::vt::String)));
    auto table = pw::makeRef<keelbase::Hashtable>();
    auto entry = pw::makeRef<keelbase::DictionaryEntry>();
    entry->LetKey(Variant(int16_t(3)));
    entry->LetValue(Variant(pw::Date{-1.25}));
    auto leaf = xnode({{"Name", Variant(QStringLiteral("叶 leaf"))}, {"x", Variant(pw::Currency{123456})}});
    table->Add(Variant("k"), Variant(leaf));
    table->Add(Variant(2.5), Variant(entry));
    pw::Array longs = pw::Array::sized(pw::vt::Long, 1, 2);
    longs.set(2, Variant(int32_t(-7)));
    auto root = xnode({{"Name", Variant(QStringLiteral("a\r\nb"))},
                       {"A", Variant(list)},
                       {"B", Variant(table)},
                       {"Value", Variant(pw::Array::fromList({Variant(longs), Variant(leaf), Variant::null()}))},
                       {"a.b", Variant(true)},
                       {"a.c", Variant(pw::Decimal{0, 15, 1, true})},
                       {"it's", Variant(1e20)},
                       {"x'y.z", Variant(uint8_t(255))},
                       {"x", Variant(1.5f)},
                       {"Other", Variant(pw::ErrorCode{5})}});
    auto next = xnode({{"Next", Variant(root)}, {"Name", Variant()}});
    root->props.emplace_back("Next", Variant(next));

    std::vector<QByteArray> out;
    const QByteArray text = serializer->Serialize(root).toUtf8();
    for (char selector : {0, 1, 2}) out.push_back(selector + text);
    out.push_back('\x00' +
                  serializer->Serialize(keelbase::Lib().NewErrInfo(Variant("k"), Variant(int32_t(5)))).toUtf8());
    breakCycles();
    return out;
}

}  // namespace xmlfuzz
