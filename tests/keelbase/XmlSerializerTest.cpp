// The XML serializer: the document it writes, the scalar and container
// forms, graphs, targets, sources, allow-lists, errors and hostile
// documents.

#include "TestSupport.h"
#include "XmlTestClasses.h"
#include "keelbase/core/ArrayList.h"
#include "keelbase/core/ErrInfo.h"
#include "keelbase/core/Lib.h"
#include "keelbase/serial/XmlSerializerStatic.h"
#include "keelbase/serial/pProperties.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <clocale>

using namespace keelbase;
using namespace xmltest;
using pw::Ref;
using pw::Variant;

namespace {

const QString kHead = QStringLiteral("<?xml version=\"1.0\"?>\r\n<XmlSerializer version=\"1.0\">");
const QString kTail = QStringLiteral("</XmlSerializer>\r\n");

// Wraps object elements in the exact frame the serializer writes, so a whole document can be
// compared, or a hand-written one read.
QString doc(const QString& objects) { return kHead + objects + kTail; }

// Each call makes a new Lib, yet the serializer behind it is the same object, as ClassAnswers
// checks.
Ref<XmlSerializerStatic> serializer() { return Lib().XmlSerializer(); }

// A listener on a free local port that tells whether anyone connected.
class Listener {
public:
    Listener()
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port is 0 and the system picks a free one; getsockname then reads back
        // which.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        // If any step fails port_ stays 0, and the test that uses the listener stops on that.
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), size) == 0 && listen(fd_, 4) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~Listener() { close(fd_); }
    int port() const { return port_; }
    bool connected() const
    {
        // A listening socket becomes readable once a connection waits to be accepted. The wait of
        // 200 ms leaves time for one that is still on its way.
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, 200) > 0;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// The error a call raises (number 0 when none).
pw::Error errorOf(const std::function<void()>& f)
{
    // Only pw::Error is caught; any other exception reaches the test framework and fails the test.
    try {
        f();
    } catch (const pw::Error& e) {
        return e;
    }
    // Lets a caller compare number() without a separate check that something was raised.
    return pw::Error(0, {}, {});
}

class XmlSerializerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerXLib();
        // The counter is static and would carry over from the previous test.
        XNode::reads = 0;
    }
    // Some tests leave nodes that refer to each other, so this runs after every test.
    void TearDown() override { breakCycles(); }

    // Writes x = value in a node, and reads the text back into a new node.
    Variant roundTrip(const Variant& value, QString* text = nullptr)
    {
        const QString written = serializer()->Serialize(xnode({{"x", value}}));
        if (text) *text = written;
        // A new node, so whatever it holds afterwards came out of the text.
        auto back = xnode();
        // The Variant refers to the same node as back, which is therefore filled in place.
        Variant target(back);
        serializer()->Deserialize(written, target, &xAllow());
        return back->value("x");
    }
    // The node read from the text, as a new root.
    Ref<XNode> read(const QString& text) { return pw::refCast<XNode>(serializer()->Deserialize(text, &xAllow())); }
};

}  // namespace

// Pins the whole document for a value class: element names by kind, the order of properties, and
// xml:space on texts. The object's own Serialize must give the same text as the serializer.
TEST_F(XmlSerializerTest, ErrInfoWritesTheFixedDocumentAndReadsBack)
{
    auto info = Lib().NewErrInfo(Variant("k"), Variant(int32_t(5)), Variant("src"), Variant("d"));
    const QString text = serializer()->Serialize(info);
    EXPECT_EQ(text, doc(QStringLiteral("<Object id=\"id1\" classname=\"Keelbase.ErrInfo\"><s name=\"Key\" "
                                       "xml:space=\"preserve\">k</s><l name=\"Number\">5</l><s name=\"Source\" "
                                       "xml:space=\"preserve\">src</s><s name=\"Description\" "
                                       "xml:space=\"preserve\">d</s><bool name=\"IsNull\">0</bool></Object>")));
    EXPECT_EQ(info->Serialize(), text);
    auto back = pw::makeRef<ErrInfo>();
    back->Deserialize(text);
    EXPECT_EQ(back->Key(), u"k");
    EXPECT_EQ(back->Number(), 5);
    EXPECT_EQ(back->Source(), u"src");
    EXPECT_EQ(back->Description(), u"d");
}

