// Multipart parts and bodies: the writer's bytes, the parser, value parts
// of every kind, file parts, the keyed list and persistence.

#include "HttpSupport.h"
#include "PropBagTestClasses.h"
#include "TestSupport.h"
#include "keelbase/http/HTTPContentDetails.h"
#include "keelbase/storage/QoMemoryStream.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace keelbase;
using pw::Ref;
using pw::Variant;

namespace {
// Callers pass the bare id. The dashes in front belong to the delimiter line and are added
// separately.
const QByteArray kId = "F501890B76B642AE84303BE0EF7FE24D";
// Built from kId, which must stay above it: objects in one source file are initialised in the
// order they are written.
const QByteArray kD = "-----------------------------" + kId;

// Takes the bytes of a single part, header lines and data, without the delimiter lines around it.
Ref<HTTPContentDetail> parsed(const QByteArray& bytes)
{
    auto part = pw::makeRef<HTTPContentDetail>();
    part->fInitFromBinary(bytes);
    return part;
}

// fParse must return true even where no part is found, as for an empty body or an id that does not
// occur, so tests of such input check the count.
Ref<HTTPContentDetails> parse(const QByteArray& body, const QString& id = QString::fromLatin1(kId))
{
    auto list = pw::makeRef<HTTPContentDetails>();
    EXPECT_TRUE(list->fParse(body, id));
    return list;
}

// The marker tells a part without a stream from one whose stream is empty.
QByteArray dataOf(HTTPContentDetail& part)
{
    return part.Stream() ? part.Stream()->ToArray().toBytes() : QByteArray("<no stream>");
}

// Flattens a list to one text so that two lists can be compared in a single check. Data is written
// as hex, which keeps its bytes from being mistaken for the separators.
QString describe(HTTPContentDetails& list)
{
    QStringList parts;
    for (int32_t i = 0; i < list.Count(); ++i) {
        Variant at(i);
        auto p = list.Item(at);
        // The five texts go into a single arg call, which fills them in one pass, so a name
        // holding something like "%5" is not replaced again.
        parts << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                     .arg(p->IsBadOne())
                     .arg(p->Category())
                     .arg(p->ContentDisposition(), p->Name(), p->Key(), p->ContentType(),
                          QString::fromLatin1(dataOf(*p).toHex()));
    }
    return parts.join(u';');
}
}  // namespace

TEST(Multipart, OneTextPartIsExactlyTheseBytes)
{
    auto content = pw::makeRef<HTTPContent>();
    content->WriteValue(Variant("abc"));
    // The first value is named by its position, "0". A text part has no Content-Type line, and the
    // closing line is the delimiter with two more dashes.
    EXPECT_EQ(content->Details()->ToBinary().toBytes(),
              kD + "\r\nContent-Disposition: form-data; name=\"0\"\r\n\r\nabc\r\n" + kD + "--\r\n");
    // A list without parts writes no bytes at all, not even the closing line.
    EXPECT_TRUE(pw::makeRef<HTTPContentDetails>()->ToBinary().toBytes().isEmpty());
    EXPECT_EQ(parse({})->Count(), 0);
}

TEST(Multipart, ValuePartsOfEveryKindRoundTrip)
{
    auto content = pw::makeRef<HTTPContent>();
    // The byte value starts with CR LF, the same bytes that end a header line, and its length is
    // given because the zero byte would otherwise end the literal early.
    const Variant values[] = {Variant("abc"),
                              Variant(""),
                              Variant(int32_t(5)),
                              Variant(int16_t(-2)),
                              Variant(2.5),
                              Variant(true),
                              Variant::fromBytes(QByteArray("\r\n\0x", 4)),
                              Variant(u"中文 text"_qs)};
    for (const Variant& v : values) content->WriteValue(v);
    auto back = parse(content->Details()->ToBinary().toBytes());
    EXPECT_EQ(describe(*back), describe(*content->Details()));
    // Stops the test on a wrong count, since the loop below uses the same index for values.
    ASSERT_EQ(back->Count(), int32_t(std::size(values)));
    for (int32_t i = 0; i < back->Count(); ++i) {
        Variant at(i);
        auto part = back->Item(at);
        EXPECT_FALSE(part->IsBadOne()) << i;
        const Variant v = part->Value();
        EXPECT_EQ(v.type(), values[i].type()) << i;
        if (v.isByteArray())
            EXPECT_EQ(v.toBytes(), values[i].toBytes()) << i;
        else
            EXPECT_EQ(v.toString(), values[i].toString()) << i;
    }
    Variant one(int32_t(2));
    // Position 2 holds the 32-bit 5. Its kind travels as a number in Content-Type, and its data is
    // in a binary form that starts with EMPB, unlike a text, which is written as it is.
    EXPECT_EQ(back->Item(one)->ContentType(), "3");
    EXPECT_TRUE(dataOf(*back->Item(one)).startsWith("EMPB"));
}

