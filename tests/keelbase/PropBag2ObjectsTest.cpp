// PropBag2: object records, back-references, child bags, class resolution,
// allow-lists and standard objects.

#include "MemoryBag.h"
#include "PropBagTestClasses.h"
#include "TestSupport.h"
#include "keelbase/serial/PropBag2.h"
#include "platform/Picture.h"

#include <gtest/gtest.h>

using namespace bagtest;
using keelbase::PropBag2;
using keelbase::SerialAllowList;
using pw::Variant;

namespace {

using PropBag2ObjectsTest = BagTest;
// Binds the shared helper to PropBag2, so each test lists only names and values and gets back the
// finished contents bytes.
QByteArray contentsOf(std::initializer_list<std::pair<QString, Variant>> e) { return contentsOfBag<PropBag2>(e); }
pw::Ref<PropBag2> read(const QByteArray& c, const SerialAllowList* allow) { return readBag<PropBag2>(c, allow); }

// Yields null when the entry holds no object, so a skipped or uncreated object gives a null
// reference rather than an error. Callers use ASSERT_TRUE on the result before they dereference
// it.
template <class T>
pw::Ref<T> objectAt(const pw::Ref<PropBag2>& bag, const char* name)
{
    Variant v = bag->ReadProperty(Variant(name));
    return v.isObject() ? pw::refCast<T>(v.toObject()) : nullptr;
}

}  // namespace

// A lone object value starts with tag 09 and one further byte says which case it is: 01 for
// Nothing, 20 for an object that cannot be persisted. Inside an Object array the 09 stands once in
// the array's head, so the two elements are just the closing bytes 20 01. Both read back as
// Nothing, so the difference is lost on reading.
TEST_F(PropBag2ObjectsTest, NullAndUnpersistableObjectsAreOneByte)
{
    auto bag = pw::makeRef<PropBag2>();
    EXPECT_EQ(bytesOf(bag->fWriteToByteArray(Variant(nullptr))), hex("09 01"));
    auto arr = Variant(pw::Array::fromList({Variant(pw::makeRef<Plain>()), Variant(nullptr)}, pw::vt::Object));
    const QByteArray b = bytesOf(bag->fWriteToByteArray(arr));
    EXPECT_EQ(b, hex("FF 09 20 01 00 00 01 00 00 20 01"));
    Variant back = bag->fReadFromByteArray(bytesVariant(b), &allow_);
    EXPECT_TRUE(back.array().at(0).isNothing());
}

// Builds the record by hand from its parts: 09 02, the counted class name, a four-byte end offset,
// then the counted child contents. Each one-byte count here holds only while the name and the
// child stay at 255 bytes or fewer.
TEST_F(PropBag2ObjectsTest, ARecordHasItsNameEndOffsetAndChildContents)
{
    auto n = node(QStringLiteral("a"));
    const QByteArray b = bytesOf(pw::makeRef<PropBag2>()->fWriteToByteArray(Variant(n)));
    // Child contents: no header, four entries with the parent's flags.
    const QByteArray child = hex("00 04") + hex("00 04") + "Name" + hex("08 00 01 61") + hex("00 05") + "Value" +
                             hex("00") + hex("00 05") + "Child" + hex("09 01") + hex("00 05") + "Other" + hex("09 01");
    const QByteArray name = "TestLib.Node";
    // The offset counts from the record's first byte to just past its last. With the name at 12
    // bytes and the child at 38 this is 1 + 1 + 2 + 12 + 4 + 2 + 38 = 60, which is also the length
    // of the whole expected array. A reader that cannot create the class can jump there.
    const int32_t end = 1 + 1 + 2 + name.size() + 4 + 2 + child.size();
    QByteArray expected = hex("09 02 00") + char(name.size()) + name;
    expected += QByteArray(reinterpret_cast<const char*>(&end), 4) + hex("00") + char(child.size()) + child;
    EXPECT_EQ(b.toHex(' '), expected.toHex(' '));
}

