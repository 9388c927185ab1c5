/*
 * Turns a SHAPE command text into a tree of queries and runs that tree into one nested record set.
 * ShapeParser walks the token list by recursive descent and reports trouble by throwing a
 * ShapeSyntaxError, which parseShapeCommand turns into error text. runShapeCommand then puts the
 * whole tree through the statement check before the first query goes to the runner. runShapeNode
 * works depth first: it runs a node's query, builds the finished rows of a child, groups them by
 * relation key and appends them to the parent rows as chapters.
 */
#include "platform/data/ShapeCommand.h"

#include "platform/Error.h"
#include "platform/data/SqlTokens.h"
#include "platform/data/StatementCheck.h"

#include <QHash>

namespace pw::data {

namespace {

// Commands nest no deeper than the record set's binary form keeps chapters,
// so a hostile text cannot exhaust the stack.
constexpr int kMaxShapeNesting = 16;

// Tokens that carry no grammar. The parser steps over them between symbols, yet they stay in a
// query's text because braced() slices the source.
bool isQuietToken(const sql::Token& t)
{
    return t.kind == sql::TokenKind::Blank || t.kind == sql::TokenKind::LineComment ||
           t.kind == sql::TokenKind::BlockComment;
}

// Thrown by ShapeParser::fail with the message already formatted, and caught in parseShapeCommand.
struct ShapeSyntaxError {
    QString text;
};

class ShapeParser {
public:
    // Keeps a reference to the text, which must outlive the parser, since braced() cuts the
    // queries out of it. The tokenizer's closed flag is dropped here, so parseShapeCommand tests
    // it beforehand.
    explicit ShapeParser(const QString& text) : text_(text), tokens_(sql::tokenize(text).items) {}

    ShapeNode parseAll()
    {
        ShapeNode root = command(0);
        skipQuiet();
        // Only blanks and comments may follow the root command, so a trailing ";" is refused too.
        if (at_ < tokens_.size()) fail(QStringLiteral("the end of the command"));
        return root;
    }

private:
    ShapeNode command(int nesting)
    {
        // The root counts as 0, so sixteen commands may nest inside it and the seventeenth fails.
        if (nesting > kMaxShapeNesting) fail(QStringLiteral("commands nest too deeply"));
        expectKeyword(u"SHAPE");
        ShapeNode node;
        node.query = braced();
        // Without APPEND the node is a leaf, and runShapeNode hands back its result untouched.
        if (!peekKeyword(u"APPEND")) return node;
        ++at_;
        do {
            node.children.push_back(child(nesting));
        } while (takePunct(u","));
        return node;
    }

    // Reads one child with its relation. For a nested command, command() returns a node whose own
    // children are already in place, and that same node gains the relate pairs and the alias here.
    ShapeNode child(int nesting)
    {
        expectPunct(u"(");
        ShapeNode node;
        skipQuiet();
        // The first symbol tells a nested command from a plain query. The nested command has a
        // parenthesis of its own, closed before RELATE.
        if (peekPunct(u"(")) {
            ++at_;
            node = command(nesting + 1);
            expectPunct(u")");
        } else {
            node.query = braced();
        }
        expectKeyword(u"RELATE");
        do {
            QString parentColumn = name(QStringLiteral("a parent column after RELATE"));
            expectKeyword(u"TO");
            QString childColumn = name(QStringLiteral("a child column after TO"));
            node.relate.emplace_back(std::move(parentColumn), std::move(childColumn));
        } while (takePunct(u","));
        expectPunct(u")");
        expectKeyword(u"AS");
        node.alias = name(QStringLiteral("an alias after AS"));
        return node;
    }

