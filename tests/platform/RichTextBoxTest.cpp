// Laying rich text out in a rectangle and drawing it: the ink stays inside,
// wraps at the width, sits where the layout puts its lines, and the result
// codes tell drawn from refused or empty. Ink is tested by its bounding box,
// never by glyph pixels.

#include "RichTextTestSupport.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/richtext/RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFontInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

using pw::RichTextBox;

namespace {

// In pixels. The tests that call formatRange themselves pass the same surface in twips at 15 to
// the pixel, so 400 x 300 becomes 6000 x 4500.
constexpr QSize kSurface(400, 300);

// Each test draws with a painter on image_ and then measures what changed with ink(). app_ is
// declared first, so the application exists before the image and before the documents and fonts a
// test makes, and goes away after them.
class RichTextBoxTest : public ::testing::Test {
protected:
    richtexttest::ScopedGuiApp app_;

    // A new QImage holds uninitialised pixels, and ink() counts whatever is not white, so without
    // this fill a test would measure garbage.
    void SetUp() override { image_.fill(Qt::white); }

    // The bounding box of every pixel that is not white, within `within`.
    QRect ink(const QRect& within = QRect(QPoint(0, 0), kSurface)) const
    {
        // Starts null, and uniting a null QRect with another gives the other one, so the first
        // pixel found sets the box. With no ink it stays null, and isEmpty() then tells that
        // nothing was drawn.
        QRect box;
        // bottom() and right() of a QRect are the last row and column inside it, hence <=.
        // `within` has to lie on the image, because pixel() takes valid coordinates only.
        for (int y = within.top(); y <= within.bottom(); ++y)
            for (int x = within.left(); x <= within.right(); ++x)
                if (image_.pixel(x, y) != qRgb(255, 255, 255)) box |= QRect(x, y, 1, 1);
        return box;
    }

    // Returns the status of drawRichText: 0 when something was drawn, 1 when the text was refused
    // or there was nothing to show. The painter ends with the call, so callers can read or refill
    // image_ straight away.
    int32_t draw(const QByteArray& rtf, float left, float top, float width, float height)
    {
        QPainter painter(&image_);
        return pw::drawRichText(painter, kSurface, QString::fromLatin1(rtf), left, top, width, height);
    }

    // RGB32 has no transparency: pixel() gives opaque colours, which is what ink() compares with
    // qRgb(255, 255, 255).
    QImage image_{kSurface, QImage::Format_RGB32};
};

const QByteArray kLong =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 DejaVu Sans;}}\\f0\\fs24 The quick brown fox jumps over the "
    "lazy dog and keeps running past the edge of any narrow box.\\par}";

// `paragraph` takes control words such as "\\qr" that go before the picture; the brace that
// follows ends the last of them, so no trailing space is needed. No goal size is written, and the
// tests expect the picture at its own size in pixels.
QByteArray pictureRtf(int width, int height, const char* paragraph = "")
{
    return QByteArray("{\\rtf1") + paragraph + "{\\pict\\pngblip " +
           richtexttest::pngBytes(width, height, Qt::red).toHex() + "}}";
}

}  // namespace

TEST_F(RichTextBoxTest, TextStaysInsideTheRectangleAndWrapsAtItsWidth)
{
    // Covers columns 20 to 139 and rows 30 to 229. Ink wider than 60 pixels shows that lines use
    // the width rather than breaking after each short word.
    const QRect rect(20, 30, 120, 200);
    ASSERT_EQ(draw(kLong, rect.x(), rect.y(), rect.width(), rect.height()), 0);
    const QRect drawn = ink();
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_TRUE(rect.contains(drawn)) << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x" << drawn.height();
    EXPECT_GT(drawn.width(), rect.width() / 2);
    // One 12 pt line is about 19 pixels high: wrapping makes several.
    EXPECT_GT(drawn.height(), 3 * 19);
}