TEST_F(XmlSerializerTest, ScalarsWriteTheirFormAndReadBackWithKindAndValue)
{
    // The third column differs from the first only for the error value, which is written as plain
    // err without its number and so reads back as a missing argument. Currency 123456 is 12.3456
    // in ten-thousandths, and the Decimal is 15 with one decimal place and a minus sign. Date
    // -1.25 is day -1 plus a quarter day counted forward, hence 06:00 on 29 December 1899. Doubles
    // turn to exponent form at 1E+15, Singles already at 1E+07.
    const struct {
        Variant value;
        const char* element;
        Variant readBack;
    } cases[] = {
        {Variant(int16_t(-5)), "<i name=\"x\">-5</i>", Variant(int16_t(-5))},
        {Variant(int32_t(2147483647)), "<l name=\"x\">2147483647</l>", Variant(int32_t(2147483647))},
        {Variant(uint8_t(255)), "<b name=\"x\">255</b>", Variant(uint8_t(255))},
        {Variant(1.5f), "<sng name=\"x\">1.5</sng>", Variant(1.5f)},
        {Variant(0.1), "<dbl name=\"x\">0.1</dbl>", Variant(0.1)},
        {Variant(1e20), "<dbl name=\"x\">1E+20</dbl>", Variant(1e20)},
        {Variant(-2.5e-7), "<dbl name=\"x\">-2.5E-07</dbl>", Variant(-2.5e-7)},
        {Variant(1e15), "<dbl name=\"x\">1E+15</dbl>", Variant(1e15)},
        {Variant(0.000125), "<dbl name=\"x\">0.000125</dbl>", Variant(0.000125)},
        {Variant(1e7f), "<sng name=\"x\">1E+07</sng>", Variant(1e7f)},
        {Variant(123456.75), "<dbl name=\"x\">123456.75</dbl>", Variant(123456.75)},
        {Variant(pw::Currency{123456}), "<cur name=\"x\">12.3456</cur>", Variant(pw::Currency{123456})},
        {Variant(pw::Decimal{0, 15, 1, true}), "<dec name=\"x\">-1.5</dec>", Variant(pw::Decimal{0, 15, 1, true})},
        {Variant(Variant("2010-09-15 16:53:29").toDate()), "<date name=\"x\">2010-09-15T16:53:29</date>",
         Variant(Variant("2010-09-15 16:53:29").toDate())},
        {Variant(pw::Date{0.25}), "<date name=\"x\">1899-12-30T06:00:00</date>", Variant(pw::Date{0.25})},
        {Variant(pw::Date{-1.25}), "<date name=\"x\">1899-12-29T06:00:00</date>", Variant(pw::Date{-1.25})},
        {Variant(true), "<bool name=\"x\">1</bool>", Variant(true)},
        {Variant(false), "<bool name=\"x\">0</bool>", Variant(false)},
        {Variant(), "<emp name=\"x\">emp</emp>", Variant()},
        {Variant::null(), "<null name=\"x\">null</null>", Variant::null()},
        {Variant(nullptr), "<no name=\"x\">no</no>", Variant(nullptr)},
        {Variant(pw::ErrorCode{5}), "<err name=\"x\">err</err>", Variant::missing()},
        {Variant("  a  "), "<s name=\"x\" xml:space=\"preserve\">  a  </s>", Variant("  a  ")},
        {Variant("a\r\nb"), "<s name=\"x\" xml:space=\"preserve\">a&#13;\nb</s>", Variant("a\r\nb")},
        {Variant(""), "<s name=\"x\" xml:space=\"preserve\"/>", Variant("")},
    };
    for (const auto& c : cases) {
        QString text;
        const Variant back = roundTrip(c.value, &text);
        // A part is enough here, since the surrounding document is pinned by the ErrInfo test.
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.element))) << text.toStdString();
        // Compares kind as well as value, so an Integer that came back as a Long would fail.
        EXPECT_TRUE(back.sameAs(c.readBack)) << c.element << " read kind " << back.type();
    }
}

TEST_F(XmlSerializerTest, ReadingRulesAndFallbacksHoldInAnyLocale)
{
    // Unreadable or overflowing number text gives an Integer 0 whatever the element's kind, and a
    // date without its time part gives date 0. Halves round to the even neighbour: 2.5 to 2, 3.5
    // to 4, and 0.00015, which is 1.5 ten-thousandths, to 2. An element of unknown name gives its
    // text.
    const struct {
        const char* element;
        Variant expected;
    } cases[] = {
        {"<l name=\"x\">abc</l>", Variant(int16_t(0))},
        {"<l name=\"x\">99999999999</l>", Variant(int16_t(0))},
        {"<bool name=\"x\">abc</bool>", Variant(false)},
        {"<i name=\"x\">2.5</i>", Variant(int16_t(2))},
        {"<i name=\"x\">3.5</i>", Variant(int16_t(4))},
        {"<dbl name=\"x\">1.5</dbl>", Variant(1.5)},
        {"<dbl name=\"x\">1,5</dbl>", Variant(int16_t(0))},
        {"<cur name=\"x\">0.00015</cur>", Variant(pw::Currency{2})},
        {"<date name=\"x\">2010-09-15</date>", Variant(pw::Date{0})},
        {"<date name=\"x\">2010-09-15T16:5x:29</date>", Variant(pw::Date{0})},
        {"<zz name=\"x\">text</zz>", Variant("text")},
        {"<msrs name=\"x\" state=\"1\"><s name=\"sXML\">x</s></msrs>", Variant()},
    };
    // A default-constructed QLocale copies the current default, which is put back after the loop.
    const QLocale before;
    for (bool german : {false, true}) {
        if (german) {
            // German writes a decimal comma, so 1.5 must still read as a number and 1,5 must still
            // fall back to 0.
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
            // Does nothing if the system lacks this locale; the Qt default above changes either
            // way.
            std::setlocale(LC_ALL, "de_DE.UTF-8");
        }
        for (const auto& c : cases) {
            Ref<XNode> n = read(doc(QStringLiteral("<Object id=\"id1\" classname=\"XTest.XNode\">%1</Object>")
                                        .arg(QString::fromUtf8(c.element))));
            ASSERT_TRUE(n);
            EXPECT_TRUE(n->value("x").sameAs(c.expected)) << c.element << " kind " << n->value("x").type();
        }
        EXPECT_TRUE(roundTrip(Variant(0.1)).sameAs(Variant(0.1)));
        EXPECT_TRUE(roundTrip(Variant(pw::Currency{123456})).sameAs(Variant(pw::Currency{123456})));
    }
    QLocale::setDefault(before);
    std::setlocale(LC_ALL, "C");

    // A missing plain name gives the default; a dotted one without its
    // struct gives Empty even with a default.
    auto store = pw::makeRef<pProperties>();
    XmlCall call;
    call.serializer = serializer().get();
    // An element without children, so every name looked up below is missing.
    xml::Element element(QStringLiteral("Object"));
    store->fInit(&call, &element);
    EXPECT_TRUE(store->ReadProperty(QStringLiteral("missing"), Variant(int32_t(7))).sameAs(Variant(int32_t(7))));
    EXPECT_TRUE(store->ReadProperty(QStringLiteral("a.missing"), Variant(int32_t(7))).isEmpty());
    // Asking for a missing name must not add it to the store.
    EXPECT_EQ(store->Count(), 0);
    EXPECT_FALSE(store->Contains(Variant("missing")));
}

