// The RTF reader: fixtures in the forms rich-edit controls and word
// processors write, read to their text and format runs; damaged and hostile
// input read as rejected.

#include "RichTextTestSupport.h"
#include "platform/richtext/RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

namespace rtf = pw::rtf;
using richtexttest::describe;

namespace {

// One input with two expectations: `plain` is compared with toPlainText() and `runs` with
// describe(). The test for reading in steps also uses an empty `plain` to mark the case it checks
// further, so other fixtures have to give one.
struct Fixture {
    const char* name;
    QByteArray rtf;
    QString plain;
    QString runs;
};

// The goal size decides how large the picture is shown: 300 x 150 twips at 15 to the pixel is 20 x
// 10, although the PNG has 40 x 20 pixels.
QByteArray pictureRtf()
{
    return "{\\rtf1\\ansi A{\\pict{\\*\\picprop\\shplid1025}\\pngblip\\picw529\\pich265\\picwgoal300\\pichgoal150 " +
           richtexttest::pngBytes(40, 20, Qt::red).toHex() + "}B\\par}";
}

// Shared by two tests: one compares each fixture with its expectations, the other compares reading
// it in steps with reading it whole. A fixture added here is run through both.
std::vector<Fixture> fixtures()
{
    return {
        {"rich edit, Chinese as code page 936 bytes",
         "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052{\\fonttbl{\\f0\\fnil\\fcharset134 "
         "\\'cb\\'ce\\'cc\\'e5;}}\r\n{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 "
         "\r\n\\pard\\lang2052\\f0\\fs18 "
         "\\'c4\\'e3\\'ba\\'c3\\'a3\\'ac\\'ca\\'c0\\'bd\\'e7\\par\r\n}\r\n\0",
         u"你好，世界"_qs, u"你好，世界{9pt,f=宋体}"_qs},
        {"unicode with fallbacks, surrogates and \\uc changes",
         "{\\rtf1\\ansi\\ansicpg936\\uc1 caf\\u233?s \\u-10179?\\u-8704? {\\uc2\\u20320\\'c4\\'e3}\\uc0\\u22909!}",
         u"cafés 😀 你好!"_qs, u"cafés 😀 你好!"_qs},
        {"word processor, fonts in several charsets",
         "{\\rtf1\\ansi\\ansicpg936\\uc2\\deff0{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2{\\*\\panose "
         "02020603050405020304}Times New Roman;}{\\f13\\fnil\\fcharset134\\fprq2 \\'cb\\'ce\\'cc\\'e5{\\*\\falt "
         "SimSun};}}{\\*\\generator Microsoft Word 11.0;}{\\info{\\title draft}{\\author me}}"
         "\\pard\\plain \\f0\\fs21 caf\\'e9 {\\f13\\'c4\\'e3\\u22909\\'ba\\'c3}\\par}",
         u"café 你好"_qs, u"café {10.5pt,f=Times New Roman}你好{10.5pt,f=宋体}"_qs},
        {"mixed character formatting and a colour table",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset0 Times New Roman;}}"
         "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\viewkind4\\uc1\\pard\\f0\\fs20 a\\b b\\b0 "
         "\\i i\\i0 \\ul u\\ulnone \\strike s\\strike0 \\cf1 r\\cf0 \\highlight2 h\\highlight0 x\\super 2\\nosupersub "
         "H\\sub 2\\nosupersub\\f1\\fs28 T\\par}",
         u"abiusrhx2H2T"_qs,
         u"a{10pt,f=Arial}b{b,10pt,f=Arial}i{i,10pt,f=Arial}u{u,10pt,f=Arial}s{s,10pt,f=Arial}"
         u"r{10pt,fg=#ff0000,f=Arial}h{10pt,bg=#0000ff,f=Arial}x{10pt,f=Arial}2{sup,10pt,f=Arial}"
         u"H{10pt,f=Arial}2{sub,10pt,f=Arial}T{14pt,f=Times New Roman}"_qs},
        {"paragraphs with alignment, indents, spacing and tabs",
         "{\\rtf1\\ansi\\pard\\qc Center\\par\\pard\\qr\\li720\\ri360 Right\\par\\pard\\qj\\fi-360\\li720\\sb120"
         "\\sa240\\sl360\\slmult1 Justified\\par\\pard\\tx720\\tqr\\tx2880 a\\tab b\\line c\\par\\pard Last}",
         u"Center\nRight\nJustified\na\tb\nc\nLast"_qs,
         u"<c>Center | <r,li=48,ri=24>Right | <j,li=48,fi=-24,sb=8,sa=16,lh1=150>Justified | "
         u"<tab0=48,tab1=192>a\tb/c | Last"_qs},
        {"a picture scaled to its goal size", pictureRtf(), u"A\uFFFCB"_qs, u"A#{img=20x10}B"_qs},
        {"unknown control words and destinations",
         "{\\rtf1\\ansi Hello{\\*\\unknowndest secret {\\nested words}}\\mysteryword12 {\\*\\bkmkstart x} world"
         "{\\fldinst HYPERLINK x}!}",
         u"Hello world!"_qs, u"Hello world!"_qs},
        {"an embedded object with its result",
         "{\\rtf1\\ansi Before{\\object\\objemb{\\*\\objclass Paint.Picture}\\objw100\\objh100{\\*\\objdata "
         "01050000020000000b000000}{\\result{\\pict\\wmetafile8\\picw100\\pich100 0100}}}After}",
         u"BeforeAfter"_qs, u"BeforeAfter"_qs},
        {"binary data skipped by its length, hidden text", "{\\rtf1\\ansi a{\\*\\blob\\bin3 }{}}b{\\v hidden}c}",
         u"abc"_qs, u"abc"_qs},
        {"stylesheet styles applied",
         "{\\rtf1\\ansi{\\stylesheet{\\s0\\fs24 Normal;}{\\s1\\qc\\b\\fs32 heading 1;}{\\*\\cs10\\additive\\i Emph;}}"
         "\\pard\\plain\\s1 Title\\par\\pard\\plain\\s0 Body {\\cs10 em}\\par}",
         u"Title\nBody em"_qs, u"<c>Title{b,16pt} | Body em{i}"_qs},
        {"a simple table",
         "{\\rtf1\\ansi Before\\par\\trowd\\trgaph108\\cellx1440\\cellx2880\\pard\\intbl A\\cell B\\par\\cell"
         "\\row\\trowd\\cellx1440\\cellx2880\\pard\\intbl C\\cell\\cell\\row\\pard After\\par}",
         u"Before\nA\nB\n\nC\n\nAfter"_qs, u"Before | (0,0)A | (0,1)B | (0,1) | (1,0)C | (1,1) | After"_qs},
        {"a document that ends without a paragraph mark keeps its last paragraph", "{\\rtf1 one\\par two\\par\\par}",
         u"one\ntwo\n"_qs, u"one | two | "_qs},
    };
}