TEST_F(PropBag2ObjectsTest, ASharedObjectIsWrittenOnceAndReadAsOneInstance)
{
    auto shared = node(QStringLiteral("shared"), Variant(int32_t(5)));
    const QByteArray contents = contentsOf({{"x", Variant(shared)}, {"y", Variant(shared)}});
    // The tail is the entry for y: name length 1, the letter 79, object tag 09, then 42 with the
    // two-byte position 0. That points at the first object of the contents, the one written in
    // full under x.
    EXPECT_TRUE(contents.endsWith(hex("00 01 79 09 42 00 00")));
    auto back = read(contents, &allow_);
    auto x = objectAt<Node>(back, "x");
    ASSERT_TRUE(x);
    // Compares the references, not the fields: two equal copies would fail here.
    EXPECT_EQ(x, objectAt<Node>(back, "y"));
    EXPECT_EQ(x->value.toLong(), 5);
}

// The reference to self lies inside the record it points to, and b refers back to a while a is
// still being written. Both sides must therefore know an object by its position before its own
// contents are finished; otherwise the writer would recurse without end and the reader would find
// no instance.
TEST_F(PropBag2ObjectsTest, SelfReferencesAndCyclesRoundTrip)
{
    auto self = node(QStringLiteral("self"));
    self->other = self;
    auto a = node(QStringLiteral("a"));
    auto b = node(QStringLiteral("b"));
    a->child = b;
    b->child = a;
    auto back = read(contentsOf({{"self", Variant(self)}, {"a", Variant(a)}}), &allow_);
    auto s = objectAt<Node>(back, "self");
    ASSERT_TRUE(s);
    // The comparison is made as Ref<Object>, the type of the field, and it asks for the same
    // instance.
    EXPECT_EQ(s->other, pw::Ref<pw::Object>(s));
    auto a2 = objectAt<Node>(back, "a");
    ASSERT_TRUE(a2);
    auto b2 = pw::refCast<Node>(a2->child);
    ASSERT_TRUE(b2);
    EXPECT_EQ(b2->name, QStringLiteral("b"));
    EXPECT_EQ(b2->child, pw::Ref<pw::Object>(a2));
    // Cycles keep each other alive; break them so the test ends clean.
    s->other = nullptr;
    b2->child = nullptr;
    self->other = nullptr;
    b->child = nullptr;
}

// One set of contents is read twice, first by a bag with no alias and then by a bag that knows
// one. OldLib.Node gives Nothing in the first and a Node in the second, so the alias belongs to
// the reading bag and leaves the stored bytes alone.
TEST_F(PropBag2ObjectsTest, ClassNamesResolveThroughAliasesAndTheFullName)
{
    auto old = node(QStringLiteral("old"));
    // Makes the record carry a library name other than the one the class is now registered under,
    // as data saved before a library was renamed would.
    old->storedAs = QStringLiteral("OldLib.Node");
    auto full = pw::makeRef<FullOnly>();
    full->name = QStringLiteral("full");
    const QByteArray contents = contentsOf({{"old", Variant(old)}, {"full", Variant(full)}, {"after", Variant(1.5)}});

    auto plain = read(contents, &allow_);
    EXPECT_TRUE(plain->ReadProperty(Variant("old")).isNothing());
    // An unresolved class must not disturb what follows. The entry after both objects still reads
    // as 1.5 because the failed record is passed over whole.
    EXPECT_EQ(plain->ReadProperty(Variant("after")).toDouble(), 1.5);
    ASSERT_TRUE(objectAt<FullOnly>(plain, "full"));
    EXPECT_EQ(objectAt<FullOnly>(plain, "full")->name, QStringLiteral("full"));

    auto aliased = pw::makeRef<PropBag2>();
    // Registered in capitals although the record says OldLib, so the alias has to match without
    // regard to case. It is set before LetContents, which is the call that reads the records.
    aliased->RegisterLibInfo(QStringLiteral("OLDLIB"), QStringLiteral("TestLib"));
    aliased->LetContents(bytesVariant(contents), &allow_);
    ASSERT_TRUE(objectAt<Node>(aliased, "old"));
    EXPECT_EQ(objectAt<Node>(aliased, "old")->name, QStringLiteral("old"));
}

