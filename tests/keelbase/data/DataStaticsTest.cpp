// The record-set helpers (Lib.Recordset) and the Nothing-safe front of data
// objects (Lib.data).

#include "DataTestSupport.h"

#include "keelbase/core/modFuncs.h"
#include "keelbase/data/query/ConditionClause.h"
#include "keelbase/data/query/QuerySeeds.h"
#include "keelbase/data/query/UpdateSeed.h"
#include "keelbase/data/results/DataStatics.h"
#include "platform/data/Recordset.h"

#include <gtest/gtest.h>

#include <thread>

using namespace keelbase;
using pw::Variant;
using pw::data::Recordset;
namespace ft = pw::data::ft;

namespace {

// One text column "V_Name" (and an "ID"), a row per value.
pw::Ref<Recordset> namesOf(std::vector<Variant> values)
{
    std::vector<std::vector<Variant>> rows;
    int32_t id = 0;
    for (Variant& v : values) rows.push_back({Variant(++id), std::move(v)});
    return Recordset::fromRows({{"ID", ft::Integer}, {"V_Name", ft::VarWChar}}, std::move(rows));
}

pw::Ref<ListValueSeed> nameItem(const char* view, int32_t setting = 0)
{
    return Lib().NewListValueSeed(Variant(Lib().NewqoProp("Name")), setting, QString::fromUtf8(view));
}

QStringList resultOf(const pw::Ref<ListValueSeed>& item)
{
    QStringList out;
    const Variant result = item->Result();
    if (!result.isArray()) return {"not an array"};
    for (const Variant& v : result.array().items()) out << (v.isNull() ? QStringLiteral("Null") : v.toString());
    return out;
}

// A data object that counts its calls.
class CountingData : public pw::IData {
public:
    int calls = 0;
    Variant letValue;
    void touch() { ++calls; }
    Variant GetValue(int32_t lProp) override { return touch(), Variant(lProp * 10); }
    void LetValue(int32_t, const Variant& v) override { touch(), letValue = v; }
    Variant GetValues(int32_t) override { return touch(), Variant("values"); }
    bool ReadFromVsGd(const pw::Ref<pw::Object>&, int32_t, const QString&, int32_t) override { return touch(), true; }
    bool WriteToVsGd(const pw::Ref<pw::Object>&, int32_t, const QString&, int32_t) override { return touch(), true; }
    bool ReadFromRs(const pw::Ref<pw::Object>& rs, int32_t, const QString& view, int32_t, bool) override
    {
        touch();
        return rs && view == "V" && calls > 0;
    }
    bool WriteToRs(const pw::Ref<pw::Object>&, int32_t, const QString&, int32_t, bool) override { return touch(), true; }
    bool ReadFromQoForm(const pw::Ref<pw::Object>&, int32_t, const QString&) override { return touch(), true; }
    bool WriteToQoForm(const pw::Ref<pw::Object>&, int32_t, const QString&) override { return touch(), true; }
    pw::Ref<pw::Object> GetUpdateSeed(int32_t, const QString&) override
    {
        touch();
        return Lib().NewUpdateSeed();
    }
};

}  // namespace