TEST(Multipart, EmptyDataOfAnOlderWriterReadsAsEmpty)
{
    // An older writer wrote no CR LF after empty data.
    const QByteArray body = kD + "\r\nContent-Disposition: form-data; name=\"0\"\r\n\r\n" + kD + "\r\n" +
                            "Content-Disposition: form-data; name=\"1\"\r\n\r\nx\r\n" + kD + "--\r\n";
    // The first delimiter inside the body comes directly after the empty line, so the parser must
    // end that part with zero bytes and still find the second.
    auto list = parse(body);
    ASSERT_EQ(list->Count(), 2);
    Variant first(int32_t(0));
    EXPECT_FALSE(list->Item(first)->IsBadOne());
    EXPECT_EQ(list->Item(first)->Value().toString(), "");
    // The kind is checked too, so an Empty value cannot pass for an empty text.
    EXPECT_TRUE(list->Item(first)->Value().isString());
}

TEST(Multipart, ParsedParts)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        // For bad parts only this flag is compared. The loop skips their other columns.
        bool good;
        // A part with a filename is of category 0, with the filename as its key. A part without
        // one is of category 1 and has an empty key.
        int32_t category;
        const char* partName;
        const char* key;
        // Comes from the second header line whatever its name is: "X-Whatever: 3" gives the type
        // "3".
        const char* type;
        QByteArray data;
    } cases[] = {
        {"file",
         "Content-Disposition: form-data; name=\"f\"; filename=\"a b.jpg\"\r\nContent-Type: "
         "image/jpeg\r\n\r\n\xff\xd8xy",
         true, 0, "f", "a b.jpg", "image/jpeg", "\xff\xd8xy"},
        {"unquoted", "Content-Disposition: form-data; name=v\r\n\r\n1", true, 1, "v", "", "", "1"},
        {"any second line", "Content-Disposition: form-data; name=v\r\nX-Whatever: 3\r\n\r\n1", true, 1, "v", "", "3",
         "1"},
        {"no empty line", "Content-Disposition: form-data; name=v", false, 0, "", "", "", ""},
        {"short", "ab", false, 0, "", "", "", ""},
        {"starts with the empty line", "\r\n\r\nabc", false, 0, "", "", "", ""},
        {"no semicolon", "Content-Disposition: form-data\r\n\r\nabc", false, 0, "", "", "", "abc"},
        {"no equals", "Content-Disposition: form-data; name\r\n\r\nabc", false, 0, "", "", "", "abc"},
    };
    for (const Case& c : cases) {
        auto part = parsed(c.bytes);
        EXPECT_EQ(!part->IsBadOne(), c.good) << c.name;
        if (!c.good) continue;
        EXPECT_EQ(part->Category(), c.category) << c.name;
        EXPECT_EQ(part->ContentDisposition(), "form-data") << c.name;
        EXPECT_EQ(part->Name(), c.partName) << c.name;
        EXPECT_EQ(part->Key(), c.key) << c.name;
        EXPECT_EQ(part->ContentType(), c.type) << c.name;
        EXPECT_EQ(dataOf(*part), c.data) << c.name;
    }
    // Without an empty line there is no data to hold, so no stream is made. A header without a
    // semicolon also makes the part bad, but the data after the empty line is kept.
    EXPECT_FALSE(parsed("ab")->Stream());
    EXPECT_TRUE(parsed("Content-Disposition: form-data\r\n\r\nabc")->Stream());
}