TEST_F(XmlSerializerTest, DottedNamesApostrophesAndRepeatedNames)
{
    // Covers two dotted names under one prefix, apostrophes in a plain name and in a prefix, and
    // one name written twice.
    auto n = xnode({{"a.b", Variant(int32_t(1))},
                    {"a.c", Variant(int32_t(2))},
                    {"it's", Variant("one")},
                    {"x'y.z", Variant("two")},
                    {"Name", Variant("first")},
                    {"Name", Variant("second")}});
    const QString text = serializer()->Serialize(n);
    // Neighbouring names with the same prefix share one struct element instead of opening one
    // each.
    EXPECT_TRUE(text.contains(u"<struct name=\"a\"><l name=\"b\">1</l><l name=\"c\">2</l></struct>"));
    EXPECT_EQ(text.count(u"name=\"Name\""), 2);
    Ref<XNode> back = read(text);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->value("a.b").sameAs(Variant(int32_t(1))));
    EXPECT_TRUE(back->value("a.c").sameAs(Variant(int32_t(2))));
    EXPECT_TRUE(back->value("it's").sameAs(Variant("one")));
    EXPECT_TRUE(back->value("x'y.z").sameAs(Variant("two")));
    // Both values are in the text, but a lookup by name finds the first.
    EXPECT_TRUE(back->value("Name").sameAs(Variant("first")));
}

TEST_F(XmlSerializerTest, GraphsKeepSharingAndCyclesAndWriteTheSameTextTwice)
{
    auto shared = xnode({{"Name", Variant("shared")}});
    auto root = xnode({{"A", Variant(shared)}, {"B", Variant(shared)}});
    const QString text = serializer()->Serialize(root);
    // One element for the root and one for the shared node, although two properties refer to it.
    EXPECT_EQ(text.count(u"<Object "), 2);
    EXPECT_TRUE(text.contains(u"<io name=\"A\">id2</io><io name=\"B\">id2</io>"));
    // Ids start again at id1 with each call, so nothing carries over from the first.
    EXPECT_EQ(serializer()->Serialize(root), text);
    Ref<XNode> back = read(text);
    ASSERT_TRUE(back && back->node("A"));
    // The same object and not two equal copies.
    EXPECT_EQ(back->node("A"), back->node("B"));
    EXPECT_EQ(back->node("A")->value("Name").toString(), u"shared");

    // Both nodes must exist before either can name the other, so the links are set afterwards.
    auto a = xnode(), b = xnode();
    a->props = {{"Next", Variant(b)}};
    b->props = {{"Next", Variant(a)}};
    const QString cycle = serializer()->Serialize(a);
    EXPECT_LT(cycle.indexOf(u"<Object id=\"id1\""), cycle.indexOf(u"<Object id=\"id2\""));
    Ref<XNode> readA = read(cycle);
    ASSERT_TRUE(readA && readA->node("Next"));
    // Two steps around the ring must end at the very object that was returned.
    EXPECT_EQ(readA->node("Next")->node("Next"), readA);
}

TEST_F(XmlSerializerTest, CallsMadeFromInsideAnObjectRunOnTheirOwn)
{
    auto outer = xnode({{"A", Variant(xnode({{"Name", Variant("shared")}}))}});
    // Runs while the outer call is still writing. It makes a complete inner write and read, which
    // must neither use up the outer ids nor add objects to the outer text.
    outer->onWrite = [](pw::IProperties& op) {
        const QString inner = serializer()->Serialize(xnode({{"Name", Variant("inner")}}));
        auto back = pw::refCast<XNode>(serializer()->Deserialize(inner, &xAllow()));
        op.WriteProperty(QStringLiteral("Name"), Variant(back->value("Name")));
    };
    const QString text = serializer()->Serialize(outer);
    EXPECT_TRUE(
        text.contains(u"<Object id=\"id1\" classname=\"XTest.XNode\"><s name=\"Name\" "
                      u"xml:space=\"preserve\">inner</s><io name=\"A\">id2</io></Object><Object id=\"id2\""));
    // Outer and A only; a third element would be the inner node leaking into the outer document.
    EXPECT_EQ(text.count(u"<Object "), 2);
}