// The writer and the reader get different extra arguments, a text and the number 42. Each object
// sees the one belonging to the bag that handles it, which shows that the argument is not stored
// in the contents.
TEST_F(PropBag2ObjectsTest, TheExtraArgumentReachesPersistence2OnWriteAndRead)
{
    auto n = pw::makeRef<Node2>();
    n->name = QStringLiteral("two");
    auto bag = pw::makeRef<PropBag2>();
    // Set before WriteProperty as well as Contents, so it is in place whichever of the two calls
    // into the object.
    bag->fSetExtraArg(Variant(QStringLiteral("provider")));
    bag->WriteProperty(QStringLiteral("n"), Variant(n));
    const Variant contents = bag->Contents();
    EXPECT_EQ(n->argOnWrite.toString(), QStringLiteral("provider"));

    auto back = pw::makeRef<PropBag2>();
    back->fSetExtraArg(Variant(int32_t(42)));
    back->LetContents(contents, &allow_);
    auto n2 = objectAt<Node2>(back, "n");
    ASSERT_TRUE(n2);
    EXPECT_EQ(n2->name, QStringLiteral("two"));
    EXPECT_EQ(n2->argOnRead.toLong(), 42);
}

// A null allow-list means that no class may be created, not that every class may. Plain values
// such as v are still read, and Node::reads staying 0 shows that no Node got as far as reading its
// contents.
TEST_F(PropBag2ObjectsTest, WithoutAnAllowListNothingIsCreated)
{
    const QByteArray contents = contentsOf({{"n", Variant(node(QStringLiteral("n")))}, {"v", Variant(int16_t(2))}});
    auto back = read(contents, nullptr);
    EXPECT_TRUE(back->ReadProperty(Variant("n")).isNothing());
    EXPECT_EQ(back->ReadProperty(Variant("v")).toInteger(), 2);
    EXPECT_EQ(Node::reads, 0);
    auto byBag = pw::makeRef<PropBag2>();
    // LetContents is called below without a list, so the one set on the bag applies. The bag takes
    // a shared_ptr, hence the copy of the fixture's list, and it must be set before the contents
    // are read.
    byBag->fSetAllowList(std::make_shared<SerialAllowList>(allow_));
    byBag->LetContents(bytesVariant(contents));
    EXPECT_TRUE(objectAt<Node>(byBag, "n"));
}

