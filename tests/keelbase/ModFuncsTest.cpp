/*
 * Exercises the modFuncs helpers for SQL literals and names, array search, Variant comparison and
 * assignment, column listing and weak references. Most tests hold a table of inputs and expected
 * results and run one loop over it, with small builders above them making arrays, record rows and
 * dates. The database category that FormatSqlLiteral reads is state of the current thread, so a
 * test that changes it must put it back to 0 before the next one runs. Arrays in the tests carry
 * chosen lower bounds, because several results are array indexes and not positions.
 */
#include "keelbase/core/HTTPContext.h"
#include "keelbase/core/ThreadState.h"
#include "keelbase/core/modFuncs.h"
#include "platform/Dispatch.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <thread>

using namespace keelbase;
using pw::Variant;

namespace {

// Gives no member table of its own and so no default value. The tests use it as the object that
// cannot become a text.
struct Plain : pw::Object {};

// An object whose default member answers a text.
struct Labelled : pw::Object {
    QString label;
    explicit Labelled(QString text) : label(std::move(text)) {}
    // The table is a function-local static, built once on the first call and shared by every
    // Labelled, so the returned pointer stays valid after the object is gone.
    const pw::MemberTable* memberTable() const override
    {
        // The getter is registered under DISPID_VALUE, which makes it the default member. Its cast
        // relies on the table being handed out by Labelled objects only.
        static const pw::MemberTable table = pw::MemberTable().get(
            "Value", [](pw::Object& self, pw::Args&) { return Variant(static_cast<Labelled&>(self).label); },
            pw::DISPID_VALUE);
        return &table;
    }
};

// Builds a one-dimensional Variant array. The last argument of sized is a count and not an upper
// bound: five items with lower 1 get the indexes 1 to 5.
Variant list(std::vector<Variant> items, int32_t lower = 0)
{
    pw::Array a = pw::Array::sized(pw::vt::Variant, lower, static_cast<int32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) a.set(lower + static_cast<int32_t>(i), items[i]);
    return Variant(a);
}

// Walks the items by position from 0, so the caller gets them in array order. The value must hold
// an array.
QStringList textsOf(const Variant& v)
{
    QStringList out;
    const pw::Array& a = v.array();
    for (int64_t i = 0; i < a.size(); ++i) out << a.at(i).toString();
    return out;
}

// Tells an array that never got bounds from one with bounds but no items. The isArray test comes
// first, so array() is reached only for an array value.
bool isNeverSized(const Variant& v) { return v.isArray() && !v.array().isSized(); }

// Records as a record set returns them: field index first, record second.
Variant recordRows(const std::vector<Variant>& column1)
{
    int32_t n = static_cast<int32_t>(column1.size());
    // Each pair is a lower bound and a count: fields 0 and 1, then records 0 to n-1. With no
    // values the second dimension has a count of 0.
    pw::Array rows = pw::Array::sized(pw::vt::Variant, {{0, 2}, {0, n}});
    for (int32_t r = 0; r < n; ++r) {
        // Field 0 gets the record number and field 1 the given value, so a test can list a column
        // of numbers or a column of its own choice.
        const std::array<int32_t, 2> at0 = {0, r}, at1 = {1, r};
        rows.set(at0, Variant(r));
        rows.set(at1, column1[size_t(r)]);
    }
    return Variant(rows);
}

// The parse result is dereferenced without a check, so the text must be one that parseDate
// accepts.
Variant dateOf(const char* text) { return Variant(*pw::text::parseDate(QString::fromUtf8(text))); }

class ModFuncsSql : public ::testing::Test {
protected:
    // Runs after each test of the fixture, also after a failed one. Without it the last category
    // set would stay on the thread and change the literals of later tests.
    void TearDown() override { modFuncs::LetDatabaseCategory(0); }
};

}  // namespace