TEST_F(XmlSerializerTest, TargetsOfDeserialize)
{
    const QString text = serializer()->Serialize(xnode({{"Name", Variant("n")}}));
    // A target holding Nothing is replaced by the newly made object, which the call also returns.
    Variant empty(nullptr);
    Ref<pw::Object> made = serializer()->Deserialize(text, empty, &xAllow());
    ASSERT_TRUE(made);
    EXPECT_EQ(empty.toObject(), made);

    // A number, a text and an object that cannot be filled are refused alike, with the same number
    // and description.
    for (Variant bad : {Variant(int32_t(1)), Variant("s"), Variant(pw::makeRef<ArrayList>())}) {
        const pw::Error e = errorOf([&] { serializer()->Deserialize(text, bad, &xAllow()); });
        EXPECT_EQ(e.number(), errUnknownType);
        EXPECT_EQ(e.description(), u"该类型不能被XML串行化或是反串行化！");
    }
    // An existing object is filled whatever the class name says.
    auto other = xnode({{"Name", Variant("named")}});
    // The text now names a class that does not match the target; it is still read, because an
    // existing object needs no class to be made.
    other->classname = QStringLiteral("Elsewhere.Thing");
    Variant target(xnode());
    serializer()->Deserialize(serializer()->Serialize(other), target, &xAllow());
    EXPECT_EQ(pw::refCast<XNode>(target.toObject())->value("Name").toString(), u"named");

    // Without an object element and without a target there is nothing to return, so the call
    // raises.
    EXPECT_EQ(errorOf([&] { serializer()->Deserialize(doc({}), &xAllow()); }).number(), pw::err::kObjectNotSet);
    // An id without an element: with a target every property is its default.
    const QString dangling = doc(QStringLiteral("<Object classname=\"XTest.XNode\"><s name=\"Name\">x</s></Object>"));
    auto filled = xnode();
    Variant filledTarget(filled);
    // Reset here because the reads above have already counted.
    XNode::reads = 0;
    serializer()->Deserialize(dangling, filledTarget, &xAllow());
    // The target is still asked to read itself, once, but finds no element of its own; Name is
    // therefore Empty and not x.
    EXPECT_EQ(XNode::reads, 1);
    EXPECT_TRUE(filled->value("Name").isEmpty());
    EXPECT_EQ(errorOf([&] { serializer()->Deserialize(dangling, &xAllow()); }).number(), pw::err::kObjectNotSet);
}

// The argument of Deserialize is parsed as it stands. A path or an address is just text that fails
// at its first character, and neither the file nor the network is touched.
TEST_F(XmlSerializerTest, SourcesAreTextOnly)
{
    // No allow-list is passed: the parse error comes before any class matters.
    const pw::Error cut = errorOf([&] { serializer()->Deserialize(QStringLiteral("<a>")); });
    EXPECT_EQ(cut.number(), errMSXMLerror);
    EXPECT_TRUE(cut.description().startsWith(u"Error loading XML.  Reason: ")) << cut.description().toStdString();
    EXPECT_TRUE(cut.description().contains(u"XML-Source (line/char 1/"));
    EXPECT_TRUE(cut.description().endsWith(u"'<a>'"));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc.xml"));
    // Called for the file it leaves behind, so that the path tried below names a readable
    // document.
    serializer()->Serialize(xnode(), Variant(file));
    const Listener listener;
    ASSERT_NE(listener.port(), 0);
    const QString url = QStringLiteral("http://127.0.0.1:%1/x").arg(listener.port());
    // A leading blank, a byte order mark and an empty text are refused in the same way as the path
    // and the two addresses.
    for (const QString& source : {QStringLiteral(" <a/>"), QStringLiteral("\uFEFF<a/>"), QString(), file, url,
                                  QStringLiteral("file://") + file}) {
        const pw::Error e = errorOf([&] { serializer()->Deserialize(source, &xAllow()); });
        EXPECT_EQ(e.number(), errMSXMLerror) << source.toStdString();
        EXPECT_TRUE(e.description().contains(u"(line/char 1/1)")) << e.description().toStdString();
    }
    // Asked after the loop, so a connection made for any of the sources would show.
    EXPECT_FALSE(listener.connected());

    const QString secret = dir.filePath(QStringLiteral("secret"));
    QFile s(secret);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write("SECRET");
    s.close();
    // One internal entity and one that names the file above. Both fail on the document type, and
    // the file's content must not appear in the message.
    for (const QString& text :
         {QStringLiteral("<!DOCTYPE x [<!ENTITY e \"v\">]><XmlSerializer><Object id=\"id1\"/></XmlSerializer>"),
          QStringLiteral("<!DOCTYPE x [<!ENTITY e SYSTEM \"%1\">]><XmlSerializer><Object id=\"id1\" "
                         "classname=\"XTest.XNode\"><s name=\"Name\">&e;</s></Object></XmlSerializer>")
              .arg(secret)}) {
        const pw::Error e = errorOf([&] { serializer()->Deserialize(text, &xAllow()); });
        EXPECT_EQ(e.number(), errMSXMLerror);
        EXPECT_FALSE(e.description().contains(u"SECRET"));
    }
    // No node was read during the whole test, so no source got as far as an object.
    EXPECT_EQ(XNode::reads, 0);
}

TEST_F(XmlSerializerTest, AParseErrorInALongLineQuotesAShortWindow)
{
    // About a million characters on each side, on one line, to show that the description does not
    // grow with the line.
    const QString padding(1 << 20, u'x');
    const pw::Error e = errorOf([&] {
        serializer()->Deserialize(QStringLiteral("<XmlSerializer><!-- ") + padding + QStringLiteral(" --><b></c>") +
                                  padding + QStringLiteral("</XmlSerializer>"));
    });
    EXPECT_EQ(e.number(), errMSXMLerror);
    EXPECT_LT(e.description().size(), 300) << e.description().size();
    EXPECT_TRUE(e.description().contains(u"</c>"));
}