TEST_F(RichTextBoxTest, InkIsClippedToTheRectangle)
{
    // \fs144 counts half points, so the text is 72 pt, or 96 pixels at 96 dpi. That is taller than
    // the 60 pixel rectangle, so unclipped ink would show outside it.
    const QRect rect(10, 10, 50, 60);
    ASSERT_EQ(draw("{\\rtf1\\fs144 Huge text\\par}", rect.x(), rect.y(), rect.width(), rect.height()), 0);
    const QRect drawn = ink();
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_TRUE(rect.contains(drawn));
}

TEST_F(RichTextBoxTest, LinesAreDrawnWhereTheLayoutPutsThem)
{
    // Three one-line paragraphs, aligned left, right and centred, with 600 twips (40 pixels) of
    // space after the first. The loop below takes the place of each from the document's own layout
    // and looks for ink there.
    RichTextBox box;
    box.LetTextRTF(
        QString::fromLatin1("{\\rtf1\\ansi\\pard\\sa600 Top line\\par\\pard\\qr Right\\par\\pard\\qc "
                            "Middle\\par}"));
    const QRect rect(30, 20, 300, 260);
    {
        QPainter painter(&image_);
        const QRect twips(rect.x() * 15, rect.y() * 15, rect.width() * 15, rect.height() * 15);
        // The result is the position drawing got to. characterCount() includes the final paragraph
        // separator, so one less means that the whole text was drawn.
        EXPECT_EQ(box.formatRange(painter, twips, QRect(0, 0, 400 * 15, 300 * 15)),
                  box.document().characterCount() - 1);
    }
    QAbstractTextDocumentLayout* layout = box.document().documentLayout();
    int previousBottom = rect.top();
    for (QTextBlock block = box.document().begin(); block.isValid(); block = block.next()) {
        SCOPED_TRACE(block.text().toStdString());
        // The layout works in the document's own coordinates, from 0,0; shifting by the
        // rectangle's corner gives the place on the image.
        const QRectF line = layout->blockBoundingRect(block).translated(rect.topLeft());
        const QTextLine first = block.layout()->lineAt(0);
        // The band is as wide as the rectangle but just as high as the block's first line, so
        // spacing around the paragraph falls outside it and is checked as empty separately.
        const QRect band(rect.left(), int(line.top() + first.y()), rect.width(), int(first.height()));
        const QRect drawn = ink(band);
        ASSERT_FALSE(drawn.isEmpty());
        // Nothing between the previous line and this one: the spacing after "Top line" is empty.
        EXPECT_TRUE(ink(QRect(rect.left(), previousBottom, rect.width(), band.top() - previousBottom)).isEmpty());
        // bottom() is the last row of the band, so the gap to the next line starts one row further
        // down.
        previousBottom = band.bottom() + 1;
        const Qt::Alignment align = block.blockFormat().alignment();
        // The tolerances of 3 and 4 pixels here and below leave room for the blank margin that
        // glyphs carry at their sides.
        if (align & Qt::AlignRight) {
            EXPECT_GE(drawn.right(), rect.right() - 3);
        }
        if (align & Qt::AlignHCenter) {
            EXPECT_NEAR(drawn.center().x(), rect.center().x(), 4);
        }
        // An exact comparison, since a paragraph that sets no alignment reports AlignLeft.
        if (align == Qt::AlignLeft) {
            EXPECT_LE(drawn.left(), rect.left() + 3);
        }
    }
    // Below the last line there must be no ink either, so a line drawn twice or too low is caught.
    EXPECT_TRUE(ink(QRect(rect.left(), previousBottom, rect.width(), rect.bottom() - previousBottom)).isEmpty());
}

TEST_F(RichTextBoxTest, LinesPastTheHeightAreNotDrawnButTheFirstAlwaysIs)
{
    RichTextBox box;
    // The expected result 3 is the position after "One": a line that is cut off by the height
    // still counts as drawn.
    box.LetTextRTF(QString::fromLatin1("{\\rtf1 One\\par Two\\par Three\\par}"));
    QPainter painter(&image_);
    // Half a line high: only the first line, clipped.
    EXPECT_EQ(box.formatRange(painter, QRect(0, 0, 200 * 15, 10 * 15), QRect(0, 0, 400 * 15, 300 * 15)), 3);
    painter.end();
    const QRect drawn = ink();
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_LE(drawn.bottom(), 9);
}

