// Record sets as values of the serialisers: a type-4 record of PropBag2, an
// "O" record of PropBag, the XML serializer's "msrs" element, and the bytes
// of PersistToBytes read back by Util.ReadRecordset. None writes a file.

#include "TestSupport.h"
#include "XmlTestClasses.h"
#include "keelbase/core/Lib.h"
#include "keelbase/runtime/Util.h"
#include "keelbase/serial/PropBag.h"
#include "keelbase/serial/PropBag2.h"
#include "keelbase/serial/RecordsetXml.h"
#include "keelbase/serial/StandardObjects.h"
#include "keelbase/serial/XmlSerializerStatic.h"
#include "keelbase/storage/modByteOptFuncs.h"
#include "platform/data/DataErrors.h"
#include "platform/data/Recordset.h"

#include <QDir>
#include <QDirIterator>

#include <gtest/gtest.h>

using pw::Variant;
using pw::data::Recordset;
namespace ft = pw::data::ft;

namespace {

// Customers with a chapter of orders, one of them holding the bytes and
// kinds a form must keep.
pw::Ref<Recordset> customersWithOrders()
{
    // Every chapter is made with the same three columns, so orders({}) still gives a record set
    // that knows its fields but has no rows, which is not the same as a null chapter value.
    auto orders = [](std::vector<std::vector<Variant>> rows) {
        return Recordset::fromRows({{"order", ft::Integer}, {"price", ft::Numeric}, {"photo", ft::LongVarBinary}},
                                   std::move(rows));
    };
    // Ann's name holds U+0001, which XML 1.0 cannot carry as a character, then markup characters,
    // quotes and a letter outside Latin-1, so a text form must escape it and a binary form must
    // keep its encoding. Her photo starts with a zero byte, hence the explicit length of 2. Bob
    // has a null date and an empty chapter, so both kinds of nothing are covered.
    return Recordset::fromRows(
        {{"name", ft::VarWChar}, {"since", ft::Date}, {"orders", ft::Chapter}},
        {{Variant(QString::fromUtf8("Ann \x01 <&> \"文\"")), Variant(*pw::text::parseDate("2001-02-03 04:05:06")),
          Variant(orders({{Variant(int32_t(1)), Variant(*pw::Decimal::fromText("12.345")),
                           Variant::fromBytes(QByteArray("\0\xff", 2))},
                          {Variant(int32_t(2)), Variant::null(), Variant::null()}}))},
         {Variant("Bob"), Variant::null(), Variant(orders({}))}});
}

// Expects a record set standing on its first row and leaves it on the second, so it can be used
// only once on each record set read back. A failed ASSERT returns from this helper alone; the
// calling test goes on.
void expectSameAsSample(const pw::Ref<Recordset>& rs)
{
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->State(), 1);
    ASSERT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->fieldInfos()[2].type, ft::Chapter);
    EXPECT_EQ(rs->value(0).toString(), QString::fromUtf8("Ann \x01 <&> \"文\""));
    EXPECT_EQ(rs->value(1).toString(), "2001-02-03 04:05:06");
    auto orders = pw::refCast<Recordset>(rs->value(2).toObject());
    ASSERT_TRUE(orders);
    ASSERT_EQ(orders->RecordCount(), 2);
    // The type is checked beside the text, because a floating-point value could print the same
    // "12.345" and hide that the exact decimal was lost.
    EXPECT_EQ(orders->value(1).type(), pw::vt::Decimal);
    EXPECT_EQ(orders->value(1).toString(), "12.345");
    EXPECT_EQ(orders->value(2).toBytes(), QByteArray("\0\xff", 2));
    orders->MoveNext();
    EXPECT_TRUE(orders->value(1).isNull());
    rs->MoveNext();
    // Bob's empty chapter has to come back as a record set with zero rows. A null here would make
    // the cast fail instead of giving a count.
    EXPECT_EQ(pw::refCast<Recordset>(rs->value(2).toObject())->RecordCount(), 0);
}

