#include "keelbase/serial/XmlDocument.h"

#include "keelbase/serial/LibXml2.h"
#include "platform/Error.h"

#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <QHash>

#include <algorithm>
#include <new>

namespace keelbase::xml {

const QString* Element::attribute(QStringView name) const
{
    for (const auto& [key, value] : attributes)
        if (key == name) return &value;
    return nullptr;
}

Element& Element::setAttribute(QString name, QString value)
{
    attributes.emplace_back(std::move(name), std::move(value));
    return *this;
}

Element& Element::append(QString tagName)
{
    children.push_back(std::make_unique<Element>(std::move(tagName)));
    return *children.back();
}

Element* Element::findChild(QStringView tagName, QStringView attr, QStringView value) const
{
    for (const auto& child : children) {
        if (!tagName.isEmpty() && child->tag != tagName) continue;
        const QString* v = child->attribute(attr);
        if (v && *v == value) return child.get();
    }
    return nullptr;
}

// ---------------------------------------------------------------- parsing

namespace {

// The parse runs on libxml2's SAX2 callbacks and builds the element tree
// directly, with no libxml2 tree in between; the input is fed in chunks and
// tag and attribute names are shared between elements, so the tree is the
// only large thing held. No exception crosses libxml2: a callback that runs
// out of memory stops the parser and the parse raises afterwards.
constexpr int kChunkBytes = 256 * 1024;
// An error quotes its line at most this many bytes to either side of the place.
constexpr int kQuoteBytes = 40;

const libxml2::Functions& x2() { return libxml2::loaded(); }

struct Build {
    xmlParserCtxtPtr ctxt = nullptr;
    std::optional<ParseFailure> first;
    bool outOfMemory = false;
    std::unique_ptr<Element> root;
    std::vector<Element*> open;
    // Tag and attribute names, shared; keyed by libxml2's own copies, which
    // its dictionary keeps one of for each name during the parse.
    QHash<std::pair<const xmlChar*, const xmlChar*>, QString> names;
};

// Null while the context is still being made: libxml2 may report an
// encoding error before the parse is tied to its build.
Build* buildOf(void* userData) { return static_cast<Build*>(static_cast<xmlParserCtxtPtr>(userData)->_private); }

// The bytes of the current line around the parser's place, at most
// kQuoteBytes to either side.
QByteArray quoteAt(xmlParserCtxtPtr ctxt)
{
    const xmlParserInputPtr in = ctxt ? ctxt->input : nullptr;
    if (!in || !in->base || !in->cur || !in->end) return {};
    const auto* base = reinterpret_cast<const char*>(in->base);
    const auto* cur = reinterpret_cast<const char*>(in->cur);
    const auto* end = reinterpret_cast<const char*>(in->end);
    const char* from = cur;
    while (from > base && cur - from < kQuoteBytes && from[-1] != '\n') --from;
    const char* to = cur;
    while (to < end && to - cur < kQuoteBytes && *to != '\n') ++to;
    QByteArray line(from, to - from);
    if (line.endsWith('\r')) line.chop(1);
    return line;
}

void fail(Build& b, QString message, int line, int column)
{
    if (b.first) return;
    if (!message.endsWith(u'\n')) message += u'\n';
    b.first = ParseFailure{std::move(message), line, column, quoteAt(b.ctxt)};
}

// Runs a callback's work, once no error has been met; running out of
// memory stops the parser.
template <class F>
void guarded(void* userData, F&& work)
{
    Build* b = buildOf(userData);
    if (!b || b->first || b->outOfMemory) return;
    try {
        work(*b);
    } catch (const std::bad_alloc&) {
        b->outOfMemory = true;
        x2().xmlStopParser(b->ctxt);
    }
}

void onError(void* userData, xmlErrorPtr e)
{
    if (!e || e->level < XML_ERR_ERROR) return;
    guarded(userData, [e](Build& b) {
        if (e->code == XML_ERR_NO_MEMORY) b.outOfMemory = true;
        fail(b, e->message ? QString::fromUtf8(e->message) : QStringLiteral("Unknown error\n"), e->line, e->int2);
    });
}

// A document type declaration could declare entities, or name files and
// addresses to fetch: our documents never carry one, so none is read.
void onDoctype(void* userData, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto ctxt = static_cast<xmlParserCtxtPtr>(userData);
    guarded(userData, [ctxt](Build& b) {
        fail(b, QStringLiteral("A document type declaration is not allowed\n"), x2().xmlSAX2GetLineNumber(ctxt),
             x2().xmlSAX2GetColumnNumber(ctxt));
    });
    x2().xmlStopParser(ctxt);
}

QString nameOf(Build& b, const xmlChar* prefix, const xmlChar* local)
{
    auto it = b.names.constFind({prefix, local});
    if (it == b.names.constEnd()) {
        QString name = QString::fromUtf8(reinterpret_cast<const char*>(local));
        if (prefix) name.prepend(QString::fromUtf8(reinterpret_cast<const char*>(prefix)) + u':');
        it = b.names.insert({prefix, local}, name);
    }
    return *it;
}

void onStart(void* userData, const xmlChar* local, const xmlChar* prefix, const xmlChar*, int, const xmlChar**,
             int attributeCount, int, const xmlChar** attributes)
{
    guarded(userData, [&](Build& b) {
        Element* e = b.open.empty() ? (b.root = std::make_unique<Element>()).get() : &b.open.back()->append({});
        b.open.push_back(e);
        e->tag = nameOf(b, prefix, local);
        e->attributes.reserve(size_t(attributeCount));
        // Five pointers each: local name, prefix, URI, value, value end.
        for (int i = 0; i < attributeCount; ++i) {
            const xmlChar** a = attributes + 5 * i;
            QString value = QString::fromUtf8(reinterpret_cast<const char*>(a[3]), a[4] - a[3]);
            // The parser leaves an ampersand as "&#38;" for a tree builder to resolve.
            if (value.contains(u'&')) value.replace(QStringLiteral("&#38;"), QStringLiteral("&"));
            e->setAttribute(nameOf(b, a[1], a[0]), std::move(value));
        }
    });
}

void onEnd(void* userData, const xmlChar*, const xmlChar*, const xmlChar*)
{
    guarded(userData, [](Build& b) {
        if (!b.open.empty()) b.open.pop_back();
    });
}

void onText(void* userData, const xmlChar* text, int size)
{
    guarded(userData, [&](Build& b) {
        if (!b.open.empty()) b.open.back()->text += QString::fromUtf8(reinterpret_cast<const char*>(text), size);
    });
}

// Counts the attributes of each start tag in the bytes before libxml2 sees
// them: its check for repeated names is quadratic in their number.
class AttributeCounter {
public:
    // False once a start tag has more than kMaxAttributes.
    bool scan(const char* data, qsizetype size)
    {
        for (qsizetype i = 0; i < size; ++i) {
            const char c = data[i];
            switch (state_) {
                case State::Content:
                    if (c == '<') state_ = State::Open;
                    break;
                case State::Open:
                    state_ = c == '!' ? State::Bang : c == '?' ? State::Instruction : State::Tag;
                    if (state_ == State::Tag) count_ = 0;
                    if (c == '>') state_ = State::Content;
                    break;
                case State::Bang:
                    state_ = c == '-' ? State::Comment : c == '[' ? State::CData : State::Declaration;
                    run_ = 0;
                    break;
                case State::Comment:
                case State::CData:
                    // "-->" or "]]>": run_ counts the dashes or brackets just before.
                    if (c == '>' && run_ >= 2) state_ = State::Content;
                    run_ = c == (state_ == State::Comment ? '-' : ']') ? run_ + 1 : 0;
                    break;
                case State::Instruction:
                    if (c == '>' && last_ == '?') state_ = State::Content;
                    break;
                case State::Declaration:
                    if (c == '>') state_ = State::Content;
                    break;
                case State::Tag:
                    if (c == '"' || c == '\'') {
                        quote_ = c;
                        state_ = State::Value;
                    } else if (c == '=' && ++count_ > kMaxAttributes) {
                        return false;
                    } else if (c == '>') {
                        state_ = State::Content;
                    }
                    break;
                case State::Value:
                    if (c == quote_) state_ = State::Tag;
                    break;
            }
            last_ = c;
        }
        return true;
    }

private:
    enum class State { Content, Open, Bang, Comment, CData, Instruction, Declaration, Tag, Value };
    State state_ = State::Content;
    int count_ = 0;
    int run_ = 0;
    char quote_ = 0;
    char last_ = 0;
};

}  // namespace

Parsed parse(const QByteArray& bytes, Encoding encoding)
{
    Parsed result;
    QString unloaded;
    if (!libxml2::load(&unloaded)) {
        result.failure = ParseFailure{unloaded + u'\n', 1, 1, {}};
        return result;
    }
    if (bytes.size() < 4) {
        result.failure = ParseFailure{QStringLiteral("Document is empty\n"), 1, 1, bytes};
        if (!bytes.isEmpty()) result.failure->message = QStringLiteral("The document is not well-formed\n");
        return result;
    }
    xmlSAXHandler sax{};
    x2().xmlSAXVersion(&sax, 2);
    sax.startElementNs = onStart;
    sax.endElementNs = onEnd;
    sax.characters = onText;
    sax.cdataBlock = onText;
    sax.ignorableWhitespace = onText;
    sax.serror = onError;
    sax.internalSubset = onDoctype;
    sax.externalSubset = nullptr;
    sax.comment = nullptr;
    sax.processingInstruction = nullptr;
    sax.reference = nullptr;
    Build build;
    // The first four bytes tell the encoding (a byte-order mark, or "<?xm" in UTF-16 or UTF-8).
    xmlParserCtxtPtr ctxt = x2().xmlCreatePushParserCtxt(&sax, nullptr, bytes.constData(), 4, nullptr);
    if (!ctxt) pw::raise(pw::err::kOutOfMemory);
    build.ctxt = ctxt;
    ctxt->_private = &build;
    // Never NOENT, DTDLOAD, DTDATTR, DTDVALID, XINCLUDE or HUGE.
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    if (encoding == Encoding::Utf8) options |= XML_PARSE_IGNORE_ENC;
    x2().xmlCtxtUseOptions(ctxt, options);
    AttributeCounter attributes;
    bool tooManyAttributes = !attributes.scan(bytes.constData(), 4);
    for (qsizetype at = 4; !tooManyAttributes && !build.first && !build.outOfMemory;) {
        const int size = int(std::min<qsizetype>(kChunkBytes, bytes.size() - at));
        if (!attributes.scan(bytes.constData() + at, size)) {
            tooManyAttributes = true;
            break;
        }
        const bool last = at + size == bytes.size();
        x2().xmlParseChunk(ctxt, bytes.constData() + at, size, last);
        if (last || ctxt->disableSAX) break;
        at += size;
    }
    if (tooManyAttributes)
        fail(build, QStringLiteral("An element has more than %1 attributes\n").arg(kMaxAttributes),
             x2().xmlSAX2GetLineNumber(ctxt), x2().xmlSAX2GetColumnNumber(ctxt));
    const bool ok = ctxt->wellFormed && !build.first && !build.outOfMemory && build.root;
    x2().xmlFreeDoc(ctxt->myDoc);  // the document node SAX2 made at the start; it holds no elements
    ctxt->myDoc = nullptr;
    x2().xmlFreeParserCtxt(ctxt);
    if (build.outOfMemory) pw::raise(pw::err::kOutOfMemory);
    if (ok) {
        result.root = std::move(build.root);
    } else {
        result.failure =
            build.first ? *build.first : ParseFailure{QStringLiteral("The document is not well-formed\n"), 1, 1, {}};
    }
    return result;
}

// ---------------------------------------------------------------- rendering

namespace {

void appendText(QString& out, const QString& text, bool attribute)
{
    for (QChar c : text) {
        switch (c.unicode()) {
            case u'&': out += u"&amp;"; break;
            case u'<': out += u"&lt;"; break;
            case u'>': out += attribute ? u">" : u"&gt;"; break;
            case u'"': out += attribute ? u"&quot;" : u"\""; break;
            case u'\r': out += u"&#13;"; break;
            case u'\n': out += attribute ? u"&#10;" : u"\n"; break;
            case u'\t': out += attribute ? u"&#9;" : u"\t"; break;
            default: out += c;
        }
    }
}

void renderElement(QString& out, const Element& e)
{
    out += u'<';
    out += e.tag;
    for (const auto& [name, value] : e.attributes) {
        out += u' ';
        out += name;
        out += u"=\"";
        appendText(out, value, true);
        out += u'"';
    }
    if (e.text.isEmpty() && e.children.empty()) {
        out += u"/>";
        return;
    }
    out += u'>';
    appendText(out, e.text, false);
    for (const auto& child : e.children) renderElement(out, *child);
    out += u"</";
    out += e.tag;
    out += u'>';
}

}  // namespace

QString render(const Element& root)
{
    QString out = QStringLiteral("<?xml version=\"1.0\"?>\r\n");
    renderElement(out, root);
    out += u"\r\n";
    return out;
}

bool isXmlText(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') return false;
        if (c == 0xFFFE || c == 0xFFFF) return false;
        if (QChar::isLowSurrogate(c)) return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate()) return false;
            ++i;
        }
    }
    return true;
}

}  // namespace keelbase::xml
