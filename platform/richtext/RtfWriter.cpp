/*
 * Turns a QTextDocument into RTF bytes and converts between RTF and plain text. A Writer walks the
 * frame tree twice: first to fill the font and colour tables, then to append paragraphs, tables
 * and pictures to a body, which goes out behind a header made from those tables. Both passes get
 * their indexes from the same lookup, so a format keeps the number it was first given. The body
 * carries two pieces of state from one piece of text to the next: the character formatting last
 * written, and whether the last control word still needs a space before plain text.
 */
#include "platform/richtext/RtfWriter.h"

#include "platform/Cp936.h"
#include "platform/richtext/RtfReader.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <cmath>
#include <unordered_map>

namespace pw::rtf {

namespace {

// The face rich-edit controls on Chinese systems start with: font 0.
const QString kDefaultFont = QStringLiteral("宋体");
// Font sizes count in half points, so this is 12 points.
constexpr int kDefaultHalfPoints = 24;
// 1440 twips are one inch, or 96 pixels at 15 twips each.
constexpr int kDefaultCellTwips = 1440;
// Hex digits, so each full line of picture data carries 64 bytes.
constexpr int kHexPerLine = 128;

int twips(double px) { return int(std::lround(px * kTwipsPerPixel)); }

// Character formatting as RTF numbers. The defaults from bold onwards are the state an RTF reader
// starts in, so the first run can be compared with them and write only what differs.
struct Run {
    int font = 0;
    int halfPoints = kDefaultHalfPoints;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int color = 0;
    int highlight = 0;
    QTextCharFormat::VerticalAlignment vertical = QTextCharFormat::AlignNormal;
};

// Serves one run() call: run_ and started_ are not reset, so a second body would lack its opening
// font and size. The document is held by reference and must outlive the Writer.
class Writer {
public:
    explicit Writer(const QTextDocument& doc) : doc_(doc)
    {
        // Takes index 0 before any text is seen: the header's \deff0 and formats without a family
        // both rely on it.
        fonts_.append(kDefaultFont);
        fontIndexes_.emplace(kDefaultFont, 0);
    }

    QByteArray run()
    {
        collect(doc_.rootFrame());
        body_.clear();
        needSpace_ = false;
        writeFrame(doc_.rootFrame());

        QByteArray out = "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052{\\fonttbl";
        for (int i = 0; i < fonts_.size(); ++i) {
            // Charset 134 marks each font as GB2312, which matches the code page 936 bytes that
            // the text and the names are escaped from.
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset134 ";
            out += escapedName(fonts_[i]) + ";}";
        }
        out += "}\r\n";
        if (!colors_.isEmpty()) {
            // The lone semicolon is entry 0, the automatic colour. Real colours therefore start at
            // 1, and 0 in a Run means no colour set.
            out += "{\\colortbl ;";
            for (const QColor& c : colors_)
                out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
                       QByteArray::number(c.blue()) + ';';
            out += "}\r\n";
        }
        out += "\\viewkind4\\uc1";
        out += body_;
        out += "}\r\n";
        return out;
    }

private:
    // Font and colour tables come before the text: one pass to fill them.
    void collect(QTextFrame* frame)
    {
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            if (it.currentFrame()) {
                collect(it.currentFrame());
                continue;
            }
            // Called only for its side effect of entering fonts and colours. Image formats are
            // left out because writeBlock never asks for a run for them.
            for (auto f = it.currentBlock().begin(); !f.atEnd(); ++f)
                if (!f.fragment().charFormat().isImageFormat()) runOf(f.fragment().charFormat());
        }
    }

    int fontIndex(const QTextCharFormat& f)
    {
        const QStringList families = f.fontFamilies().toStringList();
        if (families.isEmpty() || families.first().isEmpty()) return 0;
        // The size before the insertion is the index the new name will have, so the map and the
        // list must grow together. Only the first family counts; the fallbacks after it are not
        // written.
        const auto [it, added] = fontIndexes_.try_emplace(families.first(), int(fonts_.size()));
        if (added) fonts_.append(families.first());
        return it->second;
    }

