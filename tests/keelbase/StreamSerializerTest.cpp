// The stream serializer: Serialize2/Deserialize2 over PropBag2 and the
// first-format pair Serialize/Deserialize over PropBag.

#include "PropBagTestClasses.h"
#include "TestSupport.h"
#include "keelbase/core/Lib.h"
#include "keelbase/serial/PropBag.h"
#include "keelbase/serial/StreamSerializerStatic.h"
#include "keelbase/storage/QoMemoryStream.h"
#include "platform/Cp936.h"
#include "platform/Dispatch.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

using namespace bagtest;
using keelbase::SerialAllowList;
using keelbase::StreamSerializerStatic;
using pw::Variant;

namespace {

class StreamSerializerTest : public BagTest {
protected:
    pw::Ref<StreamSerializerStatic> serializer_ = keelbase::Lib().StreamSerializer();
};

}  // namespace

TEST_F(StreamSerializerTest, ANullRootIsTwelveBytes)
{
    const Variant bytes = serializer_->Serialize2(nullptr);
    EXPECT_EQ(bytesOf(bytes), hex("51 6F 01 01 00 00 01 00 01 30 09 01"));
    Variant target = Variant(pw::makeRef<Node>());
    EXPECT_FALSE(serializer_->Deserialize2(bytes, target, Variant(), &allow_));
    EXPECT_TRUE(target.isNothing());
}

TEST_F(StreamSerializerTest, UnreadableSourcesGiveNothing)
{
    const Variant sources[] = {Variant::fromBytes(hex("45 4D 50 42 00 00 00 00")),
                               Variant::fromBytes(QByteArray()),
                               Variant(pw::Array(pw::vt::Byte)),
                               Variant(int32_t(5)),
                               Variant(pw::makeRef<Plain>()),
                               Variant(QStringLiteral("no colon here")),
                               Variant(pw::Array::fromList({Variant(uint8_t(0x51))}, pw::vt::Variant))};
    for (const Variant& from : sources) {
        Variant target = Variant(pw::makeRef<Node>());
        EXPECT_FALSE(serializer_->Deserialize2(from, target, Variant(), &allow_)) << from.type();
        EXPECT_TRUE(target.isNothing()) << from.type();
        Variant first = Variant(pw::makeRef<Node>());
        EXPECT_FALSE(serializer_->Deserialize(from, first, &allow_)) << from.type();
        EXPECT_TRUE(first.isNothing()) << from.type();
    }
    Variant notGiven = Variant::missing();
    EXPECT_FALSE(serializer_->Deserialize2(Variant(int32_t(1)), notGiven));
    EXPECT_TRUE(notGiven.isMissing());
}

TEST_F(StreamSerializerTest, ADeepCopyMakesNewObjectsWithEqualProperties)
{
    auto leaf = pw::makeRef<Node2>();
    leaf->name = QStringLiteral("leaf");
    auto root = node(QStringLiteral("root"), Variant(pw::Array::fromList({Variant(1.5), Variant(u"文")})));
    root->child = leaf;
    root->other = node(QStringLiteral("other"), Variant(pw::Currency{7}));

    const Variant bytes = serializer_->Serialize2(root, Variant(), Variant(), Variant(QStringLiteral("provider")));
    EXPECT_EQ(leaf->argOnWrite.toString(), QStringLiteral("provider"));
    Variant target;
    auto copy = pw::refCast<Node>(serializer_->Deserialize2(bytes, target, Variant(int32_t(3)), &allow_));
    ASSERT_TRUE(copy);
    EXPECT_EQ(target.toObject(), pw::Ref<pw::Object>(copy));
    EXPECT_NE(copy, root);
    EXPECT_EQ(copy->name, QStringLiteral("root"));
    EXPECT_TRUE(copy->value.sameAs(root->value));
    auto leaf2 = pw::refCast<Node2>(copy->child);
    ASSERT_TRUE(leaf2);
    EXPECT_NE(leaf2, leaf);
    EXPECT_EQ(leaf2->name, QStringLiteral("leaf"));
    EXPECT_EQ(leaf2->argOnRead.toLong(), 3);
    auto other = pw::refCast<Node>(copy->other);
    ASSERT_TRUE(other);
    EXPECT_NE(other, root->other);
    EXPECT_TRUE(other->value.sameAs(Variant(pw::Currency{7})));

    EXPECT_FALSE(serializer_->Deserialize2(bytes));  // no allow-list: nothing is made
}