// Skipping a record must still use up the positions of the objects inside it. If blocked and inner
// were not counted, d would stand at position 0 and the stored reference to position 2 would find
// the wrong object or none.
TEST_F(PropBag2ObjectsTest, AnUnlistedClassIsSkippedAndLaterBackReferencesStillMatch)
{
    // positions: 0 blocked (not listed), 1 its child, 2 d; then references to 1 and 2.
    auto blocked = pw::makeRef<FullOnly>();
    auto inner = node(QStringLiteral("inner"));
    blocked->child = inner;
    auto d = node(QStringLiteral("d"));
    const QByteArray contents = contentsOf({{"blocked", Variant(blocked)},
                                            {"d", Variant(d)},
                                            {"inner again", Variant(inner)},
                                            {"d again", Variant(d)},
                                            {"after", Variant(QStringLiteral("ok"))}});
    // Written in lower case on purpose: the entry has to match the stored name TestLib.Node
    // without regard to case.
    SerialAllowList nodesOnly{QStringLiteral("testlib.node")};
    auto back = read(contents, &nodesOnly);
    EXPECT_TRUE(back->ReadProperty(Variant("blocked")).isNothing());
    // The class of inner is on the list, but its only full record lay inside the skipped one, so
    // it was never created. A back-reference to its position gives Nothing and raises no error.
    EXPECT_TRUE(back->ReadProperty(Variant("inner again")).isNothing());
    auto d2 = objectAt<Node>(back, "d");
    ASSERT_TRUE(d2);
    EXPECT_EQ(d2->name, QStringLiteral("d"));
    EXPECT_EQ(objectAt<Node>(back, "d again"), d2);
    EXPECT_EQ(back->ReadProperty(Variant("after")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(Node::reads, 1);  // FullOnly counts here too: it never read
}

// Three kinds of standard object share one bag, with s stored a second time as s2. The repeat must
// resolve to the same instance even though objects of other kinds were written in between.
TEST_F(PropBag2ObjectsTest, StandardObjectsOfEachKindRoundTrip)
{
    auto s = pw::makeRef<StreamThing>();
    s->data = "stream";
    auto i = pw::makeRef<InitThing>();
    i->data = "init";
    auto b = pw::makeRef<BagThing>();
    // 0xFF00 is 65280, beyond the Integer range, so the value has to travel as a Long.
    b->color = Variant(int32_t(0xFF00));
    b->caption = Variant(QStringLiteral("标题"));
    const QByteArray contents =
        contentsOf({{"s", Variant(s)}, {"i", Variant(i)}, {"b", Variant(b)}, {"s2", Variant(s)}});
    auto back = read(contents, &allow_);
    auto s2 = objectAt<StreamThing>(back, "s");
    ASSERT_TRUE(s2);
    EXPECT_EQ(s2->data, QByteArray("stream"));
    EXPECT_EQ(objectAt<StreamThing>(back, "s2"), s2);
    ASSERT_TRUE(objectAt<InitThing>(back, "i"));
    EXPECT_EQ(objectAt<InitThing>(back, "i")->data, QByteArray("init"));
    auto b2 = objectAt<BagThing>(back, "b");
    ASSERT_TRUE(b2);
    EXPECT_EQ(b2->color.toLong(), 0xFF00);
    EXPECT_EQ(b2->caption.toString(), QStringLiteral("标题"));
    // A property that the writer left out reaches the object as the missing marker, which it can
    // tell apart from a stored Empty.
    EXPECT_TRUE(b2->neverWritten.isMissing());
}

// Standard objects are matched by class identifier, so a list that holds just a class name lets
// none of them through. The Node nested in b is on that list, yet it is not read either, because
// the object that holds it is skipped as a whole; Node::reads stays 0.
TEST_F(PropBag2ObjectsTest, UnlistedClassIdentifiersReadAsNothing)
{
    auto i = pw::makeRef<InitThing>();
    i->data = "x";
    auto b = pw::makeRef<BagThing>();
    b->caption = Variant(node(QStringLiteral("nested")));
    const QByteArray contents = contentsOf({{"i", Variant(i)}, {"b", Variant(b)}, {"after", Variant(int32_t(9))}});
    SerialAllowList namesOnly{QStringLiteral("TestLib.Node")};
    auto back = read(contents, &namesOnly);
    EXPECT_TRUE(back->ReadProperty(Variant("i")).isNothing());
    EXPECT_TRUE(back->ReadProperty(Variant("b")).isNothing());
    // Reads correctly only if both skipped objects were passed over to their exact ends.
    EXPECT_EQ(back->ReadProperty(Variant("after")).toLong(), 9);
    EXPECT_EQ(Node::reads, 0);
}

// The entry that admits a picture is its class identifier in text form. The fixture's own list has
// no such entry, so the same bytes read with it give Nothing.
TEST_F(PropBag2ObjectsTest, APictureTravelsAsAStreamObject)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    auto picture = pw::Picture::fromImage(image);
    const QByteArray contents = contentsOf({{"p", Variant(picture)}});
    SerialAllowList pictures{keelbase::kPictureClassId.toString()};
    auto back = objectAt<pw::Picture>(read(contents, &pictures), "p");
    ASSERT_TRUE(back);
    // The size is enough to show that an image was decoded; the pixels are not compared.
    EXPECT_EQ(back->image().size(), QSize(3, 2));
    EXPECT_TRUE(read(contents, &allow_)->ReadProperty(Variant("p")).isNothing());
}

// Covers the two members that hosts of a property bag use: Read on a name that a new bag does not
// hold raises kObjectNotSet, and AddError is passed on to listeners as an event.
TEST_F(PropBag2ObjectsTest, TheBagsPropertyBagAndErrorLog)
{
    auto bag = pw::makeRef<PropBag2>();
    Variant v;
    EXPECT_EQ(testsupport::errorOf([&] { bag->Read(QStringLiteral("x"), v, nullptr); }), pw::err::kObjectNotSet);
    QStringList seen;
    // The handler flattens the event name and its three arguments into one list, so a single
    // comparison checks their order and content: property name, error number, description. It must
    // be connected before AddError is called.
    bag->events().connect([&](const QString& event, pw::Args& args) {
        seen << event << args[0].toString() << QString::number(args[1].toLong()) << args[2].toString();
    });
    bag->AddError(QStringLiteral("Color"), keelbase::ExcepInfo{13, QStringLiteral("bad")});
    EXPECT_EQ(seen, (QStringList{"AddError", "Color", "13", "bad"}));
}

// With one object list for the whole block, self would stand at position 1 behind blocked. Since
// the list starts afresh for each argument, self is position 0 of its own argument, and skipping
// blocked cannot shift the reference it holds to itself.
TEST_F(PropBag2ObjectsTest, ArgumentBlocksCarryObjectsArgumentByArgument)
{
    // Each argument has its own object list and its own end offsets.
    auto blocked = pw::makeRef<FullOnly>();
    auto self = node(QStringLiteral("self"));
    self->other = self;
    auto bag = pw::makeRef<PropBag2>();
    // The names are empty because an argument block is read back by position, as the lookups below
    // do.
    bag->WriteProperty(QString(), Variant(blocked));
    bag->WriteProperty(QString(), Variant(self));
    bag->WriteProperty(QString(), Variant(int16_t(3)));
    SerialAllowList nodesOnly{QStringLiteral("TestLib.Node")};
    auto back = pw::makeRef<PropBag2>();
    back->fArgsReadFromBinary(bag->fArgsToBinary(), &nodesOnly);
    ASSERT_EQ(back->Count(), 3);
    EXPECT_TRUE(back->ReadProperty(Variant(int32_t(0))).isNothing());
    auto self2 = pw::refCast<Node>(back->ReadProperty(Variant(int32_t(1))).toObject());
    ASSERT_TRUE(self2);
    EXPECT_EQ(self2->other, pw::Ref<pw::Object>(self2));
    EXPECT_EQ(back->ReadProperty(Variant(int32_t(2))).toInteger(), 3);
    // As in the other tests with cycles, each node that refers to itself has to let go, or its
    // reference count never reaches zero.
    self2->other = nullptr;
    self->other = nullptr;
}

// A back-reference holds its position in two bytes with 32767 as the highest value. More objects
// than that may be written, but one past the limit cannot be referred to again, and writing such a
// repeat raises an overflow.
TEST_F(PropBag2ObjectsTest, ARepeatBeyondPosition32767CannotBeWritten)
{
    std::vector<Variant> things;
    // Fills positions 0 to 32768, one more than a reference can reach. Each element is a new
    // object, so none of them is a repeat yet.
    for (int i = 0; i < 32769; ++i) things.push_back(Variant(pw::makeRef<InitThing>()));
    things.push_back(things[32767]);
    auto bag = pw::makeRef<PropBag2>();
    // Only the last three bytes matter: 48, then FF 7F, which is 32767 with the low byte first.
    EXPECT_EQ(bytesOf(bag->fWriteToByteArray(Variant(pw::Array::fromList(things, pw::vt::Object)))).right(3),
              hex("48 FF 7F"));
    // Exchanges the repeat for one of the object at position 32768, the first out of reach, and
    // leaves the rest of the array as it was.
    things.back() = things[32768];
    EXPECT_EQ(
        testsupport::errorOf([&] { bag->fWriteToByteArray(Variant(pw::Array::fromList(things, pw::vt::Object))); }),
        pw::err::kOverflow);
}

// Records past the back-reference range are counted, not held: a repeat of
// the last object in range, met after them, is still that object.
TEST_F(PropBag2ObjectsTest, ARepeatAfterRecordsPastTheRangeReadsAsTheObjectInRange)
{
    std::vector<Variant> things;
    // Positions 32768 and 32769 lie past the range, and the repeat of 32767 comes after them at
    // index 32770, which makes 32771 elements in all.
    for (int i = 0; i < 32770; ++i) things.push_back(Variant(pw::makeRef<InitThing>()));
    things.push_back(things[32767]);
    auto bag = pw::makeRef<PropBag2>();
    const Variant written = bag->fWriteToByteArray(Variant(pw::Array::fromList(things, pw::vt::Object)));
    const Variant back = bag->fReadFromByteArray(written, &allow_);
    const pw::Array& read = back.array();
    ASSERT_EQ(read.size(), 32771);
    ASSERT_TRUE(read.at(32767).toObject());
    EXPECT_EQ(read.at(32770).toObject(), read.at(32767).toObject());
    // The two objects past the range must still be created as separate instances; a reader that
    // reused its last slot for both would fail here.
    EXPECT_NE(read.at(32769).toObject(), read.at(32768).toObject());
}

// BagSwapper exchanges the bag it was given for the one that replacement returns, and the writer
// has to go on with whatever it then finds. Another PropBag2 prepared as a child bag is accepted,
// and the record reads back as a Node.
TEST_F(PropBag2ObjectsTest, AWriterMayLeaveAnotherBagBehind)
{
    auto swapper = pw::makeRef<BagSwapper>();
    swapper->replacement = [] {
        auto other = pw::makeRef<PropBag2>();
        // The substitute must be set up as a child bag before it is handed over, because it takes
        // the place of one.
        other->fInitChild(false, true, false, nullptr, Variant());
        return pw::Ref<pw::IProperties>(other);
    };
    auto x = objectAt<Node>(read(contentsOf({{"x", Variant(swapper)}}), &allow_), "x");
    ASSERT_TRUE(x);
    EXPECT_EQ(x->name, "kept");

    // Nothing, or a bag of another kind, cannot be gone on with.
    swapper->replacement = [] { return pw::Ref<pw::IProperties>(); };
    // The error comes out while the contents are being built, so the whole call to contentsOf sits
    // inside the checked lambda.
    EXPECT_EQ(testsupport::errorOf([&] { contentsOf({{"x", Variant(swapper)}}); }), pw::err::kObjectNotSet);
    swapper->replacement = [] { return pw::Ref<pw::IProperties>(pw::makeRef<MemoryBag>()); };
    EXPECT_EQ(testsupport::errorOf([&] { contentsOf({{"x", Variant(swapper)}}); }), pw::err::kTypeMismatch);
}

// Contents read through a window that hands them out a few bytes at a time
// read as the whole array does: texts of every length in both forms cut
// anywhere, objects, back-references and skipped records. Cut short, they
// raise as the array does.
TEST_F(PropBag2ObjectsTest, ContentsReadThroughAWindowOfAnyRunSizeReadAsTheArray)
{
    // The texts are hundreds of units long, so with the smaller runs each is cut at many places,
    // between characters and inside them.
    auto shared = node(QStringLiteral("共享"), Variant(QString(700, u'字')));
    auto outer = node(QStringLiteral("outer"), Variant(QStringLiteral("abc😀def汉字").repeated(40)));
    outer->child = shared;
    outer->other = node(QStringLiteral("x"), Variant(QString(300, u'y')));
    const pw::Array texts = pw::Array::fromList({Variant(u"一"_qs), Variant(QString(90, u'z'))}, pw::vt::String);
    // An empty list, not a null pointer. Every object record is skipped with it, which sends the
    // window through the path that jumps to a record's end.
    const SerialAllowList nothing{};
    for (bool unicode : {false, true}) {
        auto written = pw::makeRef<PropBag2>();
        written->Init(true, unicode);
        written->WriteProperty(QStringLiteral("outer"), Variant(outer));
        written->WriteProperty(QStringLiteral("again"), Variant(shared));
        written->WriteProperty(QStringLiteral("texts"), Variant(texts));
        written->WriteProperty(QStringLiteral("after"), Variant(2.5));
        const QByteArray contents = bytesOf(written->Contents());
        // The cast gives both pointers the same type, without which the braced list could not be
        // deduced.
        for (const SerialAllowList* allow : {static_cast<const SerialAllowList*>(&allow_), &nothing}) {
            // The yardstick is what the array reader makes of the bytes, written out again. The
            // original contents would not do, since under the empty list the objects come back as
            // Nothing.
            const QByteArray expected = bytesOf(read(contents, allow)->Contents());
            for (qsizetype run : {1, 2, 3, 5, 7, 64, 4096}) {
                SCOPED_TRACE(testing::Message() << "unicode " << unicode << " run " << run);
                for (qsizetype cut : {qsizetype(0), qsizetype(1), contents.size() / 2}) {
                    qsizetype given = 0;
                    const qsizetype available = contents.size() - cut;
                    // The window is told the full size even when the data is cut, so the shortage
                    // shows only when the callback returns false. The callback appends at most run
                    // bytes: with 10 bytes, a cut of 1 and a run of 5 it gives 5, then 4, then
                    // false.
                    keelbase::codec::ByteWindow window(contents.size(), [&](QByteArray& buffer) {
                        if (given == available) return false;
                        const qsizetype n = std::min(run, available - given);
                        buffer.append(contents.constData() + given, n);
                        given += n;
                        return true;
                    });
                    auto back = pw::makeRef<PropBag2>();
                    if (cut == 0) {
                        back->readContents(window, allow);
                        EXPECT_EQ(bytesOf(back->Contents()), expected);
                    } else {
                        EXPECT_THROW(back->readContents(window, allow), pw::Error);
                        // Confirms that the plain array, shortened by the same number of bytes,
                        // raises as well, so the two readers agree on failure too.
                        EXPECT_THROW(read(contents.chopped(cut), allow), pw::Error);
                    }
                }
            }
        }
    }
    outer->child = outer->other = nullptr;
}

namespace {
// A library that hands out its maker of "Made" (and of nothing else).
class MakerLib : public virtual pw::ILib, public keelbase::modSerializeFuncs::ClassMakers {
public:
    // Static because the maker is a plain function pointer with no instance behind it. The first
    // counts objects made by either route, the second counts calls to NewInstance, including those
    // that return null.
    inline static int made = 0, newInstances = 0;
    static pw::Ref<pw::Object> makeNode()
    {
        ++made;
        return pw::makeRef<Node>();
    }
    void Abount() override {}
    QString Name() override { return QStringLiteral("MakerLib"); }
    // Shares makeNode with MakerOf, so an object made here raises both counters. The comparison
    // heeds case: Made is known, made is not.
    pw::Ref<pw::Object> NewInstance(const QString& sClassName) override
    {
        ++newInstances;
        return sClassName == u"Made" ? makeNode() : nullptr;
    }
    // Null tells the caller that there is no maker for this name and that it has to ask
    // NewInstance instead.
    keelbase::modSerializeFuncs::ClassMaker MakerOf(const QString& sClassName) override
    {
        return sClassName == u"Made" ? &makeNode : nullptr;
    }
    pw::Ref<pw::Object> Convert(pw::Variant&, const QString&) override { return {}; }
    pw::Ref<pw::Object> NullInstance(const QString&) override { return {}; }
    pw::Ref<pw::Object> Host() override { return {}; }
    pw::Ref<pw::Object> Classes() override { return {}; }
};
}  // namespace

// Two records name the class exactly and a third differs in the case of one letter. Just two
// objects may be made, and all three names pass the allow-list.
TEST_F(PropBag2ObjectsTest, ALibraryThatHandsOutItsMakerMakesEveryObjectThroughIt)
{
    keelbase::threadLibs()->Add(pw::makeRef<MakerLib>());
    // The library list outlives the test, so the entry is taken out on every way of leaving it.
    // The key is the text that Name() returns.
    keelbase::codec::OnExit unregister([] { keelbase::threadLibs()->Remove(Variant(QStringLiteral("MakerLib"))); });
    // The counters are static and keep their values between runs, so they start from zero here.
    MakerLib::made = MakerLib::newInstances = 0;
    auto stored = [](const char* name, const QString& storedAs) {
        auto n = node(QString::fromLatin1(name));
        n->storedAs = storedAs;
        return Variant(n);
    };
    const QByteArray contents = contentsOf({{"a", stored("a", "MakerLib.Made")},
                                            {"b", stored("b", "MakerLib.Made")},
                                            {"c", stored("c", "MakerLib.made")}});
    const SerialAllowList allow{QStringLiteral("MakerLib.Made")};
    const pw::Ref<PropBag2> bag = read(contents, &allow);
    EXPECT_EQ(objectAt<Node>(bag, "a")->name, "a");
    EXPECT_EQ(objectAt<Node>(bag, "b")->name, "b");
    // The allow-list ignores letter case, the library does not: no maker,
    // and NewInstance, asked as before, makes nothing either.
    EXPECT_FALSE(objectAt<Node>(bag, "c"));
    // The objects a and b account for both; the failed attempt for c adds nothing to this counter.
    EXPECT_EQ(MakerLib::made, 2);
    EXPECT_EQ(MakerLib::newInstances, 2);
}
