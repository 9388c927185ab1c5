#pragma once
// A small XML document module on libxml2 for the XML serializer: parsing
// from memory into a plain element tree, and rendering such a tree in one
// fixed form. Parsing loads nothing from outside the given bytes: no
// network, no external entity, and a document type declaration is refused
// outright, so no entity is ever declared or expanded. Errors are taken
// from the call's own parser context; nothing is printed.
//
// Bounds: the tree is built straight from the parser's events (no libxml2
// tree), so a parse holds the input and the tree only, at most about 8.5
// times the input for the serializer's documents; an element may have at most
// kMaxAttributes attributes; libxml2 caps nesting at 256 and one text or
// name at 10 MB. Running out of memory raises the out-of-memory error.

#include "keelbase/core/Api.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace keelbase::xml {

// An element: tag and attribute names as written (with a prefix, when
// there is one), its own character data, and its child elements. Comments
// and processing instructions are not kept.
struct KEELBASE_API Element {
    QString tag;
    std::vector<std::pair<QString, QString>> attributes;  // in document order
    QString text;
    std::vector<std::unique_ptr<Element>> children;

    explicit Element(QString tagName = {}) : tag(std::move(tagName)) {}

    // The value of the attribute of exactly that name; nullptr when absent.
    const QString* attribute(QStringView name) const;
    Element& setAttribute(QString name, QString value);
    Element& append(QString tagName);
    // The first child element whose attribute attr equals value (and whose
    // tag is tagName, unless that is empty), compared as plain text.
    Element* findChild(QStringView tagName, QStringView attr, QStringView value) const;
};

inline constexpr int kMaxAttributes = 1024;

// The first error the parser met: its own message (ending with a line
// break), its line and column (1-based), and the bytes of that line around
// the place, at most 40 to either side.
struct KEELBASE_API ParseFailure {
    QString message;
    int line = 0;
    int column = 0;
    QByteArray quote;
};

struct KEELBASE_API Parsed {
    std::unique_ptr<Element> root;
    std::optional<ParseFailure> failure;  // set exactly when root is not
};

enum class Encoding {
    Utf8,      // the bytes are UTF-8, whatever the declaration names
    Declared,  // from the byte-order mark or the declaration (UTF-8 by default)
};

KEELBASE_API Parsed parse(const QByteArray& bytes, Encoding encoding);

// `<?xml version="1.0"?>`, CR LF, the element on one line, CR LF.
// Attributes in their order, in double quotes; an element without content
// in the short form. "&", "<" and ">" are escaped in text, CR as "&#13;";
// "&", "<", '"', CR, LF and TAB in attribute values. Every text must pass
// isXmlText.
KEELBASE_API QString render(const Element& root);

// True when XML 1.0 can carry every character of the text: no control
// other than TAB, LF and CR, no U+FFFE or U+FFFF, no lone surrogate.
KEELBASE_API bool isXmlText(QStringView text);

}  // namespace keelbase::xml