TEST(ModFuncs, DatabaseCategoryAndHttpContextArePerThread)
{
    pw::Ref<HTTPContext> http = staticInstance<HTTPContext>();
    EXPECT_EQ(modFuncs::DatabaseCategory(), 0);
    EXPECT_FALSE(http->IsInSocketMode());
    // Both values are changed before the second thread starts, so finding the defaults there shows
    // that the thread has its own copies and did not just run too early.
    modFuncs::LetDatabaseCategory(1);
    http->LetIsInSocketMode(true);
    EXPECT_EQ(modFuncs::DatabaseCategory(), 1);
    EXPECT_TRUE(staticInstance<HTTPContext>()->IsInSocketMode());

    // The starting values differ from the expected ones (-1 against 0, true against false), so the
    // checks fail if the thread did not write its results.
    int32_t otherCategory = -1;
    bool otherMode = true;
    QString otherLiteral, otherFilter;
    // The join comes before the checks, so the captured locals are completely written when this
    // thread reads them.
    std::thread([&] {
        otherCategory = modFuncs::DatabaseCategory();
        otherMode = staticInstance<HTTPContext>()->IsInSocketMode();
        // Shows that the formatter uses the calling thread's category. With this thread's category
        // 1 the same date would come out as '2008-01-02' in single quotes.
        modFuncs::FormatSqlLiteral(Variant("2008-01-02"), 2, false, true, otherLiteral, otherFilter);
    }).join();
    EXPECT_EQ(otherCategory, 0);
    EXPECT_FALSE(otherMode);
    EXPECT_EQ(otherLiteral, "#2008-01-02#");  // Access form: that thread's category

    // This test does not use the fixture, so it restores both values by hand for the tests that
    // follow on the same thread.
    modFuncs::LetDatabaseCategory(0);
    http->LetIsInSocketMode(false);
}