TEST_F(XmlSerializerTest, FilesAreSavedAtomicallyAndReadOnlyWhenRegular)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc.xml"));
    auto n = xnode({{"Name", Variant(QStringLiteral("中文"))}});
    // The call returns the text it also saves, so the file can be compared byte by byte with its
    // UTF-8 form.
    const QString text = serializer()->Serialize(n, Variant(file));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), text.toUtf8());
    saved.close();
    // A missing argument as target makes a new root, as when no target is given.
    Variant none = Variant::missing();
    auto back = pw::refCast<XNode>(serializer()->DeserializeFile(file, none, &xAllow()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->value("Name").toString(), QStringLiteral("中文"));

    // A failed save raises and leaves the old file.
    const QString blocked = dir.filePath(QStringLiteral("nofolder/doc.xml"));
    EXPECT_EQ(errorOf([&] { serializer()->Serialize(n, Variant(blocked)); }).number(), 75);
    // Takes away the right to create files in the folder. The document itself stays writable, so
    // overwriting it in place would succeed and show up in the comparison below.
    ASSERT_EQ(chmod(dir.path().toLocal8Bit().constData(), 0500), 0);
    const pw::Error denied = errorOf([&] { serializer()->Serialize(xnode(), Variant(file)); });
    // Restored before any check can leave the test, so the temporary folder can be cleaned up.
    chmod(dir.path().toLocal8Bit().constData(), 0700);
    // Root ignores permission bits, so the save would go through and there would be nothing to
    // check.
    if (getuid() != 0) {
        EXPECT_EQ(denied.number(), 75);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), text.toUtf8());
        saved.close();
    }

    // Opening a pipe that has no writer would normally block, and /dev/zero has no end, so both
    // have to be refused before any reading starts.
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    for (const QString& bad : {dir.path(), fifo, QStringLiteral("http://127.0.0.1:9/x"), QStringLiteral("/dev/zero")})
        EXPECT_EQ(errorOf([&] { serializer()->DeserializeFile(bad, none, &xAllow()); }).number(), errMSXMLerror)
            << bad.toStdString();
}

TEST_F(XmlSerializerTest, ContainersWriteTheirFormsAndReadBack)
{
    QString text;
    // Never sized differs from sized but empty: it has isnullarr 1 and both bounds -1, and it must
    // come back unsized with its element kind kept.
    Variant never = roundTrip(Variant(pw::Array(pw::vt::String)), &text);
    EXPECT_TRUE(text.contains(u"<ar name=\"x\" isnullarr=\"1\" lowerBound=\"-1\" upperBound=\"-1\" arraytype=\"8\"/>"));
    ASSERT_TRUE(never.isArray());
    EXPECT_EQ(never.type(), pw::vt::Array | pw::vt::String);
    EXPECT_FALSE(never.array().isSized());

    // The arguments after the kind are the lower bound and the length: 1 and 3 give the indexes 1
    // to 3.
    pw::Array longs = pw::Array::sized(pw::vt::Long, 1, 3);
    for (int32_t i = 1; i <= 3; ++i) longs.set(i, Variant(i * 10));
    Variant back = roundTrip(Variant(longs));
    EXPECT_TRUE(back.sameAs(Variant(longs)));

    // Lower bound 0 and length 0 give an upper bound of -1, while isnullarr stays 0.
    Variant sizedEmpty = roundTrip(Variant(pw::Array::sized(pw::vt::Double, 0, 0)), &text);
    EXPECT_TRUE(text.contains(u"isnullarr=\"0\" lowerBound=\"0\" upperBound=\"-1\" arraytype=\"5\"/>"));
    ASSERT_TRUE(sizedEmpty.isArray());
    EXPECT_TRUE(sizedEmpty.array().isSized());
    EXPECT_EQ(sizedEmpty.array().size(), 0);

    auto inner = xnode({{"Name", Variant("inner")}});
    // Inside an array each item is named by its index. The byte array nests as an array of kind
    // 17, and the object becomes a reference to an element of its own.
    Variant mixed = roundTrip(Variant(pw::Array::fromList({Variant::fromBytes("ab"), Variant(inner)})), &text);
    EXPECT_TRUE(text.contains(u"<ar name=\"0\" isnullarr=\"0\" lowerBound=\"0\" upperBound=\"1\" arraytype=\"17\">"));
    EXPECT_TRUE(text.contains(u"<io name=\"1\">id2</io>"));
    ASSERT_TRUE(mixed.isArray());
    EXPECT_EQ(mixed.array().get(0).toBytes(), "ab");
    EXPECT_EQ(pw::refCast<XNode>(mixed.array().get(1).toObject())->value("Name").toString(), u"inner");

    Variant list = roundTrip(Variant(pw::makeRef<ArrayList>()), &text);
    EXPECT_TRUE(text.contains(u"<arl name=\"x\" count=\"0\"/>"));
    // An empty list comes back as a list and not as Nothing.
    EXPECT_EQ(pw::refCast<ArrayList>(list.toObject())->Count(), 0);

    // Each item keeps its own element kind.
    auto twoArrays = pw::makeRef<ArrayList>();
    twoArrays->Add(Variant::fromBytes("xy"));
    twoArrays->Add(Variant(pw::Array::fromList({Variant("s")}, pw::vt::String)));
    Ref<ArrayList> readList = pw::refCast<ArrayList>(roundTrip(Variant(twoArrays)).toObject());
    ASSERT_TRUE(readList && readList->Count() == 2);
    EXPECT_TRUE(readList->Item(0).isByteArray());
    EXPECT_EQ(readList->Item(1).type(), pw::vt::Array | pw::vt::String);

    auto table = pw::makeRef<Hashtable>();
    auto v1 = xnode({{"Name", Variant("one")}}), v2 = xnode({{"Name", Variant("two")}});
    // Added in the opposite order of the node names, and under a text key and a number key, so
    // both order and key kind can be checked on the way back.
    table->Add(Variant("k2"), Variant(v2));
    table->Add(Variant(int32_t(1)), Variant(v1));
    Ref<Hashtable> readTable = pw::refCast<Hashtable>(roundTrip(Variant(table), &text).toObject());
    // Each entry is written as an array of two Variants, the key at 0 and the value at 1.
    EXPECT_TRUE(
        text.contains(u"<hashtable name=\"x\" count=\"2\"><ar name=\"0\" isnullarr=\"0\" lowerBound=\"0\" "
                      u"upperBound=\"1\" arraytype=\"12\">"));
    ASSERT_TRUE(readTable && readTable->Count() == 2);
    std::vector<Variant> keys;
    for (const Variant& e : pw::each(readTable->GetEnumerator()))
        keys.push_back(pw::refCast<DictionaryEntry>(e.toObject())->Key());
    // The enumerator gives entries in the order they were added, and reading keeps that order.
    EXPECT_TRUE(keys[0].sameAs(Variant("k2")));
    EXPECT_TRUE(keys[1].sameAs(Variant(int32_t(1))));
    EXPECT_EQ(pw::refCast<XNode>(readTable->Item(Variant("k2")).toObject())->value("Name").toString(), u"two");

    auto entry = pw::makeRef<DictionaryEntry>();
    entry->LetKey(Variant("key"));
    entry->LetValue(Variant(2.5));
    Ref<DictionaryEntry> readEntry = pw::refCast<DictionaryEntry>(roundTrip(Variant(entry)).toObject());
    ASSERT_TRUE(readEntry);
    EXPECT_TRUE(readEntry->Key().sameAs(Variant("key")));
    EXPECT_TRUE(readEntry->Value().sameAs(Variant(2.5)));

    // Arrays of two dimensions have no written form, so the call raises.
    const pw::Error grid = errorOf([&] {
        serializer()->Serialize(xnode({{"x", Variant(pw::Array::sized(pw::vt::Long, {{0, 2}, {0, 2}}))}}));
    });
    EXPECT_EQ(grid.number(), pw::err::kSubscriptOutOfRange);
}