// Keeps a GUI application alive for the whole of each test, as the documents' fonts and layouts
// need one.
class RtfReaderTest : public ::testing::Test {
protected:
    richtexttest::ScopedGuiApp app_;
};

}  // namespace

TEST_F(RtfReaderTest, FixturesReadToTheirTextAndRuns)
{
    for (const Fixture& f : fixtures()) {
        SCOPED_TRACE(f.name);
        QTextDocument doc;
        ASSERT_EQ(rtf::read(f.rtf, doc), rtf::ReadResult::Ok);
        // Compared as UTF-8 strings, so that a failure prints readable text.
        EXPECT_EQ(doc.toPlainText().toStdString(), f.plain.toStdString());
        EXPECT_EQ(describe(doc).toStdString(), f.runs.toStdString());
    }
}

TEST_F(RtfReaderTest, TableHasItsRowsColumnsAndWidths)
{
    QTextDocument doc;
    ASSERT_EQ(rtf::read(QByteArray("{\\rtf1\\trowd\\cellx1500\\cellx4500\\intbl a\\cell b\\cell\\row}"), doc),
              rtf::ReadResult::Ok);
    // Qt keeps an empty block before a table that starts the document.
    QTextTable* table = QTextCursor(doc.begin().next()).currentTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 1);
    EXPECT_EQ(table->columns(), 2);
    // \cellx gives the right edge of a cell, not its width: edges at 1500 and 4500 twips make
    // columns of 1500 and 3000 twips, which are 100 and 200 pixels.
    const auto widths = table->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 2);
    EXPECT_EQ(widths[0].rawValue(), 100);
    EXPECT_EQ(widths[1].rawValue(), 200);
}

