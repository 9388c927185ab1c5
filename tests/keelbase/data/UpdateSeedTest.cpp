/*
 * Checks how UpdateSeed turns column, type and value triples into the SET part of an update and
 * the column and value lists of an insert. The literals for dates and booleans depend on the
 * database category, a setting in modFuncs that lives outside the seeds, so tests set it before
 * they append. Append and AppendEx validate the column, the view prefix and the value, and report
 * a refusal by returning false without storing anything. Accepted pairs can then be written as
 * text, joined with another seed or serialised.
 */
#include "DataTestSupport.h"

#include "keelbase/core/modFuncs.h"
#include "keelbase/data/query/Sort.h"
#include "keelbase/data/query/UpdateSeed.h"

#include <gtest/gtest.h>

using namespace keelbase;
using pw::Variant;

namespace {
// Gives the tests a Lib and puts the category back afterwards.
class UpdateSeedCategory : public testing::Test {
protected:
    // The category outlives the seeds of a test. A 1 left behind would give a later test
    // '2008-1-2' where it expects #2008-1-2#.
    void TearDown() override { modFuncs::LetDatabaseCategory(0); }
    Lib lib;
};
}  // namespace

TEST_F(UpdateSeedCategory, WritesSetAndInsertTexts)
{
    modFuncs::LetDatabaseCategory(1);
    pw::Ref<UpdateSeed> seed = lib.NewUpdateSeed();
    // Without pairs the clause is still written: the leading " SET " and the closing blank meet,
    // which gives two blanks at the end.
    EXPECT_EQ(seed->ToUpdataClause(), " SET  ");
    EXPECT_TRUE(seed->Append("Name", 4, "O'Neil"));
    // Blanks around a column name are trimmed before it is stored, and Age is written without
    // brackets, whereas Name gets them.
    EXPECT_TRUE(seed->Append(" Age ", 1, "42"));
    EXPECT_EQ(seed->ToUpdataClause(), " SET [Name] = 'O''Neil' , Age = 42 ");
    // The optional argument makes no difference to the text in category 1, for the update as for
    // the insert clause.
    EXPECT_EQ(seed->ToUpdataClause(Variant(true)), seed->ToUpdataClause(Variant(false)));
    EXPECT_EQ(seed->ToInsertClause(), " ( [Name] , Age ) VALUES ( 'O''Neil' , 42 )");
    EXPECT_EQ(seed->ToInsertClause(Variant(true)), seed->ToInsertClause(Variant(false)));
}