TEST_F(ModFuncsSql, FormatSqlLiteralByCategory)
{
    // Both outputs are filled with this marker before each call. A row expecting the marker proves
    // the outputs were left alone, while a row expecting an empty text proves they were cleared.
    const QString kUntouched = "<kept>";
    // The filter literal keeps one form whatever the database: with database 1 a date gives
    // '2008-01-02' for the database but #2008-01-02# for the filter, and with database 0 both use
    // the # form.
    struct Case {
        Variant value;
        int32_t category;
        int32_t database;
        // With check on, a text that is not wholly a number is refused: "12abc" returns false.
        // With check off the leading number is taken, giving 12, and a text with no number at all
        // gives 0.
        bool check;
        bool result;
        QString databaseLiteral, filterLiteral;
    };
    const Case cases[] = {
        // text: the inner quote doubled in both literals
        {"O'Brien", 0, 0, true, true, "'O''Brien'", "'O''Brien'"},
        {"O'Brien", 4, 1, false, true, "'O''Brien'", "'O''Brien'"},
        {"", 0, 0, true, true, "''", "''"},
        {Variant(), 0, 0, true, true, "''", "''"},
        {pw::makeRef<Labelled>("a'b"), 0, 0, true, true, "'a''b'", "'a''b'"},
        // number
        {"", 1, 0, true, true, "0", "0"},
        {"12abc", 1, 0, true, false, kUntouched, kUntouched},
        {"12abc", 1, 0, false, true, "12", "12"},
        {" -1.50 ", 1, 0, true, true, "-1.5", "-1.5"},
        {"1 000", 1, 0, false, true, "1000", "1000"},
        {"&HFF", 1, 0, true, true, "255", "255"},
        {"abc", 1, 0, false, true, "0", "0"},
        {"2.5e3 m", 1, 1, false, true, "2500", "2500"},
        {Variant(int16_t(-7)), 1, 0, true, true, "-7", "-7"},
        {Variant(0.1), 1, 0, true, true, "0.1", "0.1"},
        // numbers keep their exact value, never rounded through a double
        {"123456789012345678", 1, 0, true, true, "123456789012345678", "123456789012345678"},
        {"-0042.500", 1, 1, true, true, "-42.5", "-42.5"},
        {"+1.25E2", 1, 0, true, true, "125", "125"},
        {"&H10", 1, 0, true, true, "16", "16"},
        {"42", 1, 0, true, true, "42", "42"},
        {"-0", 1, 0, true, true, "0", "0"},
        // hostile number and date texts
        {"1,000", 1, 0, true, false, kUntouched, kUntouched},
        {"1 OR 1=1", 1, 0, true, false, kUntouched, kUntouched},
        {"1/2/2008", 2, 0, true, false, kUntouched, kUntouched},
        {"2008-1-2# OR #1=1", 2, 0, true, false, kUntouched, kUntouched},
        {"2008-1-2", 2, 0, true, true, "#2008-1-2#", "#2008-1-2#"},
        {"2008-01-02 10:30", 2, 1, true, true, "'2008-01-02 10:30'", "#2008-01-02 10:30#"},
        {"1e400", 1, 0, false, false, "", ""},            // overflow
        {"1e-99999999999", 1, 0, false, true, "0", "0"},  // too small: 0
        {"1e99999999999", 1, 0, false, false, "", ""},
        // date
        {" NULL", 2, 0, true, true, " NULL ", ""},
        {"", 2, 1, true, true, " NULL ", ""},
        {"2008-01-02", 2, 1, true, true, "'2008-01-02'", "#2008-01-02#"},
        {"2008-01-02", 2, 0, true, true, "#2008-01-02#", "#2008-01-02#"},
        {"2008-01-02", 2, 5, true, false, kUntouched, kUntouched},  // no engine: no literal
        {dateOf("2008-01-02 10:30:00"), 2, 1, false, true, "'2008-01-02 10:30:00'", "#2008-01-02 10:30:00#"},
        {"soon", 2, 0, true, false, kUntouched, kUntouched},
        {"x' OR 1=1 --", 2, 1, false, false, "", ""},  // never into the literal
        // Boolean
        {"TRUE", 3, 1, true, true, "1", "1"},
        {"TRUE", 3, 0, true, true, "True", "True"},
        {"TRUE", 3, 2, true, false, kUntouched, kUntouched},
        {Variant(false), 3, 1, true, true, "0", "0"},
        {"-1", 3, 0, true, true, "True", "True"},
        {"yes", 3, 1, true, false, kUntouched, kUntouched},
        {"yes", 3, 1, false, false, "", ""},
        {" 1", 3, 1, true, false, kUntouched, kUntouched},
        {"2", 3, 1, false, true, "1", "1"},
        // no literal form
        {"abc", 5, 0, true, false, kUntouched, kUntouched},
        {"abc", 6, 0, false, false, kUntouched, kUntouched},
        {"abc", 7, 0, true, false, kUntouched, kUntouched},
        {"abc", -1, 0, true, false, kUntouched, kUntouched},
        // no text form
        {Variant::null(), 0, 0, true, false, "", ""},
        {Variant::null(), 7, 0, true, false, "", ""},
        {Variant::missing(), 0, 0, false, false, "", ""},
        {Variant(nullptr), 0, 0, false, false, "", ""},
        {pw::makeRef<Plain>(), 0, 0, false, false, "", ""},
        {list({1, 2}), 0, 0, false, false, "", ""},
    };
    for (const Case& c : cases) {
        // Adds the row's kind and settings to a failure message, since all rows share the same
        // three checks.
        SCOPED_TRACE(testing::Message() << "value " << c.value.type() << " category " << c.category << " database "
                                        << c.database << " check " << c.check);
        // Set for each row, because neighbouring rows switch between databases and the setting
        // would otherwise carry over.
        modFuncs::LetDatabaseCategory(c.database);
        QString databaseLiteral = kUntouched, filterLiteral = kUntouched;
        EXPECT_EQ(modFuncs::FormatSqlLiteral(c.value, c.category, false, c.check, databaseLiteral, filterLiteral),
                  c.result);
        EXPECT_EQ(databaseLiteral, c.databaseLiteral);
        EXPECT_EQ(filterLiteral, c.filterLiteral);
    }
}

// The third argument is true here and false throughout the table above. The blank stays as it is
// and only the quote is doubled.
TEST_F(ModFuncsSql, EncodedTextKeepsItsValue)
{
    QString databaseLiteral, filterLiteral;
    EXPECT_TRUE(modFuncs::FormatSqlLiteral(Variant("a'b c"), 0, true, true, databaseLiteral, filterLiteral));
    EXPECT_EQ(databaseLiteral, "'a''b c'");
    EXPECT_EQ(filterLiteral, "'a''b c'");
}