TEST(Multipart, ObjectValuesAreMadeOnlyFromTheAllowList)
{
    bagtest::ScopedTestLib lib;
    auto content = pw::makeRef<HTTPContent>();
    content->WriteValue(Variant(pw::Ref<pw::Object>(bagtest::node("n", Variant(int32_t(7))))));
    Variant first(int32_t(0));
    EXPECT_EQ(content->Details()->Item(first)->ContentType(), "9");
    const QByteArray body = content->Details()->ToBinary().toBytes();

    // Cleared after the body is written, so whatever is counted from here on comes from parsing
    // and from reading the value.
    bagtest::made.clear();
    bagtest::Node::reads = 0;
    auto received = parse(body);
    Variant at(int32_t(0));
    const Variant value = received->Item(at)->Value();
    // Without an allow list the value keeps its object kind but refers to nothing, and no Node is
    // made or read on the way.
    EXPECT_TRUE(value.isObject());
    EXPECT_FALSE(value.toObject());
    EXPECT_TRUE(bagtest::made.empty());
    EXPECT_EQ(bagtest::Node::reads, 0);

    auto trusted = pw::makeRef<HTTPContentDetails>();
    // The list names the one class that may be made. It is given before the parse, and the same
    // body then yields the real node holding 7.
    trusted->fSetAllowList(std::make_shared<SerialAllowList>(SerialAllowList{u"TestLib.Node"_qs}));
    trusted->fParse(body, QString::fromLatin1(kId));
    auto node = pw::refCast<bagtest::Node>(trusted->Item(at)->Value().toObject());
    ASSERT_TRUE(node);
    EXPECT_EQ(node->value.toLong(), 7);
}

TEST(Multipart, BodiesCutAsTheyShould)
{
    auto content = pw::makeRef<HTTPContent>();
    content->WriteValue(Variant("one"));
    content->WriteValue(Variant("two"));
    const QByteArray body = content->Details()->ToBinary().toBytes();
    EXPECT_EQ(parse(body, "OTHER")->Count(), 0);
    // Cuts the delimiter and the four bytes "--\r\n" from the end. The second part then has
    // nothing that ends it and is not counted.
    EXPECT_EQ(parse(body.left(body.size() - int(kD.size()) - 4))->Count(), 1);  // no closing line
    // Text before the first delimiter and after the closing line is ignored.
    EXPECT_EQ(describe(*parse("preamble\r\n" + body + "epilogue")), describe(*parse(body)));
    QByteArray lf = body;
    lf.replace("\r\n", "\n");
    // Line ends must be CR LF. With bare LF no delimiter is recognised and the list stays empty.
    EXPECT_EQ(parse(lf)->Count(), 0);
    // Parts of 1 or 4 bytes are skipped, 2 or 3 bytes are bad.
    EXPECT_EQ(parse(kD + "\r\nx\r\n" + kD + "\r\nabcd\r\n" + kD + "\r\nab\r\n" + kD + "--\r\n")->Count(), 1);
}

TEST(Multipart, DataHoldingTheDelimiterTakesASafeId)
{
    auto content = pw::makeRef<HTTPContent>();
    // The data holds a complete delimiter line, which a parser using the fixed id would take for
    // the end of the part.
    content->WriteValue(Variant::fromBytes("before\r\n" + kD + "\r\nafter"));
    content->WriteValue(Variant("plain"));
    auto details = content->Details();
    // The proposed id occurs in the data, so another is made: 32 characters, upper case, without
    // dashes.
    const QString id = details->fSafeBoundary(QString::fromLatin1(kId));
    EXPECT_NE(id, QString::fromLatin1(kId));
    EXPECT_EQ(id.size(), 32);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_FALSE(id.contains(u'-'));
    // Writer and parser must be given the same id, so the new one is passed to both.
    auto back = parse(details->toBytes(id), id);
    EXPECT_EQ(describe(*back), describe(*details));
    // With the fixed id the value would be cut short.
    EXPECT_NE(describe(*parse(details->toBytes(QString::fromLatin1(kId)))), describe(*details));

    auto safe = pw::makeRef<HTTPContent>();
    safe->WriteValue(Variant("x"));
    // No data holds the delimiter, so the proposed id comes back unchanged.
    EXPECT_EQ(safe->Details()->fSafeBoundary(QString::fromLatin1(kId)), QString::fromLatin1(kId));
}