    // The text between a "{" and its matching "}".
    QString braced()
    {
        expectPunct(u"{");
        // expectPunct has just moved past the "{", so at_ - 1 is that token. For {select 1} at
        // character 0, begin is 1 and the closer starts at 9, which gives mid(1, 8): the source
        // text with its blanks and comments.
        const qsizetype begin = tokens_[at_ - 1].start + 1;
        int open = 1;
        for (; at_ < tokens_.size(); ++at_) {
            const sql::Token& t = tokens_[at_];
            if (t.kind != sql::TokenKind::Punct) continue;
            if (t.text == u"{") ++open;
            // An inner pair keeps the count above 0: for {a {b} c} it goes 1, 2, 1, 0. The
            // increment in the index leaves at_ behind the closing brace for the next symbol.
            if (t.text == u"}" && --open == 0) return text_.mid(begin, tokens_[at_++].start - begin);
        }
        fail(QStringLiteral("a \"}\" closing the query at %1").arg(begin - 1));
    }

    QString name(const QString& what)
    {
        skipQuiet();
        if (at_ < tokens_.size()) {
            const sql::Token& t = tokens_[at_];
            switch (t.kind) {
                case sql::TokenKind::Word:
                    // A bare grammar word is not a name, so a column left out before TO is
                    // reported at that place and TO is not swallowed as the column. In brackets or
                    // quotes, as in [TO], the same word passes.
                    if (isReserved(t)) break;
                    ++at_;
                    return t.text;
                case sql::TokenKind::BracketName:
                case sql::TokenKind::QuotedName:
                    ++at_;
                    return sql::nameOf(t.text, t.kind);
                default: break;
            }
        }
        fail(what);
    }

    static bool isReserved(const sql::Token& t)
    {
        for (QStringView word : {u"SHAPE", u"APPEND", u"RELATE", u"TO", u"AS"})
            if (sql::isKeyword(t, word)) return true;
        return false;
    }

    void skipQuiet()
    {
        while (at_ < tokens_.size() && isQuietToken(tokens_[at_])) ++at_;
    }
    // Moves at_ past blanks and comments even when the answer is false; the symbol itself stays
    // for the caller to take.
    bool peekKeyword(QStringView word)
    {
        skipQuiet();
        return at_ < tokens_.size() && sql::isKeyword(tokens_[at_], word);
    }
    bool peekPunct(QStringView punct)
    {
        skipQuiet();
        return at_ < tokens_.size() && tokens_[at_].kind == sql::TokenKind::Punct && tokens_[at_].text == punct;
    }
    bool takePunct(QStringView punct)
    {
        if (!peekPunct(punct)) return false;
        ++at_;
        return true;
    }
    void expectKeyword(QStringView word)
    {
        if (!peekKeyword(word)) fail(word.toString());
        ++at_;
    }
    void expectPunct(QStringView punct)
    {
        if (!takePunct(punct)) fail(QStringLiteral("\"%1\"").arg(punct));
    }

    // Being noreturn, it lets braced() and name() end here without a value. The position reported
    // is that of the next meaningful token, or the text's length when the input has run out.
    [[noreturn]] void fail(const QString& expected)
    {
        skipQuiet();
        const qsizetype where = at_ < tokens_.size() ? tokens_[at_].start : text_.size();
        throw ShapeSyntaxError{QStringLiteral("The SHAPE command cannot be read at character %1: %2 expected.")
                                   .arg(where)
                                   .arg(expected)};
    }