TEST_F(XmlSerializerTest, BadItemsNoLongerEmptyTheirContainers)
{
    // The first placeholder serves both as the item's name and as its number value, the second is
    // the key: arg(3) and then arg("b") give entry 3, which maps b to 3.
    const QString item = QStringLiteral(
        "<ar name=\"%1\" isnullarr=\"0\" lowerBound=\"0\" upperBound=\"1\" "
        "arraytype=\"12\"><s name=\"0\">%2</s><l name=\"1\">%1</l></ar>");
    // The table holds a good entry, an array without bounds, a second entry for the key a, and
    // another good one. The list has a reference to an id that does not exist between two numbers.
    const QString text = doc(QStringLiteral("<Object id=\"id1\" classname=\"XTest.XNode\">"
                                            "<hashtable name=\"A\" count=\"4\">%1<ar name=\"1\"/>%2%3</hashtable>"
                                            "<arl name=\"B\" count=\"3\"><l name=\"0\">1</l><io name=\"1\">nowhere</io>"
                                            "<l name=\"2\">3</l></arl></Object>")
                                 .arg(item.arg(0).arg("a"), item.arg(2).arg("a"), item.arg(3).arg("b")));
    Ref<XNode> n = read(text);
    ASSERT_TRUE(n);
    Ref<Hashtable> table = pw::refCast<Hashtable>(n->value("A").toObject());
    ASSERT_TRUE(table);
    // The malformed entry and the repeated key are dropped; the first value for a stays, and b
    // behind them is still read.
    EXPECT_EQ(table->Count(), 2);
    EXPECT_TRUE(table->Item(Variant("a")).sameAs(Variant(int32_t(0))));
    EXPECT_TRUE(table->Item(Variant("b")).sameAs(Variant(int32_t(3))));
    Ref<ArrayList> list = pw::refCast<ArrayList>(n->value("B").toObject());
    // A list keeps the place of a bad item as Empty, so the 3 remains at index 2.
    ASSERT_TRUE(list && list->Count() == 3);
    EXPECT_TRUE(list->Item(1).isEmpty());
    EXPECT_TRUE(list->Item(2).sameAs(Variant(int32_t(3))));
}

