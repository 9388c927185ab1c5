#include "platform/data/Criterion.h"

#include "platform/data/SqlTokens.h"
#include "platform/data/DataErrors.h"

#include <cmath>

namespace pw::data {

struct Criterion::Node {
    enum class Kind { All, And, Or, Compare };
    enum class Op { Eq, Ne, Lt, Gt, Le, Ge, Like };
    Kind kind = Kind::All;
    std::vector<std::shared_ptr<const Node>> children;  // And, Or
    int nameIndex = -1;                                 // Compare
    Op op = Op::Eq;
    Variant literal;         // Null for a Null test
    bool nullTest = false;   // "= Null", "<> Null" or nothing after = / <>
};

namespace {

using Node = Criterion::Node;

[[noreturn]] void refuseCriterion(const QString& why)
{
    raise(kErrBadArguments, kDataSource, QStringLiteral("Invalid filter or search criterion: %1").arg(why));
}

// A number as one long double: exact for every 64-bit integer and for
// decimals of up to 64 significant bits, so distinct keys stay distinct.
long double numberKey(const Variant& v)
{
    if (v.type() == vt::Decimal) {
        Decimal d = v.toDecimal();
        long double mantissa = std::ldexp(static_cast<long double>(d.hi), 64) + static_cast<long double>(d.lo);
        long double value = mantissa / std::pow(10.0L, d.scale);
        return d.negative ? -value : value;
    }
    if (v.type() == vt::Currency) return static_cast<long double>(v.toCurrency().scaled) / Currency::kScale;
    return v.toDouble();
}

template <class T>
int order(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

std::optional<double> dateKey(const Variant& v)
{
    if (v.type() == vt::Date) return v.toDate().days;
    if (v.isString())
        if (auto d = text::parseDate(v.toString())) return d->days;
    return std::nullopt;
}

class CriterionParser {
public:
    CriterionParser(std::vector<sql::Token> tokens, std::vector<QString>& names)
        : tokens_(std::move(tokens)), names_(names)
    {
    }

    std::shared_ptr<const Node> parseAll()
    {
        if (tokens_.empty()) return std::make_shared<Node>();
        // The query objects' condition lists start with their joining word.
        if (atKeyword(u"AND") || atKeyword(u"OR")) ++at_;
        auto root = orList();
        if (at_ < tokens_.size()) refuseCriterion(QStringLiteral("unexpected \"%1\"").arg(tokens_[at_].text));
        return root;
    }

private:
    bool atEnd() const { return at_ >= tokens_.size(); }
    bool atKeyword(QStringView word) const { return !atEnd() && sql::isKeyword(tokens_[at_], word); }
    bool atPunct(QStringView p) const
    {
        return !atEnd() && tokens_[at_].kind == sql::TokenKind::Punct && tokens_[at_].text == p;
    }

    std::shared_ptr<const Node> joined(Node::Kind kind, QStringView word, std::shared_ptr<const Node> (CriterionParser::*next)())
    {
        auto first = (this->*next)();
        if (!atKeyword(word)) return first;
        auto node = std::make_shared<Node>();
        node->kind = kind;
        node->children.push_back(std::move(first));
        while (atKeyword(word)) {
            ++at_;
            node->children.push_back((this->*next)());
        }
        return node;
    }
    std::shared_ptr<const Node> orList() { return joined(Node::Kind::Or, u"OR", &CriterionParser::andList); }
    std::shared_ptr<const Node> andList() { return joined(Node::Kind::And, u"AND", &CriterionParser::primary); }

    std::shared_ptr<const Node> primary()
    {
        if (++nesting_ > kMaxNesting) refuseCriterion(QStringLiteral("parentheses nested too deeply"));
        std::shared_ptr<const Node> node;
        if (atPunct(u"(")) {
            ++at_;
            node = orList();
            if (!atPunct(u")")) refuseCriterion(QStringLiteral("a \"(\" is not closed"));
            ++at_;
        } else {
            node = comparison();
        }
        --nesting_;
        return node;
    }

    std::shared_ptr<const Node> comparison()
    {
        if (atEnd()) refuseCriterion(QStringLiteral("a field name is missing at the end"));
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::Compare;
        node->nameIndex = fieldName();
        node->op = comparisonOperator();
        // Nothing after "=" or "<>": the query objects' form of a null date.
        if (atEnd() || atPunct(u")") || atKeyword(u"AND") || atKeyword(u"OR")) {
            if (node->op != Node::Op::Eq && node->op != Node::Op::Ne)
                refuseCriterion(QStringLiteral("a value is missing after the operator"));
            node->nullTest = true;
            return node;
        }
        node->literal = literal();
        if (node->literal.isNull()) {
            if (node->op != Node::Op::Eq && node->op != Node::Op::Ne)
                refuseCriterion(QStringLiteral("Null is compared only with = or <>"));
            node->nullTest = true;
        }
        if (node->op == Node::Op::Like && !node->literal.isString())
            refuseCriterion(QStringLiteral("LIKE takes a quoted pattern"));
        return node;
    }

    int fieldName()
    {
        const sql::Token& t = tokens_[at_];
        QString name;
        if (t.kind == sql::TokenKind::BracketName)
            name = sql::nameOf(t.text, t.kind);
        else if (t.kind == sql::TokenKind::Word && !isReserved(t))
            name = t.text;
        else
            refuseCriterion(QStringLiteral("\"%1\" is not a field name").arg(t.text));
        ++at_;
        for (size_t i = 0; i < names_.size(); ++i)
            if (names_[i].compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
        names_.push_back(name);
        return static_cast<int>(names_.size() - 1);
    }

    static bool isReserved(const sql::Token& t)
    {
        for (QStringView word : {u"AND", u"OR", u"LIKE", u"NOT", u"NULL", u"TRUE", u"FALSE"})
            if (sql::isKeyword(t, word)) return true;
        return false;
    }

    Node::Op comparisonOperator()
    {
        if (atKeyword(u"LIKE")) {
            ++at_;
            return Node::Op::Like;
        }
        static const std::pair<QStringView, Node::Op> operators[] = {
            {u"=", Node::Op::Eq},  {u"<>", Node::Op::Ne}, {u"<", Node::Op::Lt},
            {u">", Node::Op::Gt},  {u"<=", Node::Op::Le}, {u">=", Node::Op::Ge},
        };
        for (auto [text, op] : operators)
            if (atPunct(text)) {
                ++at_;
                return op;
            }
        refuseCriterion(atEnd() ? QStringLiteral("an operator is missing at the end")
                                : QStringLiteral("\"%1\" is not a comparison operator").arg(tokens_[at_].text));
    }

    Variant literal()
    {
        const sql::Token& t = tokens_[at_];
        bool negative = false;
        if (atPunct(u"-") && at_ + 1 < tokens_.size() && tokens_[at_ + 1].kind == sql::TokenKind::Number) {
            negative = true;
            ++at_;
        }
        const sql::Token& v = tokens_[at_];
        ++at_;
        switch (v.kind) {
            case sql::TokenKind::Text: return v.text.mid(1, v.text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
            case sql::TokenKind::DateLiteral:
                if (auto d = text::parseDate(v.text.mid(1, v.text.size() - 2).trimmed())) return *d;
                refuseCriterion(QStringLiteral("%1 is not a date").arg(v.text));
            case sql::TokenKind::Number: {
                QString digits = negative ? u'-' + v.text : v.text;
                if (auto d = Decimal::fromText(digits)) return *d;
                if (auto n = text::parseNumber(digits)) return *n;
                refuseCriterion(QStringLiteral("%1 is out of range").arg(digits));
            }
            case sql::TokenKind::Word:
                if (sql::isKeyword(v, u"TRUE")) return true;
                if (sql::isKeyword(v, u"FALSE")) return false;
                if (sql::isKeyword(v, u"NULL")) return Variant::null();
                break;
            default: break;
        }
        refuseCriterion(QStringLiteral("\"%1\" is not a value").arg(negative ? t.text : v.text));
    }

    static constexpr int kMaxNesting = 200;
    std::vector<sql::Token> tokens_;
    std::vector<QString>& names_;
    size_t at_ = 0;
    int nesting_ = 0;
};

bool evaluate(const Node& node, const std::function<Variant(int)>& valueOf)
{
    switch (node.kind) {
        case Node::Kind::All: return true;
        case Node::Kind::And:
            for (const auto& child : node.children)
                if (!evaluate(*child, valueOf)) return false;
            return true;
        case Node::Kind::Or:
            for (const auto& child : node.children)
                if (evaluate(*child, valueOf)) return true;
            return false;
        case Node::Kind::Compare: break;
    }
    Variant value = valueOf(node.nameIndex);
    bool missing = value.isNull() || value.isEmpty();
    if (node.nullTest) return (node.op == Node::Op::Eq) == missing;
    if (missing) return false;
    if (node.op == Node::Op::Like) return likeMatches(value.toString(), node.literal.toString());
    int c = compareValues(value, node.literal);
    switch (node.op) {
        case Node::Op::Eq: return c == 0;
        case Node::Op::Ne: return c != 0;
        case Node::Op::Lt: return c < 0;
        case Node::Op::Gt: return c > 0;
        case Node::Op::Le: return c <= 0;
        case Node::Op::Ge: return c >= 0;
        case Node::Op::Like: break;
    }
    return false;
}

}  // namespace

Criterion Criterion::parse(const QString& text)
{
    sql::Tokens tokens = sql::tokenize(text);
    if (!tokens.closed) refuseCriterion(tokens.error);
    std::vector<sql::Token> significant;
    for (sql::Token& t : tokens.items)
        if (t.kind != sql::TokenKind::Blank && t.kind != sql::TokenKind::LineComment &&
            t.kind != sql::TokenKind::BlockComment)
            significant.push_back(std::move(t));
    Criterion out;
    out.root_ = CriterionParser(std::move(significant), out.names_).parseAll();
    return out;
}

bool Criterion::matches(const std::function<Variant(int)>& valueOf) const { return evaluate(*root_, valueOf); }

int compareValues(const Variant& a, const Variant& b)
{
    bool aMissing = a.isNull() || a.isEmpty(), bMissing = b.isNull() || b.isEmpty();
    if (aMissing || bMissing) return order(!aMissing, !bMissing);
    if (a.isNumber() && b.isNumber()) return order(numberKey(a), numberKey(b));
    if (a.type() == vt::Date || b.type() == vt::Date) {
        auto da = dateKey(a), db = dateKey(b);
        if (da && db) return order(*da, *db);
    }
    if (a.isNumber() != b.isNumber()) {
        const Variant& textSide = a.isNumber() ? b : a;
        if (textSide.isString())
            if (auto n = text::parseNumber(textSide.toString()))
                return a.isNumber() ? order(numberKey(a), static_cast<long double>(*n))
                                    : order(static_cast<long double>(*n), numberKey(b));
    }
    return a.toString().compare(b.toString(), Qt::CaseInsensitive);
}

bool likeMatches(const QString& text, const QString& pattern)
{
    const QString s = text.toCaseFolded(), p = pattern.toCaseFolded();
    // Greedy match with one back-up point: the last wildcard seen.
    qsizetype si = 0, pi = 0, starP = -1, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && (p[pi] == u'*' || p[pi] == u'%')) {
            starP = pi++;
            starS = si;
        } else if (pi < p.size() && p[pi] == s[si]) {
            ++pi;
            ++si;
        } else if (starP >= 0) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    while (pi < p.size() && (p[pi] == u'*' || p[pi] == u'%')) ++pi;
    return pi == p.size();
}

}  // namespace pw::data
