/*
 * Feeds one input to a reader of the data layer, chosen by the first byte modulo 5: saved
 * recordsets, row criteria, SQL statements, connection texts or shape commands. Refusing the input
 * is an accepted outcome; an unexpected error number or a broken promise about accepted input ends
 * in std::abort. sample supplies the rows for criteria and shape commands as well as the first
 * seed, so renaming its columns also changes what the seed texts reach.
 */
#include "DataFuzzInput.h"

#include "platform/data/ConnectionText.h"
#include "platform/data/DataErrors.h"
#include "platform/data/Dialects.h"
#include "platform/data/Recordset.h"
#include "platform/data/ShapeCommand.h"
#include "platform/data/SqlTokens.h"
#include "platform/data/StatementCheck.h"

#include <QString>
#include <QStringList>

#include <cstdlib>

namespace datafuzz {

namespace {

namespace ft = pw::data::ft;

QByteArray formOf(pw::data::Recordset& rs)
{
    pw::SystemStream stream;
    rs.Save(stream);
    return stream.bytes();
}

// Built anew on each call, so a filter or sort set by one check does not reach the next. Row 1 has
// a value in every column, row 2 only its id, so values and nulls are both met.
pw::Ref<pw::data::Recordset> sample()
{
    using pw::Variant;
    auto child = pw::data::Recordset::fromRows({{"item", ft::VarWChar}, {"qty", ft::Integer}},
                                               {{Variant("pen"), Variant(int32_t(2))}});
    return pw::data::Recordset::fromRows(
        {{"id", ft::Integer, 4, false}, {"name", ft::VarWChar}, {"born", ft::Date}, {"amount", ft::Numeric},
         {"vip", ft::Boolean}, {"photo", ft::LongVarBinary}, {"orders", ft::Chapter}},
        {{Variant(int32_t(1)), Variant("O'Brien"), Variant(*pw::text::parseDate("1970-01-02 03:04:05")),
          Variant(*pw::Decimal::fromText("-12.5")), Variant(true), Variant::fromBytes("\x89PNG"), Variant(child)},
         {Variant(int32_t(2)), Variant::null(), Variant::null(), Variant::null(), Variant::null(), Variant::null(),
          Variant::null()}});
}

bool isDataError(int32_t number)
{
    switch (number) {
        case pw::data::kErrBadArguments:
        case pw::data::kErrItemNotFound:
        case pw::data::kErrBadRecordsetForm: return true;
        default: return false;
    }
}

void readRecordset(const QByteArray& bytes)
{
    pw::SystemStream stream(bytes);
    pw::Ref<pw::data::Recordset> rs;
    try {
        rs = pw::data::Recordset::load(stream);
    } catch (const pw::Error& e) {
        // A refused load must also leave the stream at 0, where it started.
        if (!isDataError(e.number()) || stream.pos() != 0) std::abort();
        return;
    }
    const QByteArray written = formOf(*rs);
    pw::SystemStream again(written);
    // The input may differ from the first written form, but that form must load and save to the
    // same bytes. This load is outside the try, so an error here counts as a failure, not a
    // refusal.
    if (formOf(*pw::data::Recordset::load(again)) != written) std::abort();
}

void applyCriterion(const QString& text)
{
    auto rs = sample();
    try {
        rs->SetFilter(text);
        rs->Find(text, 0, pw::Variant::missing(), int32_t(pw::data::kStartFirst));
        rs->SetSort(text);
    } catch (const pw::Error& e) {
        if (!isDataError(e.number())) std::abort();
    }
}

// The text PostgreSQL gets from the adapter is one statement as the server
// reads it whenever the client's text was.
void checkStatement(const QString& text)
{
    if (!pw::data::refusalOfStatement(text).isEmpty()) return;
    const pw::data::AdaptedStatement adapted = pw::data::adaptStatement(text, pw::data::Dialect::PostgreSQL);
    if (!adapted.error.isEmpty()) return;
    // Scanned again by PostgreSQL's rules, since a semicolon that one dialect reads as part of a
    // string may separate statements in another.
    const pw::sql::Spans spans = pw::sql::scan(adapted.sql, pw::sql::Lexicon::PostgreSQL);
    if (!pw::data::refusalOfScanned(adapted.sql, spans).isEmpty()) std::abort();
}

void checkConnectionText(const QString& text)
{
    auto parsed = pw::data::ConnectionText::parse(text);
    if (!parsed) return;
    QStringList pieces;
    // pair has to quote where needed: the value a;b"c would otherwise fall apart at its semicolon
    // once the pieces are joined.
    for (const auto& [key, value] : parsed->pairs()) pieces << pw::data::ConnectionText::pair(key, value);
    auto again = pw::data::ConnectionText::parse(pieces.join(u';'));
    // Keys are written as they were read, so a key holding a quote or a
    // blank inside may read differently; values never may.
    if (!again) return;
    for (const auto& [key, value] : parsed->pairs())
        if (!key.contains(u'"') && !key.contains(u'\'') && again->value(key) != parsed->value(key)) std::abort();
}

// A command is read or refused before anything runs; one that reads runs
// over the sample's rows for every query and relates or fails cleanly.
void runShape(const QString& text)
{
    // Parsed on its own first, to learn the verdict the run below must agree with. A command that
    // reads may still fail, for instance when a related column is not in the sample.
    const bool reads = pw::data::parseShapeCommand(text).ok;
    bool ran = false;
    pw::data::StatementResult r = pw::data::runShapeCommand(text, [&](const QString&) {
        ran = true;
        pw::data::StatementResult one;
        one.succeeded = true;
        one.rows = sample();
        return one;
    });
    if (!reads && (ran || r.succeeded || r.errorNumber != pw::data::kErrSyntax)) std::abort();
    if (r.succeeded && !r.rows) std::abort();
}

}  // namespace

void run(const uint8_t* data, size_t size)
{
    if (size == 0) return;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const QString text = QString::fromUtf8(rest);
    switch (data[0] % 5) {
        case 0: readRecordset(rest); break;
        case 1: applyCriterion(text); break;
        case 2: checkStatement(text); break;
        case 3: checkConnectionText(text); break;
        case 4: runShape(text); break;
    }
}

std::vector<QByteArray> seeds()
{
    std::vector<QByteArray> out;
    // The count constructor is needed here: a literal holding just a zero byte would convert to an
    // empty array.
    out.push_back(QByteArray(1, '\0') + formOf(*sample()));
    // On row 1 the first criterion holds by its date alone, 1970-01-02 being past #1970-1-1#, and
    // row 2 fails on id. The second starts with an operator, and the third stops before its value.
    for (const char* criterion : {"id = 1 AND (name LIKE 'o*' OR born >= #1970-1-1#)", " AND amount <> -12.5",
                                  "born = ", "[name] = 'it''s' OR vip = True", "id DESC, name ASC"})
        out.push_back(QByteArray(1, '\1') + criterion);
    // Semicolons stand inside a string, brackets, a comment and $x$ quotes, and as a real
    // separator before DROP. E'\'' is a whole string to PostgreSQL; read without backslash escapes
    // it would still be open.
    for (const char* sql : {"SELECT 'a;b' FROM t; -- end", "SELECT 1; DROP TABLE t", "SELECT [x;y] /* ; */",
                            "SELECT TOP 2 E'\\'', $x$;$x$ FROM [t] WHERE d = #2008-1-2# AND 5 # 3 = 6"})
        out.push_back(QByteArray(1, '\2') + sql);
    for (const char* cn : {"Provider=SQLOLEDB.1;Password=\"a;b\"\"c\";User ID = sa;Data Source = .",
                           "Provider=Microsoft.Jet.OLEDB.4.0;Data Source='/tmp/x.db';Jet OLEDB:Database Password="})
        out.push_back(QByteArray(1, '\3') + cn);
    // The second text has braces in a string, a bracketed name and a line comment, so counting
    // braces alone would close a query at the wrong place. The third puts two statements into one
    // query, and the last lacks a closing brace and the second column.
    for (const char* shape :
         {" SHAPE {SELECT * FROM R} \r\n      APPEND \r\n      ({SELECT * FROM A} \r\n         RELATE id TO id ) AS ChA,"
          "\r\n      (( SHAPE {SELECT * FROM B} \r\n           APPEND \r\n           ({SELECT * FROM G} \r\n"
          "              RELATE name TO name ) AS ChG)\r\n         RELATE id TO amount ) As ChB",
          "shape{SELECT '}{' AS a, [t}]}append({SELECT 1 -- }\n}relate [id] to \"vip\")as [x]]y]",
          "SHAPE {SELECT 1} APPEND ({SELECT 2; DELETE FROM t} RELATE id TO id) AS x",
          "SHAPE {SELECT 1 APPEND ({SELECT 2} RELATE id TO) AS"})
        out.push_back(QByteArray(1, '\4') + shape);
    return out;
}

}  // namespace datafuzz