    int colorIndex(const QColor& c)
    {
        // rgb() drops the alpha, so colours that differ only in transparency share one entry.
        const QRgb rgb = c.rgb();
        const auto [it, added] = colorIndexes_.try_emplace(rgb, int(colors_.size() + 1));
        if (added) colors_.append(c.toRgb());
        return it->second;
    }

    Run runOf(const QTextCharFormat& f)
    {
        Run r;
        r.font = fontIndex(f);
        // 10.5 points become 21. The bounds keep sizes between 1 and 1638 points; a format without
        // a point size keeps the default 24.
        if (f.hasProperty(QTextFormat::FontPointSize))
            r.halfPoints = qBound(2, int(std::lround(f.fontPointSize() * 2)), 3276);
        // Weights below Bold, semi-bold among them, are written as not bold.
        r.bold = f.fontWeight() >= QFont::Bold;
        r.italic = f.fontItalic();
        r.underline = f.underlineStyle() != QTextCharFormat::NoUnderline;
        r.strike = f.fontStrikeOut();
        if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
            r.color = colorIndex(f.foreground().color());
        if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
            r.highlight = colorIndex(f.background().color());
        r.vertical = f.verticalAlignment();
        return r;
    }

    // Leaves the word open: a letter or digit straight after it would be read as part of it, and a
    // text space would be swallowed as its delimiter. Whatever is appended next must either begin
    // with a character that ends the word or write the space first.
    void word(const char* name) { body_ += '\\', body_ += name, needSpace_ = true; }
    void word(const char* name, int value)
    {
        word(name);
        body_ += QByteArray::number(value);
    }
    // RTF switches these properties off with a zero parameter: \b starts bold and \b0 ends it.
    void toggle(const char* name, bool on)
    {
        word(name);
        if (!on) body_ += '0';
    }

    void writeFrame(QTextFrame* frame)
    {
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            if (auto* table = qobject_cast<QTextTable*>(it.currentFrame())) {
                writeTable(table);
            } else if (it.currentFrame()) {
                writeFrame(it.currentFrame());
            } else {
                writeBlock(it.currentBlock(), false);
                word("par");
                body_ += "\r\n";
                // The line break has already ended the control word, so a space now would show up
                // as text.
                needSpace_ = false;
            }
        }
    }

