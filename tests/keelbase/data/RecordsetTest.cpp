#include "platform/Dispatch.h"
#include "platform/data/DataErrors.h"
#include "platform/data/Recordset.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using pw::Variant;
using testsupport::errorOf;
using pw::data::FieldInfo;
using pw::data::Recordset;
namespace ft = pw::data::ft;

namespace {

pw::Date dateOf(const char* text) { return *pw::text::parseDate(QString::fromUtf8(text)); }

// id, name, born, amount, vip: five customers, one with Nulls.
pw::Ref<Recordset> customers()
{
    std::vector<FieldInfo> fields{{"id", ft::Integer, 4, false},
                                  {"name", ft::VarWChar, 50, true},
                                  {"born", ft::Date, 8, true},
                                  {"amount", ft::Double, 8, true},
                                  {"vip", ft::Boolean, 2, true}};
    std::vector<std::vector<Variant>> rows{
        {int32_t(1), "O'Brien", dateOf("1970-01-02"), 10.5, true},
        {int32_t(2), "Smith", dateOf("1980-05-06 12:30"), -3.0, false},
        {int32_t(3), "smithers", dateOf("1980-05-06"), 250.0, true},
        {int32_t(4), Variant::null(), Variant::null(), Variant::null(), Variant::null()},
        {int32_t(5), "50% off", dateOf("2001-12-31"), 7.0, false},
    };
    return Recordset::fromRows(std::move(fields), std::move(rows));
}

// The ids of the rows in the view, in order; the cursor is left at EOF.
std::vector<int> ids(Recordset& rs)
{
    std::vector<int> out;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) out.push_back(rs.value(0).toLong());
    return out;
}

}  // namespace

TEST(Recordset, CursorPositionsAndMoves)
{
    auto rs = customers();
    EXPECT_EQ(rs->AbsolutePosition(), 1);
    EXPECT_FALSE(rs->IsBOF());
    rs->MovePrevious();
    EXPECT_TRUE(rs->IsBOF());
    EXPECT_EQ(rs->AbsolutePosition(), pw::data::kPosBOF);
    EXPECT_EQ(errorOf([&] { rs->MovePrevious(); }), pw::data::kErrNoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs->value(0); }), pw::data::kErrNoCurrentRecord);

    rs->Move(2, int32_t(pw::data::kStartFirst));
    EXPECT_EQ(rs->AbsolutePosition(), 3);
    EXPECT_EQ(rs->value(0).toLong(), 3);
    rs->Move(-1);
    EXPECT_EQ(rs->value(0).toLong(), 2);
    rs->Move(0, int32_t(pw::data::kStartLast));
    EXPECT_EQ(rs->value(0).toLong(), 5);
    rs->MoveNext();
    EXPECT_TRUE(rs->IsEOF());
    EXPECT_EQ(rs->AbsolutePosition(), pw::data::kPosEOF);
    EXPECT_EQ(errorOf([&] { rs->MoveNext(); }), pw::data::kErrNoCurrentRecord);
    rs->Move(-2);
    EXPECT_EQ(rs->value(0).toLong(), 4);
    rs->Move(100);
    EXPECT_TRUE(rs->IsEOF());

    rs->SetAbsolutePosition(2);
    Variant mark = rs->Bookmark();
    rs->MoveLast();
    rs->SetBookmark(mark);
    EXPECT_EQ(rs->value(0).toLong(), 2);
    rs->Move(1, mark);
    EXPECT_EQ(rs->value(0).toLong(), 3);
    EXPECT_EQ(errorOf([&] { rs->SetAbsolutePosition(6); }), pw::data::kErrBadArguments);
    EXPECT_EQ(errorOf([&] { rs->SetBookmark(1234.0); }), pw::data::kErrBadArguments);

    // An empty view is at BOF and EOF at once, its position unknown.
    rs->SetFilter("id > 10");
    EXPECT_TRUE(rs->IsBOF());
    EXPECT_TRUE(rs->IsEOF());
    EXPECT_EQ(rs->RecordCount(), 0);
    EXPECT_EQ(rs->AbsolutePosition(), pw::data::kPosUnknown);
}