TEST(ModFuncs, QuoteReservedFieldName)
{
    // The reserved word is matched without regard to case or outer blanks, but the brackets go
    // around the text as given: " key " becomes "[ key ]". The whole name must match, so "Keys"
    // stays bare, and a name of blanks only becomes empty.
    const std::pair<QString, QString> cases[] = {
        {"Key", "[Key]"},   {" key ", "[ key ]"},       {"Keys", "Keys"},           {"   ", ""},
        {"", ""},           {"POSITION", "[POSITION]"}, {"PassWord", "[PassWord]"}, {"no", "[no]"},
        {"Title", "Title"}, {"key name", "key name"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(modFuncs::QuoteReservedFieldName(name), expected) << name.toStdString();
}

TEST(ModFuncs, DataTypeCategoryOf)
{
    // Pairs a Variant kind with its category, the number FormatSqlLiteral takes. From 8192 up the
    // kind means an array: 8204 is 8192 + 12 and gives 5 whatever the item kind. 8191 lies just
    // below and falls to 7, as other unlisted kinds do.
    const std::pair<int32_t, int32_t> cases[] = {
        {8204, 5}, {8192 + 8, 5}, {8192, 5}, {17, 1}, {0, 7},  {8, 0},  {2, 1},  {3, 1},    {4, 1},
        {5, 1},    {6, 1},        {14, 1},   {7, 2},  {11, 3}, {12, 5}, {36, 5}, {9, 6},    {13, 6},
        {1, 7},    {10, 7},       {15, 7},   {16, 7}, {18, 7}, {35, 7}, {37, 7}, {8191, 7}, {-1, 7},
    };
    for (const auto& [kind, category] : cases) EXPECT_EQ(modFuncs::DataTypeCategoryOf(kind), category) << kind;
}

TEST(ModFuncs, IndexOfInArrayByMode)
{
    // The lower bound is 1, so a hit on the second item, "ABC", must be reported as 2. A position
    // counted from 0 would give 1.
    Variant items = list({"x", "ABC", int16_t(3), Variant::null(), pw::makeRef<Labelled>("tag")}, 1);
    // Holds 3 twice, at the indexes 2 and 3. The expected 2 shows that the search stops at the
    // first match.
    Variant longs = list({4, 3, 3}, 1);
    struct Case {
        Variant* array;
        Variant value;
        // Mode 0 compares texts, mode 1 values and mode 5 follows CompareVariants. There a result
        // of 0 also means that the kinds differ, so searching 3 in items stops at "x", index 1.
        int32_t mode;
        bool ignoreCase;
        int32_t index;
    };
    Case cases[] = {
        {&items, "abc", 0, false, -1},
        {&items, "abc", 0, true, 2},
        {&items, "ABC", 0, false, 2},
        {&items, 3.0, 0, false, 3},              // as texts: "3"
        {&items, Variant::null(), 0, true, -1},  // Null never matches
        {&items, "TAG", 0, true, 5},             // an object by its default value
        {&items, 3.0, 1, false, 3},              // numbers by value
        {&items, "3", 1, false, -1},             // a number never equals a text
        {&items, Variant::null(), 1, false, -1},
        {&items, "abc", 1, false, -1},
        {&longs, 3, 5, false, 2},
        {&longs, 9, 5, false, -1},
        {&items, 3, 5, false, 1},  // kinds differ: equal
        {&items, "abc", 3, true, -1},
    };
    for (Case& c : cases) {
        EXPECT_EQ(modFuncs::IndexOfInArray(*c.array, c.value, c.mode, c.ignoreCase), c.index)
            << "mode " << c.mode << " value " << c.value.toString().toStdString();
    }
}

TEST(ModFuncs, IndexOfInArrayPassesErrorsOn)
{
    // The braces around pw::Array() matter: with parentheses this would declare a function named
    // neverSized and not a variable.
    Variant number(5), neverSized{pw::Array()}, value("a");
    Variant nested = list({list({1})});
    // The value is not even an array, yet no error comes: an unknown mode is answered before the
    // array is looked at. The same value with mode 0 raises a type mismatch below.
    EXPECT_EQ(modFuncs::IndexOfInArray(number, value, 3, false), -1);  // an unknown mode finds nothing
    auto errorOf = [&](Variant& array, int32_t mode) {
        try {
            modFuncs::IndexOfInArray(array, value, mode, false);
        } catch (const pw::Error& e) {
            return e.number();
        }
        // Reached when the call raised no error. The 0 then differs from the expected error number
        // and the check fails.
        return 0;
    };
    EXPECT_EQ(errorOf(number, 0), pw::err::kTypeMismatch);
    EXPECT_EQ(errorOf(neverSized, 1), pw::err::kSubscriptOutOfRange);
    // The outer array is fine, but its single item is itself an array, which can be compared
    // neither by value nor as a text.
    EXPECT_EQ(errorOf(nested, 1), pw::err::kTypeMismatch);
    EXPECT_EQ(errorOf(nested, 0), pw::err::kTypeMismatch);
}

// A result of 0 does not always mean equal: it is also the answer for kinds that cannot be
// ordered, such as 5 and "x". Empty sorts before Null, and Null before numbers and texts.
TEST(ModFuncs, CompareVariants)
{
    Variant object(pw::makeRef<Plain>());
    struct Case {
        Variant first, second;
        int32_t result;
    };
    const Case cases[] = {
        {5, "x", 0},
        {Variant::null(), Variant::null(), 0},
        {2, 3, -1},
        {3, 2, 1},
        {2, 2, 0},
        {"a", "b", -1},
        {"b", "B", 1},  // by character codes
        {Variant::null(), 1, -1},
        {Variant(), Variant(), 0},
        {Variant(), Variant::null(), -1},
        {Variant(), 0, -1},
        {0, Variant(), 1},
        {"", Variant::null(), 1},
        {object, Variant(), 1},
        {object, 5, 0},
        {Variant(nullptr), "z", 0},
        {int16_t(2), 3, 0},  // 16-bit and 32-bit: different kinds
        {pw::Currency{10001}, pw::Currency{10000}, 1},
        {dateOf("2008-01-02"), dateOf("2008-01-03"), -1},
        {true, false, -1},  // True is -1
    };
    for (const Case& c : cases) {
        // The rows are const, so each pair is copied into plain variables for the call.
        Variant first = c.first, second = c.second;
        EXPECT_EQ(modFuncs::CompareVariants(first, second), c.result)
            << "kinds " << c.first.type() << " and " << c.second.type();
    }
    Variant a = list({1}), b = list({2});
    // Two arrays are of the same kind, so the answer for differing kinds does not apply and the
    // comparison raises an error.
    EXPECT_THROW(modFuncs::CompareVariants(a, b), pw::Error);
}

TEST(ModFuncs, ListColumnValues)
{
    Variant rows = recordRows({"a", Variant::null(), "a", "b"});
    struct Case {
        // A sum of bits: 1 leaves out Null, 2 leaves out repeats. From a, Null, a, b the flags 0
        // keep all four, 1 drops the Null, 2 drops the second a, and 3 does both. A Null that is
        // kept is listed as the two pads with nothing between.
        int32_t flags;
        QStringList texts;
    };
    const Case cases[] = {
        {3, {"(a)", "(b)"}},
        {0, {"(a)", "()", "(a)", "(b)"}},
        {1, {"(a)", "(a)", "(b)"}},
        {2, {"(a)", "()", "(b)"}},
    };
    for (const Case& c : cases) {
        Variant result = modFuncs::ListColumnValues(rows, 1, c.flags, "(", ")");
        EXPECT_EQ(result.array().lbound(1), 0);
        EXPECT_EQ(textsOf(result), c.texts) << "flags " << c.flags;
    }
    // absent pads add nothing; numbers become texts
    Variant result = modFuncs::ListColumnValues(rows, 0, 2, Variant::missing(), Variant::missing());
    EXPECT_EQ(textsOf(result), QStringList({"0", "1", "2", "3"}));
    // Column 0 holds numbers, so this shows that the items really are texts and do not merely read
    // the same.
    EXPECT_EQ(result.array().at(0).type(), pw::vt::String);
}

TEST(ModFuncs, ListColumnValuesListsEmptyEveryTime)
{
    Variant rows = recordRows({Variant(), "a", Variant(), "a"});
    // Flag 2 drops the second "a" but not the second Empty, so repeats of Empty are listed each
    // time.
    EXPECT_EQ(textsOf(modFuncs::ListColumnValues(rows, 1, 2, "<", ">")), QStringList({"<>", "<a>", "<>"}));
}

TEST(ModFuncs, ListColumnValuesStopsAtTheFirstError)
{
    Variant rows = recordRows({"a", "b", list({1}), "c"});
    // The third record holds an array, which has no text form. The two texts before it are kept,
    // and "c" after it is not reached, though no error comes out to the caller.
    EXPECT_EQ(textsOf(modFuncs::ListColumnValues(rows, 1, 0, "", "")), QStringList({"a", "b"}));
    Variant none = recordRows({}), number(5), oneDimension = list({"a"});
    // With nothing to list the result is an array without bounds, not one with zero items. Callers
    // must test for that before asking for bounds.
    EXPECT_TRUE(isNeverSized(modFuncs::ListColumnValues(none, 1, 0, "", "")));
    EXPECT_TRUE(isNeverSized(modFuncs::ListColumnValues(rows, 2, 0, "", "")));  // no such column
    EXPECT_TRUE(isNeverSized(modFuncs::ListColumnValues(rows, -1, 0, "", "")));
    EXPECT_TRUE(isNeverSized(modFuncs::ListColumnValues(number, 0, 0, "", "")));
    EXPECT_TRUE(isNeverSized(modFuncs::ListColumnValues(oneDimension, 0, 0, "", "")));
    EXPECT_TRUE(isNeverSized(modFuncs::ListColumnValues(rows, 1, 0, Variant::null(), "")));  // a pad without text
}

TEST(ModFuncs, IsArrayWithItems)
{
    struct Case {
        Variant value;
        bool result;
    };
    // In the last row the first dimension has two items and the second none, and the answer is
    // still true, so the first dimension decides. Negative bounds count as well: -3 to -1 is three
    // items.
    const Case cases[] = {
        {Variant(), false},
        {5, false},
        {"abc", false},
        {Variant(pw::Array()), false},
        {Variant(pw::Array::sized(pw::vt::Variant, 0, 0)), false},  // bounds 0 to -1
        {Variant(pw::Array::sized(pw::vt::Long, 0, 1)), true},
        {Variant::fromBytes("ab"), true},
        {Variant(pw::Array::sized(pw::vt::Variant, 1, 0)), false},  // bounds 1 to 0
        {Variant(pw::Array::sized(pw::vt::Variant, -3, 3)), true},  // bounds -3 to -1
        {Variant(pw::Array::sized(pw::vt::Variant, {{0, 2}, {0, 0}})), true},
    };
    for (const Case& c : cases) {
        Variant value = c.value;
        EXPECT_EQ(modFuncs::IsArrayWithItems(value), c.result) << "kind " << c.value.type();
    }
}

TEST(ModFuncs, AssignVariantKeepsReferencesAndCopiesValues)
{
    pw::Ref<Plain> object = pw::makeRef<Plain>();
    Variant target, source(object);
    modFuncs::AssignVariant(target, source);
    EXPECT_EQ(target.toObject().get(), static_cast<pw::Object*>(object.get()));
    // The three holders are object, source and target. Assigning an object shares it and does not
    // copy it.
    EXPECT_EQ(object->refCount(), 3);

    Variant array = list({1, 2});
    modFuncs::AssignVariant(target, array);
    // Changes the first item through target only. The source array must still hold 1 there, which
    // shows that arrays are copied by value.
    target.editArray([](pw::Array& held) { held.set(0, Variant(9)); });
    EXPECT_EQ(array.array().get(0).toLong(), 1);
    EXPECT_EQ(object->refCount(), 2);  // the old target let go

    Variant nothing(nullptr);
    modFuncs::AssignVariant(target, nothing);
    EXPECT_TRUE(target.isNothing());
}

// Unlike AssignVariant, which keeps an object reference, LetVariant stores the object's default
// value. An object without one, or Nothing, raises an error.
TEST(ModFuncs, LetVariantTakesPlainValues)
{
    Variant target, text("abc"), labelled(pw::makeRef<Labelled>("default")), plain(pw::makeRef<Plain>()),
        nothing(nullptr);
    // The returned Variant is Empty, so the result must be read from target.
    EXPECT_TRUE(modFuncs::LetVariant(target, text).isEmpty());
    EXPECT_EQ(target.toString(), "abc");
    modFuncs::LetVariant(target, labelled);
    EXPECT_TRUE(target.isString());
    EXPECT_EQ(target.toString(), "default");
    EXPECT_THROW(modFuncs::LetVariant(target, plain), pw::Error);
    EXPECT_THROW(modFuncs::LetVariant(target, nothing), pw::Error);
}

TEST(ModFuncs, ObjectFromPointerLocksWeakReferences)
{
    pw::WeakRef<Plain> empty, expired;
    pw::Ref<Plain> live = pw::makeRef<Plain>();
    pw::WeakRef<Plain> weak(live);
    {
        // This is the only strong reference, so the object dies at the end of the block and
        // expired outlives it.
        pw::Ref<Plain> gone = pw::makeRef<Plain>();
        expired = pw::WeakRef<Plain>(gone);
    }
    EXPECT_TRUE(modFuncs::ObjectFromPointer(empty).isNothing());
    EXPECT_TRUE(modFuncs::ObjectFromPointer(expired).isNothing());
    pw::Ref<Plain> locked = modFuncs::ObjectFromPointer(weak);
    EXPECT_EQ(locked.get(), live.get());
    // Counts live and locked. The weak reference adds nothing, but the locked one keeps the object
    // alive on its own.
    EXPECT_EQ(live->refCount(), 2);
}

TEST(ModFuncs, QueryObjectKindOfOtherValues)
{
    // Empty, a number, Nothing and an object of another class all give -1, and none raises an
    // error.
    Variant values[] = {Variant(), 5, Variant(nullptr), Variant(pw::makeRef<Plain>())};
    for (Variant& v : values) EXPECT_EQ(modFuncs::QueryObjectKind(v), -1);
}

TEST(ModFuncs, IsSqlNameTakesPlainDottedAndBracketedNamesOnly)
{
    const struct {
        // UTF-16 literals let the table hold Chinese letters, control characters and the line
        // separator U+2028. The text is read up to its closing zero.
        const char16_t* name;
        bool accepted;
    } cases[] = {
        {u"Name", true},
        {u"_x1", true},
        {u"用户名", true},
        {u"t.ID", true},
        {u" Age ", true},
        {u"[First Name]", true},
        {u"[a[b]", true},
        {u"V_", true},
        {u"", false},
        {u"   ", false},
        {u"1a", false},
        {u"a b", false},
        {u"a;b", false},
        {u"a.b.c", false},
        {u".a", false},
        {u"a.", false},
        {u"a-b", false},
        {u"V;", false},
        {u"V--", false},
        {u"V) OR (1=1", false},
        {u"[]", false},
        {u"[a]b]", false},
        {u"[a\"b]", false},
        {u"[a\nb]", false},
        {u"[a\u0001b]", false},
        {u"[a\u2028b]", false},
        {u"x], (SELECT 1) AS [y", false},
        {u"[x], (SELECT 1) AS [y]", false},
        {u"a\nb", false},
    };
    // A plain name starts with a letter or underscore and may have one dot between two names.
    // Within brackets blanks and a further "[" are accepted, but an inner "]", a double quote and
    // control or line break characters are refused, as is an empty pair.
    for (const auto& c : cases)
        EXPECT_EQ(modFuncs::IsSqlName(QString::fromUtf16(c.name)), c.accepted)
            << QString::fromUtf16(c.name).toStdString();
}