    void writeTable(QTextTable* table)
    {
        const QList<QTextLength> widths = table->format().columnWidthConstraints();
        for (int row = 0; row < table->rows(); ++row) {
            word("trowd");
            int right = 0;
            for (int column = 0; column < table->columns(); ++column) {
                const bool fixed = column < widths.size() && widths[column].type() == QTextLength::FixedLength;
                // \cellx takes the cell's right edge, not its width, so the widths add up: two
                // default columns give 1440 and 2880. Columns whose width is not fixed get the
                // default.
                right += fixed ? twips(widths[column].rawValue()) : kDefaultCellTwips;
                word("cellx", right);
            }
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                bool first = true;
                // A spanned cell is written once, where it starts; the others stay empty.
                if (cell.row() == row && cell.column() == column) {
                    for (auto it = cell.begin(); !it.atEnd(); ++it) {
                        // Only blocks are written here; a frame nested in the cell gives no valid
                        // block and is passed over.
                        if (!it.currentBlock().isValid()) continue;
                        // \par only separates the paragraphs of a cell; \cell ends the last one.
                        if (!first) word("par");
                        writeBlock(it.currentBlock(), true);
                        first = false;
                    }
                }
                // Nothing was written for this cell, but its \cell still needs a table paragraph
                // of its own, free of the previous cell's formatting.
                if (first) {
                    word("pard");
                    word("intbl");
                }
                word("cell");
            }
            word("row");
            body_ += "\r\n";
            needSpace_ = false;
        }
    }

    void writeBlock(const QTextBlock& block, bool inTable)
    {
        // Resets paragraph formatting, so the code below writes only what differs from
        // left-aligned, zero-margin defaults. It leaves character formatting alone, which is why
        // run_ stays valid across paragraphs.
        word("pard");
        if (inTable) word("intbl");
        const QTextBlockFormat f = block.blockFormat();
        const Qt::Alignment align = f.alignment() & Qt::AlignHorizontal_Mask;
        if (align == Qt::AlignHCenter) word("qc");
        if (align == Qt::AlignRight) word("qr");
        if (align == Qt::AlignJustify) word("qj");
        if (f.leftMargin()) word("li", twips(f.leftMargin()));
        if (f.rightMargin()) word("ri", twips(f.rightMargin()));
        if (f.textIndent()) word("fi", twips(f.textIndent()));
        if (f.topMargin()) word("sb", twips(f.topMargin()));
        if (f.bottomMargin()) word("sa", twips(f.bottomMargin()));
        switch (f.lineHeightType()) {
            case QTextBlockFormat::ProportionalHeight:
                // With \slmult1 the unit is 1/240 of a line, so 150 percent becomes 360.
                word("sl", int(std::lround(f.lineHeight() * 240 / 100)));
                word("slmult", 1);
                break;
            case QTextBlockFormat::MinimumHeight:
                word("sl", twips(f.lineHeight()));
                word("slmult", 0);
                break;
            case QTextBlockFormat::FixedHeight:
                // The sign carries the meaning: a negative \sl is an exact height, a positive one
                // a minimum. A fixed height of 20 pixels gives -300.
                word("sl", -twips(f.lineHeight()));
                word("slmult", 0);
                break;
            default: break;
        }
        for (const QTextOption::Tab& tab : f.tabPositions()) {
            // The kind must come before the \tx it applies to; a left tab needs no word.
            if (tab.type == QTextOption::RightTab) word("tqr");
            if (tab.type == QTextOption::CenterTab) word("tqc");
            if (tab.type == QTextOption::DelimiterTab) word("tqdec");
            word("tx", twips(tab.position));
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                // Neighbouring images with the same format share one fragment, with one character
                // for each image.
                for (int i = 0; i < fragment.length(); ++i) writePicture(format.toImageFormat());
            } else {
                writeRun(runOf(format));
                writeText(fragment.text());
            }
        }
    }

    // Writes only the changes from the run before. The first run always states its font and size,
    // so the text does not depend on a reader's defaults.
    void writeRun(const Run& r)
    {
        if (!started_ || r.font != run_.font) word("f", r.font);
        if (!started_ || r.halfPoints != run_.halfPoints) word("fs", r.halfPoints);
        if (started_ && r.bold == run_.bold && r.italic == run_.italic && r.underline == run_.underline &&
            r.strike == run_.strike && r.color == run_.color && r.highlight == run_.highlight &&
            r.vertical == run_.vertical) {
            // The font or size may have changed even though the rest did not, so the run is still
            // stored.
            run_ = r;
            return;
        }
        if (r.bold != run_.bold) toggle("b", r.bold);
        if (r.italic != run_.italic) toggle("i", r.italic);
        if (r.underline != run_.underline) word(r.underline ? "ul" : "ulnone");
        if (r.strike != run_.strike) toggle("strike", r.strike);
        if (r.color != run_.color) word("cf", r.color);
        if (r.highlight != run_.highlight) word("highlight", r.highlight);
        if (r.vertical != run_.vertical) {
            // Vertical alignments other than super- and subscript, such as middle, are written as
            // normal.
            word(r.vertical == QTextCharFormat::AlignSuperScript ? "super"
                 : r.vertical == QTextCharFormat::AlignSubScript ? "sub"
                                                                 : "nosupersub");
        }
        run_ = r;
        started_ = true;
    }

    void writeText(const QString& text)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar ch = text[i];
            const char16_t u = ch.unicode();
            if (u == '\t') {
                word("tab");
            } else if (u == QChar::LineSeparator) {
                word("line");
            } else if (u == 0x00A0) {
                symbol("\\~");
            } else if (u == 0x00AD) {
                symbol("\\-");
            } else if (u == 0x2011) {
                symbol("\\_");
            } else if (u < 0x20 || u == QChar::ObjectReplacementCharacter) {
                // Control characters have no place in RTF text, and the object character only
                // marks where an embedded object sits.
                continue;
            } else if (u < 0x80) {
                // The backslash of an escape would end the word too, but the extra space is
                // harmless there because the reader takes it as the delimiter.
                if (needSpace_) body_ += ' ';
                needSpace_ = false;
                if (u == '\\' || u == '{' || u == '}') body_ += '\\';
                body_ += char(u);
            } else {
                writeNonAscii(ch);
            }
        }
    }

    // For control symbols, which end by themselves: a space after one would be read as text.
    void symbol(const char* text)
    {
        body_ += text;
        needSpace_ = false;
    }

    // Code page 936 keeps one- and two-byte codes; longer codes (GB18030's
    // four bytes) and surrogates are not in it.
    void writeNonAscii(QChar ch)
    {
        const QByteArray bytes = ch.isSurrogate() ? QByteArray() : pw::cp936::encode(QString(ch));
        if (bytes.size() == 1 || bytes.size() == 2) {
            // Two hex digits for each byte: U+4E2D is D6 D0 in code page 936 and becomes \'d6\'d0.
            // The cast keeps bytes from 0x80 up from turning negative.
            for (char b : bytes) body_ += "\\'" + QByteArray::number(uchar(b), 16).rightJustified(2, '0');
            needSpace_ = false;
            return;
        }
        word("u", int16_t(ch.unicode()));
        body_ += '?';
        needSpace_ = false;
    }

    static QByteArray escapedName(const QString& name)
    {
        QByteArray out;
        for (char b : pw::cp936::encode(name)) {
            // A semicolon ends a font table entry, so one inside a name must be escaped like
            // braces and backslashes. Bytes below 0x20 are dropped.
            if (uchar(b) >= 0x80 || b == '\\' || b == '{' || b == '}' || b == ';')
                out += "\\'" + QByteArray::number(uchar(b), 16).rightJustified(2, '0');
            else if (uchar(b) >= 0x20)
                out += b;
        }
        return out;
    }

    // Embeds the image as PNG whatever its source format was. An image that is not among the
    // document's resources or cannot be encoded leaves no trace in the output.
    void writePicture(const QTextImageFormat& format)
    {
        QImage image = doc_.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
        if (image.isNull()) return;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) return;
        // The goal size is the size shown, in twips, while \picw and \pich give the image's own
        // pixels. A 400-pixel image shown 200 wide gets \picw400 and \picwgoal3000.
        const double width = format.width() > 0 ? format.width() : image.width();
        const double height = format.height() > 0 ? format.height() : image.height();
        body_ += "{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich" +
                 QByteArray::number(image.height()) + "\\picwgoal" + QByteArray::number(twips(width)) + "\\pichgoal" +
                 QByteArray::number(twips(height)) + "\r\n";
        const QByteArray hex = png.toHex();
        // Readers skip line breaks inside the hex data, so they only keep the lines short.
        for (qsizetype at = 0; at < hex.size(); at += kHexPerLine) body_ += hex.mid(at, kHexPerLine) + "\r\n";
        body_ += '}';
        needSpace_ = false;
    }

    const QTextDocument& doc_;
    QStringList fonts_;
    std::unordered_map<QString, int> fontIndexes_;
    QList<QColor> colors_;
    std::unordered_map<QRgb, int> colorIndexes_;
    QByteArray body_;
    Run run_;
    bool started_ = false;
    bool needSpace_ = false;
};

}  // namespace

QByteArray write(const QTextDocument& document) { return Writer(document).run(); }

QString plainTextToRtf(const QString& text)
{
    QString normalized = text;
    // Pairs must go first, or "\r\n" would become two line ends. "a\r\nb\rc" gives three
    // paragraphs.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QTextDocument doc;
    doc.setPlainText(normalized);
    // The writer puts out ASCII only, everything else being escaped, so the conversion loses
    // nothing and read() gets the same bytes back from the string.
    return QString::fromLatin1(write(doc));
}

QString rtfToPlainText(const QString& rtf)
{
    QTextDocument doc;
    switch (read(rtf, doc)) {
        // toPlainText() separates paragraphs with "\n"; the result uses Windows line ends.
        case ReadResult::Ok: return doc.toPlainText().replace(u'\n', QStringLiteral("\r\n"));
        // Text that is not RTF counts as plain text already and comes back unchanged, line ends
        // included. Broken RTF gives an empty string instead, the same result as an empty
        // document.
        case ReadResult::NotRtf: return rtf;
        case ReadResult::Malformed:
        case ReadResult::OutOfMemory: return {};
    }
    return {};
}

}  // namespace pw::rtf
