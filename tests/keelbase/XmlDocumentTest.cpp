// The XML module under the serializer: what parsing keeps and refuses, the
// first error with its place, and the one fixed rendering.

#include "TestSupport.h"
#include "keelbase/serial/XmlDocument.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace keelbase;

namespace {

// The bytes end at the first zero, so UTF-16 input has to be built as a QByteArray instead.
xml::Parsed parseText(const char* text, xml::Encoding encoding = xml::Encoding::Utf8)
{
    return xml::parse(QByteArray(text), encoding);
}

}  // namespace

TEST(XmlDocument, ParsesElementsAttributesAndTheirOwnText)
{
    const xml::Parsed p = parseText(
        "<?xml version=\"1.0\"?>\n<r v=\"1\"><a name=\"x&apos;y\" xml:space=\"preserve\">a&amp;b<![CDATA[<c>]]>&#13;"
        "</a><!-- note --><?pi data?><b name=\"t\" n:name=\"u\" xmlns:n=\"urn:n\">\xe4\xb8\xad</b></r>");
    // The message is read only when the assertion fails; on success failure holds nothing to read.
    ASSERT_FALSE(p.failure) << p.failure->message.toStdString();
    const xml::Element& r = *p.root;
    EXPECT_EQ(r.tag, u"r");
    // The comment and the processing instruction between a and b are no children.
    ASSERT_EQ(r.children.size(), 2u);
    const xml::Element& a = *r.children[0];
    // Entity, character data section and character reference join into one text. The carriage
    // return survives because it was written as &#13;; a raw one would be read as a line feed.
    EXPECT_EQ(a.text, u"a&b<c>\r");
    EXPECT_EQ(*a.attribute(u"name"), u"x'y");
    EXPECT_EQ(*a.attribute(u"xml:space"), u"preserve");
    // An empty tag matches an element of any name.
    EXPECT_EQ(r.findChild({}, u"name", u"x'y"), &a);
    // Attributes compare by their full name: a prefixed one is another.
    EXPECT_EQ(r.findChild(u"b", u"name", u"u"), nullptr);
    EXPECT_EQ(r.findChild(u"b", u"name", u"t")->text, QString::fromUtf8("中"));
}

TEST(XmlDocument, RefusesEveryDocumentTypeDeclaration)
{
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    QFile f(secret);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file really exists, so a parser that followed the external entity would have something
    // to load.
    f.write("SECRET");
    f.close();
    const QByteArray external = "<!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + secret.toUtf8() + "\">]><r>&e;</r>";
    // An internal entity, an external one, an external DTD and nested entities, where b would grow
    // to 8 times 10 characters. The declaration itself is refused, before any of this matters.
    const QByteArray cases[] = {
        "<!DOCTYPE r [<!ENTITY e \"boom\">]><r>&e;</r>",
        external,
        "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/x.dtd\"><r/>",
        "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]><r>&b;</r>",
    };
    for (const QByteArray& doc : cases)
        for (xml::Encoding encoding : {xml::Encoding::Utf8, xml::Encoding::Declared}) {
            const xml::Parsed p = xml::parse(doc, encoding);
            ASSERT_TRUE(p.failure) << doc.toStdString();
            EXPECT_FALSE(p.root);
            // Checks the reason too: an error about the entity alone would mean that the
            // declaration had been let through.
            EXPECT_TRUE(p.failure->message.contains(u"document type")) << p.failure->message.toStdString();
        }
    // Undeclared entities are errors of their own.
    EXPECT_TRUE(parseText("<r>&e;</r>").failure);
}

// The wrong end tag stands on the second line, so line counting starts at 1. The message keeps a
// closing line feed, which code that joins it to other text must expect.
TEST(XmlDocument, GivesTheFirstErrorWithItsLineAndColumn)
{
    const xml::Parsed p = parseText("<a>\n<b></c>\n</a>");
    ASSERT_TRUE(p.failure);
    EXPECT_EQ(p.failure->line, 2);
    EXPECT_GT(p.failure->column, 1);
    EXPECT_TRUE(p.failure->message.endsWith(u'\n'));
    const xml::Parsed cut = parseText("<a>");
    ASSERT_TRUE(cut.failure);
    EXPECT_EQ(cut.failure->line, 1);
    // In turn: no content, a lone bracket, a wrong end tag, two roots, an undeclared prefix, and
    // text without an element.
    for (const char* bad : {"", "<", "<a></b>", "<a/><b/>", "<n:a/>", "text"})
        EXPECT_TRUE(parseText(bad).failure) << bad;
}

TEST(XmlDocument, TextIsUtf8WhateverTheDeclarationSaysAndFilesKeepTheirs)
{
    // The bytes C3 A9 are one character in UTF-8 and two in ISO-8859-1, so the result shows which
    // encoding was used.
    const QByteArray utf8 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xc3\xa9</r>";
    EXPECT_EQ(xml::parse(utf8, xml::Encoding::Utf8).root->text, QString::fromUtf8("é"));
    EXPECT_EQ(xml::parse(utf8, xml::Encoding::Declared).root->text, QString::fromUtf8("Ã©"));
    // The length is given because these two bytes, the little-endian byte order mark, are no
    // terminated text. No declaration follows, so the mark alone must select UTF-16.
    QByteArray utf16("\xff\xfe", 2);
    const QString doc = QStringLiteral("<r>中</r>");
    utf16.append(reinterpret_cast<const char*>(doc.utf16()), doc.size() * 2);
    EXPECT_EQ(xml::parse(utf16, xml::Encoding::Declared).root->text, QString::fromUtf8("中"));
}

