#include "platform/richtext/RtfReader.h"

#include "platform/Cp936.h"

#include <QBuffer>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pw::rtf {

namespace {

// Thrown inside the reader only; read() answers Malformed.
struct Malformed {};

constexpr int kMaxControlWordLetters = 32;
constexpr int kMaxParameterDigits = 10;
constexpr int kMaxTwips = 31680;  // 22 inches, the widest page a word processor offers
constexpr int kMaxTabStops = 64;
constexpr int kMaxFonts = 1024;
constexpr int kDefaultHalfPoints = 24;

enum class Dest : uint8_t {
    Text,
    FontTable,
    ColorTable,
    StyleSheet,
    Picture,
    Numbering,
    NumberBefore,
    NumberAfter,
    Skip
};

// Which characters a run holds (\loch, \hich, \dbch): the associated-character words apply in high and
// double-byte runs.
enum class Run : uint8_t { None, Low, High, Double };

struct CharProps {
    int font = -1;  // -1: the document's default font
    int halfPoints = kDefaultHalfPoints;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool hidden = false;
    QTextCharFormat::UnderlineStyle underline = QTextCharFormat::NoUnderline;
    int color = 0;  // colour-table indexes; 0 is "auto"
    int highlight = 0;
    QTextCharFormat::VerticalAlignment vertical = QTextCharFormat::AlignNormal;
    Run run = Run::None;
    int highFont = -1;  // \af in a \hich or \dbch run
    int doubleFont = -1;
    int8_t assocBold = -1;  // -1: not given
    int8_t assocItalic = -1;
    int assocHalfPoints = 0;  // 0: not given
    bool operator==(const CharProps&) const = default;