TEST(Recordset, GetRowsReadsFieldsByRowsAndLeavesTheCursorAfterThem)
{
    const struct {
        int32_t count;
        Variant start;
        int positionBefore;
        std::vector<int> rowIds;
        int32_t positionAfter;
    } cases[] = {
        {2, Variant(), 2, {2, 3}, 4},
        {-1, int32_t(pw::data::kStartCurrent), 4, {4, 5}, pw::data::kPosEOF},
        {2, int32_t(pw::data::kStartFirst), 4, {1, 2}, 3},
        {3, int32_t(pw::data::kStartLast), 1, {5}, pw::data::kPosEOF},
    };
    for (const auto& c : cases) {
        auto rs = customers();
        rs->SetAbsolutePosition(c.positionBefore);
        Variant got = rs->GetRows(c.count, c.start.isEmpty() ? Variant::missing() : c.start,
                                  Variant(pw::Array::fromList({Variant("id"), Variant(int32_t(1))})));
        const pw::Array& rows = got.array();
        ASSERT_EQ(rows.dims(), 2);
        ASSERT_EQ(rows.ubound(1), 1);
        ASSERT_EQ(rows.ubound(2), static_cast<int32_t>(c.rowIds.size()) - 1);
        for (int32_t r = 0; r < static_cast<int32_t>(c.rowIds.size()); ++r) {
            int32_t idAt[] = {0, r};
            EXPECT_EQ(rows.get(idAt).toLong(), c.rowIds[static_cast<size_t>(r)]);
        }
        EXPECT_EQ(rs->AbsolutePosition(), c.positionAfter);
    }
    auto rs = customers();
    rs->MoveLast();
    rs->MoveNext();
    EXPECT_EQ(errorOf([&] { rs->GetRows(); }), pw::data::kErrNoCurrentRecord);
    EXPECT_EQ(errorOf([&] { customers()->GetRows(1, Variant::missing(), "nope"); }), pw::data::kErrItemNotFound);
}

TEST(Recordset, FilterAndFindReadOneCriterionLanguage)
{
    const struct {
        const char* criterion;
        std::vector<int> ids;
    } cases[] = {
        {"name = 'o''brien'", {1}},
        {"[name] = 'SMITH'", {2}},
        {"name LIKE 'smith*'", {2, 3}},
        {"name LIKE '%th%'", {2, 3}},
        {"name LIKE '50*'", {5}},
        {"name LIKE '*'", {1, 2, 3, 5}},
        {"born = #1980-05-06#", {3}},
        {"born >= #1980-5-6# AND born < #1990-01-01#", {2, 3}},
        {"amount < 0 OR amount > 100", {2, 3}},
        {"amount >= -3", {1, 2, 3, 5}},
        {"amount <> 7", {1, 2, 3}},
        {"vip = True", {1, 3}},
        {"vip = false", {2, 5}},
        {"name = Null", {4}},
        {"name <> NULL", {1, 2, 3, 5}},
        {"(id = 1 OR id = 2) AND vip = True", {1}},
        {"id = 1 OR (id = 2 AND vip = True)", {1}},
        {"id = 1 OR id = 2 AND vip = False", {1, 2}},
        // The query objects' forms: a leading joining word, nothing after "=".
        {" AND id = 5", {5}},
        {" OR id = 5 OR id = 1", {1, 5}},
        {"born = ", {4}},
        {"born <> ", {1, 2, 3, 5}},
        {"born = AND id = 4", {4}},
        {"", {1, 2, 3, 4, 5}},
        // A number given as text compares as a number.
        {"id = '3'", {3}},
    };
    for (const auto& c : cases) {
        auto rs = customers();
        rs->SetFilter(QString::fromUtf8(c.criterion));
        EXPECT_EQ(ids(*rs), c.ids) << c.criterion;
        EXPECT_EQ(rs->RecordCount(), static_cast<int32_t>(c.ids.size())) << c.criterion;
        if (c.ids.empty()) continue;
        // Find meets the same rows: first forward from the start, last backward from the end.
        auto all = customers();
        all->Find(QString::fromUtf8(c.criterion));
        EXPECT_EQ(all->value(0).toLong(), c.ids.front()) << c.criterion;
        all->Find(QString::fromUtf8(c.criterion), 0, int32_t(pw::data::kSearchBackward), int32_t(pw::data::kStartLast));
        EXPECT_EQ(all->value(0).toLong(), c.ids.back()) << c.criterion;
    }
}