// Every file under the folders a form might have used.
QStringList filesUnder(const QStringList& folders)
{
    // Only paths are gathered, so comparing two of these lists tells of files added or removed,
    // not of files whose contents changed.
    QStringList files;
    for (const QString& folder : folders)
        for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) files << it.next();
    return files;
}

}  // namespace

// Writes the same record set into both kinds of bag, reads it back through an allow-list naming
// its class identifier, and compares the files in the working folder before and after.
TEST(RecordsetValues, BagsCarryTheBinaryFormUnderTheClassIdentifier)
{
    const QStringList watched{QDir::currentPath()};
    const QStringList before = filesUnder(watched);
    keelbase::SerialAllowList recordsets{keelbase::kRecordsetClassId.toString()};
    // Without the class identifier on its allow-list a bag makes nothing.
    auto plain = pw::makeRef<keelbase::PropBag2>();
    plain->WriteProperty(QStringLiteral("rs"), Variant(customersWithOrders()));
    auto refused = pw::makeRef<keelbase::PropBag2>();
    // An empty allow-list differs from passing none: it permits no class at all. The contents
    // still load without an error, and the refused property reads as Nothing.
    keelbase::SerialAllowList nothing{};
    refused->LetContents(plain->Contents(), &nothing);
    EXPECT_TRUE(refused->ReadProperty(Variant("rs")).isNothing());
    for (bool second : {false, true}) {
        Variant contents;
        if (second) {
            auto bag = pw::makeRef<keelbase::PropBag2>();
            bag->WriteProperty(QStringLiteral("rs"), Variant(customersWithOrders()));
            // A plain number follows the record set so that the reader is held to the record's
            // exact length: if it took too few or too many bytes of the record set, this property
            // would not come back as 9.
            bag->WriteProperty(QStringLiteral("after"), Variant(int32_t(9)));
            contents = bag->Contents();
            auto back = pw::makeRef<keelbase::PropBag2>();
            back->LetContents(contents, &recordsets);
            expectSameAsSample(pw::refCast<Recordset>(back->ReadProperty(Variant("rs")).toObject()));
            EXPECT_EQ(back->ReadProperty(Variant("after")).toLong(), 9);
        } else {
            auto bag = pw::makeRef<keelbase::PropBag>();
            bag->WriteProperty(QStringLiteral("rs"), Variant(customersWithOrders()));
            bag->WriteProperty(QStringLiteral("after"), Variant(int32_t(9)));
            contents = bag->Contents();
            auto back = pw::makeRef<keelbase::PropBag>();
            back->LetContents(contents, &recordsets);
            expectSameAsSample(pw::refCast<Recordset>(back->ReadProperty(Variant("rs")).toObject()));
            EXPECT_EQ(back->ReadProperty(Variant("after")).toLong(), 9);
        }
    }
    EXPECT_EQ(filesUnder(watched), before);
}

TEST(RecordsetValues, PersistToBytesAndReadRecordset)
{
    // The bytes come from a module function and go back through the library's Util object, so the
    // two must agree on one form although they are reached by different ways.
    keelbase::Lib lib;
    Variant bytes = keelbase::modByteOptFuncs::PersistToBytes(Variant(customersWithOrders()));
    ASSERT_TRUE(bytes.isByteArray());
    expectSameAsSample(pw::refCast<Recordset>(lib.Util()->ReadRecordset(bytes)));
    // Two calls must give the same Util object, not a fresh one for each call.
    EXPECT_EQ(lib.Util().get(), lib.Util().get());

    // A Byte array that was never given a size counts as no record set: the result is empty and no
    // error is raised, unlike the foreign bytes below.
    Variant never{pw::Array(pw::vt::Byte)};
    EXPECT_FALSE(lib.Util()->ReadRecordset(never));
    // The length is given because the text has zero bytes near its start, where a plain C string
    // would end. The 34 bytes are 4 leading ones, 29 of text and the literal's own closing zero.
    Variant foreign = Variant::fromBytes(QByteArray("\x01\x00\x00\x00 another program's record set", 34));
    EXPECT_EQ(testsupport::errorOf([&] { lib.Util()->ReadRecordset(foreign); }), pw::data::kErrBadRecordsetForm);
}