TEST_F(RtfReaderTest, TextInAStringIsTakenAsCodePage936Bytes)
{
    QTextDocument doc;
    // Characters that stand directly in the string and bytes written as escapes have to come out
    // together: c4 e3 decodes to 你 although the document names no code page.
    ASSERT_EQ(rtf::read(u"{\\rtf1 中文\\'c4\\'e3}"_qs, doc), rtf::ReadResult::Ok);
    EXPECT_EQ(doc.toPlainText(), u"中文你"_qs);
}

TEST_F(RtfReaderTest, PictureSizeIsBoundedAndItsImageKept)
{
    QTextDocument doc;
    // The width would be 31680 twips, or 2112 pixels, times 1000 percent, which is past the bound
    // and is cut to it. The height is 30 twips, or 2 pixels, times 1000 percent, which gives 20.
    const QByteArray rtf = "{\\rtf1{\\pict\\pngblip\\picscalex1000\\picscaley1000\\picwgoal31680\\pichgoal30 " +
                           richtexttest::pngBytes(4, 4, Qt::blue).toHex() + "}}";
    ASSERT_EQ(rtf::read(rtf, doc), rtf::ReadResult::Ok);
    const QTextImageFormat image = doc.begin().begin().fragment().charFormat().toImageFormat();
    EXPECT_EQ(image.width(), rtf::kMaxPictureExtent);
    EXPECT_EQ(image.height(), 20);
    // The size applies to the format alone. The image stored in the document under the format's
    // name keeps its own 4 x 4 pixels.
    const QImage stored = doc.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
    EXPECT_EQ(stored.size(), QSize(4, 4));
}

TEST_F(RtfReaderTest, TextThatIsNotRtfIsNotRead)
{
    // Without "{\\rtf" at the start the answer is NotRtf, not Malformed, so a caller can tell
    // plain text from a damaged document.
    for (const QByteArray& input :
         {QByteArray(), QByteArray("plain text"), QByteArray("{\\rtx1 a}"), QByteArray("\\rtf1 a}")}) {
        QTextDocument doc;
        EXPECT_EQ(rtf::read(input, doc), rtf::ReadResult::NotRtf) << input.constData();
        EXPECT_TRUE(doc.isEmpty());
    }
}

TEST_F(RtfReaderTest, DamagedAndHostileInputIsRejected)
{
    const QByteArray png = richtexttest::pngBytes(8, 8, Qt::green).toHex();
    // 2147483648 is one more than the largest 32-bit number. 000000000012 is refused for its
    // number of digits, although its value is just 12. In several cases good text comes before the
    // fault, so the empty document checked below shows that nothing read up to there is left
    // behind.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"group never closed", "{\\rtf1\\ansi abc{\\b bold}"},
        {"closing brace without group", "{\\rtf1 abc}}"},
        {"text after the document", "{\\rtf1 abc} more"},
        {"nesting past the bound", "{\\rtf1 " + QByteArray(100000, '{') + QByteArray(100000, '}') + "}"},
        {"parameter past 32 bits", "{\\rtf1\\fs2147483648 a}"},
        {"parameter with too many digits", "{\\rtf1\\fs000000000012 a}"},
        {"huge negative parameter", "{\\rtf1\\li-99999999999 a}"},
        {"control word too long", "{\\rtf1\\" + QByteArray(40, 'x') + " a}"},
        {"cut \\'hh", "{\\rtf1 a\\'4"},
        {"bad \\'hh", "{\\rtf1 a\\'zz}"},
        {"backslash at the end", "{\\rtf1 a\\"},
        {"\\bin longer than the data", "{\\rtf1{\\*\\blob\\bin100 abc}}"},
        {"negative \\bin", "{\\rtf1{\\*\\blob\\bin-5 abc}}"},
        {"picture cut short", "{\\rtf1{\\pict\\pngblip " + png.left(png.size() / 2) + "}}"},
        {"picture with an odd hex digit", "{\\rtf1{\\pict\\pngblip " + png + "0}}"},
        {"picture data that is no picture", "{\\rtf1{\\pict\\jpegblip 00112233445566}}"},
        {"picture data not hex", "{\\rtf1{\\pict\\pngblip 89PNG}}"},
    };
    for (const auto& [name, input] : cases) {
        SCOPED_TRACE(name);
        QTextDocument doc;
        EXPECT_EQ(rtf::read(input, doc), rtf::ReadResult::Malformed);
        EXPECT_TRUE(doc.isEmpty());
    }
}