TEST_F(UpdateSeedCategory, AppendersByTypeAndCategory)
{
    // Marks rows where the append must return false. It can't be mistaken for a real pair, since
    // those contain " = ".
    const QString kRefused = "<refused>";
    // The first column picks AppendEx over Append. The two differ in places: for a number "abc"
    // both refuse, but a blank column is refused by Append and accepted by AppendEx, which then
    // writes an empty name. Type 0 is text for AppendEx, and its boolean "-1" becomes True in
    // category 0 and 1 in category 1.
    const struct {
        bool ex;
        const char* field;
        int32_t type;
        const char* value;
        int32_t category;
        const char* view;
        QString pair;  // column " = " value, or refused
    } cases[] = {
        {false, "   ", 4, "x", 0, "", kRefused},
        {false, "A", 5, "x", 0, "", kRefused},
        {false, "A", -1, "x", 0, "", kRefused},
        {false, "D", 2, "", 0, "", "D =  NULL "},
        {false, "D", 2, "", 1, "", "D =  NULL "},
        {false, "D", 2, "2008-1-2", 1, "", "D = '2008-1-2'"},
        {false, "N", 1, "abc", 0, "", kRefused},
        {false, "B", 3, "maybe", 0, "", kRefused},
        {false, "B", 3, "TRUE", 0, "", "B = True"},
        {false, "B", 3, "TRUE", 1, "", "B = 1"},
        {false, "Name", 4, "x", 0, "V", "V_Name = 'x'"},
        {false, "Name", 4, "x", 0, "V_", "V_Name = 'x'"},
        {false, "N", 1, "123456789012345678", 0, "", "N = 123456789012345678"},
        {false, "N", 1, "&H10", 0, "", "N = 16"},
        {true, "N", 1, "", 0, "", "N = "},
        {true, "N", 1, "0042", 0, "", "N = 42"},
        {true, "N", 1, "abc", 0, "", kRefused},
        {true, "D", 2, " NULL ", 1, "", "D =  NULL "},
        {true, "D", 2, "2008-1-2", 0, "", "D = #2008-1-2#"},
        {true, "D", 2, "soon", 0, "", kRefused},
        {true, "B", 3, "-1", 1, "", "B = 1"},
        {true, "B", 3, "-1", 0, "", "B = True"},
        {true, "B", 3, "yes", 0, "", kRefused},
        {true, "T", 0, "a'b", 0, "", "T = 'a''b'"},
        {true, "T", 7, "a", 0, "", kRefused},
        {true, "   ", 4, "x", 0, "", " = 'x'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ex << " " << c.field << " " << c.type << " " << c.value << " "
                                        << c.category);
        modFuncs::LetDatabaseCategory(c.category);
        pw::Ref<UpdateSeed> seed = lib.NewUpdateSeed();
        // An empty view in the table means that the argument is left out, not that an empty prefix
        // is passed.
        Variant view = *c.view ? Variant(c.view) : Variant::missing();
        bool appended = c.ex ? seed->AppendEx(c.field, c.type, c.value, Variant::missing(), view)
                             : seed->Append(c.field, c.type, Variant(c.value), Variant::missing(), view);
        EXPECT_EQ(appended, c.pair != kRefused);
        EXPECT_EQ(seed->Count(), appended ? 1 : 0);
        if (appended) {
            // The pair sits between " SET " and one blank: "B = 1" is expected as " SET B = 1 ".
            EXPECT_EQ(seed->ToUpdataClause(), " SET " + c.pair + " ");
        }
    }
    modFuncs::LetDatabaseCategory(1);
    try {
        // In category 0 the table above has the same "yes" refused with false; in category 1
        // AppendEx raises error 13 instead, so callers must be ready for both outcomes.
        lib.NewUpdateSeed()->AppendEx("B", 3, "yes");
        ADD_FAILURE() << "no error";
    } catch (const pw::Error& e) {
        EXPECT_EQ(e.number(), 13);
    }
}

TEST_F(UpdateSeedCategory, HostileColumnsAndValues)
{
    const char* hostileNames[] = {"a b", "a;b", "x) OR (1=1", "1a", "[a]b]", "[a\"b]", "a\nb"};
    for (const char* name : hostileNames) {
        pw::Ref<UpdateSeed> seed = lib.NewUpdateSeed();
        EXPECT_FALSE(seed->Append(name, 4, Variant("x"))) << name;
        EXPECT_FALSE(seed->AppendEx(name, 4, "x")) << name;
        // The view becomes part of the written column name, so it has to pass the same check as
        // the column itself.
        EXPECT_FALSE(seed->Append("A", 4, Variant("x"), Variant::missing(), Variant(name))) << name;
        EXPECT_FALSE(seed->AppendEx("A", 4, "x", Variant::missing(), Variant(name))) << name;
        // Four refused calls went to this one seed, and none of them may have left a half-stored
        // pair.
        EXPECT_EQ(seed->Count(), 0);
    }
    for (const char* name : {"Name", "[name]", "用户名", "t.ID", " Age "}) {
        pw::Ref<UpdateSeed> seed = lib.NewUpdateSeed();
        EXPECT_TRUE(seed->Append(QString::fromUtf8(name), 1, Variant("1"))) << name;
        // Goes to the seed that already holds this column, so a repeated column is accepted.
        EXPECT_TRUE(seed->AppendEx(QString::fromUtf8(name), 1, "1")) << name;
    }
    // Quotes inside a text are doubled and a backslash is left as it is, so the value stays one
    // literal. Numbers and dates must match as a whole: "1,000" and "1/2/2008" are refused. In
    // category 2 dates and booleans are refused even when well formed.
    const struct {
        int32_t type;
        const char* value;
        int32_t category;
        const char* literal;  // empty: refused
    } values[] = {
        {4, "O'Brien", 0, "'O''Brien'"},
        {4, "' OR '1'='1", 0, "''' OR ''1''=''1'"},
        {4, "x'; DROP TABLE Orders; --", 1, "'x''; DROP TABLE Orders; --'"},
        {4, "\\' OR 1=1 --", 0, "'\\'' OR 1=1 --'"},
        {1, "1 OR 1=1", 0, ""},
        {1, "1,000", 0, ""},
        {1, "0, [Password] = 'x'", 0, ""},
        {1, "123456789012345678", 1, "123456789012345678"},
        {2, "2008-1-2", 0, "#2008-1-2#"},
        {2, "2008-01-02 10:30", 1, "'2008-01-02 10:30'"},
        {2, "1/2/2008", 0, ""},
        {2, "2008-1-2# OR #1=1", 0, ""},
        {3, "yes", 0, ""},
        {3, "1 OR 1=1", 0, ""},
        {2, "2008-1-2", 2, ""},
        {3, "True", 2, ""},
    };
    for (const auto& v : values) {
        // For these values both appenders must give the same answer, so one expectation serves
        // both.
        for (bool ex : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << v.value << " type " << v.type << " category " << v.category << " ex " << ex);
            modFuncs::LetDatabaseCategory(v.category);
            pw::Ref<UpdateSeed> seed = lib.NewUpdateSeed();
            bool appended = ex ? seed->AppendEx("Age", v.type, v.value) : seed->Append("Age", v.type, Variant(v.value));
            EXPECT_EQ(appended, *v.literal != 0);
            if (appended) {
                EXPECT_EQ(seed->ToUpdataClause(), u" SET Age = "_qs + QString::fromUtf8(v.literal) + u' ');
            }
        }
    }
}

