#include "keelbase/serial/XmlDocument.h"

#include "platform/Error.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <climits>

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

struct Capture {
    std::optional<ParseFailure> first;
};

Capture& captureOf(void* userData) { return *static_cast<Capture*>(static_cast<xmlParserCtxtPtr>(userData)->_private); }

void onError(void* userData, xmlErrorPtr e)
{
    Capture& c = captureOf(userData);
    if (c.first || !e || e->level < XML_ERR_ERROR) return;
    QString message = e->message ? QString::fromUtf8(e->message) : QStringLiteral("Unknown error\n");
    if (!message.endsWith(u'\n')) message += u'\n';
    c.first = ParseFailure{message, e->line, e->int2};
}

// A document type declaration could declare entities, or name files and
// addresses to fetch: our documents never carry one, so none is read.
void onDoctype(void* userData, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto ctxt = static_cast<xmlParserCtxtPtr>(userData);
    Capture& c = captureOf(userData);
    if (!c.first)
        c.first = ParseFailure{QStringLiteral("A document type declaration is not allowed\n"),
                               xmlSAX2GetLineNumber(ctxt), xmlSAX2GetColumnNumber(ctxt)};
    xmlStopParser(ctxt);
}

QString textOf(const xmlChar* s) { return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString(); }

QString qualified(const xmlChar* name, xmlNsPtr ns)
{
    if (ns && ns->prefix) return textOf(ns->prefix) + u':' + textOf(name);
    return textOf(name);
}

// libxml2 caps the nesting of elements, so this recursion is bounded.
void copyElement(xmlNodePtr from, Element& to)
{
    to.tag = qualified(from->name, from->ns);
    for (xmlAttrPtr a = from->properties; a; a = a->next) {
        xmlChar* value = xmlNodeListGetString(from->doc, a->children, 1);
        to.setAttribute(qualified(a->name, a->ns), textOf(value));
        xmlFree(value);
    }
    for (xmlNodePtr n = from->children; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE)
            copyElement(n, to.append({}));
        else if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE)
            to.text += textOf(n->content);
    }
}

}  // namespace

Parsed parse(const QByteArray& bytes, Encoding encoding)
{
    static const bool initialised = (xmlInitParser(), true);
    (void)initialised;
    Parsed result;
    if (bytes.isEmpty() || bytes.size() > INT_MAX) {
        result.failure = ParseFailure{
            bytes.isEmpty() ? QStringLiteral("Document is empty\n") : QStringLiteral("The document is too large\n"), 1,
            1};
        return result;
    }
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(bytes.constData(), int(bytes.size()));
    if (!ctxt) pw::raise(pw::err::kOutOfMemory);
    // Never NOENT, DTDLOAD, DTDATTR, DTDVALID, XINCLUDE or HUGE.
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    if (encoding == Encoding::Utf8) options |= XML_PARSE_IGNORE_ENC;
    xmlCtxtUseOptions(ctxt, options);
    Capture capture;
    ctxt->_private = &capture;
    ctxt->sax->serror = onError;
    ctxt->sax->internalSubset = onDoctype;
    ctxt->sax->externalSubset = nullptr;
    xmlParseDocument(ctxt);
    xmlDocPtr doc = ctxt->myDoc;
    ctxt->myDoc = nullptr;
    const bool ok = ctxt->wellFormed && !capture.first && doc && xmlDocGetRootElement(doc);
    xmlFreeParserCtxt(ctxt);
    if (ok) {
        result.root = std::make_unique<Element>();
        copyElement(xmlDocGetRootElement(doc), *result.root);
    } else {
        result.failure =
            capture.first ? *capture.first : ParseFailure{QStringLiteral("The document is not well-formed\n"), 1, 1};
    }
    xmlFreeDoc(doc);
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