TEST_F(RtfReaderTest, NestingUpToTheBoundAndLargeInRangeNumbersRead)
{
    // The outer group and the depth - 1 inner ones make kMaxGroupDepth - 1 open groups.
    const int depth = rtf::kMaxGroupDepth - 1;
    QTextDocument doc;
    ASSERT_EQ(rtf::read("{\\rtf1 " + QByteArray(depth - 1, '{') + "deep" + QByteArray(depth - 1, '}') +
                            "\\fs2147483647\\li-2147483648\\uc2147483647\\u20320 abcdefghijklmnopqrstuvwxyz}",
                        doc),
              rtf::ReadResult::Ok);
    EXPECT_EQ(doc.toPlainText(), u"deep你qrstuvwxyz"_qs);
}

TEST_F(RtfReaderTest, TableCellsPastTheBoundAreRejected)
{
    QByteArray row = "\\trowd";
    // Gives the row as many cells as a table may have columns, with edges that rise by 100 twips.
    for (int i = 1; i <= rtf::kMaxTableColumns; ++i) row += "\\cellx" + QByteArray::number(i * 100);
    row += "\\intbl";
    for (int i = 0; i < rtf::kMaxTableColumns; ++i) row += "\\cell";
    row += "\\row ";
    // The division rounds down, so one row more is sure to exceed kMaxTableCells, whatever the two
    // bounds are set to.
    const int rows = rtf::kMaxTableCells / rtf::kMaxTableColumns + 1;
    QTextDocument doc;
    EXPECT_EQ(rtf::read("{\\rtf1 " + row.repeated(rows) + "}", doc), rtf::ReadResult::Malformed);
}

// What other word processors write: Chinese text under fonts of charset 0,
// fields, styles named after the paragraph's own words, associated-character
// words and old-style list markers.
TEST_F(RtfReaderTest, DocumentsFromOtherWritersReadToTheirTextAndRuns)
{
    // In the style case, \s1 sets right alignment and \li720, yet paragraph A keeps its own \qc
    // and \li1440 (96 pixels), although they come before \s1. \afs32 is 16 pt and applies to the
    // \dbch run alone. In the list case, "Four" gets number 4 although its \pn group says
    // \pnstart3 again: the number counts on from the paragraph before.
    const std::vector<Fixture> cases = {
        {"charset 0 takes the document's code page; \\cpg wins; pairs decode in any double-byte page",
         "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fcharset0\\cpg1252 Latin;}}"
         "\\f0 \\'d6\\'d0\\'ce\\'c4 {\\f1 caf\\'e9}\\par}",
         u"中文 café"_qs, u"中文 {f=Arial}café{f=Latin}"_qs},
        {"Big5 under a font of charset 0",
         "{\\rtf1\\ansi\\ansicpg950{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 \\'a4\\'a4\\'a4\\'e5}", u"中文"_qs,
         u"中文{f=Arial}"_qs},
        {"a field keeps its result and the result's formatting",
         "{\\rtf1\\ansi{\\colortbl ;\\red0\\green0\\blue255;}Visit the {\\field{\\*\\fldinst HYPERLINK "
         "\"http://example.com/\"}{\\*\\fldrslt {\\ul\\cf1 example site}}} for details.}",
         u"Visit the example site for details."_qs, u"Visit the example site{u,fg=#0000ff} for details."_qs},
        {"a style is the base; the paragraph's own words win in any order",
         "{\\rtf1\\ansi{\\stylesheet{\\s1\\qr\\li720\\b heading;}}\\pard\\qc\\li1440\\s1 A\\par"
         "\\pard\\s1 B\\par\\pard\\s1\\qc C\\par\\pard\\i\\s1 D\\par}",
         u"A\nB\nC\nD"_qs, u"<c,li=96>A{b} | <r,li=48>B{b} | <c,li=48>C{b} | <r,li=48>D{b,i}"_qs},
        {"associated bold, italic and size in double-byte and high runs; low runs keep the plain words",
         "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 SimSun;}}\\f0 {\\dbch\\ab\\afs32 \\'d6\\'d0}"
         "{\\hich\\ai \\'ce\\'c4}{\\loch\\ab\\ai x}{\\ab y}\\par}",
         u"中文xy"_qs, u"中{b,16pt,f=SimSun}文{i,f=SimSun}xy{f=SimSun}"_qs},
        {"old-style list markers: symbol bullets as their characters, \\pn numbers computed",
         "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset2 Symbol;}"
         "{\\f2\\fcharset2 Wingdings;}}\\pard{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}"
         "\\fi-360\\li720 One\\par{\\listtext\\f2\\'a7\\tab}Two\\par"
         "\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart3{\\pntxta .}}Three\\par"
         "{\\*\\pn\\pnlvlbody\\pndec\\pnstart3{\\pntxta .}}Four\\par"
         "\\pard{\\*\\pn\\pnlvlbody\\pnlcltr\\pnstart1{\\pntxtb (}{\\pntxta )}}Five\\par"
         "\\pard{\\*\\pn\\pnlvlblt\\pnf2{\\pntxtb n}}Six\\par}",
         u"\u2022\tOne\n\u25AA\tTwo\n3.\tThree\n4.\tFour\n(a)\tFive\n\u25A0\tSix"_qs,
         u"<li=48,fi=-24>\u2022\t{f=Symbol}One{f=Arial} | <li=48,fi=-24>\u25AA\t{f=Wingdings}Two{f=Arial} | "
         u"3.\tThree{f=Arial} | 4.\tFour{f=Arial} | (a)\tFive{f=Arial} | \u25A0\t{f=Wingdings}Six{f=Arial}"_qs},
    };
    for (const Fixture& f : cases) {
        SCOPED_TRACE(f.name);
        QTextDocument doc;
        ASSERT_EQ(rtf::read(f.rtf, doc), rtf::ReadResult::Ok);
        EXPECT_EQ(doc.toPlainText().toStdString(), f.plain.toStdString());
        EXPECT_EQ(describe(doc).toStdString(), f.runs.toStdString());
    }
}

