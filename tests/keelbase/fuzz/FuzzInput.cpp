#include "FuzzInput.h"

#include "PropBagTestClasses.h"
#include "keelbase/core/Lib.h"
#include "keelbase/serial/PropBag.h"
#include "keelbase/serial/PropBag2.h"
#include "keelbase/serial/StreamSerializerStatic.h"
#include "keelbase/storage/Compression.h"
#include "keelbase/storage/StorageFormat.h"

#include <QtEndian>

#include <cstdlib>

namespace fuzzinput {

using namespace bagtest;
using pw::Variant;

namespace {

// Hostile data can tie the objects a read makes into cycles through
// back-references, also in reads that fail halfway, and counted references
// never free a cycle: clear the links of every object made.
void breakCycles()
{
    for (const pw::WeakRef<pw::Object>& weak : made) {
        pw::Ref<pw::Object> o = weak.lock();
        if (auto n = pw::refCast<Node>(o)) {
            n->value = {};
            n->child = n->other = nullptr;
        } else if (auto b = pw::refCast<BagThing>(o)) {
            b->color = b->caption = b->neverWritten = {};
        }
    }
    made.clear();
}

QByteArray tagged(char selector, const Variant& bytes) { return selector + bytesOf(bytes); }

// A 32-bit OrigSize, then a zlib stream. However large OrigSize is, the
// result is never larger than the stream can inflate to.
void decompress(const QByteArray& bytes)
{
    if (bytes.size() < 4) return;
    Variant data = Variant::fromBytes(bytes.mid(4));
    pw::makeRef<keelbase::Compression>()->DecompressByteArray(data, qFromLittleEndian<int32_t>(bytes.constData()));
    namespace fmt = keelbase::storageformat;
    if (data.toBytes().size() > (bytes.size() - 4) * fmt::kMaxInflateRatio + fmt::kMaxInflateSlack) std::abort();
}

}  // namespace

void setUp()
{
    registerStandardThings();
    thread_local bool registered = false;
    if (!registered) keelbase::threadLibs()->Add(pw::makeRef<TestLib>());
    registered = true;
}

void run(const uint8_t* data, size_t size)
{
    if (size == 0) return;
    setUp();
    static const keelbase::SerialAllowList allow = allowAll();
    const Variant input = Variant::fromBytes(QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1)));
    pw::Ref<keelbase::StreamSerializerStatic> serializer = keelbase::Lib().StreamSerializer();
    std::vector<Variant> results;
    try {
        switch (data[0] % 5) {
            case 0: {
                pw::Ref<pw::Object> root = serializer->Deserialize2(input, &allow);
                results.push_back(Variant(root));
                serializer->Serialize2(root);
                break;
            }
            case 1: {
                pw::Ref<pw::Object> root = serializer->Deserialize(input, &allow);
                results.push_back(Variant(root));
                serializer->Serialize(root);
                break;
            }
            case 2: {
                auto bag = pw::makeRef<keelbase::PropBag2>();
                bag->fArgsReadFromBinary(input, &allow);
                for (int32_t i = 0; i < bag->Count(); ++i) results.push_back(bag->ReadProperty(Variant(i)));
                bag->fArgsToBinary();
                break;
            }
            case 3: {
                auto bag = pw::makeRef<keelbase::PropBag2>();
                results.push_back(bag->fReadFromByteArray(input, &allow));
                bag->fWriteToByteArray(results.back());
                break;
            }
            default: decompress(input.toBytes());
        }
    } catch (const pw::Error&) {
    }
    results.clear();
    breakCycles();
}

std::vector<QByteArray> seeds()
{
    setUp();
    auto serializer = keelbase::Lib().StreamSerializer();

    pw::Array grid = pw::Array::sized(pw::vt::Long, {{1, 2}, {-2, 3}});
    grid.setAt(4, Variant(int32_t(-9)));
    auto shared = node(QStringLiteral("shared"), Variant(pw::Decimal{0, 12345, 3, true}));
    auto root = node(QStringLiteral("根 root \U0001F600"),
                     Variant(pw::Array::fromList({Variant(1.5), Variant(u"中"), Variant(grid),
                                                  Variant(pw::Array::fromList({Variant(shared), Variant::null()}))})));
    auto two = pw::makeRef<Node2>();
    two->name = QStringLiteral("two");
    root->child = two;
    root->other = root;  // a self-reference
    auto bag = pw::makeRef<BagThing>();
    bag->caption = Variant(shared);
    bag->color = Variant(pw::Currency{42});
    auto init = pw::makeRef<InitThing>();
    init->data = "init";
    auto stream = pw::makeRef<StreamThing>();
    stream->data = "stream";
    shared->child = bag;
    shared->other = node(QStringLiteral("holder"),
                         Variant(pw::Array::fromList({Variant(init), Variant(stream), Variant(init)}, pw::vt::Object)));

    std::vector<QByteArray> out;
    out.push_back(tagged(0, serializer->Serialize2(nullptr)));
    out.push_back(tagged(0, serializer->Serialize2(root, Variant(), Variant(), Variant(int32_t(1)))));
    out.push_back(tagged(0, serializer->Serialize2(shared)));
    out.push_back(tagged(1, serializer->Serialize(nullptr)));
    out.push_back(tagged(1, serializer->Serialize(shared)));
    out.push_back(tagged(1, serializer->Serialize(init)));

    auto args = pw::makeRef<keelbase::PropBag2>();
    args->Init(true, false);
    for (const Variant& v : {Variant(int16_t(7)), Variant(u"参数"), Variant(root), Variant(grid), Variant(bag),
                             Variant(pw::Date{1.25}), Variant(pw::Array(pw::vt::Variant))})
        args->WriteProperty(QString(), Variant(v));
    out.push_back(tagged(2, args->fArgsToBinary()));
    out.push_back(tagged(3, args->fWriteToByteArray(Variant(pw::Array::fromList({Variant(root), Variant(true)})))));
    Variant packed = Variant::fromBytes(QByteArray("compressed page data ").repeated(40));
    pw::makeRef<keelbase::Compression>()->CompressByteArray(packed, -1);
    out.push_back(QByteArray("\x04\x48\x03\x00\x00", 5) + bytesOf(packed));  // OrigSize 840

    root->other = nullptr;
    bag->caption = {};
    return out;
}

}  // namespace fuzzinput
