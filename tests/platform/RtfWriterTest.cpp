// The RTF writer: the rich-edit form, code page 936 bytes or \uN for each
// character, and documents that read back alike.

#include "RichTextTestSupport.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace rtf = pw::rtf;
using richtexttest::describe;

namespace {

class RtfWriterTest : public ::testing::Test {
protected:
    richtexttest::ScopedGuiApp app_;
};

// Every run names its font, so a document reads back with the same formats.
const char kFonts[] = "{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1\\fswiss\\fcharset0 Arial;}}";

QByteArray roundTripped(const QTextDocument& doc)
{
    QTextDocument again;
    const QByteArray written = rtf::write(doc);
    EXPECT_EQ(rtf::read(written, again), rtf::ReadResult::Ok) << written.constData();
    return describe(again).toUtf8();
}

}  // namespace

TEST_F(RtfWriterTest, WrittenDocumentsReadBackAlike)
{
    const std::vector<QByteArray> inputs = {
        QByteArray("{\\rtf1\\ansi\\ansicpg936\\deff0") + kFonts +
            "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}\\pard\\f0\\fs18 \\'c4\\'e3\\'ba\\'c3 "
            "\\f1\\fs28\\b bold\\i  both\\b0\\i0  \\ul under\\ulnone\\strike  gone\\strike0\\cf1  red\\cf0 "
            "\\highlight2 marked\\highlight0  x\\super 2\\nosupersub  H\\sub 2\\nosupersub\\par}",
        QByteArray("{\\rtf1\\ansi") + kFonts +
            "\\pard\\qc\\f1 Center\\par\\pard\\qr\\li720\\ri360 Right\\par\\pard\\qj\\fi-360\\li720\\sb120\\sa240"
            "\\sl360\\slmult1 Justified {\\\\ \\{braces\\}}\\par\\pard\\sl-300\\slmult0\\tx720\\tqr\\tx2880\\tqc"
            "\\tx4000 a\\tab b\\line c\\~d\\par\\pard\\par\\pard Last}",
        QByteArray("{\\rtf1\\ansi") + kFonts +
            "\\pard\\f1 Before\\par\\trowd\\cellx1500\\cellx4500\\pard\\intbl A\\par A2\\cell B\\cell\\row"
            "\\trowd\\cellx1500\\cellx4500\\pard\\intbl\\cell D\\cell\\row\\pard After\\par}",
        QByteArray("{\\rtf1\\ansi") + kFonts + "\\pard\\f1 A{\\pict\\pngblip\\picwgoal300\\pichgoal150 " +
            richtexttest::pngBytes(40, 20, Qt::red).toHex() + "}B\\par}",
    };
    for (const QByteArray& input : inputs) {
        QTextDocument doc;
        ASSERT_EQ(rtf::read(input, doc), rtf::ReadResult::Ok) << input.constData();
        EXPECT_EQ(roundTripped(doc), describe(doc).toUtf8());
    }
}

TEST_F(RtfWriterTest, CharactersOutsideCodePage936SurviveAsUnicode)
{
    const QString text = u"A€你ß\u0E01😀ñ{x}\\"_qs;
    QTextDocument doc;
    doc.setPlainText(text);
    const QByteArray written = rtf::write(doc);
    for (char c : written) ASSERT_LT(uchar(c), 0x80);
    EXPECT_TRUE(written.contains("A\\'80\\'c4\\'e3\\u223?\\u3585?\\u-10179?\\u-8704?")) << written.constData();
    EXPECT_TRUE(written.contains("\\{x\\}\\\\")) << written.constData();
    QTextDocument again;
    ASSERT_EQ(rtf::read(written, again), rtf::ReadResult::Ok);
    EXPECT_EQ(again.toPlainText(), text);
}

TEST_F(RtfWriterTest, WritesTheRichEditForm)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    red.setFontFamilies(QStringList{u"黑体"_qs});
    cursor.insertText(u"plain "_qs);
    cursor.insertText(u"red"_qs, red);
    const QByteArray written = rtf::write(doc);
    EXPECT_TRUE(written.startsWith("{\\rtf1\\ansi\\ansicpg936\\deff0")) << written.constData();
    EXPECT_TRUE(written.contains(
        "{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1\\fnil\\fcharset134 \\'ba\\'da\\'cc\\'e5;}}"))
        << written.constData();
    EXPECT_TRUE(written.contains("{\\colortbl ;\\red255\\green0\\blue0;}")) << written.constData();
    EXPECT_TRUE(written.contains("\\pard\\f0\\fs24 plain \\f1\\cf1 red\\par")) << written.constData();
    EXPECT_TRUE(written.endsWith("}\r\n"));
}

TEST_F(RtfWriterTest, PlainTextConvertsToRtfAndBack)
{
    const QString text = u"第一行\r\n\tsecond {line}\r\n\r\nlast"_qs;
    const QString rtfText = rtf::plainTextToRtf(text);
    EXPECT_TRUE(rtfText.startsWith(u"{\\rtf1"_qs));
    EXPECT_EQ(rtf::rtfToPlainText(rtfText), text);
    EXPECT_EQ(rtf::rtfToPlainText(rtf::plainTextToRtf(u"a\rb\nc"_qs)), u"a\r\nb\r\nc"_qs);
    EXPECT_EQ(rtf::rtfToPlainText(u"not rtf at all"_qs), u"not rtf at all"_qs);
    EXPECT_EQ(rtf::rtfToPlainText(u"{\\rtf1 cut"_qs), QString());
}