TEST_F(RtfReaderTest, LongUnbreakableRunsAreLaidOutUnwrapped)
{
    QTextDocument doc;
    // One character past the bound. The second paragraph is longer in total but has spaces, and
    // the third is exactly as long as the bound, so both keep their normal wrapping.
    const QByteArray run(rtf::kMaxUnbreakableRun + 1, 'x');
    const QByteArray words = QByteArray("word ").repeated(rtf::kMaxUnbreakableRun);
    ASSERT_EQ(rtf::read("{\\rtf1 " + run + "\\par " + words + "\\par " + run.left(rtf::kMaxUnbreakableRun) + "}", doc),
              rtf::ReadResult::Ok);
    ASSERT_EQ(doc.blockCount(), 3);
    EXPECT_TRUE(doc.findBlockByNumber(0).blockFormat().nonBreakableLines());
    EXPECT_FALSE(doc.findBlockByNumber(1).blockFormat().nonBreakableLines());
    EXPECT_FALSE(doc.findBlockByNumber(2).blockFormat().nonBreakableLines());
    // Turning wrapping off must not shorten the text.
    EXPECT_EQ(doc.findBlockByNumber(0).text().size(), run.size());
}

TEST_F(RtfReaderTest, TablesGrowInBatchesAndKeepExactlyTheirRows)
{
    // Sizes around small batch limits and one large one: rows added ahead of need have to be gone
    // at the end. All 1000 rows are expected in a single table, so kRowsPerTable must not drop
    // below 1000.
    for (const int rows : {1, 2, 3, 5, 1000}) {
        SCOPED_TRACE(rows);
        QByteArray rtf = "{\\rtf1 ";
        for (int i = 0; i < rows; ++i)
            rtf += "\\trowd\\cellx1000\\cellx2000\\intbl r" + QByteArray::number(i) + "\\cell x\\cell\\row ";
        QTextDocument doc;
        ASSERT_EQ(rtf::read(rtf + "\\pard After}", doc), rtf::ReadResult::Ok);
        QTextTable* table = QTextCursor(doc.begin().next()).currentTable();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->rows(), rows);
        // Looks at the last row, which would be empty if a spare row were left over.
        EXPECT_EQ(table->cellAt(rows - 1, 0).firstCursorPosition().block().text(), QStringLiteral("r%1").arg(rows - 1));
        EXPECT_EQ(doc.lastBlock().text(), u"After");
        QTextDocument open;  // a document that ends inside its table
        // Here no paragraph follows to close the table, so the end of the document has to settle
        // its row count.
        ASSERT_EQ(rtf::read(rtf + "}", open), rtf::ReadResult::Ok);
        EXPECT_EQ(QTextCursor(open.begin().next()).currentTable()->rows(), rows);
    }
}