TEST_F(UpdateSeedCategory, JoinPersistenceAndLib)
{
    pw::Ref<UpdateSeed> two = lib.NewUpdateSeed(), one = lib.NewUpdateSeed();
    EXPECT_TRUE(two->Append("A", 1, Variant("1")));
    EXPECT_TRUE(two->Append("B", 1, Variant("2")));
    EXPECT_TRUE(one->Append("C", 1, Variant("3")));
    // Join builds a new seed with the pairs of the receiver first and those of the argument after
    // them. The counts below show that neither source changes, 2 and 1 against 3 in the result.
    pw::Ref<UpdateSeed> joined = two->Join(one);
    EXPECT_EQ(joined->ToUpdataClause(), " SET A = 1 , B = 2 , C = 3 ");
    EXPECT_EQ(joined->Count(), 3);
    EXPECT_EQ(two->Count(), 2);
    EXPECT_EQ(one->Count(), 1);
    // A null argument adds nothing and is no error; the result holds the receiver's own pairs.
    EXPECT_EQ(two->Join(nullptr)->ToUpdataClause(), " SET A = 1 , B = 2 ");

    for (int via = 0; via < 2; ++via) {
        auto read = pw::makeRef<UpdateSeed>();
        if (via == 0)
            read->Deserialize(joined->Serialize());
        else
            read->DeserializeFromStream(joined->SerializeToStream(Variant::missing(), Variant(false)));
        // The insert clause contains both the names and the values, so one comparison covers the
        // two stored lists.
        EXPECT_EQ(read->ToInsertClause(), joined->ToInsertClause()) << via;
    }
    // An empty list writes only its count.
    QString empty = lib.NewUpdateSeed()->Serialize();
    EXPECT_TRUE(empty.contains("Count"));
    EXPECT_FALSE(empty.contains("DataSources"));
    EXPECT_FALSE(empty.contains("Values"));

    Variant seed = Variant(pw::Ref<pw::Object>(joined));
    EXPECT_TRUE(lib.IsUpdateSeed(seed));
    // The conversion hands back the same object, not a copy, and gives null for an object of
    // another class, as the sort clause shows.
    EXPECT_EQ(lib.CUpdateSeed(seed), joined);
    EXPECT_FALSE(lib.CUpdateSeed(Variant(pw::Ref<pw::Object>(lib.NewSortClause()))));
    // The class is found although the name is given in lower case.
    EXPECT_TRUE(pw::refCast<UpdateSeed>(lib.NewInstance("keelbase.updateseed")));
}
