/*
 * Checks how a SQL text is classified, how operations wrap a statement, and how a batch of
 * operations stores, finds and persists them. A text becomes a SQL object, which gives its
 * DBOperation an operation type; operations then go into a DBOperations list under empty keys.
 * Objects come from a Lib, except the lists that are read back, which are made bare so that their
 * content can come from the serialised form alone.
 */
#include "DataTestSupport.h"
#include "MemoryBag.h"

#include "keelbase/data/database/Statements.h"

#include <gtest/gtest.h>

using namespace keelbase;
using pw::Variant;

TEST(Statements, ClassificationByTheLeadingKeyword)
{
    // Matching ignores case and looks at the leading letters without asking for a word end:
    // "SELECTX" counts as a select, while "DELET" is one letter short and is bad. Leading spaces
    // and trailing blanks are cut from the text, but a leading tab or line break stays in it.
    const struct {
        const char* given;
        const char* text;
        int32_t type;
        bool bad;
        int32_t operationType;
    } cases[] = {
        {"  select * from t", "select * from t", qoSqlSelect, false, 2},
        {"SHAPE", "SHAPE", qoSqlSelect, false, 2},
        {"shape {select 1} append", "shape {select 1} append", qoSqlSelect, false, 2},
        {"DELETE", "DELETE", qoSqlDelete, false, 2},
        {"DELET", "DELET", qoSqlUnknown, true, 0},
        {"\r\nUPDATE t SET a = 1 ", "\r\nUPDATE t SET a = 1", qoSqlUpdate, false, 1},
        {"\tinsert into t values (1)", "\tinsert into t values (1)", qoSqlInsert, false, 1},
        {"SELECTX", "SELECTX", qoSqlSelect, false, 2},
        {"exec sp_list", "exec sp_list", qoSqlUnknown, true, 0},
        {"", "", qoSqlUnknown, true, 0},
    };
    Lib lib;
    for (const auto& c : cases) {
        pw::Ref<SQL> sql = lib.NewSQL(QString::fromUtf8(c.given));
        EXPECT_EQ(sql->Text(), QString::fromUtf8(c.text)) << c.given;
        EXPECT_EQ(sql->SQLType(), c.type) << c.given;
        EXPECT_EQ(sql->IsBadOne(), c.bad) << c.given;
        // The operation type follows from the statement: 1 for UPDATE and INSERT, 2 for SELECT,
        // SHAPE and DELETE, 0 for an unrecognised keyword.
        EXPECT_EQ(lib.NewDBOperation(Variant(sql))->OperationType(), c.operationType) << c.given;
    }
    pw::Ref<SQL> empty = lib.NewSQL("");
    Variant none = Variant::missing();
    EXPECT_TRUE(empty->IsNull());
    EXPECT_TRUE(empty->IsError(none));
    EXPECT_FALSE(empty->Usable(none));
    EXPECT_TRUE(lib.NewSQL("select 1")->Usable(none));

    // Anything but a text or a SQL leaves a fresh statement; one SQL can serve two operations.
    for (Variant odd : {Variant(int32_t(42)), Variant(nullptr), Variant(pw::Ref<pw::Object>(lib.NewDBOperations()))}) {
        pw::Ref<DBOperation> operation = lib.NewDBOperation(odd);
        // Stops the test here if there is no statement, because the next checks dereference it.
        ASSERT_TRUE(operation->GetSQL());
        EXPECT_EQ(operation->GetSQL()->Text(), "");
        EXPECT_EQ(operation->GetSQL()->SQLType(), qoSqlUnknown);
        EXPECT_EQ(operation->OperationType(), 0);
    }
    pw::Ref<SQL> shared = lib.NewSQL("select 1");
    EXPECT_EQ(lib.NewDBOperation(Variant(shared))->GetSQL().get(), lib.NewDBOperation(Variant(shared))->GetSQL().get());
    EXPECT_TRUE(lib.IsSQL(Variant(shared)));
    EXPECT_FALSE(lib.IsDBOperation(Variant(shared)));
}

TEST(Statements, ABatchKeepsOperationsUnderEmptyKeys)
{
    Lib lib;
    pw::Ref<DBOperations> list = lib.NewDBOperations();
    // A null operation is answered with -1 and leaves the count alone.
    EXPECT_EQ(list->Add(nullptr), -1);
    EXPECT_EQ(list->Count(), 0);
    pw::Ref<DBOperation> a = lib.NewDBOperation(Variant("select 1")), b = lib.NewDBOperation(Variant("select 2"));
    list->Insert(0, a);
    EXPECT_EQ(list->Count(), 0);  // nothing is inserted into an empty list
    EXPECT_EQ(list->Add(a), 0);
    EXPECT_EQ(list->Add(b), 1);
    // Index 2 equals the count, so this is past the last entry and is ignored too; Insert cannot
    // append.
    list->Insert(2, a);
    EXPECT_EQ(list->Count(), 2);
    const struct {
        Variant key;
        int32_t index;
    } lookups[] = {{Variant(""), 0},        {Variant("x"), -1},      {Variant(int32_t(1)), 1},
                   {Variant(int32_t(2)), -1}, {Variant(1.0), -1},    {Variant(b), 1},
                   {Variant(lib.NewDBOperation(Variant("select 2"))), -1}};
    for (const auto& l : lookups) {
        // The row is const, so the lookup gets a copy. Both entries have the key "", and the first
        // one wins. An int32 is a position, a double finds nothing, and an object matches by
        // identity, so a new operation with the same text gives -1.
        Variant key = l.key;
        EXPECT_EQ(list->IndexOf(key), l.index) << key.toString().toStdString();
    }
    EXPECT_EQ(list->AllKeys().array().size(), 2);

    auto bag = pw::makeRef<MemoryBag>();
    pw::Ref<pw::IProperties> asProps = bag;
    lib.NewDBOperations()->WriteProperties(asProps);
    EXPECT_EQ(bag->names, QStringList{"Count"});
}

TEST(Statements, OperationsSurviveBothSerialisers)
{
    Lib lib;
    pw::Ref<DBOperations> list = lib.NewDBOperations();
    pw::Ref<DBOperation> update = lib.NewDBOperation(Variant("\nUPDATE t SET a = 'x'"));
    // The result is filled before the operation is stored, so that both formats have a flag and a
    // value to carry.
    update->Result()->LetSucceed(true);
    update->Result()->LetValue(Variant(int32_t(7)));
    list->Add(update);
    list->Add(lib.NewDBOperation(Variant("exec x")));
    for (bool xml : {false, true}) {
        auto back = pw::makeRef<DBOperations>();
        if (xml)
            back->Deserialize(list->Serialize());
        else
            back->DeserializeFromStream(list->SerializeToStream());
        ASSERT_EQ(back->Count(), 2) << xml;
        Variant first(int32_t(0)), second(int32_t(1));
        pw::Ref<DBOperation> op = back->Item(first);
        EXPECT_EQ(op->GetSQL()->Text(), "\nUPDATE t SET a = 'x'") << xml;
        EXPECT_EQ(op->GetSQL()->SQLType(), qoSqlUpdate) << xml;
        EXPECT_TRUE(op->Result()->Succeed()) << xml;
        EXPECT_EQ(op->Result()->Value().toLong(), 7) << xml;
        ASSERT_TRUE(op->Result()->ErrorInfo()) << xml;
        EXPECT_TRUE(back->Item(second)->GetSQL()->IsBadOne()) << xml;
    }
}