TEST_F(XmlSerializerTest, AllowListsDecideWhatIsMade)
{
    const QString text = serializer()->Serialize(
        xnode({{"A", Variant(xnode({{"Name", Variant("inner")}}))}, {"B", Variant(int32_t(7))}}));
    // Without an allow-list the node class is not made, so there is no root to return and no node
    // is read.
    EXPECT_EQ(errorOf([&] { serializer()->Deserialize(text); }).number(), pw::err::kObjectNotSet);
    EXPECT_EQ(XNode::reads, 0);
    // Does not name the node class. The target exists already and is filled, but the nested node
    // is not made, so A reads as Empty while the plain number in B comes through.
    const SerialAllowList otherOnly{QStringLiteral("XTest.Other")};
    Variant target(xnode());
    serializer()->Deserialize(text, target, &otherOnly);
    auto filled = pw::refCast<XNode>(target.toObject());
    EXPECT_TRUE(filled->value("A").isEmpty());
    EXPECT_TRUE(filled->value("B").sameAs(Variant(int32_t(7))));

    // A value class reads only core classes, whatever the text names.
    XNode::reads = 0;
    auto info = pw::makeRef<ErrInfo>();
    // The Key property refers to a second object of a class outside the core. It reads as Empty,
    // and the read itself goes on.
    const QString foreign =
        doc(QStringLiteral("<Object id=\"id1\" classname=\"Keelbase.ErrInfo\"><io name=\"Key\">id2"
                           "</io></Object><Object id=\"id2\" classname=\"XTest.XNode\"/>"));
    info->Deserialize(foreign);
    EXPECT_EQ(XNode::reads, 0);
    EXPECT_TRUE(info->Key().isEmpty());
}

TEST_F(XmlSerializerTest, ValueClassesRoundTrip)
{
    auto list = Lib().NewErrInfos();
    list->Add(Lib().NewErrInfo(Variant("one"), Variant(int32_t(1)), Variant("s1"), Variant("d1")));
    list->Add(Lib().NewErrInfo(Variant("two"), Variant(int32_t(2)), Variant("s2"), Variant("d2")));
    auto listBack = pw::makeRef<ErrInfos>();
    listBack->Deserialize(list->Serialize());
    ASSERT_EQ(listBack->Count(), 2);
    // The index starts at 0, so 1 is the second entry.
    EXPECT_EQ(listBack->Item(Variant(1))->Description(), u"d2");
    // Writing the copy again must give the same text, which also covers the properties not
    // compared one by one.
    EXPECT_EQ(listBack->Serialize(), list->Serialize());

    auto result = Lib().NewResult();
    result->LetValue(Variant(int32_t(42)));
    result->ErrorInfos()->Add(Lib().NewErrInfo(Variant("e"), Variant(int32_t(9))));
    auto resultBack = pw::makeRef<Result>();
    // Both sides go through the interface, so this also checks that a Result can be used by code
    // that knows nothing but IXmlSerializable.
    Ref<pw::IXmlSerializable>(resultBack)->Deserialize(Ref<pw::IXmlSerializable>(result)->Serialize());
    EXPECT_TRUE(resultBack->Value().sameAs(Variant(int32_t(42))));
    ASSERT_TRUE(resultBack->ErrorInfos());
    ASSERT_EQ(resultBack->ErrorInfos()->Count(), 1);
    EXPECT_EQ(resultBack->ErrorInfos()->Item(Variant(0))->Number(), 9);

    // Late-bound callers reach the pair and the serializer.
    EXPECT_EQ(pw::invoke(Ref<pw::Object>(result), "Serialize", pw::kMethod).toString(), result->Serialize());
    EXPECT_TRUE(pw::invoke(Ref<pw::Object>(pw::makeRef<Lib>()), "XmlSerializer", pw::kPropertyGet).isObject());
}

TEST_F(XmlSerializerTest, WriteErrors)
{
    auto failing = xnode();
    // Stands for an object that raises while it is being written. The serializer keeps the error
    // number but puts its own source label in place of this one.
    failing->onWrite = [](pw::IProperties&) {
        pw::raise(5, QStringLiteral("QoSerializationLib"), QStringLiteral("no"));
    };
    const pw::Error labelled = errorOf([&] { serializer()->Serialize(failing); });
    EXPECT_EQ(labelled.number(), 5);
    EXPECT_EQ(labelled.source(), u"XmlSerializerStatic.fSerializeObject()");

    // A record has no written form; the message names both the property and the record type.
    const pw::Error record = errorOf([&] {
        serializer()->Serialize(xnode({{"x", Variant(std::make_shared<const pw::Record>(pw::Record{"RECT"}))}}));
    });
    EXPECT_EQ(record.number(), errUnknownType);
    EXPECT_EQ(record.source(), u"Keelbase");
    EXPECT_EQ(record.description(), u"属性 'x' 是一个不可知的类型 'RECT'!");

    // An object that cannot be serialized gets its own message, which names the property but no
    // type.
    const pw::Error other = errorOf([&] {
        serializer()->Serialize(xnode({{"x", Variant(pw::makeRef<pProperties>())}}));
    });
    EXPECT_EQ(other.number(), errUnknownType);
    EXPECT_EQ(other.description(), u"属性 'x' 不能被串行化! ");

    // A control character and half a surrogate pair cannot stand in XML. They are refused in a
    // value and in a property name alike, when writing and not first when reading.
    for (const QString& bad : {QString(QChar(0x01)), QString(QChar(0xD800))}) {
        EXPECT_EQ(errorOf([&] { serializer()->Serialize(xnode({{"x", Variant(bad)}})); }).number(), errUnknownType);
        EXPECT_EQ(errorOf([&] { serializer()->Serialize(xnode({{bad, Variant(1.0)}})); }).number(), errUnknownType);
    }
    // Nothing is written that cannot be read back: too deep raises.
    Variant deep(int32_t(1));
    // Each turn wraps the previous value in a one-item array, which gives 300 levels.
    for (int i = 0; i < 300; ++i) deep = Variant(pw::Array::fromList({deep}));
    EXPECT_NE(errorOf([&] { serializer()->Serialize(xnode({{"x", deep}})); }).number(), 0);
}

