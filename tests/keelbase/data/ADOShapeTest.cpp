#include "DataTestSupport.h"

#include "keelbase/core/modFuncs.h"
#include "keelbase/data/query/ADOShape.h"

#include <gtest/gtest.h>

using namespace keelbase;
using pw::Variant;

namespace {
Variant shapeTestObject(const pw::Ref<pw::Object>& o) { return Variant(o); }
const QString kCrLf = "\r\n";
}  // namespace

TEST(ADOShapeText, WorkedLayoutByteForByte)
{
    Lib lib;
    pw::Ref<ADOShape> root = lib.NewADOShape("SELECT * FROM R");
    ASSERT_TRUE(root->AppendChild("SELECT * FROM A", "RID", "AID", "ChA"));
    pw::Ref<ADOShape> b = root->AppendChild("SELECT * FROM B", "RID", "BID", "ChB");
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->AppendChild("SELECT * FROM G", "BID", "GID", "ChG"));
    const QString five(5, u' '), ten(10, u' '), three(3, u' ');
    const QStringList lines = {
        " SHAPE {SELECT * FROM R} ",
        "      APPEND ",
        five + " ({SELECT * FROM A} ",
        five + three + " RELATE RID TO AID ) AS ChA,",
        five + " (( SHAPE {SELECT * FROM B} ",
        five + "      APPEND ",
        ten + " ({SELECT * FROM G} ",
        ten + three + " RELATE BID TO GID ) AS ChG)",
        five + three + " RELATE RID TO BID ) As ChB",
    };
    EXPECT_EQ(root->ToClause(), lines.join(kCrLf));

    pw::Ref<ADOShape> single = lib.NewADOShape("SELECT * FROM R");
    ASSERT_TRUE(single->AppendChild("SELECT * FROM A", "RID", "AID", "ChA"));
    EXPECT_EQ(single->ToClause(),
              QStringList({lines[0], lines[1], lines[2], five + three + " RELATE RID TO AID ) AS ChA"}).join(kCrLf));
    // A child writes itself as a root.
    EXPECT_EQ(root->Children()->fChild(0)->ToClause(), "SELECT * FROM A");
    EXPECT_TRUE(b->ToClause().startsWith(" SHAPE {SELECT * FROM B} "));
    EXPECT_EQ(lib.NewADOShape("  SELECT * FROM R ")->ToClause(), "  SELECT * FROM R ");
}

TEST(ADOShapeText, AppendingAndEdgeCases)
{
    Lib lib;
    pw::Ref<ADOShape> root = lib.NewADOShape("SELECT * FROM R");
    EXPECT_FALSE(root->AppendChild("q", "a", "b", "   "));
    EXPECT_EQ(root->Children()->Count(), 0);
    EXPECT_FALSE(root->AppendSibling("q", "a", "b", "c"));
    pw::Ref<ADOShape> first = root->AppendChild(" q1 ", " a ", " b ", " Ch ");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->AliasName(), "Ch");
    EXPECT_EQ(first->QueryClause(), "q1");
    EXPECT_EQ(first->Level(), 1);
    EXPECT_EQ(first->Parent(), root);
    Variant alias("Ch");
    pw::Ref<ADOShape> second = first->AppendSibling("q2", "a", "b", "Ch");
    ASSERT_TRUE(second);
    EXPECT_EQ(root->Children()->Item(alias), first);
    EXPECT_TRUE(root->ToClause().contains("q1"));
    EXPECT_TRUE(root->ToClause().contains("q2"));

    auto clone = pw::refCast<ADOShape>(root->Clone());
    ASSERT_TRUE(clone->AppendChild("q3", "a", "b", "C3"));
    EXPECT_EQ(root->Children()->Count(), 3);

    // Hostile keys and aliases give Nothing.
    for (const char* name : {"a b", "a;b", "x) OR (1=1", "1a", "[a]b]", "[a\"b]", "a\nb"}) {
        EXPECT_FALSE(root->AppendChild("q", name, "b", "c")) << name;
        EXPECT_FALSE(root->AppendChild("q", "a", name, "c")) << name;
        EXPECT_FALSE(root->AppendChild("q", "a", "b", name)) << name;
    }
    EXPECT_EQ(root->Children()->Count(), 3);
    for (const char* name : {"Name", "[name]", "用户名", "t.ID", " Age "})
        EXPECT_TRUE(root->AppendChild("q", QString::fromUtf8(name), "b", "c")) << name;

    // The parent link does not keep the parent alive.
    pw::Ref<ADOShape> orphan;
    {
        pw::Ref<ADOShape> temporary = lib.NewADOShape("t");
        orphan = temporary->AppendChild("q", "a", "b", "c");
    }
    EXPECT_FALSE(orphan->Parent());
}