// In attributes, CR, LF and tab are written as references, since XML reading turns raw ones into
// blanks. In element text only CR needs this, because line ends are read as LF. The greater-than
// sign is escaped in text but not in attributes.
TEST(XmlDocument, RendersOneFixedFormThatReadsBack)
{
    xml::Element root(QStringLiteral("r"));
    root.setAttribute(QStringLiteral("v"), QStringLiteral("1"));
    // This reference stays usable after the next append, because children are held by pointer.
    xml::Element& s = root.append(QStringLiteral("s"));
    s.setAttribute(QStringLiteral("name"), QStringLiteral("a\"<&>'\r\n\tb"));
    s.text = QStringLiteral("x<&>\"'\r\n\ty");
    // A null string is written as an empty value, and an element with no content closes itself.
    root.append(QStringLiteral("e")).setAttribute(QStringLiteral("name"), QString());
    const QString text = xml::render(root);
    EXPECT_EQ(text,
              QStringLiteral("<?xml version=\"1.0\"?>\r\n<r v=\"1\"><s name=\"a&quot;&lt;&amp;>'&#13;&#10;&#9;b\">"
                             "x&lt;&amp;&gt;\"'&#13;\n\ty</s><e name=\"\"/></r>\r\n"));
    const xml::Parsed back = xml::parse(text.toUtf8(), xml::Encoding::Utf8);
    ASSERT_FALSE(back.failure);
    EXPECT_EQ(*back.root->children[0]->attribute(u"name"), *s.attribute(u"name"));
    EXPECT_EQ(back.root->children[0]->text, s.text);
}

TEST(XmlDocument, TellsTextsXmlCanCarry)
{
    // XML allows tab, CR and LF but no other character below a blank, and neither FFFE nor FFFF. A
    // surrogate needs its partner: the emoji is a proper pair, while the last three rows hold
    // halves without one.
    const struct {
        QString text;
        bool ok;
    } cases[] = {
        {QStringLiteral("plain \t\r\n 中 \U0001F600"), true},
        {QString(QChar(0x01)), false},
        {QString(QChar(0x1F)), false},
        {QString(QChar(0xFFFE)), false},
        {QString(QChar(0xFFFF)), false},
        {QString(QChar(0xD800)), false},
        {QString(QChar(0xDC00)) + u'a', false},
        {QString(QChar(0xD800)) + u'a', false},
    };
    for (const auto& c : cases) EXPECT_EQ(xml::isXmlText(c.text), c.ok) << c.text.toStdString();
}

TEST(XmlDocument, AttributesPerElementAreBounded)
{
    // The names a0, a1 and so on differ, so a refusal cannot come from a repeated attribute.
    auto element = [](int count) {
        QByteArray tag = "<r><e";
        for (int i = 0; i < count; ++i) tag += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + '"';
        return tag + "/></r>";
    };
    // Exactly the limit must pass and one more must fail.
    const xml::Parsed most = xml::parse(element(xml::kMaxAttributes), xml::Encoding::Utf8);
    ASSERT_FALSE(most.failure) << most.failure->message.toStdString();
    EXPECT_EQ(most.root->children[0]->attributes.size(), size_t(xml::kMaxAttributes));
    const xml::Parsed over = xml::parse(element(xml::kMaxAttributes + 1), xml::Encoding::Utf8);
    ASSERT_TRUE(over.failure);
    EXPECT_TRUE(over.failure->message.contains(u"attributes")) << over.failure->message.toStdString();
    // Equals signs in values, comments, character data and instructions are no attributes.
    const QByteArray signs(3000, '=');
    const QByteArray quiet = "<r v=\"" + signs + "\" w='" + signs + "'><!-- " + signs + " --><![CDATA[" + signs +
                             "]]><?pi " + signs + "?>" + signs + "</r>";
    const xml::Parsed p = xml::parse(quiet, xml::Encoding::Utf8);
    ASSERT_FALSE(p.failure) << p.failure->message.toStdString();
    // The character data section and the trailing text give 3000 signs each; the comment and the
    // instruction add none.
    EXPECT_EQ(p.root->text, QString::fromLatin1(signs + signs));
}

TEST(XmlDocument, AnErrorQuotesOnlyItsPlaceInALongLine)
{
    const QByteArray padding(1 << 20, 'x');
    const xml::Parsed p = xml::parse("<r><!-- " + padding + " --><b></c>" + padding + "</r>", xml::Encoding::Utf8);
    ASSERT_TRUE(p.failure);
    EXPECT_EQ(p.failure->line, 1);
    EXPECT_LE(p.failure->quote.size(), 81);
    // The window must be cut around the error and not from the start of the line.
    EXPECT_TRUE(p.failure->quote.contains("</c>")) << p.failure->quote.toStdString();
}