TEST_F(StreamSerializerTest, TheAliasTableRenamesLibrariesOnReading)
{
    auto old = node(QStringLiteral("old"));
    old->storedAs = QStringLiteral("Legacy.Node");
    const Variant bytes = serializer_->Serialize2(old);
    // The table belongs to the thread's serializer: use a thread of its own.
    testsupport::onFreshThread([&] {
        ScopedTestLib lib;
        pw::Ref<StreamSerializerStatic> serializer = keelbase::Lib().StreamSerializer();
        EXPECT_FALSE(serializer->Deserialize2(bytes, &allow_));
        serializer->RegisterLibInfo(QStringLiteral("legacy"), QStringLiteral("TestLib"));
        auto back = pw::refCast<Node>(serializer->Deserialize2(bytes, &allow_));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->name, QStringLiteral("old"));
    });
}

TEST_F(StreamSerializerTest, StreamsAreReturnedAndReadWhole)
{
    auto root = node(QStringLiteral("s"));
    const Variant asStream = serializer_->Serialize2(root, Variant(), Variant(true));
    auto stream = pw::refCast<keelbase::QoMemoryStream>(asStream.toObject());
    ASSERT_TRUE(stream);
    EXPECT_EQ(bytesOf(stream->ToArray()), bytesOf(serializer_->Serialize2(root)));
    stream->MoveTo(Variant(stream->Length()));
    auto back = pw::refCast<Node>(serializer_->Deserialize2(asStream, &allow_));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, QStringLiteral("s"));

    const Variant first = serializer_->Serialize(root, Variant(), Variant(true));
    ASSERT_TRUE(pw::refCast<keelbase::QoMemoryStream>(first.toObject()));
    auto back1 = pw::refCast<Node>(serializer_->Deserialize(first, &allow_));
    ASSERT_TRUE(back1);
    EXPECT_EQ(back1->name, QStringLiteral("s"));
}

// Texts past the writer's threshold are kept and encoded only as the
// contents are read out; the lengths around them (a child's contents
// widened past 255 bytes, end offsets) still count their bytes. The
// streamed contents are Serialize2's, read in pieces, from the middle and
// again from the start, and they read back to the same values.
TEST_F(StreamSerializerTest, StreamedContentsAreTheSerializedBytes)
{
    // ASCII, double-byte and four-byte characters, a pair across the
    // 65,536th unit and a lone surrogate (written as U+FFFD).
    QString text;
    while (text.size() < 65535) text += u"ab\u6587\u20AC\u00FF";
    text.truncate(65535);
    text += u"\U0001F600 \xDC00 tail";
    while (text.size() < 140000) text += u"x\u6587";
    QString readBack = text;
    readBack.replace(QChar(0xDC00), QChar(0xFFFD));

    auto root = node(QStringLiteral("root"), Variant(text));
    root->child = node(
        QStringLiteral("child"),
        Variant(pw::Array::fromList({Variant(text.left(70000)), Variant(QStringLiteral("short"))}, pw::vt::Variant)));
    root->other = node(QString(300, u'n'), Variant(text.left(66000)));
    const QByteArray whole = bytesOf(serializer_->Serialize2(root));
    QByteArray encoded;
    pw::cp936::encodeAppend(encoded, text, u'\uFFFD');
    EXPECT_GE(whole.indexOf(encoded), 0);

    const pw::Ref<keelbase::QoStream> streamed = serializer_->Serialize2Streamed(root);
    ASSERT_EQ(streamed->Length(), whole.size());
    QByteArray pieces;
    Variant piece;
    for (int32_t at = 0; at < whole.size(); at += 4099) {
        ASSERT_GT(streamed->ReadBlock(piece, Variant(at), Variant(std::min<int32_t>(4099, whole.size() - at))), 0);
        pieces += bytesOf(piece);
    }
    EXPECT_EQ(pieces, whole);
    ASSERT_EQ(streamed->ReadBlock(piece, Variant(int32_t(100000)), Variant(int32_t(7))), 7);
    EXPECT_EQ(bytesOf(piece), whole.mid(100000, 7));
    EXPECT_EQ(bytesOf(streamed->ToArray()), whole);

    auto back = pw::refCast<Node>(serializer_->Deserialize2(Variant::fromBytes(whole), &allow_));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value.toString(), readBack);
    auto child = pw::refCast<Node>(back->child);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->value.array().at(0).toString(), readBack.left(70000));
    EXPECT_EQ(child->value.array().at(1).toString(), QStringLiteral("short"));
    auto other = pw::refCast<Node>(back->other);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->name, QString(300, u'n'));
    EXPECT_EQ(other->value.toString(), readBack.left(66000));
}