    const QString& text_;
    std::vector<sql::Token> tokens_;
    size_t at_ = 0;
};

// Every query of the tree, checked before any runs.
QString refusalOfShapeQueries(const ShapeNode& node)
{
    // An empty answer means accepted. A node is tested before its children, and the first refusal
    // ends the walk. The two-argument arg() fills both places at once, so a "%2" inside the quoted
    // query is left alone.
    if (QString why = refusalOfStatement(node.query); !why.isEmpty())
        return QStringLiteral("The SHAPE command's query \"%1\" is refused: %2").arg(node.query.left(80), why);
    for (const ShapeNode& child : node.children)
        if (QString why = refusalOfShapeQueries(child); !why.isEmpty()) return why;
    return {};
}

StatementResult shapeFailure(int32_t number, const QString& text)
{
    StatementResult r;
    r.errorNumber = number;
    r.errorText = text;
    return r;
}

// A number's key text: its value as a decimal, whatever its kind.
QString relateNumberText(const Variant& value)
{
    if (value.type() == vt::Integer || value.type() == vt::Long || value.type() == vt::Byte)
        return QString::number(value.toLong());
    // A value the decimal type cannot hold raises Error and falls back to 17 significant digits,
    // enough to tell two different doubles apart.
    try {
        QString part = value.toDecimal().toString();
        // Negative zero and zero are equal by value, so they must give the same key text.
        return part == u"-0" ? QStringLiteral("0") : part;
    } catch (const Error&) {
        // Past the decimal's range: only an equal double relates.
        return QString::number(value.toDouble(), 'g', 17);
    }
}

// One part of a relation key: numbers by value whatever their kind, texts
// exactly; false for Null, which relates nothing.
bool appendRelateKeyPart(QString& key, const Variant& value)
{
    // Empty, object and error values relate nothing either. A child row with one of them in a
    // relation column stays out of the index, and a parent row with one gets an empty chapter.
    if (value.isNull() || value.isEmpty() || value.isObject() || value.isError()) return false;
    QString part;
    QChar kind;
    if (value.isNumber()) {
        kind = u'N';
        part = relateNumberText(value);
    } else if (value.type() == vt::Date) {
        kind = u'D';
        part = QString::number(value.toDate().days, 'g', 17);
    } else if (value.isByteArray()) {
        kind = u'B';
        part = QString::fromLatin1(value.toBytes().toHex());
    } else {
        kind = u'S';
        part = value.toString();
    }
    // Kind and length first, so that no two parts run into each other.
    key += kind;
    // The texts "ab" and "c" give S2:abS1:c, while "a" and "bc" give S1:aS2:bc. Without the
    // lengths and kinds both rows would have the key abc.
    key += QString::number(part.size());
    key += u':';
    key += part;
    return true;
}

// A relation key: one whole number (the common case of one integer key
// column, hashed as a number), or the joined parts as text.
struct RelateKey {
    // Says which of the other two members counts: number when true, text when false.
    bool whole = false;
    qint64 number = 0;
    QString text;
};

// Fills key for one row and answers false when the row relates to nothing. The caller reuses one
// key object for many rows, so whole and text are reset first; number may keep an old value, which
// is not read while whole is false.
bool relateKeyOf(const std::vector<Variant>& row, const std::vector<int>& columns, RelateKey& key)
{
    key.whole = false;
    key.text.clear();
    // Both sides of a relation name the same number of columns, so parent and child keys take the
    // same path here and can meet in the index.
    if (columns.size() == 1) {
        const Variant& value = row[size_t(columns.front())];
        if (value.type() == vt::Integer || value.type() == vt::Long || value.type() == vt::Byte) {
            key.whole = true;
            key.number = value.toLong();
            return true;
        }
        if (value.isNumber()) {
            // A whole number of another kind relates to the same integer.
            bool ok = false;
            // A fraction such as 2.5 does not read as an integer and goes on to the text key
            // N3:2.5, as does a whole number beyond 64 bits.
            key.number = relateNumberText(value).toLongLong(&ok);
            if (ok) {
                key.whole = true;
                return true;
            }
        }
    }
    // Several columns join their parts in RELATE order: a Long 12 and the text ab give N2:12S2:ab.
    // One part that cannot relate rules out the whole row.
    for (int column : columns)
        if (!appendRelateKeyPart(key.text, row[size_t(column)])) return false;
    return true;
}

// Child rows by key.
class RelateIndex {
public:
    void add(const RelateKey& key, size_t row)
    {
        if (key.whole)
            byNumber_[key.number].push_back(row);
        else
            byText_[key.text].push_back(row);
    }
    // The answer points into the index, so it holds while the index lives and gains no further
    // row. runShapeNode finishes adding before its first find. Null means no child row has this
    // key.
    const std::vector<size_t>* find(const RelateKey& key) const
    {
        if (key.whole) {
            auto found = byNumber_.constFind(key.number);
            return found == byNumber_.cend() ? nullptr : &*found;
        }
        auto found = byText_.constFind(key.text);
        return found == byText_.cend() ? nullptr : &*found;
    }

private:
    // Whole-number keys and text keys live apart, so the number 5 and the text "5" do not relate.
    QHash<qint64, std::vector<size_t>> byNumber_;
    QHash<QString, std::vector<size_t>> byText_;
};

// Copies a row together with its chapters, down through every nested level. A plain copy would
// still refer to the same nested record sets, and two parents would then share them. The field
// lists stay shared, and a chapter field without a record set is left as copied.
std::vector<Variant> withOwnChapters(const std::vector<Variant>& row, const std::vector<FieldInfo>& fields)
{
    std::vector<Variant> copy = row;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].type != ft::Chapter) continue;
        Ref<Recordset> chapter = refCast<Recordset>(copy[i].toObject());
        if (!chapter) continue;
        std::vector<std::vector<Variant>> rows;
        for (const std::vector<Variant>& inner : chapter->rowsInView())
            rows.push_back(withOwnChapters(inner, chapter->fieldInfos()));
        copy[i] = Variant(Recordset::fromRows(chapter->sharedFieldInfos(), std::move(rows)));
    }
    return copy;
}

