/*
 * Turns a page into text by walking its objects depth first. Each object gets a Line, which
 * gathers key=value pairs and hands the text to the caller's sink, and a registered kind adds its
 * own fields to that Line through KindLine. One set of visited addresses is shared by the whole
 * walk, so shared objects and cycles do not repeat. A parent's line is ended before its children
 * are visited, which keeps the output in tree order.
 */
#include "PageDump.h"

#include "sheetcraft/model/KindRegistry.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/WsObjects.h"

#include <QSet>

namespace pgtool {

namespace {

using sheetcraft::IWSObject;

constexpr qsizetype kPiece = qsizetype(1) << 16;

// Pads with zeros but never cuts: hex(9, 2) gives "09", and a value wider than digits keeps its
// full length.
QString hex(uint32_t value, int digits) { return QString::number(value, 16).toUpper().rightJustified(digits, u'0'); }

// The cast to unsigned keeps a negative colour free of a minus sign: -1 prints as 0xFFFFFFFF.
QString colour(int32_t value) { return QStringLiteral("0x") + hex(uint32_t(value), 8); }

QString flag(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

// Qt's default format keeps six significant digits, so 1234567.0 prints as 1.23457e+06.
QString number(double value) { return QString::number(value); }

// Escapes text as quoted() does, onto out.
void appendQuoted(QString& out, QStringView text, const std::function<void(QString&)>& flush)
{
    out += u'"';
    // Printable ASCII other than the quote and "\" goes out as it is, in runs.
    const auto plain = [](char16_t c) { return c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\'; };
    // No increment here: a plain run moves i to its end, and any other character moves it by one.
    for (qsizetype i = 0; i < text.size();) {
        // A run stops at kPiece characters even if more plain text follows, so one append stays
        // bounded and flush gets its turn.
        qsizetype run = i;
        while (run < text.size() && run - i < kPiece && plain(text[run].unicode())) ++run;
        if (run > i) {
            out += text.sliced(i, run - i);
            i = run;
            if (out.size() >= kPiece) flush(out);
            continue;
        }
        const QChar c = text[i++];
        const QChar::Category category = c.category();
        if (c == u'"' || c == u'\\') {
            out += u'\\';
            out += c;
        } else if (category == QChar::Other_Control) {
            out += QStringLiteral("\\x") + hex(c.unicode(), 2);
        } else if (category == QChar::Other_Format || category == QChar::Separator_Line ||
                   category == QChar::Separator_Paragraph) {
            out += QStringLiteral("\\u") + hex(c.unicode(), 4);
        } else {
            out += c;
        }
        // A long text goes out in pieces, so a line never holds it whole.
        if (out.size() >= kPiece) flush(out);
    }
    // The closing quote is left in out unflushed; the caller sends it on or keeps it.
    out += u'"';
}

// " key=value" pairs joined as they come and handed to the sink in pieces:
// texts from the page never pass through a format string, so a "%1" in a
// name stays as it is.
class Line {
public:
    // Only a reference to the sink is kept, so the sink must outlive the Line. Nothing is sent on
    // destruction: without end(), text still held is lost.
    Line(const PageDumpSink& sink, QString start) : sink_(sink), text_(std::move(start)) {}
    Line& add(const char* key, const QString& value)
    {
        text_ += u' ' + QLatin1String(key) + u'=' + value;
        return *this;
    }
    Line& add(const char* key, int32_t value) { return add(key, QString::number(value)); }
    // Unlike add(), which only lengthens the held text, this may send what has gathered so far,
    // earlier pairs included, while the value is still being escaped.
    Line& addQuoted(const char* key, QStringView value)
    {
        text_ += u' ' + QLatin1String(key) + u'=';
        appendQuoted(text_, value, [this](QString& piece) { flush(piece); });
        return *this;
    }
    void end(QStringView tail = {})
    {
        text_ += tail;
        text_ += u'\n';
        flush(text_);
    }

private:
    // The piece is cleared once the sink returns, so a sink that needs the text later must copy
    // it.
    void flush(QString& piece)
    {
        sink_(piece);
        piece.clear();
    }
    const PageDumpSink& sink_;
    QString text_;
};

QString numbers(std::initializer_list<int32_t> values)
{
    QStringList parts;
    for (int32_t v : values) parts << QString::number(v);
    return parts.join(u',');
}

// A source type of 2 with the value a.png gives 2:"a.png"; the type stays outside the quotes.
QString location(const pw::Ref<sheetcraft::Url>& url)
{
    return url ? QString::number(url->SourceType()) + u':' + quoted(url->value()) : QStringLiteral("none");
}

// The class name without the library's prefix.
QString className(const pw::Ref<IWSObject>& o)
{
    // Takes what follows the last dot, so "Lib.Thing" gives "Thing" and a name without a dot stays
    // whole.
    if (auto persisted = pw::refCast<pw::IStreamPersistence>(o)) return persisted->ClassName().section(u'.', -1);
    if (auto persisted = pw::refCast<pw::IStreamPersistence2>(o)) return persisted->ClassName().section(u'.', -1);
    return QStringLiteral("?");
}

// A kind's own fields, as its registration describes them.
class KindLine : public sheetcraft::KindFields {
public:
    explicit KindLine(Line& line) : line_(line) {}
    void text(const char* key, QStringView value) override { line_.addQuoted(key, value); }
    void integer(const char* key, int32_t value) override { line_.add(key, value); }
    void real(const char* key, double value) override { line_.add(key, number(value)); }
    // The pgtool:: prefix is needed here and in colour(), since the plain name would find this
    // class's own member.
    void flag(const char* key, bool value) override { line_.add(key, pgtool::flag(value)); }
    void colour(const char* key, int32_t value) override { line_.add(key, pgtool::colour(value)); }
    // Goes out unquoted and unescaped, so a line break in the value would split the object's line.
    void plain(const char* key, const QString& value) override { line_.add(key, value); }

private:
    Line& line_;
};

// The lookup uses the short name from className(). A kind that is unregistered or has no describe
// function adds nothing, and the line keeps its common fields.
void addKindFields(Line& line, const pw::Ref<IWSObject>& o)
{
    const sheetcraft::KindEntry* kind = sheetcraft::findKind(className(o));
    if (!kind || !kind->describe) return;
    KindLine fields(line);
    kind->describe(*o, fields);
}

// A page read from a file may share an object or hold a cycle: each object
// is shown once, and a later place it appears says so.
using Shown = QSet<const void*>;

// Needs a non-null object; callers filter out null ones. The label is the class name, or
// "background" for the page's picture.
void objectLines(const PageDumpSink& out, Shown& shown, const pw::Ref<IWSObject>& o, int depth, const QString& label)
{
    Line line(out, QString(depth * 2, u' ') + label);
    line.add("guid", quoted(o->GUID()));
    // Goes by address, not GUID, so two objects with the same GUID are both shown in full. The
    // GUID is already on the line, which lets a reader find the earlier entry.
    if (shown.contains(o.get())) {
        line.end(QStringLiteral(" shown above"));
        return;
    }
    // Must come before the children are visited: an object that contains itself is then found here
    // on the second visit, and the recursion ends.
    shown.insert(o.get());
    const pw::Ref<sheetcraft::SuperLink> link = o->SuperLink();
    // An object without a link prints link=0:"".
    line.add("name", quoted(o->Name()))
        .add("rect", numbers({o->Left(), o->Top(), o->Width(), o->Height()}))
        .add("back", colour(o->BackColor()))
        .add("backAlpha", o->BackTransparency())
        .add("border", colour(o->BorderColor()))
        .add("borderAlpha", o->BorderTransparency())
        .add("borderWidth", o->BorderWidth())
        .add("borderStyle", o->BorderStyle())
        .add("link",
             QString::number(link ? link->Action() : 0) + u':' + quoted(link ? link->Url()->value() : QString()))
        .add("location", location(o->Url()));
    addKindFields(line, o);
    // Ended before the recursion, or the children's lines would reach the sink ahead of the rest
    // of this one.
    line.end();
    const pw::Ref<sheetcraft::WsObjects> children = o->Children();
    for (int32_t i = 0; children && i < children->Count(); ++i)
        if (const pw::Ref<IWSObject> child = children->Item(i))
            objectLines(out, shown, child, depth + 1, className(child));
}

}  // namespace

QString quoted(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    // The flush does nothing, so the text stays whole in out instead of leaving in pieces.
    appendQuoted(out, text, [](QString&) {});
    return out;
}

QString pageDump(const pw::Ref<sheetcraft::Page>& page)
{
    QString out;
    writePageDump(page, [&](QStringView piece) { out += piece; });
    return out;
}

void writePageDump(const pw::Ref<sheetcraft::Page>& page, const PageDumpSink& out)
{
    Line(out, QStringLiteral("page"))
        .add("guid", quoted(page->GUID()))
        .add("caption", quoted(page->Caption()))
        .add("size", numbers({page->Width(), page->Height()}).replace(u',', u'x'))
        .add("back", colour(page->BackColor()))
        .add("quality", flag(page->IsHighQuality()))
        .add("edit", flag(page->CanEdit()))
        .add("version", quoted(page->Version()))
        .add("memo", quoted(page->Memo()))
        .add("password", page->PassWord().isEmpty() ? QStringLiteral("none") : QStringLiteral("set"))
        .end();
    // Shared by the background and the children, so a background that is also a child gets a full
    // line first and a "shown above" line later.
    Shown shown;
    if (const pw::Ref<IWSObject> background = page->Image())
        objectLines(out, shown, background, 1, QStringLiteral("background"));
    const pw::Ref<sheetcraft::WsObjects> children = page->Children();
    for (int32_t i = 0; i < children->Count(); ++i)
        if (const pw::Ref<IWSObject> child = children->Item(i)) objectLines(out, shown, child, 1, className(child));
}

}  // namespace pgtool