TEST(Multipart, FileParts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Notes.TXT");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("hello");
    // Closing writes the bytes out, so the file is complete on disk before it is read as a part.
    f.close();
    const QString empty = dir.filePath("empty.bin");
    // Creates the file with no content. The unnamed QFile closes it at the end of the statement.
    QFile(empty).open(QIODevice::WriteOnly);

    auto content = pw::makeRef<HTTPContent>();
    content->WriteValue(Variant("a"));
    content->WriteFile(path);
    content->WriteFile(empty);
    auto details = content->Details();
    Variant one(int32_t(1));
    auto file = details->Item(one);
    // The extension is matched without regard to case, as the file is named Notes.TXT.
    EXPECT_EQ(file->ContentType(), "text/plain");
    EXPECT_EQ(file->Key(), path);
    EXPECT_EQ(file->Name(), "1");
    // A file part yields no value. Its bytes are reached through the stream.
    EXPECT_TRUE(file->Value().isEmpty());
    EXPECT_EQ(file->ContentLength(), 5);

    auto back = parse(details->ToBinary().toBytes());
    // Must come before the missing file is added, because a list with that part can no longer be
    // written.
    EXPECT_EQ(describe(*back), describe(*details));

    content->WriteFile(dir.filePath("missing.txt"));
    // A file that cannot be read still takes a place in the list, as a bad part with an empty
    // name. The count also shows that details is the live list of content.
    EXPECT_EQ(details->Count(), 4);
    Variant three(int32_t(3));
    EXPECT_TRUE(details->Item(three)->IsBadOne());
    EXPECT_EQ(httptest::texts(details->AllKeys()), (QStringList{"0", "1", "2", ""}));
    // The bad part makes writing the whole list raise an error, so it is not left out silently.
    EXPECT_EQ(testsupport::errorOf([&] { details->ToBinary(); }), pw::err::kObjectNotSet);
    // The dot belongs to the directory and not to the file name, so there is no extension and the
    // general type is used.
    EXPECT_EQ(HTTPContentDetail::MIMETypeOfPath("/a.dir/file"), "application/octet-stream");
    EXPECT_EQ(HTTPContentDetail::MIMETypeOfPath("noext"), "application/octet-stream");
}

TEST(Multipart, ListLookUpsAndSharing)
{
    auto content = pw::makeRef<HTTPContent>();
    content->WriteValue(Variant("a"));
    content->WriteValue(Variant("b"));
    auto details = content->Details();
    Variant dbl(1.0), one(int32_t(1)), name("1");
    // A whole number of kind Double is not taken as a position, though its value would fit.
    // Integers are positions and texts are names.
    EXPECT_EQ(details->IndexOf(dbl), -1);
    EXPECT_EQ(details->IndexOf(one), 1);
    EXPECT_EQ(details->IndexOf(name), 1);
    // Positions outside 0 to Count - 1 are ignored without an error.
    details->RemoveAt(-1);
    details->RemoveAt(2);
    EXPECT_EQ(details->Count(), 2);
    auto empty = pw::makeRef<HTTPContentDetails>();
    // Inserting at 0 into an empty list adds nothing, so Insert cannot be used to put in the first
    // part.
    empty->Insert(0, details->Item(one));
    EXPECT_EQ(empty->Count(), 0);

    auto clone = content->cloned();
    content->WriteValue(Variant("c"));
    // The clone of a content uses the same list, so the part written to the original after cloning
    // is seen here.
    EXPECT_EQ(clone->Details()->Count(), 3);

    auto listClone = details->cloned();
    auto replacement = pw::makeRef<HTTPContentDetail>();
    replacement->fInitValue("r", Variant("r"));
    Variant zero(int32_t(0));
    // A cloned list has its own order and count but shares the entries: replacing a part through
    // the clone shows in the original, while removing one does not.
    listClone->LetItem(zero, replacement);
    EXPECT_EQ(details->Item(zero)->Value().toString(), "r");
    listClone->RemoveAt(0);
    EXPECT_EQ(details->Count(), 3);

    // A clone of a part shares its stream and position.
    auto part = details->Item(one);
    auto partClone = part->cloned();
    // Set back to 0 so that the position read at the end comes from the clone's reading alone: "b"
    // is one byte, which moves the shared stream to 1.
    part->Stream()->LetPosition(0);
    (void)partClone->Value();
    EXPECT_EQ(part->Stream()->Position(), 1);
}

TEST(Multipart, Persistence)
{
    auto content = pw::makeRef<HTTPContent>();
    content->WriteValue(Variant("abc"));
    content->WriteValue(Variant(int32_t(5)));
    // An empty text is included, since a value without bytes is the one most easily lost when
    // stored.
    content->WriteValue(Variant(""));
    auto back = pw::makeRef<HTTPContent>();
    back->DeserializeFromStream(content->SerializeToStream());
    EXPECT_EQ(describe(*back->Details()), describe(*content->Details()));
    Variant one(int32_t(1));
    EXPECT_EQ(back->Details()->Item(one)->Value().toLong(), 5);

    auto fromXml = pw::makeRef<HTTPContentDetails>();
    // The same list must also survive the XML form, which does not go through the stream used
    // above.
    fromXml->Deserialize(content->Details()->Serialize());
    EXPECT_EQ(describe(*fromXml), describe(*content->Details()));
}