TEST(RecordsetStatic, ListValueReadsTheItemsColumnsFromTheRowsChosen)
{
    pw::Ref<RecordsetStatic> helpers = Lib().Recordset();
    // The column is the view name, "_" and the property's name.
    for (const char* view : {"V", "V_"}) {
        auto item = nameItem(view);
        EXPECT_TRUE(helpers->ListValue(Variant(item), Variant(namesOf({"a", "b"}))));
        EXPECT_EQ(resultOf(item), (QStringList{"a", "b"})) << view;
    }

    const struct {
        int rows;
        int32_t count, start;
        bool answer;
        QStringList values;
    } cases[] = {
        {0, -1, -1, false, {}},  {4, -1, 5, false, {}},       {4, -1, -3, false, {}},
        {5, 2, 2, true, {"2", "3"}}, {5, -1, -2, true, {"5"}}, {5, 2, -1, true, {"1", "2"}},
        {4, -1, 4, true, {"4"}},
    };
    for (const auto& c : cases) {
        std::vector<Variant> values;
        for (int i = 1; i <= c.rows; ++i) values.emplace_back(QString::number(i));
        auto item = nameItem("V");
        item->LetResult(Variant("stale"));
        EXPECT_EQ(helpers->ListValue(Variant(item), Variant(namesOf(values)), c.count, c.start), c.answer)
            << c.rows << " " << c.count << " " << c.start;
        EXPECT_EQ(resultOf(item), c.values) << c.rows << " " << c.count << " " << c.start;
    }

    // Null and repeated values, with and without the setting bits and pads.
    auto rows = [] { return Variant(namesOf({"A", Variant::null(), "A", "B"})); };
    auto distinct = nameItem("V", modFuncs::kListSkipNull | modFuncs::kListDistinct);
    auto bare = nameItem("V");
    pw::Array both = pw::Array::fromList({Variant(distinct), Variant(bare)});
    EXPECT_TRUE(helpers->ListValue(Variant(both), rows()));
    EXPECT_EQ(resultOf(distinct), (QStringList{"A", "B"}));
    EXPECT_EQ(resultOf(bare), (QStringList{"A", "", "A", "B"}));  // texts: a Null adds nothing
    EXPECT_TRUE(helpers->ListValue(Variant(distinct), rows(), -1, -1, Variant("'"), Variant("'")));
    EXPECT_EQ(resultOf(distinct), (QStringList{"'A'", "'B'"}));
}

TEST(RecordsetStatic, ListValueWithoutItemsTouchesNothingAndABadElementRaises)
{
    pw::Ref<RecordsetStatic> helpers = Lib().Recordset();
    auto rs = namesOf({"a", "b", "c"});
    rs->MoveLast();
    for (const Variant& items :
         {Variant(pw::Ref<pw::Object>()), Variant(Lib().NewUpdateSeed()), Variant(pw::Array::sized(pw::vt::Variant, 0, 0)),
          Variant("text")})
        EXPECT_FALSE(helpers->ListValue(items, Variant(rs)));
    EXPECT_EQ(rs->AbsolutePosition(), 3);  // never read

    auto item = nameItem("V");
    item->LetResult(Variant("kept"));
    pw::Array mixed = pw::Array::fromList({Variant(item), Variant("not an item")});
    EXPECT_EQ(testsupport::errorOf([&] { helpers->ListValue(Variant(mixed), Variant(rs)); }), pw::err::kTypeMismatch);
    EXPECT_EQ(item->Result().toString(), "kept");
    EXPECT_EQ(testsupport::errorOf([&] { helpers->ListValue(Variant(item), Variant(pw::Ref<pw::Object>())); }),
              pw::err::kObjectNotSet);
    EXPECT_EQ(item->Result().toString(), "kept");
}

TEST(RecordsetStatic, FindMovesToTheRowOrToTheEndAndNeverRaises)
{
    pw::Ref<RecordsetStatic> helpers = Lib().Recordset();
    auto rs = namesOf({"a", "O'Brien", "c"});
    pw::Ref<ConditionClause> list = Lib().NewConditionClause();
    Variant quoted(Lib().NewConditionEx(Variant(Lib().NewqoProp("V_Name")), 0, Variant("O'Brien")));
    list->Append(quoted);
    // A condition list's record-set text begins with its AND.
    EXPECT_TRUE(helpers->Find(Variant(rs), Variant(list), 1, Variant(int32_t(pw::data::kStartFirst))));
    EXPECT_EQ(rs->value(0).toLong(), 2);
    EXPECT_TRUE(helpers->Find(Variant(rs), Variant("V_Name = 'c'")));
    EXPECT_EQ(rs->value(0).toLong(), 3);

    EXPECT_FALSE(helpers->Find(Variant(rs), Variant("V_Name = 'zz'")));
    EXPECT_TRUE(rs->IsEOF());
    rs->MoveLast();
    EXPECT_FALSE(helpers->Find(Variant(rs), Variant("V_Name = 'zz'"), -1));
    EXPECT_TRUE(rs->IsBOF());
    EXPECT_FALSE(helpers->Find(Variant(rs), Variant("V_Name = = 'a'")));
    EXPECT_FALSE(helpers->Find(Variant(rs), Variant("Nowhere = 1"), 1, Variant(int32_t(pw::data::kStartFirst))));
    EXPECT_FALSE(helpers->Find(Variant(pw::Ref<pw::Object>()), Variant("V_Name = 'a'")));
    EXPECT_FALSE(helpers->BindToVsGd(Variant(rs), Variant(Lib().NewUpdateSeed())));
}