TEST_F(XmlSerializerTest, HostileDocumentsReadInBoundedTimeAndMemory)
{
    const QString object = QStringLiteral("<Object id=\"id1\" classname=\"XTest.XNode\">%1</Object>");
    // Claimed sizes that do not match the content: a count of 2147483647 over two items, a
    // negative count, bounds spanning the whole 32-bit range, a lower bound above the upper, and
    // records as element kind. Reading must give Empty and not reserve what is claimed. The last
    // case is an object that refers to itself, which is allowed.
    const QString cases[] = {
        QStringLiteral("<arl name=\"x\" count=\"2147483647\"><l name=\"0\">1</l><l name=\"1\">2</l></arl>"),
        QStringLiteral("<hashtable name=\"x\" count=\"-1\"/>"),
        QStringLiteral("<ar name=\"x\" isnullarr=\"0\" lowerBound=\"0\" upperBound=\"2147483647\" arraytype=\"3\"/>"),
        QStringLiteral("<ar name=\"x\" isnullarr=\"0\" lowerBound=\"-2147483648\" upperBound=\"2147483647\" "
                       "arraytype=\"12\"/>"),
        QStringLiteral("<ar name=\"x\" isnullarr=\"0\" lowerBound=\"5\" upperBound=\"2\" arraytype=\"3\"/>"),
        QStringLiteral("<ar name=\"x\" isnullarr=\"0\" lowerBound=\"0\" upperBound=\"0\" arraytype=\"36\"><l "
                       "name=\"0\">1</l></ar>"),
        QStringLiteral("<io name=\"x\">id1</io>"),
    };
    for (const QString& c : cases) {
        Ref<XNode> n = read(doc(object.arg(c)));
        ASSERT_TRUE(n);
        // The self-reference holds an object and is checked after the loop.
        if (!c.startsWith(u"<io")) {
            EXPECT_TRUE(n->value("x").isEmpty()) << c.toStdString();
        }
    }
    // One step through x leads back to the same node, whose x is again an object.
    EXPECT_EQ(read(doc(object.arg(cases[6])))->node("x")->value("x").type(), pw::vt::Object);

    // Nested arrays past the cap read as Empty where the cap is met.
    QString nested = QStringLiteral("<l name=\"0\">1</l>");
    // Built from the inside out: 252 arrays, of which the last and outermost takes the property's
    // name x and the others the index 0.
    for (int i = 0; i < 252; ++i)
        nested =
            QStringLiteral("<ar name=\"%1\" isnullarr=\"0\" lowerBound=\"0\" upperBound=\"0\" arraytype=\"12\">%2</ar>")
                .arg(i == 251 ? QStringLiteral("x") : QStringLiteral("0"), nested);
    Ref<XNode> deep = read(doc(object.arg(nested)));
    ASSERT_TRUE(deep);
    // The outer levels survive; only the place where the cap is met reads as Empty.
    EXPECT_TRUE(deep->value("x").isArray());

    // 100,000 objects, each naming the next.
    QString chain;
    const int count = 100000;
    // The last object names id100001, which does not exist.
    for (int i = 1; i <= count; ++i)
        chain += QStringLiteral("<Object id=\"id%1\" classname=\"XTest.XNode\"><io name=\"Next\">id%2</io></Object>")
                     .arg(i)
                     .arg(i + 1);
    Ref<XNode> first = read(doc(chain));
    ASSERT_TRUE(first);
    int depth = 0;
    for (Ref<XNode> at = first; at; at = at->node("Next")) ++depth;
    // Following the chain must stop at the depth cap instead of nesting 100,000 calls. The lower
    // bound below makes sure a reasonable part of the graph is still read.
    EXPECT_LE(depth, XmlSerializerStatic::kMaxDepth);
    EXPECT_GT(depth, 100);
}

TEST_F(XmlSerializerTest, ClassAnswers)
{
    Ref<XmlSerializerStatic> s = serializer();
    // A second Lib hands out the same serializer, so the tests may fetch it anew each time.
    EXPECT_EQ(s, Lib().XmlSerializer());
    EXPECT_EQ(s->Name(), u"XmlSerializer");
    EXPECT_EQ(s->ToString(), u"Keelbase.XmlSerializer");
    ASSERT_TRUE(s->Parent());
    EXPECT_EQ(s->Parent()->Name(), u"Keelbase");
    Variant any(int32_t(1));
    // The serializer is a single object without instances to make, so the questions about
    // instances are answered with False or Nothing.
    EXPECT_FALSE(s->WithInstanceMember());
    EXPECT_FALSE(s->IsTypeOf(any));
    EXPECT_FALSE(s->Host() || s->NewInstance() || s->NewInstances() || s->NullInstance() || s->NullInstances() ||
                 s->Convert(any));
    // The literals do not fit a signed 32-bit number, so the cast gives the negative value that
    // number() carries, here -2147220503. The four codes are consecutive.
    EXPECT_EQ(errMSXMLerror, int32_t(0x800403E9u));
    EXPECT_EQ(errNoPeristentData, int32_t(0x800403EAu));
    EXPECT_EQ(errUnknownType, int32_t(0x800403EBu));
    EXPECT_EQ(errNoMultiDimArraysSupported, int32_t(0x800403ECu));
}