TEST(Recordset, MalformedCriteriaAndSortsAreRefused)
{
    const char* criteria[] = {"id >=",    "id > ",         "id = 1 AND",  "(id = 1",   "id = 1)",   "id == 1",
                              "= 1",      "id = 'open",    "d = #x#",     "id LIKE 1", "id < Null", "AND",
                              "id = 1 2", "id = [other]",  "NOT id = 1",  "id ! 1"};
    for (const char* criterion : criteria) {
        auto rs = customers();
        EXPECT_EQ(errorOf([&] { rs->SetFilter(QString::fromUtf8(criterion)); }), pw::data::kErrBadArguments) << criterion;
        EXPECT_EQ(rs->RecordCount(), 5) << criterion;  // the old view stays
    }
    auto rs = customers();
    EXPECT_EQ(errorOf([&] { rs->SetFilter("nope = 1"); }), pw::data::kErrItemNotFound);
    EXPECT_EQ(errorOf([&] { rs->Find("id = "); }), 0);
    for (const char* sort : {"id ASC DESC", "id,", ", id", "id name", "[id"})
        EXPECT_EQ(errorOf([&] { rs->SetSort(QString::fromUtf8(sort)); }), pw::data::kErrBadArguments) << sort;
    EXPECT_EQ(errorOf([&] { rs->SetSort("nope"); }), pw::data::kErrItemNotFound);

    // Parentheses nested past any real criterion are refused, not recursed into.
    EXPECT_EQ(errorOf([&] { rs->SetFilter(QString(100000, u'(') + "id = 1" + QString(100000, u')')); }),
              pw::data::kErrBadArguments);
}

TEST(Recordset, FindLeavesTheCursorAtTheEndItWasGoingTo)
{
    auto rs = customers();
    rs->Find("id = 9");
    EXPECT_TRUE(rs->IsEOF());
    rs->MoveLast();
    rs->Find("id = 9", 0, int32_t(pw::data::kSearchBackward));
    EXPECT_TRUE(rs->IsBOF());
    // Skipping one starts after the current row.
    rs->MoveFirst();
    rs->Find("vip = True", 1);
    EXPECT_EQ(rs->value(0).toLong(), 3);
}

TEST(Recordset, SortIsStableOverTwoKeysAndFilterKeepsItsOrder)
{
    auto rs = customers();
    rs->SetSort("vip DESC , [name] ASC ");
    // Booleans sort by value (True is -1), Null lowest; names without regard to case.
    EXPECT_EQ(ids(*rs), (std::vector<int>{5, 2, 1, 3, 4}));
    rs->SetSort("born");
    EXPECT_EQ(ids(*rs), (std::vector<int>{4, 1, 3, 2, 5}));
    // Equal keys keep the order the rows came in.
    auto same = Recordset::fromRows({{"k", ft::Integer}, {"n", ft::Integer}},
                                    {{int32_t(2), int32_t(1)}, {int32_t(1), int32_t(2)}, {int32_t(2), int32_t(3)},
                                     {int32_t(1), int32_t(4)}, {int32_t(2), int32_t(5)}});
    same->SetSort("k");
    std::vector<int> order;
    for (same->MoveFirst(); !same->IsEOF(); same->MoveNext()) order.push_back(same->value(1).toLong());
    EXPECT_EQ(order, (std::vector<int>{2, 4, 1, 3, 5}));
    rs->SetFilter("vip = True");
    rs->SetSort("id DESC");
    EXPECT_EQ(ids(*rs), (std::vector<int>{3, 1}));
    rs->SetSort("");
    EXPECT_EQ(ids(*rs), (std::vector<int>{1, 3}));
    EXPECT_EQ(rs->Sort(), "");
    EXPECT_EQ(rs->Filter().toString(), "vip = True");
}

TEST(Recordset, BookmarkFilterAndBookmarksSurviveSortAndDelete)
{
    auto rs = customers();
    rs->SetAbsolutePosition(2);
    double second = rs->Bookmark().toDouble();
    rs->SetAbsolutePosition(5);
    double fifth = rs->Bookmark().toDouble();
    rs->SetFilter(pw::Array::fromList({Variant(fifth), Variant(second)}));
    EXPECT_EQ(ids(*rs), (std::vector<int>{2, 5}));
    rs->SetFilter(int32_t(0));
    EXPECT_EQ(rs->RecordCount(), 5);
    rs->SetSort("id DESC");
    rs->SetBookmark(second);
    EXPECT_EQ(rs->value(0).toLong(), 2);
    rs->SetAbsolutePosition(1);  // id 5
    rs->Delete();
    EXPECT_EQ(rs->value(0).toLong(), 4);  // the row after it
    rs->SetBookmark(second);
    EXPECT_EQ(rs->value(0).toLong(), 2);
    EXPECT_EQ(errorOf([&] { rs->SetBookmark(fifth); }), pw::data::kErrBadArguments);
    EXPECT_EQ(rs->RecordCount(), 4);
}