// Qt lays a table out whole once drawing reaches it: a long table goes on in
// tables of at most kRowsPerTable rows, each right below the one before.
TEST_F(RtfReaderTest, ALongTableGoesOnInShorterTablesLyingFlush)
{
    const int k = rtf::kRowsPerTable;
    // Exactly one full table, one row too many for it, and two full tables with a part of a third.
    for (const int rows : {k, k + 1, 2 * k + 452}) {
        SCOPED_TRACE(rows);
        QByteArray rtf = "{\\rtf1 ";
        for (int i = 0; i < rows; ++i) rtf += "\\trowd\\cellx1000\\intbl r" + QByteArray::number(i) + "\\cell\\row ";
        QTextDocument doc;
        ASSERT_EQ(rtf::read(rtf + "\\pard After}", doc), rtf::ReadResult::Ok);
        // Gives the layout a width to work with before the frames are measured below.
        doc.setTextWidth(600);
        int row = 0;
        int tables = 0;
        qreal bottom = 0;
        QTextTable* previous = nullptr;
        // Visits every block but handles each table once: further cells of the same table are
        // skipped, and so are blocks outside tables, which leave `previous` as it was. That way
        // each table is compared with the one before it.
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            QTextTable* table = QTextCursor(block).currentTable();
            if (!table || table == previous) continue;
            EXPECT_LE(table->rows(), k);
            // `row` counts on from table to table, so a row lost, doubled or out of order where
            // one table ends and the next begins fails here.
            for (int r = 0; r < table->rows(); ++r)
                EXPECT_EQ(table->cellAt(r, 0).firstCursorPosition().block().text(), QStringLiteral("r%1").arg(row++));
            const QRectF frame = doc.documentLayout()->frameBoundingRect(table);
            if (previous) {
                // Compared exactly: even a thin gap between the two tables would show as a break
                // in the long table.
                EXPECT_EQ(frame.top(), bottom);
            }
            bottom = frame.bottom();
            previous = table;
            ++tables;
        }
        EXPECT_EQ(row, rows);
        // Division rounded up: k + 1 rows give 2k / k = 2 tables.
        EXPECT_EQ(tables, (rows + k - 1) / k);
        EXPECT_EQ(doc.lastBlock().text(), u"After");
    }
}

TEST_F(RtfReaderTest, PicturesPastTheDocumentsBudgetAreRejected)
{
    // 2048 x 2048 is 16 MiB at four bytes a pixel: 16 fit the budget, the 17th does not.
    QImage gray(2048, 2048, QImage::Format_Grayscale8);
    // An even grey compresses well, so the input stays small while each picture counts with its
    // full decoded size.
    gray.fill(128);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    gray.save(&buffer, "PNG");
    const QByteArray picture = "{\\pict\\pngblip " + png.toHex() + "}";
    // Ties the 17 repetitions below to the budget. If kMaxPictureBytes changes, this fails first
    // and tells that the count has to change with it.
    ASSERT_EQ(qint64(2048) * 2048 * 4 * 16, rtf::kMaxPictureBytes);
    QTextDocument doc;
    // The same picture repeated counts each time, and going past the budget refuses the whole
    // document, including the 16 pictures that fit.
    EXPECT_EQ(rtf::read("{\\rtf1 " + picture.repeated(17) + "}", doc), rtf::ReadResult::Malformed);
    EXPECT_TRUE(doc.isEmpty());
}