TEST(ADOShapeText, CyclesGiveTheEmptyText)
{
    Lib lib;
    pw::Ref<ADOShape> root = lib.NewADOShape("SELECT * FROM R");
    ASSERT_TRUE(root->AppendChild("q", "a", "b", "c"));
    root->Children()->Add(root);
    EXPECT_EQ(root->ToClause(), "");

    pw::Ref<ADOShape> other = lib.NewADOShape("SELECT * FROM S");
    ASSERT_TRUE(other->AppendChild("q", "a", "b", "c"));
    auto clone = pw::refCast<ADOShape>(other->Clone());
    other->Children()->Add(clone);  // the clone shares the list it is added to
    EXPECT_EQ(other->ToClause(), "");
    EXPECT_EQ(clone->ToClause(), "");
    // The test's own cycles are strong references: break them.
    root->Children()->Clear();
    other->Children()->Clear();
}

TEST(ADOShapeText, ReadBackAndLib)
{
    Lib lib;
    pw::Ref<ADOShape> root = lib.NewADOShape("SELECT * FROM R");
    pw::Ref<ADOShape> b = root->AppendChild("SELECT * FROM B", "RID", "BID", "ChB");
    ASSERT_TRUE(b->AppendChild("SELECT * FROM G", "BID", "GID", "ChG"));
    ASSERT_TRUE(root->AppendChild("SELECT * FROM A", "RID", "AID", "ChA"));
    const QString xml = b->Serialize();
    EXPECT_TRUE(xml.contains("SubKey"));
    for (int via = 0; via < 2; ++via) {
        SCOPED_TRACE(via);
        auto read = pw::makeRef<ADOShape>();
        if (via == 0)
            read->Deserialize(root->Serialize());
        else
            read->DeserializeFromStream(root->SerializeToStream(Variant::missing(), Variant(false)));
        EXPECT_EQ(read->ToClause(), root->ToClause());
        pw::Ref<ADOShape> readB = read->Children()->fChild(0);
        ASSERT_TRUE(readB);
        EXPECT_EQ(readB->Parent(), read);
        EXPECT_EQ(readB->ParentKey(), "RID");
        EXPECT_EQ(readB->Key(), "BID");
        EXPECT_EQ(readB->Children()->fChild(0)->Parent(), readB);
        EXPECT_FALSE(read->Parent());
    }
    Variant node = shapeTestObject(root), list = shapeTestObject(root->Children());
    EXPECT_TRUE(lib.IsADOShape(node));
    EXPECT_FALSE(lib.IsADOShape(list));
    EXPECT_TRUE(lib.IsADOShapes(list));
    EXPECT_EQ(lib.CADOShapes(list), root->Children());
    EXPECT_FALSE(lib.CADOShape(list));
    EXPECT_FALSE(lib.IsADOShapes(Variant(pw::Ref<pw::Object>{})));
    EXPECT_TRUE(pw::refCast<ADOShape>(lib.NewInstance("keelbase.adoshape")));
    EXPECT_TRUE(pw::refCast<ADOShapes>(lib.NewInstance("keelbase.adoshapes")));
    EXPECT_EQ(modFuncs::QueryObjectKind(node), -1);
}