TEST(Recordset, BuiltInMemoryWithAddNewUpdateAndDelete)
{
    auto rs = pw::makeRef<Recordset>();
    auto fields = rs->GetFields();
    fields->Append("id", ft::Integer, int32_t(4), int32_t(0));
    fields->Append("name", ft::VarWChar, int32_t(20));
    fields->Append("price", ft::Numeric);
    EXPECT_EQ(rs->State(), 0);
    EXPECT_EQ(errorOf([&] { rs->RecordCount(); }), pw::data::kErrObjectClosed);
    EXPECT_EQ(errorOf([&] { fields->Append("id", ft::Integer); }), pw::data::kErrBadArguments);
    rs->Open();
    EXPECT_EQ(rs->State(), 1);
    EXPECT_TRUE(rs->IsEOF() && rs->IsBOF());
    EXPECT_EQ(errorOf([&] { fields->Append("late", ft::Integer); }), pw::data::kErrObjectOpen);

    rs->AddNew(pw::Array::fromList({Variant("id"), Variant("name")}), pw::Array::fromList({Variant("7"), Variant("a")}));
    EXPECT_EQ(rs->value(0).type(), pw::vt::Long);  // converted to the field's kind
    EXPECT_EQ(rs->value(2).type(), pw::vt::Null);
    rs->Update("price", "12.3456789012345678901");
    EXPECT_EQ(rs->value(2).toDecimal().toString(), "12.3456789012345678901");
    rs->AddNew("id", int32_t(8));
    EXPECT_EQ(rs->RecordCount(), 2);

    // A value the field cannot hold changes nothing, in a list too.
    EXPECT_EQ(errorOf([&] { rs->Update("id", Variant::null()); }), pw::data::kErrFieldValue);
    EXPECT_EQ(errorOf([&] {
                  rs->Update(pw::Array::fromList({Variant("name"), Variant("id")}),
                             pw::Array::fromList({Variant("changed"), Variant("x")}));
              }),
              pw::data::kErrFieldValue);
    EXPECT_EQ(rs->value(1).type(), pw::vt::Null);
    EXPECT_EQ(errorOf([&] { rs->AddNew("id", "not a number"); }), pw::data::kErrFieldValue);
    EXPECT_EQ(rs->RecordCount(), 2);

    rs->MoveFirst();
    rs->Delete();
    EXPECT_EQ(rs->value(0).toLong(), 8);
    rs->Delete();
    EXPECT_TRUE(rs->IsEOF());
    EXPECT_EQ(rs->RecordCount(), 0);
    EXPECT_EQ(errorOf([&] { rs->Delete(); }), pw::data::kErrNoCurrentRecord);
    rs->Close();
    EXPECT_EQ(rs->State(), 0);
    EXPECT_EQ(errorOf([&] { rs->Close(); }), pw::data::kErrObjectClosed);
}

namespace {
// orders(order id, item chapter(item, qty)) under customers: two levels.
pw::Ref<Recordset> withChapters()
{
    auto items = [](std::vector<std::pair<const char*, int32_t>> lines) {
        std::vector<std::vector<Variant>> rows;
        for (auto [item, qty] : lines) rows.push_back({Variant(item), Variant(qty)});
        return Recordset::fromRows({{"item", ft::VarWChar}, {"qty", ft::Integer}}, std::move(rows));
    };
    auto orders = [&](std::vector<std::pair<int32_t, pw::Ref<Recordset>>> list) {
        std::vector<std::vector<Variant>> rows;
        for (auto& [id, lines] : list) rows.push_back({Variant(id), Variant(lines)});
        return Recordset::fromRows({{"order", ft::Integer}, {"lines", ft::Chapter}}, std::move(rows));
    };
    return Recordset::fromRows(
        {{"customer", ft::VarWChar}, {"orders", ft::Chapter}},
        {{Variant("Ann"), Variant(orders({{101, items({{"pen", 2}, {"ink", 1}})}, {102, items({{"pad", 5}})}}))},
         {Variant("Bob"), Variant(orders({}))}});
}

int32_t quantityOf(Recordset& customersSet, const char* customer, int32_t order, const char* item)
{
    customersSet.SetFilter(QStringLiteral("customer = '%1'").arg(QString::fromUtf8(customer)));
    auto orders = pw::refCast<Recordset>(customersSet.value(1).toObject());
    orders->Find(QStringLiteral("order = %1").arg(order), 0, Variant::missing(), int32_t(pw::data::kStartFirst));
    auto lines = pw::refCast<Recordset>(orders->value(1).toObject());
    lines->Find(QStringLiteral("item = '%1'").arg(QString::fromUtf8(item)), 0, Variant::missing(),
                int32_t(pw::data::kStartFirst));
    return lines->value(1).toLong();
}
}  // namespace