TEST(RecordsetValues, TheXmlSerializerWritesMsrsWithTheRecordSetsOwnForm)
{
    xmltest::registerXLib();
    auto serializer = keelbase::Lib().XmlSerializer();
    const QString written = serializer->Serialize(xmltest::xnode({{"x", Variant(customersWithOrders())}}));
    EXPECT_TRUE(written.contains("<msrs name=\"x\" state=\"1\">")) << written.toStdString();
    EXPECT_TRUE(written.contains("name=\"sXML\"")) << written.toStdString();
    // The target variant refers to this same node, so what Deserialize fills in through the
    // variant can be read from back afterwards.
    auto back = xmltest::xnode();
    Variant target(back);
    serializer->Deserialize(written, target, &xmltest::xAllow());
    expectSameAsSample(pw::refCast<Recordset>(back->value("x").toObject()));

    // A closed record set: state "0", no "sXML", read back as a new closed one.
    auto closed = pw::makeRef<Recordset>();
    // The field is added but the record set is never opened, so it keeps state 0. The self-closing
    // tag expected below means that nothing inside the element carries the field either.
    closed->GetFields()->Append("a", ft::Integer);
    const QString closedText = serializer->Serialize(xmltest::xnode({{"x", Variant(closed)}}));
    EXPECT_TRUE(closedText.contains("<msrs name=\"x\" state=\"0\"/>")) << closedText.toStdString();
    auto closedBack = xmltest::xnode();
    Variant closedTarget(closedBack);
    serializer->Deserialize(closedText, closedTarget, &xmltest::xAllow());
    auto read = pw::refCast<Recordset>(closedBack->value("x").toObject());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->State(), 0);
    xmltest::breakCycles();
}

TEST(RecordsetValues, TheXmlFormRefusesWhatItDidNotWrite)
{
    // The good text is read first, so that the refusals below cannot come from a reader that turns
    // everything down.
    const QString good = keelbase::recordsetToXml(*customersWithOrders());
    expectSameAsSample(keelbase::recordsetFromXml(good));
    // Each text breaks one rule: it must be XML, have the right root and a known version, give a
    // value for each field in a row, keep numbers within their kind (99999999999 is past the
    // 32-bit limit of 2147483647), use a known kind, and hold no rows while the state is closed.
    const char* bad[] = {
        "not xml at all",
        "<other/>",
        "<recordset version=\"2\" state=\"1\"/>",
        "<recordset version=\"1\" state=\"1\"><field name=\"a\" type=\"3\" size=\"4\" null=\"1\"/><row/></recordset>",
        "<recordset version=\"1\" state=\"1\"><field name=\"a\" type=\"3\" size=\"4\" null=\"1\"/>"
        "<row><v k=\"3\">99999999999</v></row></recordset>",
        "<recordset version=\"1\" state=\"1\"><field name=\"a\" type=\"3\" size=\"4\" null=\"1\"/>"
        "<row><v k=\"77\">1</v></row></recordset>",
        "<recordset version=\"1\" state=\"0\"><field name=\"a\" type=\"3\" size=\"4\" null=\"1\"/>"
        "<row><v k=\"3\">1</v></row></recordset>",
    };
    for (const char* text : bad)
        EXPECT_EQ(testsupport::errorOf([&] { keelbase::recordsetFromXml(QString::fromUtf8(text)); }),
                  pw::data::kErrBadRecordsetForm)
            << text;
    // Chapters nested past the limit.
    QString deep = "<v k=\"1\"/>";
    // The first pass wraps a record set without fields and each later pass wraps the text so far,
    // so 20 passes give 21 record sets inside one another. Each level is well formed, which leaves
    // the depth as the reason for the refusal.
    for (int i = 0; i < 20; ++i)
        deep = "<recordset version=\"1\" state=\"1\"><field name=\"c\" type=\"136\" size=\"0\" null=\"1\"/><row><v k=\"136\">" +
               (i == 0 ? QString("<recordset version=\"1\" state=\"1\"/>") : deep) + "</v></row></recordset>";
    EXPECT_EQ(testsupport::errorOf([&] { keelbase::recordsetFromXml(deep); }), pw::data::kErrBadRecordsetForm);
}