TEST_F(StreamSerializerTest, TheFirstFormatPair)
{
    // A null root stores "{PROGID}" = "N".
    const Variant none = serializer_->Serialize(nullptr);
    auto bag = pw::makeRef<keelbase::PropBag>();
    bag->LetContents(none);
    EXPECT_EQ(bag->ReadProperty(Variant("{PROGID}")).toString(), QStringLiteral("N"));
    EXPECT_FALSE(serializer_->Deserialize(none, &allow_));

    EXPECT_TRUE(serializer_->Serialize(pw::makeRef<Plain>()).isEmpty());

    auto shared = node(QStringLiteral("shared"));
    auto root = node(QStringLiteral("root"), Variant(int16_t(8)));
    root->child = shared;
    root->other = shared;
    const Variant bytes = serializer_->Serialize(root);
    auto back = pw::refCast<Node>(serializer_->Deserialize(bytes, &allow_));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value.toInteger(), 8);
    ASSERT_TRUE(back->child);
    EXPECT_EQ(back->child, back->other);  // one entry in the side bag

    auto standard = pw::makeRef<InitThing>();
    standard->data = "o";
    auto o = pw::refCast<InitThing>(serializer_->Deserialize(serializer_->Serialize(standard), &allow_));
    ASSERT_TRUE(o);
    EXPECT_EQ(o->data, QByteArray("o"));
}

TEST_F(StreamSerializerTest, TheFirstFormatFillsAGivenTargetInPlace)
{
    const Variant bytes = serializer_->Serialize(node(QStringLiteral("stored"), Variant(int32_t(1))));
    auto target = node(QStringLiteral("target"));
    Variant to(target);
    EXPECT_EQ(serializer_->Deserialize(bytes, to), pw::Ref<pw::Object>(target));
    EXPECT_EQ(target->name, QStringLiteral("stored"));

    auto other = node(QStringLiteral("untouched"));
    other->storedAs = QStringLiteral("TestLib.Elsewhere");
    Variant otherTo(other);
    EXPECT_EQ(serializer_->Deserialize(bytes, otherTo), pw::Ref<pw::Object>(other));
    EXPECT_EQ(other->name, QStringLiteral("untouched"));
    EXPECT_EQ(otherTo.toObject(), pw::Ref<pw::Object>(other));
}

TEST_F(StreamSerializerTest, ClassAnswersAndOneInstancePerThread)
{
    EXPECT_EQ(serializer_->Name(), QStringLiteral("StreamSerializer"));
    EXPECT_EQ(serializer_->ToString(), QStringLiteral("StreamSerializer.Keelbase"));
    EXPECT_EQ(serializer_->Parent()->Name(), QStringLiteral("Keelbase"));
    EXPECT_FALSE(serializer_->NewInstance());
    EXPECT_EQ(keelbase::Lib().StreamSerializer(), serializer_);
    pw::Ref<StreamSerializerStatic> elsewhere;
    testsupport::onFreshThread([&] { elsewhere = keelbase::Lib().StreamSerializer(); });
    EXPECT_NE(elsewhere, serializer_);
}