TEST(Recordset, ChaptersNestTwoLevelsAndSurviveTheBinaryForm)
{
    auto rs = withChapters();
    EXPECT_EQ(quantityOf(*rs, "Ann", 101, "ink"), 1);
    EXPECT_EQ(quantityOf(*rs, "Ann", 102, "pad"), 5);
    rs->SetFilter(int32_t(0));

    auto stream = pw::makeRef<pw::SystemStream>();
    stream->write("lead");
    rs->Save(*stream);
    stream->write("tail");
    stream->seek(4);
    auto back = Recordset::load(*stream);
    EXPECT_EQ(stream->read(4), "tail");  // the reader stops where the form ends
    EXPECT_EQ(quantityOf(*back, "Ann", 101, "pen"), 2);
    EXPECT_EQ(quantityOf(*back, "Ann", 102, "pad"), 5);
    back->SetFilter("customer = 'Bob'");
    auto bobs = pw::refCast<Recordset>(back->value(1).toObject());
    EXPECT_EQ(bobs->RecordCount(), 0);
    EXPECT_EQ(bobs->fieldInfos().size(), 2u);
    EXPECT_EQ(bobs->fieldInfos()[1].type, ft::Chapter);
}

TEST(Recordset, BinaryFormKeepsEveryKindAndOnlyTheView)
{
    pw::Decimal big = *pw::Decimal::fromText("-79228162514264337593543950335");
    std::vector<Variant> values{Variant(int16_t(-2)),
                                Variant(int32_t(-70000)),
                                Variant(1.5f),
                                Variant(2.25),
                                Variant(pw::Currency{-123456789}),
                                Variant(dateOf("2024-02-29 23:59:58")),
                                Variant(QString::fromUtf8("文字 'x' \"y\"")),
                                Variant(true),
                                Variant(big),
                                Variant(uint8_t(200)),
                                Variant::fromBytes(QByteArray("\0\1\2", 3)),
                                Variant::null(),
                                Variant()};
    std::vector<FieldInfo> fields;
    for (size_t i = 0; i < values.size(); ++i) fields.push_back({QStringLiteral("f%1").arg(i), ft::Variant, int32_t(i), i % 2 == 0});
    auto rs = Recordset::fromRows(fields, {values, values});
    rs->SetAbsolutePosition(2);
    rs->Update("f1", int32_t(1));
    rs->SetFilter("f1 = 1");
    pw::SystemStream stream;
    rs->Save(stream);
    stream.seek(0);
    auto back = Recordset::load(stream);
    ASSERT_EQ(back->RecordCount(), 1);
    ASSERT_EQ(back->fieldInfos().size(), fields.size());
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(back->fieldInfos()[i].name, fields[i].name);
        EXPECT_EQ(back->fieldInfos()[i].size, fields[i].size);
        EXPECT_EQ(back->fieldInfos()[i].nullable, fields[i].nullable);
        Variant expected = i == 1 ? Variant(int32_t(1)) : values[i];
        EXPECT_TRUE(back->value(static_cast<int>(i)).sameAs(expected)) << i;
    }

    // A closed record set keeps its fields and no rows.
    auto closed = pw::makeRef<Recordset>();
    closed->GetFields()->Append("a", ft::Integer);
    pw::SystemStream closedStream;
    closed->Save(closedStream);
    closedStream.seek(0);
    auto closedBack = Recordset::load(closedStream);
    EXPECT_EQ(closedBack->State(), 0);
    EXPECT_EQ(closedBack->fieldInfos().size(), 1u);
}

