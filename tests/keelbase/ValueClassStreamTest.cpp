// The value classes through the stream serializer: SerializeToStream and
// DeserializeFromStream, IStreamSerializable, and the protocol's rows for
// late-bound callers.

#include "PropBagTestClasses.h"
#include "TestSupport.h"
#include "keelbase/core/ErrInfo.h"
#include "keelbase/core/KeyValuePair.h"
#include "keelbase/core/KeysCollection.h"
#include "keelbase/storage/QoMemoryStream.h"
#include "platform/Dispatch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace keelbase;
using bagtest::bytesOf;
using pw::Ref;
using pw::Variant;

namespace {

// Source and description are derived from the number, so records with different numbers differ in
// several fields: record(3, "first") has source "src 3" and description "text 3". Note that fInit
// takes the key before the number.
Ref<ErrInfo> record(int32_t number, const QString& key)
{
    auto r = pw::makeRef<ErrInfo>();
    r->fInit(key, number, QStringLiteral("src %1").arg(number), QStringLiteral("text %1").arg(number));
    return r;
}

QString describe(ErrInfo& r)
{
    // Source and description go in through one two-argument call, so a "%4" inside the source
    // would not be replaced by the description.
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(r.Key())
        .arg(r.Number())
        .arg(r.Source(), r.Description())
        .arg(r.isNullInstance());
}

// An integer Variant picks a record by position. Only the first key is added, to show that the key
// list came along, so the lists passed here hold at least one record.
QString describe(ErrInfos& list)
{
    QStringList parts;
    for (int32_t i = 0; i < list.Count(); ++i) parts << describe(*list.Item(Variant(i)));
    return parts.join(u';') + QStringLiteral(" keys=") + list.Keys()->Item(0);
}

QString describe(Result& r)
{
    // A missing list prints as "no list" instead of being dereferenced, so losing it in a round
    // trip shows up as a text difference.
    return (r.ErrorInfos() ? describe(*r.ErrorInfos()) : QStringLiteral("no list")) + QStringLiteral(" value=") +
           r.Value().toString();
}

QString describe(KeysCollection& keys)
{
    QStringList parts;
    for (int32_t i = 0; i < keys.Count(); ++i) parts << keys.Item(i);
    return parts.join(u',');
}

// Both sides are compared as text, so the number 5 and the string "5" would look the same here.
QString describe(KeyValuePair& pair) { return pair.Key().toString() + u'=' + pair.Value().toString(); }

Ref<ErrInfos> twoRecords()
{
    auto list = pw::makeRef<ErrInfos>();
    list->Add(record(3, "first"));
    list->Add(record(404, "second"));
    return list;
}

// Writes the object, reads the bytes into a fresh object of its class and
// compares what describe() sees of the two.
template <class T>
void expectRoundTrip(const Ref<T>& original)
{
    // Without arguments the serializer returns a byte array, which the next check requires. A
    // failed ASSERT leaves only this helper, and the calling test goes on with its next object.
    // Any class passed in needs its own describe() overload, and a field that overload leaves out
    // is not compared.
    const Variant bytes = original->SerializeToStream();
    ASSERT_TRUE(bytes.isByteArray());
    auto back = pw::makeRef<T>();
    back->DeserializeFromStream(bytes);
    EXPECT_EQ(describe(*back), describe(*original));
}

}  // namespace

TEST(ValueClassStream, EachClassReadsBackItsFieldValues)
{
    auto null = pw::makeRef<ErrInfo>();
    // The null state is the last field describe() prints, so this round trip checks that it
    // survives.
    null->fInitNull();
    expectRoundTrip(record(42, "key"));
    expectRoundTrip(null);
    // Nested objects are made again: the records of a list, the list of a result.
    expectRoundTrip(twoRecords());
    auto result = pw::makeRef<Result>();
    // A fresh Result already owns an empty list, so a record can be added without creating one
    // first.
    result->ErrorInfos()->Add(record(7, "seven"));
    result->LetValue(Variant(QStringLiteral("answer")));
    expectRoundTrip(result);
    expectRoundTrip(twoRecords()->Keys());
    expectRoundTrip(KeyValuePair::make(Variant(QStringLiteral("k")), Variant(int32_t(5))));
}

TEST(ValueClassStream, NestedObjectsAreNewInstancesKeptOnce)
{
    // The records sit inside the list's array of pairs; one record held
    // twice is kept once and read back as one instance.
    auto list = twoRecords();
    // Positions 0 and 2 now hold the same record, while position 1 holds a different one.
    list->Add(list->Item(Variant(0)));
    auto back = pw::makeRef<ErrInfos>();
    back->DeserializeFromStream(list->SerializeToStream());
    // The count must be right before the positions below are read, hence ASSERT.
    ASSERT_EQ(back->Count(), 3);
    EXPECT_NE(back->Item(Variant(0)).get(), list->Item(Variant(0)).get());
    // Shared identity survives: two entries that were one record come back as one new instance,
    // not as two equal copies. The check after it rules out everything collapsing into a single
    // instance.
    EXPECT_EQ(back->Item(Variant(0)).get(), back->Item(Variant(2)).get());
    EXPECT_NE(back->Item(Variant(0)).get(), back->Item(Variant(1)).get());
}