// Answers the node's rows with a chapter field per child, or the first failure met, after which no
// further query runs. The recursion finishes a child first, so its rows already carry their own
// chapters when they are related here.
StatementResult runShapeNode(const ShapeNode& node, const StatementRunner& run)
{
    StatementResult parent = run(node.query);
    if (!parent.succeeded || node.children.empty()) return parent;
    if (!parent.rows)
        return shapeFailure(kErrSyntax, QStringLiteral("The SHAPE command's query \"%1\" answers no rows.")
                                            .arg(node.query.left(80)));
    // The fields are copied and the rows taken out so that both can grow by a column per child,
    // while parent.rows still serves the name lookups below.
    std::vector<FieldInfo> fields = parent.rows->fieldInfos();
    std::vector<std::vector<Variant>> rows = parent.rows->takeRowsInView();
    for (const ShapeNode& child : node.children) {
        StatementResult related = runShapeNode(child, run);
        if (!related.succeeded) return related;
        if (!related.rows)
            return shapeFailure(kErrSyntax, QStringLiteral("The SHAPE command's query \"%1\" answers no rows.")
                                                .arg(child.query.left(80)));
        // fields already holds the chapters of earlier children, so two children with the same
        // alias are refused here as well.
        for (const FieldInfo& field : fields)
            if (field.name.compare(child.alias, Qt::CaseInsensitive) == 0)
                return shapeFailure(kErrSyntax,
                                    QStringLiteral("The SHAPE alias \"%1\" names a column already there.").arg(child.alias));
        std::vector<int> parentColumns, childColumns;
        for (const auto& [parentName, childName] : child.relate) {
            // Parent names are looked up among the query's own columns. Chapters are appended
            // behind those, so p stays right for the grown rows, and an earlier child's alias
            // cannot serve as a relation column.
            const int p = parent.rows->fieldIndex(parentName), c = related.rows->fieldIndex(childName);
            if (p < 0 || c < 0)
                return shapeFailure(kErrSyntax, QStringLiteral("The SHAPE command relates an unknown column \"%1\".")
                                                    .arg(p < 0 ? parentName : childName));
            parentColumns.push_back(p);
            childColumns.push_back(c);
        }
        // Every chapter of this child shares one field list.
        const Recordset::FieldList childFieldList = related.rows->sharedFieldInfos();
        const std::vector<FieldInfo>& childFields = *childFieldList;
        std::vector<std::vector<Variant>> childRows = related.rows->takeRowsInView();
        RelateIndex index;
        RelateKey key;
        for (size_t i = 0; i < childRows.size(); ++i)
            if (relateKeyOf(childRows[i], childColumns, key)) index.add(key, i);
        // Each parent row's related child rows; a child row goes into its
        // last chapter as it is and into every earlier one as a copy with
        // chapters of its own.
        std::vector<const std::vector<size_t>*> matches(rows.size(), nullptr);
        // The number of chapters still waiting for each child row. It is counted in full before a
        // row is moved, because a row moved out too early could not be copied for a later parent.
        std::vector<int> placementsLeft(childRows.size(), 0);
        for (size_t r = 0; r < rows.size(); ++r)
            if (relateKeyOf(rows[r], parentColumns, key))
                if (const std::vector<size_t>* found = index.find(key)) {
                    matches[r] = found;
                    for (size_t i : *found) ++placementsLeft[i];
                }
        for (size_t r = 0; r < rows.size(); ++r) {
            std::vector<std::vector<Variant>> chapterRows;
            if (matches[r]) {
                chapterRows.reserve(matches[r]->size());
                // A child row related to two parents starts at 2: the first parent brings it to 1
                // and gets a copy, the second brings it to 0 and takes the row itself. A row that
                // stays at 0 throughout appears in no chapter.
                for (size_t i : *matches[r])
                    chapterRows.push_back(--placementsLeft[i] > 0 ? withOwnChapters(childRows[i], childFields)
                                                                  : std::move(childRows[i]));
            }
            // A parent row without matches gets an empty chapter rather than none, which keeps one
            // value per field in each row.
            rows[r].push_back(Variant(Recordset::fromRows(childFieldList, std::move(chapterRows))));
        }
        fields.push_back(FieldInfo{child.alias, ft::Chapter, 0, true});
    }
    parent.rows = Recordset::fromRows(std::move(fields), std::move(rows));
    return parent;
}

}  // namespace