TEST(Recordset, CutForeignAndHostileBytesAreRefusedWithoutHarm)
{
    pw::SystemStream whole;
    withChapters()->Save(whole);
    const QByteArray bytes = whole.bytes();
    for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
        pw::SystemStream part(bytes.left(cut));
        EXPECT_EQ(errorOf([&] { Recordset::load(part); }), pw::data::kErrBadRecordsetForm) << cut;
        EXPECT_EQ(part.pos(), 0) << cut;
    }
    auto hostile = [](QByteArray b) {
        pw::SystemStream s(std::move(b));
        return errorOf([&] { Recordset::load(s); });
    };
    auto header = [](uint32_t fields) {
        QByteArray b("PWRS\1\0\1", 7);
        b.append(reinterpret_cast<const char*>(&fields), 4);
        return b;
    };
    EXPECT_EQ(hostile(QByteArray("\x01\x00\x00\x00\x12\x34", 6)), pw::data::kErrBadRecordsetForm);  // another program's
    EXPECT_EQ(hostile(QByteArray("PWRS\2\0\1\0\0\0\0\0\0\0\0", 15)), pw::data::kErrBadRecordsetForm);  // a later version
    EXPECT_EQ(hostile(header(0xFFFFFFFFu) + QByteArray(64, '\0')), pw::data::kErrBadRecordsetForm);
    // No fields but rows: nothing to bound the rows by.
    EXPECT_EQ(hostile(header(0) + QByteArray("\xFF\xFF\xFF\x7F", 4)), pw::data::kErrBadRecordsetForm);
    // A text that claims more than the bytes hold.
    EXPECT_EQ(hostile(header(1) + QByteArray("\xFF\xFF\xFF\x7F", 4) + QByteArray(20, '\0')), pw::data::kErrBadRecordsetForm);

    // Chapters nested past the limit, as a file could claim.
    QByteArray deep;
    const QByteArray oneField("PWRS\1\0\1\1\0\0\0\1\0\0\0x\0\x88\0\0\0\0\0\0\0\1\1\0\0\0", 30);
    for (int i = 0; i < 40; ++i) deep += oneField + QByteArray("\x81", 1);
    EXPECT_EQ(hostile(deep), pw::data::kErrBadRecordsetForm);

    // A record set that holds itself cannot be written.
    auto looped = Recordset::fromRows({{"self", ft::Chapter}}, {{Variant::null()}});
    looped->setValue(0, Variant(looped));
    pw::SystemStream out;
    EXPECT_EQ(errorOf([&] { looped->Save(out); }), pw::data::kErrBadArguments);
    looped->setValue(0, Variant::null());  // lets the cycle go
}

TEST(Recordset, LateBoundMembersAndTheDefaultChain)
{
    auto rs = customers();
    pw::Ref<pw::Object> obj = rs;
    EXPECT_EQ(pw::invoke(obj, "RecordCount", pw::kPropertyGet).toLong(), 5);
    pw::invoke(obj, "Filter", pw::kPropertyLet, {Variant("vip = True")});
    EXPECT_EQ(pw::invoke(obj, "RecordCount", pw::kPropertyGet).toLong(), 2);
    pw::invoke(obj, "MoveLast", pw::kMethod);
    Variant fields = pw::invoke(obj, "Fields", pw::kPropertyGet);
    Variant field = pw::invoke(fields.toObject(), "Item", pw::kPropertyGet, {Variant("NAME")});
    EXPECT_EQ(pw::invoke(field.toObject(), "Value", pw::kPropertyGet).toString(), "smithers");
    EXPECT_EQ(pw::invoke(field.toObject(), "Type", pw::kPropertyGet).toLong(), ft::VarWChar);
    pw::invoke(field.toObject(), "Value", pw::kPropertyLet, {Variant("Smithers")});
    EXPECT_EQ(rs->value(1).toString(), "Smithers");
    Variant rows = pw::invoke(obj, "GetRows", pw::kMethod, {Variant(int32_t(-1)), Variant(int32_t(pw::data::kStartFirst))});
    EXPECT_EQ(rows.array().ubound(2), 1);
    EXPECT_TRUE(pw::invoke(obj, "EOF", pw::kPropertyGet).toBool());
}

TEST(Recordset, AnotherThreadIsRefusedBeforeAnythingIsRead)
{
    auto rs = customers();
    int error = 0;
    std::thread([&] { error = errorOf([&] { rs->MoveNext(); }); }).join();
    EXPECT_EQ(error, pw::err::kInvalidCall);
    EXPECT_EQ(rs->AbsolutePosition(), 1);
}