TEST_F(StreamSerializerTest, LateBoundCallsReachTheSerializer)
{
    auto lib = pw::makeRef<keelbase::Lib>();
    Variant serializer = pw::invoke(pw::Ref<pw::Object>(lib), QStringLiteral("StreamSerializer"), pw::kPropertyGet);
    const Variant bytes =
        pw::invoke(serializer.toObject(), QStringLiteral("Serialize2"), pw::kMethod, {Variant(nullptr)});
    EXPECT_EQ(bytesOf(bytes), hex("51 6F 01 01 00 00 01 00 01 30 09 01"));
    pw::Args args{bytes, Variant(pw::makeRef<Node>())};
    EXPECT_TRUE(pw::invoke(*serializer.toObject(), QStringLiteral("Deserialize2"), pw::kMethod, args).isNothing());
    EXPECT_TRUE(args[1].isNothing());
}

TEST_F(StreamSerializerTest, TheFirstFormatGoesOnWithTheBagTheRootLeaves)
{
    auto swapper = pw::makeRef<BagSwapper>();
    // What the first bag held is dropped with it, "{PROGID}" included.
    swapper->replacement = [] {
        auto fresh = pw::makeRef<keelbase::PropBag>();
        fresh->WriteProperty(QStringLiteral("{PROGID}"), Variant(QStringLiteral("TestLib.Node")));
        return pw::Ref<pw::IProperties>(fresh);
    };
    auto back = pw::refCast<Node>(serializer_->Deserialize(serializer_->Serialize(swapper), &allow_));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "kept");

    // A root that leaves no bag ends the write: nothing is answered.
    swapper->replacement = [] { return pw::Ref<pw::IProperties>(); };
    EXPECT_TRUE(serializer_->Serialize(swapper).isEmpty());
}

TEST_F(StreamSerializerTest, OnlyNumberedErrorsReadAsNothing)
{
    // Damaged or refused data raises numbered errors, which a read answers
    // with Nothing; running out of memory or a broken invariant is no fault
    // of the data and reaches the caller as it was thrown.
    const SerialAllowList allow{QStringLiteral("TestLib.Node"), QStringLiteral("TestLib.Failing")};
    auto failing = pw::makeRef<Failing>();
    auto holder = node(QStringLiteral("holder"));
    holder->child = failing;
    struct Fault {
        const char* name;
        std::function<void()> raise;
        const char* reachesCaller;
    } faults[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, "bad_alloc"},
        {"a broken invariant", [] { throw std::logic_error("broken"); }, "logic_error"},
        {"malformed contents", [] { pw::raise(keelbase::codec::kMalformedContents); }, "nothing"},
        {"no such class", [] { pw::raise(pw::err::kCannotCreateObject); }, "nothing"},
    };
    struct Reader {
        const char* name;
        std::function<void(const pw::Ref<pw::Object>&)> read;
    } readers[] = {
        {"Deserialize",
         [&](const pw::Ref<pw::Object>& root) { serializer_->Deserialize(serializer_->Serialize(root), &allow); }},
        {"Deserialize2",
         [&](const pw::Ref<pw::Object>& root) { serializer_->Deserialize2(serializer_->Serialize2(root), &allow); }},
    };
    auto thrown = [](const std::function<void()>& read) -> std::string {
        try {
            read();
        } catch (const std::bad_alloc&) {
            return "bad_alloc";
        } catch (const std::logic_error&) {
            return "logic_error";
        } catch (const pw::Error& e) {
            return "error " + std::to_string(e.number());
        }
        return "nothing";
    };
    keelbase::codec::OnExit reset([] {
        Failing::fault = nullptr;
        Failing::whenMade = false;
    });
    for (const Fault& f : faults)
        for (bool whenMade : {false, true})
            for (const pw::Ref<pw::Object>& root : {pw::Ref<pw::Object>(failing), pw::Ref<pw::Object>(holder)})
                for (const Reader& r : readers) {
                    SCOPED_TRACE(std::string(f.name) + (whenMade ? " when made, " : " when read, ") +
                                 (root == pw::Ref<pw::Object>(failing) ? "the root, " : "a child, ") + r.name);
                    Failing::fault = f.raise;
                    Failing::whenMade = whenMade;
                    EXPECT_EQ(thrown([&] { r.read(root); }), f.reachesCaller);
                }
}