    // What a run of these properties shows: in high and double-byte runs the associated words win.
    int shownFont() const
    {
        const int own = run == Run::High ? highFont : run == Run::Double ? doubleFont : -1;
        return own >= 0 ? own : font;
    }
    bool associated() const { return run == Run::High || run == Run::Double; }
    bool shownBold() const { return associated() && assocBold >= 0 ? assocBold : bold; }
    bool shownItalic() const { return associated() && assocItalic >= 0 ? assocItalic : italic; }
    int shownHalfPoints() const { return associated() && assocHalfPoints ? assocHalfPoints : halfPoints; }
};

struct ParaProps {
    Qt::Alignment align = Qt::AlignLeft;
    int left = 0;  // twips
    int right = 0;
    int first = 0;
    int before = 0;
    int after = 0;
    int lineSpacing = 0;  // \sl: > 0 at least, < 0 exactly, 0 single
    bool lineMultiple = false;
    QList<QTextOption::Tab> tabs;
    QTextOption::TabType nextTabType = QTextOption::LeftTab;
    bool inTable = false;
    bool operator==(const ParaProps&) const = default;
};

// Words given since \pard or \plain, one bit each: a style word keeps them.
enum ExplicitWord : uint32_t {
    kAlign = 1 << 0,
    kLeft = 1 << 1,
    kRight = 1 << 2,
    kFirst = 1 << 3,
    kBefore = 1 << 4,
    kAfter = 1 << 5,
    kSpacing = 1 << 6,
    kTabs = 1 << 7,
    kFont = 1 << 8,
    kSize = 1 << 9,
    kBold = 1 << 10,
    kItalic = 1 << 11,
    kStrike = 1 << 12,
    kHidden = 1 << 13,
    kUnderline = 1 << 14,
    kColor = 1 << 15,
    kHighlight = 1 << 16,
    kVertical = 1 << 17,
};

struct State {
    CharProps chr;
    ParaProps para;
    uint32_t explicitWords = 0;
    Dest dest = Dest::Text;
    int uc = 1;
    int styleIndex = -1;  // inside the stylesheet: the style being defined
    bool charStyle = false;
    bool opensPicture = false;    // this group started the picture
    bool opensNumbering = false;  // this group started a \pn
};

// How a font's bytes become text.
struct Coding {
    enum Kind : uint8_t {
        CodePage,
        // Charset 0 under a double-byte document code page: byte pairs of that page, other high bytes Windows-1252.
        PairsOrLatin,
        Symbol,     // the Symbol font: bullets mapped, other bytes as Latin-1
        Wingdings,  // the same for Wingdings
    } kind = CodePage;
    int codePage = 936;
    bool operator==(const Coding&) const = default;
};

struct Font {
    QByteArray nameBytes;
    QString name;
    int codePage = 0;  // 0: the document's code page
    int charset = -1;
    bool named = false;
};

// An old-style paragraph number (\pn): its kind, first number, font and the texts around it.
struct Numbering {
    enum Kind : uint8_t { Bullet, Decimal, LowerLetter, UpperLetter, LowerRoman, UpperRoman } kind = Decimal;
    int start = 1;
    int font = -1;
    QByteArray before;
    QByteArray after;
};

struct Style {
    CharProps chr;
    ParaProps para;
};

struct PictureData {
    enum Kind { None, Png, Jpeg, Other } kind = None;
    int goalWidth = 0;  // twips
    int goalHeight = 0;
    int scaleX = 100;  // percent
    int scaleY = 100;
    QByteArray bytes;
    int highNibble = -1;
};

enum class Kw {
    Rtf,
    Ansicpg,
    Pc,
    Pca,
    Mac,
    Deff,
    Uc,
    U,
    Fonttbl,
    Colortbl,
    Stylesheet,
    Pict,
    Shppict,
    Fldrslt,
    ListText,
    Pn,
    PnKind,  // the kind is in the table's second column
    PnStart,
    PnFont,
    PnTextBefore,
    PnTextAfter,
    Loch,
    Hich,
    Dbch,
    Af,
    Ab,
    Ai,
    Afs,
    SkipDest,
    F,
    Fcharset,
    Cpg,
    Red,
    Green,
    Blue,
    Plain,
    B,
    I,
    Ul,
    UlDot,
    UlDash,
    UlWave,
    UlNone,
    Strike,
    Fs,
    Cf,
    Highlight,
    Super,
    Sub,
    NoSuperSub,
    V,
    S,
    Cs,
    Pard,
    Ql,
    Qr,
    Qc,
    Qj,
    Li,
    Ri,
    Fi,
    Sb,
    Sa,
    Sl,
    Slmult,
    Tx,
    Tqr,
    Tqc,
    Tqdec,
    Intbl,
    Par,
    Line,
    Tab,
    Cell,
    Row,
    Trowd,
    Cellx,
    NestCell,
    NestRow,
    Char,  // a symbol word: the character is in the table's second column
    Pngblip,
    Jpegblip,
    OtherBlip,
    Picwgoal,
    Pichgoal,
    Picscalex,
    Picscaley,
    Bin,
};

struct KwEntry {
    Kw kw;
    char16_t ch = 0;
};

const std::unordered_map<std::string_view, KwEntry>& keywords()
{
    static const std::unordered_map<std::string_view, KwEntry> table = {
        {"rtf", {Kw::Rtf}},
        {"ansicpg", {Kw::Ansicpg}},
        {"pc", {Kw::Pc}},
        {"pca", {Kw::Pca}},
        {"mac", {Kw::Mac}},
        {"deff", {Kw::Deff}},
        {"uc", {Kw::Uc}},
        {"u", {Kw::U}},
        {"fonttbl", {Kw::Fonttbl}},
        {"colortbl", {Kw::Colortbl}},
        {"stylesheet", {Kw::Stylesheet}},
        {"pict", {Kw::Pict}},
        {"shppict", {Kw::Shppict}},
        {"fldrslt", {Kw::Fldrslt}},
        {"pntext", {Kw::ListText}},
        {"listtext", {Kw::ListText}},
        {"pn", {Kw::Pn}},
        {"pnlvlblt", {Kw::PnKind, Numbering::Bullet}},
        {"pnlvlbody", {Kw::PnKind, Numbering::Decimal}},
        {"pndec", {Kw::PnKind, Numbering::Decimal}},
        {"pnlcltr", {Kw::PnKind, Numbering::LowerLetter}},
        {"pnucltr", {Kw::PnKind, Numbering::UpperLetter}},
        {"pnlcrm", {Kw::PnKind, Numbering::LowerRoman}},
        {"pnucrm", {Kw::PnKind, Numbering::UpperRoman}},
        {"pnstart", {Kw::PnStart}},
        {"pnf", {Kw::PnFont}},
        {"pntxtb", {Kw::PnTextBefore}},
        {"pntxta", {Kw::PnTextAfter}},
        {"loch", {Kw::Loch}},
        {"hich", {Kw::Hich}},
        {"dbch", {Kw::Dbch}},
        {"af", {Kw::Af}},
        {"ab", {Kw::Ab}},
        {"ai", {Kw::Ai}},
        {"afs", {Kw::Afs}},
        // Destinations whose text is not part of the document.
        {"nonshppict", {Kw::SkipDest}},
        {"object", {Kw::SkipDest}},
        {"info", {Kw::SkipDest}},
        {"header", {Kw::SkipDest}},
        {"headerl", {Kw::SkipDest}},
        {"headerr", {Kw::SkipDest}},
        {"headerf", {Kw::SkipDest}},
        {"footer", {Kw::SkipDest}},
        {"footerl", {Kw::SkipDest}},
        {"footerr", {Kw::SkipDest}},
        {"footerf", {Kw::SkipDest}},
        {"footnote", {Kw::SkipDest}},
        {"annotation", {Kw::SkipDest}},
        {"fldinst", {Kw::SkipDest}},
        {"upr", {Kw::SkipDest}},
        {"xe", {Kw::SkipDest}},
        {"tc", {Kw::SkipDest}},
        {"txe", {Kw::SkipDest}},
        {"rxe", {Kw::SkipDest}},
        {"template", {Kw::SkipDest}},
        {"bkmkstart", {Kw::SkipDest}},
        {"bkmkend", {Kw::SkipDest}},
        {"private", {Kw::SkipDest}},
        {"listtable", {Kw::SkipDest}},
        {"listoverridetable", {Kw::SkipDest}},
        {"revtbl", {Kw::SkipDest}},
        {"rsidtbl", {Kw::SkipDest}},
        {"filetbl", {Kw::SkipDest}},
        {"themedata", {Kw::SkipDest}},
        {"latentstyles", {Kw::SkipDest}},
        {"datastore", {Kw::SkipDest}},
        {"colorschememapping", {Kw::SkipDest}},
        {"f", {Kw::F}},
        {"fcharset", {Kw::Fcharset}},
        {"cpg", {Kw::Cpg}},
        {"red", {Kw::Red}},
        {"green", {Kw::Green}},
        {"blue", {Kw::Blue}},
        {"plain", {Kw::Plain}},
        {"b", {Kw::B}},
        {"i", {Kw::I}},
        {"ul", {Kw::Ul}},
        {"ulw", {Kw::Ul}},
        {"uldb", {Kw::Ul}},
        {"ulth", {Kw::Ul}},
        {"uld", {Kw::UlDot}},
        {"uldash", {Kw::UlDash}},
        {"ulwave", {Kw::UlWave}},
        {"ulnone", {Kw::UlNone}},
        {"strike", {Kw::Strike}},
        {"striked", {Kw::Strike}},
        {"fs", {Kw::Fs}},
        {"cf", {Kw::Cf}},
        {"highlight", {Kw::Highlight}},
        {"cb", {Kw::Highlight}},
        {"chcbpat", {Kw::Highlight}},
        {"super", {Kw::Super}},
        {"sub", {Kw::Sub}},
        {"nosupersub", {Kw::NoSuperSub}},
        {"v", {Kw::V}},
        {"s", {Kw::S}},
        {"cs", {Kw::Cs}},
        {"pard", {Kw::Pard}},
        {"ql", {Kw::Ql}},
        {"qr", {Kw::Qr}},
        {"qc", {Kw::Qc}},
        {"qj", {Kw::Qj}},
        {"qd", {Kw::Qj}},
        {"li", {Kw::Li}},
        {"ri", {Kw::Ri}},
        {"fi", {Kw::Fi}},
        {"sb", {Kw::Sb}},
        {"sa", {Kw::Sa}},
        {"sl", {Kw::Sl}},
        {"slmult", {Kw::Slmult}},
        {"tx", {Kw::Tx}},
        {"tqr", {Kw::Tqr}},
        {"tqc", {Kw::Tqc}},
        {"tqdec", {Kw::Tqdec}},
        {"intbl", {Kw::Intbl}},
        {"par", {Kw::Par}},
        {"sect", {Kw::Par}},
        {"page", {Kw::Par}},
        {"line", {Kw::Line}},
        {"tab", {Kw::Tab}},
        {"cell", {Kw::Cell}},
        {"row", {Kw::Row}},
        {"trowd", {Kw::Trowd}},
        {"cellx", {Kw::Cellx}},
        {"nestcell", {Kw::NestCell}},
        {"nestrow", {Kw::NestRow}},
        {"emdash", {Kw::Char, 0x2014}},
        {"endash", {Kw::Char, 0x2013}},
        {"bullet", {Kw::Char, 0x2022}},
        {"lquote", {Kw::Char, 0x2018}},
        {"rquote", {Kw::Char, 0x2019}},
        {"ldblquote", {Kw::Char, 0x201C}},
        {"rdblquote", {Kw::Char, 0x201D}},
        {"emspace", {Kw::Char, 0x2003}},
        {"enspace", {Kw::Char, 0x2002}},
        {"qmspace", {Kw::Char, 0x2005}},
        {"zwj", {Kw::Char, 0x200D}},
        {"zwnj", {Kw::Char, 0x200C}},
        {"ltrmark", {Kw::Char, 0x200E}},
        {"rtlmark", {Kw::Char, 0x200F}},
        {"pngblip", {Kw::Pngblip}},
        {"jpegblip", {Kw::Jpegblip}},
        {"emfblip", {Kw::OtherBlip}},
        {"wmetafile", {Kw::OtherBlip}},
        {"dibitmap", {Kw::OtherBlip}},
        {"wbitmap", {Kw::OtherBlip}},
        {"macpict", {Kw::OtherBlip}},
        {"pmmetafile", {Kw::OtherBlip}},
        {"picwgoal", {Kw::Picwgoal}},
        {"pichgoal", {Kw::Pichgoal}},
        {"picscalex", {Kw::Picscalex}},
        {"picscaley", {Kw::Picscaley}},
        {"bin", {Kw::Bin}},
    };
    return table;
}

// Windows font charsets and the code pages their bytes are in; 0, 1 (the
// default), 2 (symbol) and anything unknown fall back to the document's code page.
int codePageOfCharset(int charset)
{
    switch (charset) {
        case 77: return 10000;
        case 128: return 932;
        case 129: return 949;
        case 134: return 936;
        case 136: return 950;
        case 161: return 1253;
        case 162: return 1254;
        case 163: return 1258;
        case 177: return 1255;
        case 178: return 1256;
        case 186: return 1257;
        case 204: return 1251;
        case 222: return 874;
        case 238: return 1250;
        case 255: return 437;
        default: return 0;
    }
}

QByteArray codecName(int codePage)
{
    switch (codePage) {
        case 932: return "Shift_JIS";
        case 950: return "Big5";
        case 437: return "IBM437";
        case 850: return "IBM850";
        case 10000: return "macintosh";
        case 65001: return "UTF-8";
        default: return "windows-" + QByteArray::number(codePage);
    }
}

bool isDoubleByte(int codePage) { return codePage == 936 || codePage == 932 || codePage == 949 || codePage == 950; }

// The bullets of the symbol fonts, as their Unicode characters.
char16_t symbolCharacter(Coding::Kind font, uchar byte)
{
    static const std::unordered_map<uchar, char16_t> symbol = {
        {0xB7, 0x2022}, {0xA7, 0x2663}, {0xA8, 0x2666}, {0xA9, 0x2665}, {0xAA, 0x2660}, {0xAE, 0x2192}, {0xDE, 0x21D2},
    };
    static const std::unordered_map<uchar, char16_t> wingdings = {
        {0x6C, 0x25CF}, {0x6E, 0x25A0}, {0x71, 0x2751}, {0x75, 0x25C6}, {0x76, 0x2756},
        {0x9F, 0x2022}, {0xA7, 0x25AA}, {0xD8, 0x27A2}, {0xFC, 0x2714},
    };
    const auto& table = font == Coding::Symbol ? symbol : wingdings;
    const auto it = table.find(byte);
    return it == table.end() ? char16_t(byte) : it->second;
}

// A paragraph number as \pn writes it: letters go a..z, aa..zz; Roman numerals up to 3999.
QString numberLabel(Numbering::Kind kind, int n)
{
    if ((kind == Numbering::LowerLetter || kind == Numbering::UpperLetter) && n > 0)
        return QString((n - 1) / 26 + 1,
                       QChar(char16_t((kind == Numbering::LowerLetter ? u'a' : u'A') + (n - 1) % 26)));
    if ((kind == Numbering::LowerRoman || kind == Numbering::UpperRoman) && n > 0 && n < 4000) {
        static const std::pair<int, const char*> numerals[] = {
            {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
            {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
        QString out;
        for (const auto& [value, letters] : numerals)
            for (; n >= value; n -= value) out += QLatin1String(letters);
        return kind == Numbering::UpperRoman ? out.toUpper() : out;
    }
    return QString::number(n);
}

int clampTwips(int v) { return qBound(-kMaxTwips, v, kMaxTwips); }

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// How the reader takes what other writers vary in:
//
//   words                    what they do here
//   \ansicpg N, \pc, \mac    the document's code page (936 when not given)
//   \fcharset N              a font's code page: 134 -> 936, 128 -> 932, 136 -> 950,
//                            129 -> 949, 161.. -> 125x ...; 0 (and 1, unknown) ->
//                            the document's; under a double-byte document page a
//                            charset-0 font reads byte pairs of that page and any
//                            other high byte as Windows-1252; 2 with the face
//                            Symbol or Wingdings maps their bullets to Unicode
//   \cpg N                   a font's code page, winning over \fcharset
//   {\* dest ...}            skipped unless known: \fldrslt (a field's result,
//                            read as text; \fldinst skipped, so no link target),
//                            \pn (numbering), \pntxtb/\pntxta, \shppict, \cs in
//                            the stylesheet
//   \pntext, \listtext       a list marker's text, read as text; a \pn without
//                            one in its paragraph makes the marker: texts, number
//                            (\pndec, \pnlcltr, \pnucrm ..., counted on while
//                            the paragraphs run on), tab
//   \sN, \csN               the style's formats are the base; the paragraph
//                            words since \pard and the character words since
//                            \plain keep their values, before or after \sN
//   \loch, \hich, \dbch      the run's characters: low, high or double-byte
//   \ab, \ai, \afs           win over \b, \i, \fs in \hich and \dbch runs; in
//                            \loch runs and outside any they belong to
//                            right-to-left text and are ignored
//   \af N                    the font of a \hich or \dbch run
//
// A reader that is not live checks the input the same way and puts nothing
// into the document.
}  // namespace

class Reader {
public:
    // start is the document's opening brace.
    Reader(const QByteArray& in, qsizetype start, QTextDocument& document, bool live)
        : in_(in), doc_(document), live_(live), cursor_(&document), pos_(start)
    {
    }

    // Reads on until `paragraphs` more paragraphs have ended outside tables,
    // or to the end of the document: true at the end.
    bool readOn(int paragraphs)
    {
        const int from = cursor_.position();
        paragraphsLeft_ = paragraphs;
        const bool end = parse();
        if (live_) unwrapLongRuns(doc_.findBlock(from));
        return end;
    }

private:
    bool parse()
    {
        while (pos_ < in_.size()) {
            if (paragraphsLeft_ == 0) return false;
            const char c = in_[pos_];
            if (c == '{') {
                ++pos_;
                skip_ = 0;
                open();
            } else if (c == '}') {
                ++pos_;
                skip_ = 0;
                close();
                if (stack_.empty()) {
                    finish();
                    return true;
                }
            } else if (c == '\\') {
                ++pos_;
                control();
            } else if (uchar(c) < 0x20 && c != '\t') {
                ++pos_;
            } else {
                textRun();
            }
        }
        throw Malformed{};  // a group was never closed
    }

    // Groups.
    void open()
    {
        if (int(stack_.size()) >= kMaxGroupDepth) throw Malformed{};
        flushText();
        stack_.push_back(state_);
        state_.opensPicture = false;
    }

    void close()
    {
        flushText();
        if (state_.dest == Dest::FontTable) endFontName();
        if (state_.opensPicture) endPicture();
        // A last paragraph without \par takes the properties in force at the end.
        if (stack_.size() == 1 && !pendingPar_) formatBlock();
        const bool numbered = state_.opensNumbering;
        state_ = stack_.back();
        stack_.pop_back();
        if (numbered) addNumber();
    }

    void finish()
    {
        if (tableOpen_) closeTable();
        // Only blanks may follow the document's group.
        for (; pos_ < in_.size(); ++pos_)
            if (!QChar::isSpace(uchar(in_[pos_])) && in_[pos_] != '\0') throw Malformed{};
    }

    // Text.
    void textRun()
    {
        qsizetype end = pos_;
        while (end < in_.size()) {
            const char c = in_[end];
            if (c == '{' || c == '}' || c == '\\' || (uchar(c) < 0x20 && c != '\t')) break;
            ++end;
        }
        if (skip_ > 0) {
            const qsizetype skipped = qMin<qsizetype>(skip_, end - pos_);
            skip_ -= int(skipped);
            pos_ += skipped;
            if (pos_ == end) return;
        }
        const char* run = in_.constData() + pos_;
        const qsizetype size = end - pos_;
        pos_ = end;
        switch (state_.dest) {
            case Dest::Text:
                if (!state_.chr.hidden) addBytes(run, size);
                break;
            case Dest::FontTable:
                for (qsizetype i = 0; i < size; ++i) {
                    if (run[i] == ';') {
                        endFontName();
                    } else if (Font* f = currentFont()) {
                        if (!f->named) f->nameBytes.append(run[i]);
                    }
                }
                break;
            case Dest::ColorTable:
                for (qsizetype i = 0; i < size; ++i)
                    if (run[i] == ';') {
                        colors_.push_back(colorSet_ ? QColor(red_, green_, blue_) : QColor());
                        red_ = green_ = blue_ = 0;
                        colorSet_ = false;
                    }
                break;
            case Dest::StyleSheet:
                if (std::string_view(run, size_t(size)).find(';') != std::string_view::npos) endStyle();
                break;
            case Dest::Picture:
                for (qsizetype i = 0; i < size; ++i) pictureHex(run[i]);
                break;
            case Dest::NumberBefore:
            case Dest::NumberAfter: numberingText().append(run, size); break;
            case Dest::Numbering:
            case Dest::Skip: break;
        }
    }

    void addBytes(const char* data, qsizetype size)
    {
        const Coding coding = codingOf(state_.chr.shownFont());
        if (!(coding == bytesCoding_)) {
            flushBytes();
            bytesCoding_ = coding;
        }
        bytes_.append(data, size);
    }

    void addChar(char16_t ch)
    {
        if (state_.dest != Dest::Text || state_.chr.hidden) return;
        flushBytes();
        text_.append(QChar(ch));
    }

    void flushBytes()
    {
        if (bytes_.isEmpty()) return;
        text_ += decode(bytes_, bytesCoding_);
        bytes_.clear();
    }

    QString decode(const QByteArray& bytes, const Coding& coding)
    {
        switch (coding.kind) {
            case Coding::CodePage: return decode(bytes, coding.codePage);
            case Coding::Symbol:
            case Coding::Wingdings: {
                QString text(bytes.size(), Qt::Uninitialized);
                for (qsizetype i = 0; i < bytes.size(); ++i)
                    text[i] = QChar(symbolCharacter(coding.kind, uchar(bytes[i])));
                return text;
            }
            case Coding::PairsOrLatin: break;
        }
        // Pairs (and ASCII) in the document's page; a high byte that starts no pair in Windows-1252.
        QString text;
        qsizetype from = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const uchar lead = uchar(bytes[i]);
            if (lead < 0x80) continue;
            const uchar trail = i + 1 < bytes.size() ? uchar(bytes[i + 1]) : 0;
            if (lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F) {
                ++i;
                continue;
            }
            text += decode(bytes.sliced(from, i - from), coding.codePage);
            text += decode(bytes.sliced(i, 1), 1252);
            from = i + 1;
        }
        return text + decode(bytes.sliced(from), coding.codePage);
    }

    QString decode(const QByteArray& bytes, int codePage)
    {
        bool ascii = true;
        for (char c : bytes)
            if (uchar(c) >= 0x80) {
                ascii = false;
                break;
            }
        if (ascii) return QString::fromLatin1(bytes);
        if (codePage == 936) return pw::cp936::decode(bytes);
        auto it = decoders_.find(codePage);
        if (it == decoders_.end())
            it = decoders_.emplace(codePage, QStringDecoder(codecName(codePage).constData())).first;
        if (!it->second.isValid()) return QString::fromLatin1(bytes);
        QString text = it->second.decode(bytes);
        it->second.resetState();
        return text;
    }

    void flushText()
    {
        flushBytes();
        if (text_.isEmpty()) return;
        // Breaks come only from control words: decoded control characters are dropped.
        text_.removeIf([](QChar ch) {
            return (ch.unicode() < 0x20 && ch != u'\t') || ch == QChar::ParagraphSeparator ||
                   ch == QChar::ObjectReplacementCharacter;
        });
        if (!text_.isEmpty()) {
            beginContent();
            if (live_) {
                const QTextCharFormat format = charFormat(state_.chr);
                cursor_.insertText(text_, format);
                lastCharFormat_ = format;
            }
        }
        text_.clear();
    }

    // Paragraphs and tables. A \par ends its paragraph, but the next block is
    // made only when more content follows, so the final \par that writers
    // put before the closing brace adds no empty paragraph.
    void beginContent()
    {
        enterTableContext();
        if (pendingPar_) {
            // What insertBlock() without formats would take, without asking the document for it.
            if (live_)
                cursor_.insertBlock(blockProps_ ? blockFormat(*blockProps_) : cursor_.blockFormat(),
                                    lastCharFormat_ ? *lastCharFormat_ : cursor_.charFormat());
            pendingPar_ = false;
        }
    }

    void enterTableContext()
    {
        if (state_.para.inTable) {
            if (!tableOpen_) {
                openTable();
            } else if (rowEnded_) {
                nextRow();
            } else if (cellEnded_) {
                nextCell();
            }
        } else if (tableOpen_) {
            closeTable();
            moveToEnd();
            pendingPar_ = false;
        }
    }

    // Qt's line breaking takes time that grows with the square of a run that
    // has no break opportunity; a paragraph holding a run longer than
    // kMaxUnbreakableRun characters is laid out without wrapping, one line
    // per line break, and clipped like any line too wide for its box.
    static void unwrapLongRuns(QTextBlock first)
    {
        for (QTextBlock block = first; block.isValid(); block = block.next()) {
            if (block.length() <= kMaxUnbreakableRun) continue;
            QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, block.text());
            for (qsizetype from = 0, to = 0; (to = breaks.toNextBoundary()) >= 0; from = to) {
                if (to - from <= kMaxUnbreakableRun) continue;
                QTextBlockFormat format;
                format.setNonBreakableLines(true);
                QTextCursor(block).mergeBlockFormat(format);
                break;
            }
        }
    }

    // Rows are added in growing batches and the spare ones removed when the
    // table ends: Qt rebuilds a table's grid of cells on every change of its
    // rows, so row by row would be quadratic.
    void closeTable()
    {
        if (live_ && table_->rows() > row_ + 1) table_->removeRows(row_ + 1, table_->rows() - row_ - 1);
        table_ = nullptr;
        tableOpen_ = false;
        rowEnded_ = cellEnded_ = false;
    }

    // The current block's format and the format of the character before the
    // cursor are kept while the cursor only moves forward over what the
    // reader inserts: setting a block format or asking for one is a search
    // in Qt's document, and most paragraphs repeat their predecessor's.
    void formatBlock()
    {
        if (blockProps_ == state_.para) return;
        if (live_) cursor_.setBlockFormat(blockFormat(state_.para));
        blockProps_ = state_.para;
    }

    void cursorMoved()
    {
        blockProps_.reset();
        lastCharFormat_.reset();
    }

    void moveToEnd()
    {
        if (live_) cursor_.movePosition(QTextCursor::End);
        cursorMoved();
    }

    void endParagraph()
    {
        flushText();
        beginContent();
        formatBlock();
        pendingPar_ = true;
        ++paragraph_;
        markerSeen_ = false;
        if (!tableOpen_ && paragraphsLeft_ > 0) --paragraphsLeft_;
    }

    // Styles. A style is the base; the words of the paragraph or run given
    // since \pard or \plain keep their values, whatever their order.
    static uint32_t explicitWordOf(Kw kw)
    {
        switch (kw) {
            case Kw::Ql:
            case Kw::Qr:
            case Kw::Qc:
            case Kw::Qj: return kAlign;
            case Kw::Li: return kLeft;
            case Kw::Ri: return kRight;
            case Kw::Fi: return kFirst;
            case Kw::Sb: return kBefore;
            case Kw::Sa: return kAfter;
            case Kw::Sl:
            case Kw::Slmult: return kSpacing;
            case Kw::Tx:
            case Kw::Tqr:
            case Kw::Tqc:
            case Kw::Tqdec: return kTabs;
            case Kw::F: return kFont;
            case Kw::Fs: return kSize;
            case Kw::B: return kBold;
            case Kw::I: return kItalic;
            case Kw::Strike: return kStrike;
            case Kw::V: return kHidden;
            case Kw::Ul:
            case Kw::UlDot:
            case Kw::UlDash:
            case Kw::UlWave:
            case Kw::UlNone: return kUnderline;
            case Kw::Cf: return kColor;
            case Kw::Highlight: return kHighlight;
            case Kw::Super:
            case Kw::Sub:
            case Kw::NoSuperSub: return kVertical;
            default: return 0;
        }
    }
    static constexpr uint32_t kParagraphWords = kAlign | kLeft | kRight | kFirst | kBefore | kAfter | kSpacing | kTabs;

    ParaProps withExplicit(ParaProps style, const ParaProps& own) const
    {
        const uint32_t words = state_.explicitWords;
        if (words & kAlign) style.align = own.align;
        if (words & kLeft) style.left = own.left;
        if (words & kRight) style.right = own.right;
        if (words & kFirst) style.first = own.first;
        if (words & kBefore) style.before = own.before;
        if (words & kAfter) style.after = own.after;
        if (words & kSpacing) style.lineSpacing = own.lineSpacing, style.lineMultiple = own.lineMultiple;
        if (words & kTabs) style.tabs = own.tabs, style.nextTabType = own.nextTabType;
        style.inTable = own.inTable;
        return style;
    }

    CharProps withExplicit(CharProps style, const CharProps& own) const
    {
        const uint32_t words = state_.explicitWords;
        if (words & kFont) style.font = own.font;
        if (words & kSize) style.halfPoints = own.halfPoints;
        if (words & kBold) style.bold = own.bold;
        if (words & kItalic) style.italic = own.italic;
        if (words & kStrike) style.strike = own.strike;
        if (words & kHidden) style.hidden = own.hidden;
        if (words & kUnderline) style.underline = own.underline;
        if (words & kColor) style.color = own.color;
        if (words & kHighlight) style.highlight = own.highlight;
        if (words & kVertical) style.vertical = own.vertical;
        return style;
    }

    // Old-style paragraph numbers. A writer that gives the marker's text
    // (\pntext, \listtext) has it read as text; a \pn without one makes its
    // marker here: the texts around it, the number counted on from the
    // paragraph before when that had one of the same kind and start, and a tab.
    QByteArray& numberingText() { return state_.dest == Dest::NumberBefore ? numbering_.before : numbering_.after; }

    void addNumber()
    {
        if (markerSeen_ || state_.dest != Dest::Text || state_.chr.hidden) return;
        const Coding coding = codingOf(numbering_.font >= 0 ? numbering_.font : state_.chr.shownFont());
        QString marker = decode(numbering_.before, coding);
        if (numbering_.kind == Numbering::Bullet) {
            if (marker.isEmpty()) marker = QChar(0x2022);
        } else {
            const bool continued = numberedParagraph_ == paragraph_ - 1 && numberedKind_ == numbering_.kind &&
                                   numberedStart_ == numbering_.start;
            number_ = continued ? number_ + 1 : numbering_.start;
            numberedParagraph_ = paragraph_;
            numberedKind_ = numbering_.kind;
            numberedStart_ = numbering_.start;
            marker += numberLabel(numbering_.kind, number_) + decode(numbering_.after, coding);
        }
        const CharProps own = state_.chr;
        if (numbering_.font >= 0) state_.chr.font = numbering_.font;
        text_ = marker + u'\t';
        flushText();
        state_.chr = own;
        markerSeen_ = true;
    }

    QList<QTextLength> columnWidths() const
    {
        QList<QTextLength> widths;
        int left = 0;
        for (int right : rowCells_) {
            widths.append(QTextLength(QTextLength::FixedLength, qMax(1, right - left) / double(kTwipsPerPixel)));
            left = right;
        }
        return widths;
    }

    void openTable()
    {
        // The table goes after the current block, which Qt keeps before every table.
        pendingPar_ = false;
        QTextTableFormat format;
        format.setBorder(0);
        format.setCellPadding(0);
        format.setCellSpacing(0);
        columns_ = qMax(1, int(rowCells_.size()));
        if (!rowCells_.empty()) format.setColumnWidthConstraints(columnWidths());
        if (live_) table_ = cursor_.insertTable(1, columns_, format);
        tableOpen_ = true;
        cursorMoved();
        row_ = cell_ = rowsBefore_ = 0;
        rowEnded_ = cellEnded_ = false;
    }

    // Qt lays a table out whole as soon as drawing reaches it, so a longer
    // table goes on in a new table right below; its cells stay bounded as one.
    void continueTable()
    {
        const int rows = rowsBefore_ + row_ + 1;
        closeTable();
        moveToEnd();
        openTable();
        rowsBefore_ = rows;
    }

    void checkCells(int rows, int columns) const
    {
        if (qint64(rows) * columns > kMaxTableCells) throw Malformed{};
    }

    void nextRow()
    {
        checkCells(rowsBefore_ + row_ + 2, columns_);
        if (row_ + 1 == kRowsPerTable) return continueTable();
        if (live_ && row_ + 1 >= table_->rows()) table_->appendRows(qMin(table_->rows(), kMaxTableCells / columns_));
        ++row_;
        cell_ = 0;
        rowEnded_ = cellEnded_ = false;
        if (live_) cursor_ = table_->cellAt(row_, 0).firstCursorPosition();
        cursorMoved();
    }

    void nextCell()
    {
        cellEnded_ = false;
        if (cell_ + 1 >= columns_) {
            if (columns_ >= kMaxTableColumns) return;  // the rest of the row stays in its last cell
            checkCells(row_ + 1, columns_ + 1);
            ++columns_;
            if (live_) table_->appendColumns(1);
        }
        ++cell_;
        if (live_) cursor_ = table_->cellAt(row_, cell_).firstCursorPosition();
        cursorMoved();
    }

    void endCell()
    {
        flushText();
        if (!state_.para.inTable) return addChar(u'\t');
        // A \par just before \cell leaves an empty last paragraph in the cell.
        beginContent();
        formatBlock();
        cellEnded_ = true;
    }

    void endRow()
    {
        flushText();
        if (!tableOpen_) return;
        pendingPar_ = false;
        rowEnded_ = true;
        cellEnded_ = false;
    }

    // Formats.
    QColor color(int index) const
    {
        return index > 0 && index < int(colors_.size()) ? colors_[size_t(index)] : QColor();
    }

    const Font* fontOf(int index) const
    {
        auto it = fonts_.constFind(index < 0 ? defaultFont_ : index);
        return it == fonts_.constEnd() ? nullptr : &*it;
    }

    Font* currentFont()
    {
        auto it = fonts_.find(currentFontIndex_);
        return it == fonts_.end() ? nullptr : &*it;
    }

    Coding codingOf(int fontIndex) const
    {
        const Font* font = fontOf(fontIndex);
        if (font && font->codePage) return {Coding::CodePage, font->codePage};
        if (font && font->charset == 2) {
            if (font->name.startsWith(u"Wingdings", Qt::CaseInsensitive)) return {Coding::Wingdings, 1252};
            if (font->name.compare(u"Symbol", Qt::CaseInsensitive) == 0) return {Coding::Symbol, 1252};
        }
        if (font && font->charset == 0 && isDoubleByte(ansiCodePage_)) return {Coding::PairsOrLatin, ansiCodePage_};
        return {Coding::CodePage, ansiCodePage_};
    }

    QTextCharFormat charFormat(const CharProps& p)
    {
        if (charCacheValid_ && p == cachedChar_) return cachedCharFormat_;
        QTextCharFormat f;
        if (const Font* font = fontOf(p.shownFont()); font && !font->name.isEmpty())
            f.setFontFamilies(QStringList{font->name});
        f.setFontPointSize(p.shownHalfPoints() / 2.0);
        if (p.shownBold()) f.setFontWeight(QFont::Bold);
        if (p.shownItalic()) f.setFontItalic(true);
        if (p.underline != QTextCharFormat::NoUnderline) f.setUnderlineStyle(p.underline);
        if (p.strike) f.setFontStrikeOut(true);
        if (const QColor c = color(p.color); c.isValid()) f.setForeground(c);
        if (const QColor c = color(p.highlight); c.isValid()) f.setBackground(c);
        if (p.vertical != QTextCharFormat::AlignNormal) f.setVerticalAlignment(p.vertical);
        cachedChar_ = p;
        cachedCharFormat_ = f;
        charCacheValid_ = true;
        return f;
    }

    static QTextBlockFormat blockFormat(const ParaProps& p)
    {
        QTextBlockFormat f;
        f.setAlignment(p.align);
        const double px = kTwipsPerPixel;
        if (p.left) f.setLeftMargin(p.left / px);
        if (p.right) f.setRightMargin(p.right / px);
        if (p.first) f.setTextIndent(p.first / px);
        if (p.before) f.setTopMargin(p.before / px);
        if (p.after) f.setBottomMargin(p.after / px);
        if (p.lineSpacing && p.lineMultiple) {
            f.setLineHeight(qAbs(p.lineSpacing) * 100.0 / 240, QTextBlockFormat::ProportionalHeight);
        } else if (p.lineSpacing > 0) {
            f.setLineHeight(p.lineSpacing / px, QTextBlockFormat::MinimumHeight);
        } else if (p.lineSpacing < 0) {
            f.setLineHeight(-p.lineSpacing / px, QTextBlockFormat::FixedHeight);
        }
        if (!p.tabs.isEmpty()) f.setTabPositions(p.tabs);
        return f;
    }

    // Font table, colour table, stylesheet.
    void endFontName()
    {
        Font* f = currentFont();
        if (!f || f->named) return;
        QByteArray bytes = f->nameBytes.trimmed();
        f->name = decode(bytes, f->codePage ? f->codePage : ansiCodePage_);
        f->named = true;
    }

    void endStyle()
    {
        if (state_.styleIndex < 0) return;
        (state_.charStyle ? charStyles_ : paraStyles_)[state_.styleIndex] = Style{state_.chr, state_.para};
        state_.styleIndex = -1;
    }

    // Pictures.
    void pictureHex(char c)
    {
        if (QChar::isSpace(uchar(c))) return;
        if (!isHex(c)) throw Malformed{};
        if (picture_.highNibble < 0) {
            picture_.highNibble = hexValue(c);
        } else {
            picture_.bytes.append(char(picture_.highNibble << 4 | hexValue(c)));
            picture_.highNibble = -1;
        }
    }

    void endPicture()
    {
        PictureData p = std::move(picture_);
        picture_ = {};
        if (p.kind != PictureData::Png && p.kind != PictureData::Jpeg) return;
        if (p.highNibble >= 0) throw Malformed{};
        QBuffer buffer(&p.bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, p.kind == PictureData::Png ? "png" : "jpeg");
        // Counted at four bytes a pixel before decoding, so that no picture past the budget is decoded.
        const QSize size = reader.size();
        pictureBytes_ += qint64(qMax(0, size.width())) * qMax(0, size.height()) * 4;
        if (pictureBytes_ > kMaxPictureBytes) throw Malformed{};
        const QImage image = reader.read();
        if (image.isNull()) throw Malformed{};
        const auto extent = [](int goal, int own, int scale) {
            const double px = (goal > 0 ? goal / double(kTwipsPerPixel) : own) * scale / 100.0;
            return qBound(1.0, px, double(kMaxPictureExtent));
        };
        // The group that opened the picture is still current; its text state applies.
        beginContent();
        lastCharFormat_.reset();
        if (!live_) return;
        QTextImageFormat format;
        const QString name = QStringLiteral("rtfpict:%1").arg(++pictures_);
        doc_.addResource(QTextDocument::ImageResource, QUrl(name), image);
        format.setName(name);
        format.setWidth(extent(p.goalWidth, image.width(), p.scaleX));
        format.setHeight(extent(p.goalHeight, image.height(), p.scaleY));
        cursor_.insertImage(format);
    }

    // Control words and symbols.
    void control()
    {
        if (pos_ >= in_.size()) throw Malformed{};
        const char c = in_[pos_];
        if (!isLetter(c)) return symbol(c);
        const qsizetype start = pos_;
        while (pos_ < in_.size() && isLetter(in_[pos_])) ++pos_;
        if (pos_ - start > kMaxControlWordLetters) throw Malformed{};
        const std::string_view name(in_.constData() + start, size_t(pos_ - start));
        bool hasParam = false;
        qint64 value = 0;
        const bool negative = pos_ + 1 < in_.size() && in_[pos_] == '-' && isDigit(in_[pos_ + 1]);
        if (negative) ++pos_;
        const qsizetype digits = pos_;
        while (pos_ < in_.size() && isDigit(in_[pos_])) {
            if (pos_ - digits >= kMaxParameterDigits) throw Malformed{};
            value = value * 10 + (in_[pos_] - '0');
            hasParam = true;
            ++pos_;
        }
        if (negative) value = -value;
        if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
            throw Malformed{};
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
        word(name, hasParam, int(value));
    }

    void symbol(char c)
    {
        ++pos_;
        if (c == '\'') {
            if (pos_ + 2 > in_.size() || !isHex(in_[pos_]) || !isHex(in_[pos_ + 1])) throw Malformed{};
            const char byte = char(hexValue(in_[pos_]) << 4 | hexValue(in_[pos_ + 1]));
            pos_ += 2;
            if (skip_ > 0) {
                --skip_;
                return;
            }
            if (state_.dest == Dest::Text && !state_.chr.hidden) addBytes(&byte, 1);
            if (state_.dest == Dest::FontTable)
                if (Font* f = currentFont(); f && !f->named) f->nameBytes.append(byte);
            if (state_.dest == Dest::NumberBefore || state_.dest == Dest::NumberAfter) numberingText().append(byte);
            return;
        }
        if (skip_ > 0) {
            --skip_;
            return;
        }
        switch (c) {
            case '*': ignorable_ = true; break;
            case '\\':
            case '{':
            case '}':
                if (state_.dest == Dest::Text && !state_.chr.hidden) addBytes(&c, 1);
                break;
            case '~': addChar(0x00A0); break;
            case '-': addChar(0x00AD); break;
            case '_': addChar(0x2011); break;
            case '\r':
            case '\n':
                if (state_.dest == Dest::Text) endParagraph();
                break;
            default: break;
        }
    }

    void word(std::string_view name, bool hasParam, int value)
    {
        const bool starred = ignorable_;
        ignorable_ = false;
        const auto& table = keywords();
        const auto it = table.find(name);
        if (it != table.end() && it->second.kw == Kw::Bin) {
            // Binary data: bounded by the bytes present, skipped or kept whole.
            if (value < 0 || value > in_.size() - pos_) throw Malformed{};
            if (state_.dest == Dest::Picture && skip_ == 0) picture_.bytes.append(in_.constData() + pos_, value);
            pos_ += value;
            if (skip_ > 0) --skip_;
            return;
        }
        if (skip_ > 0) {
            --skip_;
            return;
        }
        if (state_.dest == Dest::Skip) return;
        if (it == table.end()) {
            if (starred) state_.dest = Dest::Skip;
            return;
        }
        const Kw kw = it->second.kw;
        // Ignorable destinations this reader knows: the field result, paragraph numbers, character styles.
        const bool known = kw == Kw::Shppict || kw == Kw::Fldrslt || kw == Kw::Pn || kw == Kw::PnTextBefore ||
                           kw == Kw::PnTextAfter || (kw == Kw::Cs && state_.dest == Dest::StyleSheet);
        if (starred && !known) {
            state_.dest = Dest::Skip;
            return;
        }
        apply(kw, it->second.ch, hasParam, value);
    }

    void apply(Kw kw, char16_t ch, bool hasParam, int value)
    {
        CharProps& c = state_.chr;
        ParaProps& p = state_.para;
        const bool on = !hasParam || value != 0;
        const bool text = state_.dest == Dest::Text;
        // Formatting changes end the run that came before them; characters join it.
        if (kw != Kw::U && kw != Kw::Char && kw != Kw::Tab && kw != Kw::Line) flushText();
        state_.explicitWords |= explicitWordOf(kw);
        switch (kw) {
            case Kw::Rtf: break;
            case Kw::Ansicpg:
                if (value > 0) ansiCodePage_ = value;
                break;
            case Kw::Pc: ansiCodePage_ = 437; break;
            case Kw::Pca: ansiCodePage_ = 850; break;
            case Kw::Mac: ansiCodePage_ = 10000; break;
            case Kw::Deff: defaultFont_ = value; break;
            case Kw::Uc: state_.uc = qBound(0, value, 16); break;
            case Kw::U:
                if (value >= -32768 && value <= 65535) addChar(char16_t(value < 0 ? value + 65536 : value));
                skip_ = state_.uc;
                break;
            case Kw::Fonttbl: state_.dest = Dest::FontTable; break;
            case Kw::Colortbl: state_.dest = Dest::ColorTable; break;
            case Kw::Stylesheet: state_.dest = Dest::StyleSheet; break;
            case Kw::Pict:
                if (state_.dest != Dest::Text) {
                    state_.dest = Dest::Skip;
                    break;
                }
                state_.dest = Dest::Picture;
                state_.opensPicture = true;
                picture_ = {};
                break;
            case Kw::Shppict:
            case Kw::Fldrslt: break;
            case Kw::ListText: markerSeen_ = true; break;
            case Kw::Pn:
                if (state_.dest != Dest::Text) {
                    state_.dest = Dest::Skip;
                    break;
                }
                state_.dest = Dest::Numbering;
                state_.opensNumbering = true;
                numbering_ = {};
                break;
            case Kw::PnKind:
                if (state_.dest == Dest::Numbering) numbering_.kind = Numbering::Kind(ch);
                break;
            case Kw::PnStart:
                if (state_.dest == Dest::Numbering) numbering_.start = qBound(0, value, 32767);
                break;
            case Kw::PnFont:
                if (state_.dest == Dest::Numbering) numbering_.font = value;
                break;
            case Kw::PnTextBefore:
            case Kw::PnTextAfter:
                if (state_.dest == Dest::Numbering)
                    state_.dest = kw == Kw::PnTextBefore ? Dest::NumberBefore : Dest::NumberAfter;
                else
                    state_.dest = Dest::Skip;
                break;
            case Kw::Loch: c.run = Run::Low; break;
            case Kw::Hich: c.run = Run::High; break;
            case Kw::Dbch: c.run = Run::Double; break;
            case Kw::Af:
                if (c.run == Run::High) c.highFont = value;
                if (c.run == Run::Double) c.doubleFont = value;
                break;
            case Kw::Ab: c.assocBold = on; break;
            case Kw::Ai: c.assocItalic = on; break;
            case Kw::Afs: c.assocHalfPoints = hasParam ? qBound(2, value, 3276) : kDefaultHalfPoints; break;
            case Kw::SkipDest: state_.dest = Dest::Skip; break;
            case Kw::F:
                if (state_.dest == Dest::FontTable) {
                    // Each face is looked up when laid out: past the bound, fonts fall back to the default.
                    currentFontIndex_ = fonts_.size() < kMaxFonts || fonts_.contains(value) ? value : -1;
                    if (currentFontIndex_ >= 0) fonts_[value] = Font{};
                } else {
                    c.font = value;
                }
                break;
            case Kw::Fcharset:
                if (Font* f = currentFont(); f && state_.dest == Dest::FontTable && !f->codePage) {
                    f->codePage = codePageOfCharset(value);
                    f->charset = value;
                }
                break;
            case Kw::Cpg:
                if (Font* f = currentFont(); f && state_.dest == Dest::FontTable && value > 0) f->codePage = value;
                break;
            case Kw::Red: red_ = qBound(0, value, 255), colorSet_ = true; break;
            case Kw::Green: green_ = qBound(0, value, 255), colorSet_ = true; break;
            case Kw::Blue: blue_ = qBound(0, value, 255), colorSet_ = true; break;
            case Kw::Plain:
                c = CharProps{};
                state_.explicitWords &= kParagraphWords;
                break;
            case Kw::B: c.bold = on; break;
            case Kw::I: c.italic = on; break;
            case Kw::Ul: c.underline = on ? QTextCharFormat::SingleUnderline : QTextCharFormat::NoUnderline; break;
            case Kw::UlDot: c.underline = on ? QTextCharFormat::DotLine : QTextCharFormat::NoUnderline; break;
            case Kw::UlDash: c.underline = on ? QTextCharFormat::DashUnderline : QTextCharFormat::NoUnderline; break;
            case Kw::UlWave: c.underline = on ? QTextCharFormat::WaveUnderline : QTextCharFormat::NoUnderline; break;
            case Kw::UlNone: c.underline = QTextCharFormat::NoUnderline; break;
            case Kw::Strike: c.strike = on; break;
            case Kw::Fs: c.halfPoints = hasParam ? qBound(2, value, 3276) : kDefaultHalfPoints; break;
            case Kw::Cf: c.color = value; break;
            case Kw::Highlight: c.highlight = value; break;
            case Kw::Super: c.vertical = QTextCharFormat::AlignSuperScript; break;
            case Kw::Sub: c.vertical = QTextCharFormat::AlignSubScript; break;
            case Kw::NoSuperSub: c.vertical = QTextCharFormat::AlignNormal; break;
            case Kw::V: c.hidden = on; break;
            case Kw::S:
            case Kw::Cs:
                if (state_.dest == Dest::StyleSheet) {
                    state_.styleIndex = value;
                    state_.charStyle = kw == Kw::Cs;
                } else if (kw == Kw::S) {
                    if (auto s = paraStyles_.constFind(value); s != paraStyles_.constEnd()) {
                        p = withExplicit(s->para, p);
                        c = withExplicit(s->chr, c);
                    }
                } else if (auto s = charStyles_.constFind(value); s != charStyles_.constEnd()) {
                    c = withExplicit(s->chr, c);
                }
                break;
            case Kw::Pard:
                p = ParaProps{};
                state_.explicitWords &= ~kParagraphWords;
                break;
            case Kw::Ql: p.align = Qt::AlignLeft; break;
            case Kw::Qr: p.align = Qt::AlignRight; break;
            case Kw::Qc: p.align = Qt::AlignHCenter; break;
            case Kw::Qj: p.align = Qt::AlignJustify; break;
            case Kw::Li: p.left = clampTwips(value); break;
            case Kw::Ri: p.right = clampTwips(value); break;
            case Kw::Fi: p.first = clampTwips(value); break;
            case Kw::Sb: p.before = qBound(0, value, kMaxTwips); break;
            case Kw::Sa: p.after = qBound(0, value, kMaxTwips); break;
            case Kw::Sl: p.lineSpacing = clampTwips(value); break;
            case Kw::Slmult: p.lineMultiple = on; break;
            case Kw::Tqr: p.nextTabType = QTextOption::RightTab; break;
            case Kw::Tqc: p.nextTabType = QTextOption::CenterTab; break;
            case Kw::Tqdec: p.nextTabType = QTextOption::DelimiterTab; break;
            case Kw::Tx:
                if (p.tabs.size() < kMaxTabStops)
                    p.tabs.append(QTextOption::Tab(qBound(0, value, kMaxTwips) / double(kTwipsPerPixel), p.nextTabType,
                                                   p.nextTabType == QTextOption::DelimiterTab ? QChar('.') : QChar()));
                p.nextTabType = QTextOption::LeftTab;
                break;
            case Kw::Intbl: p.inTable = true; break;
            case Kw::Trowd: rowCells_.clear(); break;
            case Kw::Cellx:
                if (int(rowCells_.size()) < kMaxTableColumns) rowCells_.push_back(qBound(0, value, kMaxTwips));
                break;
            case Kw::Par:
                if (text) endParagraph();
                break;
            case Kw::Line:
            case Kw::NestRow: addChar(QChar::LineSeparator); break;
            case Kw::Tab:
            case Kw::NestCell: addChar(u'\t'); break;
            case Kw::Char: addChar(ch); break;
            case Kw::Cell:
                if (text) endCell();
                break;
            case Kw::Row:
                if (text) endRow();
                break;
            case Kw::Pngblip: picture_.kind = PictureData::Png; break;
            case Kw::Jpegblip: picture_.kind = PictureData::Jpeg; break;
            case Kw::OtherBlip: picture_.kind = PictureData::Other; break;
            case Kw::Picwgoal: picture_.goalWidth = qBound(0, value, kMaxTwips); break;
            case Kw::Pichgoal: picture_.goalHeight = qBound(0, value, kMaxTwips); break;
            case Kw::Picscalex: picture_.scaleX = qBound(1, value, 1000); break;
            case Kw::Picscaley: picture_.scaleY = qBound(1, value, 1000); break;
            case Kw::Bin: break;  // handled before the destination checks
        }
    }

    const QByteArray in_;
    QTextDocument& doc_;
    const bool live_;
    QTextCursor cursor_;
    qsizetype pos_ = 0;
    int paragraphsLeft_ = 0;  // in this step

    State state_;
    std::vector<State> stack_;
    int skip_ = 0;  // \uc fallback characters still to skip
    bool ignorable_ = false;

    int ansiCodePage_ = 936;
    int defaultFont_ = 0;
    QHash<int, Font> fonts_;
    int currentFontIndex_ = -1;
    std::vector<QColor> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorSet_ = false;
    QHash<int, Style> paraStyles_;
    QHash<int, Style> charStyles_;
    PictureData picture_;
    int pictures_ = 0;
    qint64 pictureBytes_ = 0;
    Numbering numbering_;
    int paragraph_ = 0;           // paragraphs ended so far
    bool markerSeen_ = false;     // this paragraph has its list marker
    int numberedParagraph_ = -2;  // the last paragraph \pn numbered, and its number
    int number_ = 0;
    Numbering::Kind numberedKind_ = Numbering::Decimal;
    int numberedStart_ = 0;

    QByteArray bytes_;  // text bytes not yet decoded, all in bytesCoding_
    Coding bytesCoding_;
    QString text_;  // decoded text not yet inserted
    std::unordered_map<int, QStringDecoder> decoders_;

    CharProps cachedChar_;
    QTextCharFormat cachedCharFormat_;
    bool charCacheValid_ = false;

    bool pendingPar_ = false;
    std::optional<ParaProps> blockProps_;            // the current block's format when the reader set it
    std::optional<QTextCharFormat> lastCharFormat_;  // the format of the character before the cursor when known
    bool tableOpen_ = false;
    QTextTable* table_ = nullptr;  // the open table when live
    int columns_ = 0;              // of the open table
    std::vector<int> rowCells_;
    int row_ = 0;
    int cell_ = 0;
    int rowsBefore_ = 0;  // rows of the same table in the tables above
    bool rowEnded_ = false;
    bool cellEnded_ = false;
};

namespace {

// A fault in the input or a failed allocation while reading becomes the result.
template <class Read>
ReadResult caught(Read&& read)
{
    try {
        read();
    } catch (const Malformed&) {
        return ReadResult::Malformed;
    } catch (const std::bad_alloc&) {
        return ReadResult::OutOfMemory;
    }
    return ReadResult::Ok;
}

bool startsRtf(const QByteArray& in)
{
    qsizetype at = 0;
    while (at < in.size() && QChar::isSpace(uchar(in[at]))) ++at;
    return in.mid(at, 5) == "{\\rtf";
}

}  // namespace

void installFontSubstitutions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const QStringList serif{QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")};
        const QStringList sans{QStringLiteral("Noto Sans CJK SC")};
        for (const char* name :
             {"宋体", "新宋体", "仿宋", "仿宋_GB2312", "楷体", "楷体_GB2312", "SimSun", "NSimSun", "FangSong", "KaiTi"})
            QFont::insertSubstitutions(QString::fromUtf8(name), serif);
        for (const char* name : {"黑体", "微软雅黑", "幼圆", "SimHei", "Microsoft YaHei", "YouYuan"})
            QFont::insertSubstitutions(QString::fromUtf8(name), sans);
    });
}