TEST(DataStatic, HandsEveryCallToTheDataObjectAndNothingCallsNothing)
{
    pw::Ref<DataStatic> data = Lib().data();
    const Variant nothing = Variant(pw::Ref<pw::Object>());
    auto rs = namesOf({"a"});
    EXPECT_FALSE(data->ReadFromRs(nothing, Variant(rs), 0, "V"));
    EXPECT_EQ(rs->AbsolutePosition(), 1);
    EXPECT_TRUE(data->GetValue(nothing, 1).isEmpty());
    EXPECT_TRUE(data->LetValue(nothing, 1, Variant(5)).isEmpty());
    EXPECT_FALSE(data->GetUpdateSeed(nothing));
    EXPECT_FALSE(data->WriteToQoForm(Variant(Lib().NewUpdateSeed()), nothing));  // not a data object

    auto object = pw::makeRef<CountingData>();
    const Variant o = Variant(pw::Ref<pw::Object>(object));
    EXPECT_EQ(data->GetValue(o, 4).toLong(), 40);
    EXPECT_TRUE(data->LetValue(o, 1, Variant(7)).isEmpty());
    EXPECT_EQ(object->letValue.toLong(), 7);
    EXPECT_EQ(data->GetValues(o, 3).toString(), "values");
    EXPECT_TRUE(data->ReadFromRs(o, Variant(rs), 0, "V"));
    EXPECT_TRUE(data->WriteToRs(o, Variant(rs)));
    EXPECT_TRUE(data->ReadFromVsGd(o, nothing));
    EXPECT_TRUE(data->WriteToVsGd(o, Variant(Lib().NewUpdateSeed())));  // any object passes as a grid
    EXPECT_TRUE(data->ReadFromQoForm(o, Variant(Lib().NewUpdateSeed())));
    EXPECT_TRUE(data->WriteToQoForm(o, nothing));
    EXPECT_TRUE(data->GetUpdateSeed(o));
    EXPECT_EQ(object->calls, 10);
}

TEST(DataStatic, ClassAnswersCastsAndOneHelperPerThread)
{
    Lib lib;
    auto object = pw::makeRef<CountingData>();
    Variant o = Variant(pw::Ref<pw::Object>(object)), rs = Variant(namesOf({})), other = Variant(lib.NewUpdateSeed()),
            nothing = Variant(pw::Ref<pw::Object>());
    EXPECT_EQ(lib.data()->Name(), "IData");
    EXPECT_EQ(lib.Recordset()->Name(), "Recordset");
    EXPECT_TRUE(lib.data()->ToString().endsWith(".IData"));
    EXPECT_TRUE(lib.Recordset()->ToString().endsWith(".Recordset"));
    EXPECT_TRUE(lib.data()->IsTypeOf(o));
    EXPECT_FALSE(lib.data()->IsTypeOf(other));
    EXPECT_FALSE(lib.data()->IsTypeOf(nothing));
    EXPECT_TRUE(lib.Recordset()->IsTypeOf(rs));
    EXPECT_FALSE(lib.Recordset()->IsTypeOf(o));
    EXPECT_EQ(lib.data()->Convert(o).get(), static_cast<pw::IData*>(object.get()));
    EXPECT_EQ(lib.CData(o).get(), static_cast<pw::IData*>(object.get()));
    EXPECT_TRUE(lib.IsData(o));
    EXPECT_FALSE(lib.IsData(other));
    EXPECT_FALSE(lib.IsData(Variant(3)));

    EXPECT_EQ(lib.data().get(), lib.data().get());
    EXPECT_EQ(lib.Recordset().get(), lib.Recordset().get());
    const void* here = lib.data().get();
    const void* there = nullptr;
    std::thread([&] { there = Lib().data().get(); }).join();
    EXPECT_NE(here, there);
}