// Reading in steps, as few as one paragraph at a time, builds the document
// that reading whole builds: text, formats, tables, pictures, numbers counted
// on across steps, paragraphs laid out unwrapped.
TEST_F(RtfReaderTest, ReadingInStepsBuildsTheDocumentReadingWholeBuilds)
{
    std::vector<Fixture> cases = fixtures();
    const QByteArray picture = "{\\pict\\pngblip " + richtexttest::pngBytes(4, 3, Qt::red).toHex() + "}";
    // The expectations stay empty, which selects the extra checks further down. The picture and
    // the long run lie between tables and numbered paragraphs, so that with small steps a step can
    // end next to each of them.
    cases.push_back({"paragraphs around tables, numbers, a picture and a long run",
                     "{\\rtf1{\\fonttbl{\\f0\\fcharset134 x;}{\\f1\\fcharset0 Arial;}}\\pard\\qc a\\par\\pard\\li720 "
                     "\\b b\\par\\trowd\\cellx1000\\cellx2000\\intbl c\\cell d\\par e\\cell\\row\\pard f\\par"
                     "{\\pn\\pndec\\pnstart3} g\\par{\\pn\\pndec\\pnstart3}\\f1 h\\par " +
                         picture + " i\\par " + QByteArray(rtf::kMaxUnbreakableRun + 1, 'x') +
                         "\\par\\trowd\\cellx500\\intbl j\\cell\\row}",
                     {},
                     {}});
    for (const Fixture& f : cases) {
        SCOPED_TRACE(f.name);
        QTextDocument whole;
        ASSERT_EQ(rtf::read(f.rtf, whole), rtf::ReadResult::Ok);
        for (const int step : {1, 2}) {
            SCOPED_TRACE(step);
            QTextDocument doc;
            // Declared after doc and so destroyed before it; the document has to outlive the
            // reading that fills it.
            rtf::ReadInSteps reading;
            ASSERT_EQ(reading.start(f.rtf, doc, step), rtf::ReadResult::Ok);
            int steps = 1;
            // start() has already done the first step, so the count begins at 1. A step that fails
            // ends the test at once, so the loop does not go on with a broken reading.
            for (; !reading.done(); ++steps) ASSERT_EQ(reading.readOn(step), rtf::ReadResult::Ok);
            EXPECT_EQ(describe(doc).toStdString(), describe(whole).toStdString());
            EXPECT_EQ(doc.toPlainText(), whole.toPlainText());
            // describe() does not print nonBreakableLines, so it is compared block by block. The
            // loop stops at the shorter document; a difference in length is caught by the two
            // comparisons above.
            for (QTextBlock a = doc.begin(), b = whole.begin(); a.isValid() && b.isValid(); a = a.next(), b = b.next())
                EXPECT_EQ(a.blockFormat().nonBreakableLines(), b.blockFormat().nonBreakableLines());
            if (f.plain.isEmpty()) {
                // The seven are a, b, f, g, h, the picture with i, and the long run. That asks for
                // at least 7 steps of one paragraph and 3 steps of two.
                EXPECT_GE(steps, 7 / step);  // seven paragraphs outside tables, a step or two at a time
                // The long run supplies all the x's: the font named x is not part of the text.
                EXPECT_EQ(doc.toPlainText().count(u'x'), rtf::kMaxUnbreakableRun + 1);
                // The second group says \pnstart3 as well but gets 4, so the counter has to live
                // on from one step to the next. The space before g follows a closing brace and is
                // text, while the one before h merely ends \f1.
                EXPECT_TRUE(doc.toPlainText().contains(u"3\t g\n4\th")) << doc.toPlainText().toStdString();
            }
        }
    }
}

// The whole input is checked before its first step: a fault anywhere past it
// refuses all of it.
TEST_F(RtfReaderTest, AFaultPastTheFirstStepRefusesTheWholeInput)
{
    // A row of as many cells as a table may have columns; repeated one time more than the cell
    // bound allows, it makes a table that is well formed but too large.
    QByteArray wideRow = "\\trowd";
    for (int i = 1; i <= rtf::kMaxTableColumns; ++i) wideRow += "\\cellx" + QByteArray::number(i * 100);
    wideRow += "\\intbl" + QByteArray("\\cell").repeated(rtf::kMaxTableColumns) + "\\row ";
    // Each tail follows three good paragraphs, and the reading goes one paragraph at a time, so
    // the fault lies well beyond what the first step builds.
    const std::vector<std::pair<const char*, QByteArray>> tails = {
        {"group never closed", "d{\\b e}"},
        {"text after the document", "d} more"},
        {"picture data that is no picture", "{\\pict\\jpegblip 00112233445566}}"},
        {"table cells past the bound", wideRow.repeated(rtf::kMaxTableCells / rtf::kMaxTableColumns + 1) + "}"},
    };
    for (const auto& [name, tail] : tails) {
        SCOPED_TRACE(name);
        QTextDocument doc;
        rtf::ReadInSteps reading;
        // The refusal has to come from start() itself and not from a later readOn(), when
        // paragraphs would already be in the document.
        EXPECT_EQ(reading.start("{\\rtf1 a\\par b\\par c\\par " + tail, doc, 1), rtf::ReadResult::Malformed);
        EXPECT_TRUE(doc.isEmpty());
        // A refused reading counts as finished, so a loop that runs until done() ends without
        // calling readOn().
        EXPECT_TRUE(reading.done());
    }
}