ReadResult read(const QByteArray& rtf, QTextDocument& document)
{
    return ReadInSteps().start(rtf, document, kAllParagraphs);
}

ReadInSteps::ReadInSteps() = default;
ReadInSteps::~ReadInSteps() = default;

ReadResult ReadInSteps::start(const QByteArray& rtf, QTextDocument& document, int paragraphs)
{
    installFontSubstitutions();
    reader_.reset();
    document.clear();
    if (!startsRtf(rtf)) return ReadResult::NotRtf;
    document_ = &document;
    const qsizetype start = rtf.indexOf('{');
    reader_ = std::make_unique<Reader>(rtf, start, document, true);
    ReadResult result = step(paragraphs);
    if (result == ReadResult::Ok && reader_) {
        // The rest is checked now, so that a fault anywhere refuses the whole input.
        result = caught([&] { Reader(rtf, start, document, false).readOn(kAllParagraphs); });
        if (result != ReadResult::Ok) {
            reader_.reset();
            document.clear();
        }
    }
    return result;
}

ReadResult ReadInSteps::readOn(int paragraphs) { return reader_ ? step(paragraphs) : ReadResult::Ok; }

ReadResult ReadInSteps::step(int paragraphs)
{
    QTextDocument& document = *document_;
    // One edit and no undo history, like loading HTML. With no page size Qt
    // lays nothing out at the end of the edit; given back, it lays out
    // lazily, only as far as the drawing asks.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    const QSizeF page = document.pageSize();
    document.setPageSize(QSizeF(0, 0));
    QTextCursor edit(&document);
    edit.beginEditBlock();
    const ReadResult result = caught([&] {
        if (reader_->readOn(paragraphs)) reader_.reset();
    });
    edit.endEditBlock();
    if (result != ReadResult::Ok) {
        reader_.reset();
        document.clear();
    }
    document.setPageSize(page);
    document.setUndoRedoEnabled(undo);
    return result;
}

ReadResult read(const QString& rtf, QTextDocument& document) { return read(pw::cp936::encode(rtf), document); }

}  // namespace pw::rtf