TEST_F(RichTextBoxTest, PictureLandsOnTheRoundedRectangle)
{
    // 2.5 rounds to 2 and 3.5 to 4, halves to even.
    ASSERT_EQ(draw(pictureRtf(40, 30), 2.5f, 3.5f, 100, 100), 0);
    // The picture is solid red and lands on whole pixels, so its bounding box can be compared
    // exactly, without tolerance.
    EXPECT_EQ(ink(), QRect(2, 4, 40, 30));
    image_.fill(Qt::white);
    // The rectangle ends at 100 + 200 = 300, so a right-aligned picture 40 wide starts at 260.
    ASSERT_EQ(draw(pictureRtf(40, 30, "\\qr"), 100, 50, 200, 100), 0);
    EXPECT_EQ(ink(), QRect(260, 50, 40, 30));
}

TEST_F(RichTextBoxTest, ResultCodesTellDrawnFromRefusedOrEmpty)
{
    struct Case {
        const char* name;
        QByteArray text;
        int32_t status;
    };
    // "Hello" does not fit in 10 x 10 pixels and still gives 0, since part of it shows.
    // Well-formed documents with nothing visible give the same 1 as malformed ones.
    const Case cases[] = {
        {"short document in a 10 x 10 box", "{\\rtf1 Hello\\par}", 0},
        {"plain text is drawn as the control does", "Hello", 0},
        {"empty text", "", 1},
        {"empty document", "{\\rtf1\\ansi }", 1},
        {"document of hidden text only", "{\\rtf1{\\v secret}}", 1},
        {"unbalanced braces", "{\\rtf1 Hello", 1},
        {"truncated \\bin", "{\\rtf1 Hello{\\*\\x\\bin50 ab}}", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one image, so ink of the case before has to go first.
        image_.fill(Qt::white);
        EXPECT_EQ(draw(c.text, 0, 0, 10, 10), c.status);
        const QRect drawn = ink();
        if (c.status == 0) {
            EXPECT_FALSE(drawn.isEmpty());
            EXPECT_TRUE(QRect(0, 0, 10, 10).contains(drawn));
        } else {
            EXPECT_TRUE(drawn.isEmpty());
        }
    }
    // A rectangle without width gives 1 even for text that reads well.
    EXPECT_EQ(draw(kLong, 0, 0, 0, 10), 1);
}

TEST_F(RichTextBoxTest, RefusedTextRaisesInvalidFileFormatAndEmptiesTheBox)
{
    RichTextBox box;
    box.LetTextRTF(u"{\\rtf1 kept}"_qs);
    // The box holds "kept" at this point, so the empty text afterwards shows that a refusal drops
    // the old content too. The next call shows that the box still takes new text.
    EXPECT_EQ(testsupport::errorOf([&] { box.LetTextRTF(u"{\\rtf1 cut"_qs); }), pw::err::kInvalidFileFormat);
    EXPECT_TRUE(box.Text().isEmpty());
    box.LetTextRTF(u"{\\rtf1 a\\par b}"_qs);
    EXPECT_EQ(box.Text(), u"a\r\nb"_qs);
    // Feeds the box its own RTF output: the text has to survive writing and reading again.
    box.LetTextRTF(box.TextRTF());
    EXPECT_EQ(box.Text(), u"a\r\nb"_qs);
}

TEST_F(RichTextBoxTest, LoadsAFileByItsLocalPathAndFailsClearly)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Returns the full path of the written file. The QFile closes as the lambda returns, so the
    // bytes are on disk before the path is used.
    const auto writeFile = [&](const char* name, const QByteArray& bytes) {
        QFile f(folder.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // The escapes are two double-byte characters in code page 936: c4 e3 is 你 and ba c3 is 好.
    const QString good = writeFile("good.rtf", "{\\rtf1\\ansi\\ansicpg936 \\'c4\\'e3\\'ba\\'c3\\par}");
    RichTextBox box;
    box.LoadFile(good);
    EXPECT_EQ(box.Text(), u"你好"_qs);

    const struct {
        const char* name;
        QString path;
        int32_t error;
    } failures[] = {
        {"missing", folder.filePath(u"missing.rtf"_qs), pw::err::kFileNotFound},
        {"empty path", QString(), pw::err::kFileNotFound},
        {"a folder", folder.path(), pw::err::kPathFileAccess},
        {"not RTF", writeFile("plain.rtf", "just text"), pw::err::kInvalidFileFormat},
        {"malformed", writeFile("cut.rtf", "{\\rtf1 cut{"), pw::err::kInvalidFileFormat},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        // Loads a good file before each failure; otherwise an empty box would not prove that the
        // failing call emptied it.
        box.LoadFile(good);
        EXPECT_EQ(testsupport::errorOf([&] { box.LoadFile(f.path); }), f.error);
        EXPECT_TRUE(box.Text().isEmpty());
        image_.fill(Qt::white);
        QPainter painter(&image_);
        // For the same paths the drawing function answers 1 where LoadFile raises an error.
        EXPECT_EQ(pw::drawRichTextFromFile(painter, kSurface, f.path, 0, 0, 100, 100), 1);
        painter.end();
        EXPECT_TRUE(ink().isEmpty());
    }

    QPainter painter(&image_);
    EXPECT_EQ(pw::drawRichTextFromFile(painter, kSurface, good, 5, 5, 100, 100), 0);
    painter.end();
    EXPECT_TRUE(QRect(5, 5, 100, 100).contains(ink()));
    EXPECT_FALSE(ink().isEmpty());
}

TEST_F(RichTextBoxTest, ChineseFaceNamesResolveToAnInstalledCjkFace)
{
    RichTextBox box;
    for (const QString& name : {u"宋体"_qs, u"SimSun"_qs, u"黑体"_qs, u"Microsoft YaHei"_qs}) {
        // QFont gives back the name it was asked for; QFontInfo gives the face that was matched.
        // The test therefore needs a font with "CJK" in its family name on the machine.
        const QString resolved = QFontInfo(QFont(name)).family();
        EXPECT_TRUE(resolved.contains(u"CJK"_qs)) << name.toStdString() << " -> " << resolved.toStdString();
    }
}

TEST_F(RichTextBoxTest, ReadingAndDrawingLayOutOnlyWhatTheRectangleShows)
{
    RichTextBox box;
    // \fs600 is 300 pt, or 400 pixels at 96 dpi, so the first line alone overfills the 300 pixel
    // surface and formatRange stops after one character.
    box.LetTextRTF(QString::fromLatin1("{\\rtf1\\fs600 " + QByteArray("H\\par ").repeated(2000) + "}"));
    const QTextBlock last = box.document().lastBlock();
    EXPECT_EQ(box.document().blockCount(), 2000);
    // A block's QTextLayout has no lines until the document layout reaches the block, so
    // lineCount() shows how far laying out went.
    EXPECT_EQ(last.layout()->lineCount(), 0);  // nothing laid out by reading
    QPainter painter(&image_);
    EXPECT_EQ(box.formatRange(painter, QRect(0, 0, 400 * 15, 300 * 15), QRect(0, 0, 400 * 15, 300 * 15)), 1);
    painter.end();
    EXPECT_FALSE(ink().isEmpty());
    EXPECT_GT(box.document().firstBlock().layout()->lineCount(), 0);
    EXPECT_EQ(last.layout()->lineCount(), 0);  // far below the rectangle
    EXPECT_EQ(box.Text().count(u'H'), 2000);   // the text still reads whole
}

TEST_F(RichTextBoxTest, ReadingAndDrawingALongTableLayOutOnlyItsFirstRows)
{
    RichTextBox box;
    const QByteArray row = "\\trowd\\cellx3000\\intbl H\\cell\\row ";
    // The last row holds Z instead of H, so the assertion below can tell that the block found is
    // really that row's.
    box.LetTextRTF(QString::fromLatin1("{\\rtf1 " + row.repeated(2999) + "\\trowd\\cellx3000\\intbl Z\\cell\\row}"));
    const QTextBlock last = box.document().lastBlock().previous();  // the last row's; searching would lay it out
    ASSERT_EQ(last.text(), u"Z");
    EXPECT_EQ(last.layout()->lineCount(), 0);  // nothing laid out by reading
    QPainter painter(&image_);
    EXPECT_GT(box.formatRange(painter, QRect(0, 0, 400 * 15, 300 * 15), QRect(0, 0, 400 * 15, 300 * 15)), 0);
    painter.end();
    EXPECT_FALSE(ink().isEmpty());
    EXPECT_EQ(last.layout()->lineCount(), 0);  // far below the rectangle
    EXPECT_EQ(box.Text().count(u'H'), 2999);   // the text still reads whole
}

// A document far longer than the rectangle: setting it reads its first
// paragraphs only, drawing reads no further than it shows, and the text still
// reads whole, drawn the same as when read whole.
TEST_F(RichTextBoxTest, ALongDocumentIsReadOnlyAsFarAsItIsDrawn)
{
    const int paragraphs = 3 * RichTextBox::kParagraphsFirstRead;
    QByteArray rtf = "{\\rtf1\\fs24 ";
    for (int i = 0; i < paragraphs; ++i) rtf += "H" + QByteArray::number(i) + "\\par ";
    RichTextBox box;
    const QTextDocument* doc = &box.document();  // empty: nothing to read yet
    // From here the test counts through doc, without calling document() on the box again, so that
    // the counts show what setting, drawing and Text() have read by themselves.
    box.LetTextRTF(QString::fromLatin1(rtf + "}"));
    EXPECT_EQ(doc->blockCount(), RichTextBox::kParagraphsFirstRead);
    const QRect rc(0, 0, 400 * 15, 300 * 15);
    QPainter painter(&image_);
    const int end = box.formatRange(painter, rc, rc);
    painter.end();
    EXPECT_GT(end, 0);
    EXPECT_EQ(doc->blockCount(), RichTextBox::kParagraphsFirstRead);

    RichTextBox whole;
    // Fills the second box's document directly with the whole input, as the reference for the
    // result, the pixels and the text.
    ASSERT_EQ(pw::rtf::read(rtf + "}", whole.document()), pw::rtf::ReadResult::Ok);
    QImage wholeImage(kSurface, QImage::Format_RGB32);
    wholeImage.fill(Qt::white);
    QPainter wholePainter(&wholeImage);
    EXPECT_EQ(whole.formatRange(wholePainter, rc, rc), end);
    wholePainter.end();
    EXPECT_EQ(image_, wholeImage);

    // Text() has to come after the counts above, because it makes the box read the remaining
    // paragraphs, as the next line shows.
    EXPECT_EQ(box.Text(), whole.Text());
    EXPECT_EQ(doc->blockCount(), paragraphs);
    EXPECT_TRUE(box.Text().endsWith(QStringLiteral("H%1").arg(paragraphs - 1)));
}

// A rectangle taller than the first paragraphs fill reads on until it is full.
TEST_F(RichTextBoxTest, DrawingReadsOnUntilTheRectangleIsFull)
{
    const int paragraphs = 2 * RichTextBox::kParagraphsFirstRead + 100;
    RichTextBox box;
    const QTextDocument* doc = &box.document();
    // \fs2 is 1 pt, so even this many paragraphs fit into 20000 pixels of height, and drawing has
    // to read on past the first batch more than once.
    box.LetTextRTF(QString::fromLatin1("{\\rtf1\\fs2 " + QByteArray("a\\par ").repeated(paragraphs) + "}"));
    ASSERT_EQ(doc->blockCount(), RichTextBox::kParagraphsFirstRead);
    QImage tall(10, 20000, QImage::Format_RGB32);
    QPainter painter(&tall);
    const QRect rc(0, 0, 10 * 15, 20000 * 15);
    const int end = box.formatRange(painter, rc, rc);
    painter.end();
    EXPECT_GT(doc->blockCount(), RichTextBox::kParagraphsFirstRead);
    EXPECT_EQ(end, doc->characterCount() - 1);  // all of it fits: every paragraph is drawn
    EXPECT_EQ(doc->blockCount(), paragraphs);
}