TEST(ValueClassStream, StreamsFilesAndTheSerializableInterface)
{
    auto original = record(9, "nine");
    // These bytes are the reference for the file and interface variants below, which must produce
    // exactly the same ones.
    const QByteArray bytes = bytesOf(original->SerializeToStream());

    // With true as the second argument the result is a stream object instead of a byte array. It
    // is passed on to DeserializeFromStream as returned, with no rewind in between.
    const Variant asStream = original->SerializeToStream(Variant(), Variant(true));
    auto stream = pw::refCast<QoMemoryStream>(asStream.toObject());
    ASSERT_TRUE(stream);
    auto fromStream = pw::makeRef<ErrInfo>();
    fromStream->DeserializeFromStream(asStream);
    EXPECT_EQ(describe(*fromStream), describe(*original));

    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("errinfo.bin"));
    // Given a file name, the call writes the file and still returns the bytes.
    EXPECT_EQ(bytesOf(original->SerializeToStream(Variant(file))), bytes);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);

    Ref<pw::IStreamSerializable> serializable = original;
    EXPECT_EQ(bytesOf(serializable->Serialize(false)), bytes);
    auto viaInterface = pw::makeRef<ErrInfo>();
    Ref<pw::IStreamSerializable>(viaInterface)->Deserialize(Variant::fromBytes(bytes));
    EXPECT_EQ(describe(*viaInterface), describe(*original));
}

TEST(ValueClassStream, UnreadableInputAndOtherClassesLeaveTheObjectUnchanged)
{
    // Covers five bytes that can't be read as an object, a value that is no byte source, an empty
    // Variant, and a well-formed stream that holds a Result instead of an ErrInfo.
    const Variant sources[] = {Variant::fromBytes(QByteArray("EMPB\x05", 5)), Variant(int32_t(5)), Variant(),
                               pw::makeRef<Result>()->SerializeToStream()};
    for (const Variant& from : sources) {
        // A new target for each source keeps a change made by one from hiding behind the next.
        auto target = record(11, "kept");
        const QString before = describe(*target);
        target->DeserializeFromStream(from);
        EXPECT_EQ(describe(*target), before) << from.type();
    }
}

TEST(ValueClassStream, ObjectsOfOtherLibrariesAreNotMadeFromTheStream)
{
    bagtest::ScopedTestLib lib;
    // The counter is static and shared by all nodes, so it is cleared before the final check that
    // no node was read.
    bagtest::Node::reads = 0;
    auto result = pw::makeRef<Result>();
    result->SetValue(Variant(bagtest::node(QStringLiteral("foreign"))));
    result->ErrorInfos()->Add(record(1, "one"));
    auto back = pw::makeRef<Result>();
    back->DeserializeFromStream(result->SerializeToStream());
    // The value of the foreign class is dropped and reads as Nothing, yet the rest of the result
    // is still restored, as the one-record list below shows.
    EXPECT_TRUE(back->Value().isNothing());
    EXPECT_EQ(bagtest::Node::reads, 0);
    ASSERT_TRUE(back->ErrorInfos());
    EXPECT_EQ(back->ErrorInfos()->Count(), 1);
}

TEST(ValueClassStream, LateBoundCallersReachTheProtocol)
{
    // Held as a plain Object, so the calls below go by member name through pw::invoke rather than
    // through the class's own methods.
    Ref<pw::Object> original = record(5, "five");
    const Variant bytes = pw::invoke(original, QStringLiteral("SerializeToStream"), pw::kMethod);
    ASSERT_TRUE(bytes.isByteArray());
    Ref<pw::Object> back = pw::makeRef<ErrInfo>();
    pw::invoke(back, QStringLiteral("DeserializeFromStream"), pw::kMethod, {bytes});
    EXPECT_EQ(pw::invoke(back, QStringLiteral("Number"), pw::kPropertyGet).toLong(), 5);

    Ref<pw::Object> other = pw::makeRef<ErrInfo>();
    // Rebirth takes over the state of its argument: other was empty and now answers with the key
    // "five".
    pw::invoke(other, QStringLiteral("Rebirth"), pw::kMethod, {Variant(back)});
    EXPECT_EQ(pw::invoke(other, QStringLiteral("Key"), pw::kPropertyGet).toString(), "five");
    EXPECT_TRUE(pw::invoke(other, QStringLiteral("Equals"), pw::kMethod, {Variant(other)}).toBool());
    // Equals compares identity, not content: other has just taken its state from back, yet the two
    // are not equal.
    EXPECT_FALSE(pw::invoke(other, QStringLiteral("Equals"), pw::kMethod, {Variant(back)}).toBool());
    EXPECT_EQ(pw::invoke(other, QStringLiteral("ToString"), pw::kMethod).toString(), "Keelbase.ErrInfo");
    EXPECT_TRUE(pw::invoke(other, QStringLiteral("Clone"), pw::kMethod).isObject());
    EXPECT_EQ(pw::invoke(other, QStringLiteral("GetHashCode"), pw::kMethod).toLong(),
              dynamic_cast<ErrInfo&>(*other).GetHashCode());

    // The explicit Ref<pw::Object> conversions give the braced list a single element type, which
    // the loop needs to go over four different classes.
    for (Ref<pw::Object> o : {Ref<pw::Object>(twoRecords()), Ref<pw::Object>(pw::makeRef<Result>()),
                              Ref<pw::Object>(twoRecords()->Keys()),
                              Ref<pw::Object>(KeyValuePair::make(Variant(1), Variant(2)))})
        EXPECT_TRUE(pw::invoke(o, QStringLiteral("SerializeToStream"), pw::kMethod).isByteArray());
}