bool isShapeCommand(const QString& text)
{
    // Asked of every statement run: the first word decides, and a statement
    // that starts with a letter needs no scan of the rest.
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    // Reads a word as the client lexicon does, so this shortcut and the tokenizer agree. The whole
    // word is compared, and SHAPED is not SHAPE.
    if (i < text.size() && text[i].isLetter()) {
        const QStringView rest = QStringView(text).sliced(i);
        qsizetype end = 0;
        while (end < rest.size() && (rest[end].isLetterOrNumber() || rest[end] == u'_')) ++end;
        return rest.first(end).compare(u"SHAPE", Qt::CaseInsensitive) == 0;
    }
    // A comment or anything else first: the tokenizer tells where the first word is.
    const sql::Spans spans = sql::scan(text);
    for (const sql::Span& t : spans.items)
        if (t.kind != sql::TokenKind::Blank && t.kind != sql::TokenKind::LineComment &&
            t.kind != sql::TokenKind::BlockComment)
            return sql::isKeyword(text, t, u"SHAPE");
    return false;
}

ShapeParse parseShapeCommand(const QString& text)
{
    ShapeParse out;
    sql::Tokens tokens = sql::tokenize(text);
    // An open quote or comment swallows the rest of the text, closing braces included. Reporting
    // it first names the real cause instead of a missing "}".
    if (!tokens.closed) {
        out.error = QStringLiteral("The SHAPE command cannot be read: %1.").arg(tokens.error);
        return out;
    }
    // When the parser throws, the assignment to root is not reached, so a failed parse answers an
    // empty root and ok stays false.
    try {
        out.root = ShapeParser(text).parseAll();
        out.ok = true;
    } catch (const ShapeSyntaxError& e) {
        out.error = e.text;
    }
    return out;
}

StatementResult runShapeCommand(const QString& text, const StatementRunner& run)
{
    ShapeParse parsed = parseShapeCommand(text);
    if (!parsed.ok) return shapeFailure(kErrSyntax, parsed.error);
    if (QString why = refusalOfShapeQueries(parsed.root); !why.isEmpty()) return shapeFailure(kErrSyntax, why);
    return runShapeNode(parsed.root, run);
}

}  // namespace pw::data
