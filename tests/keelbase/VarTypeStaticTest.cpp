/*
 * Checks how VarTypeStatic sorts Variants by stored kind and by value. A table pairs each test's
 * name with its member pointer; passedTests runs a value through that table and joins the names
 * that answered True, so one string comparison shows both a missing and an unexpected answer. The
 * first test feeds it one Variant per kind, and the second gives texts to the lenient tests and
 * their strict counterparts. Each test fetches the object through staticInstance.
 */
#include "keelbase/core/ThreadState.h"
#include "keelbase/core/VarTypeStatic.h"

#include "platform/Binding.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

using namespace keelbase;
using pw::Variant;

namespace {
// An object whose default member answers a numeric text: the tests must see
// the reference, never that text.
class Labelled : public virtual pw::Object {
public:
    // As plain text, 12 passes IsNumericEx and IsIntEx, so a test that followed the default member
    // would add those names to the object rows.
    QString Label() const { return QStringLiteral("12"); }
    const pw::MemberTable* memberTable() const override
    {
        // Built on the first call and shared by all instances, so the returned pointer stays valid
        // after an object is gone.
        static const pw::MemberTable table =
            pw::MemberTable().get("Label", pw::bind::member(&Labelled::Label), pw::DISPID_VALUE);
        return &table;
    }
};

using Test = bool (VarTypeStatic::*)(Variant&);
// The order here fixes the order of names in the expected strings below, so moving or adding an
// entry means updating them. IsVariant stands in no expected string: it must answer False for
// every row, even the Variant arrays.
const std::pair<const char*, Test> kTests[] = {
    {"IsArray", &VarTypeStatic::IsArray},
    {"IsBoolean", &VarTypeStatic::IsBoolean},
    {"IsBooleanEx", &VarTypeStatic::IsBooleanEx},
    {"IsByte", &VarTypeStatic::IsByte},
    {"IsCurrency", &VarTypeStatic::IsCurrency},
    {"IsDataObject", &VarTypeStatic::IsDataObject},
    {"IsDecimal", &VarTypeStatic::IsDecimal},
    {"IsDouble", &VarTypeStatic::IsDouble},
    {"IsEmpty", &VarTypeStatic::IsEmpty},
    {"IsError", &VarTypeStatic::IsError},
    {"IsInteger", &VarTypeStatic::IsInteger},
    {"IsLong", &VarTypeStatic::IsLong},
    {"IsNull", &VarTypeStatic::IsNull},
    {"IsObject", &VarTypeStatic::IsObject},
    {"IsSingle", &VarTypeStatic::IsSingle},
    {"IsString", &VarTypeStatic::IsString},
    {"IsUserDefinedType", &VarTypeStatic::IsUserDefinedType},
    {"IsVariant", &VarTypeStatic::IsVariant},
    {"IsMissing", &VarTypeStatic::IsMissing},
    {"IsDate", &VarTypeStatic::IsDate},
    {"IsNumeric", &VarTypeStatic::IsNumeric},
    {"IsNumericEx", &VarTypeStatic::IsNumericEx},
    {"IsInt", &VarTypeStatic::IsInt},
    {"IsIntEx", &VarTypeStatic::IsIntEx},
    {"IsFloat", &VarTypeStatic::IsFloat},
    {"IsFloatEx", &VarTypeStatic::IsFloatEx},
    {"IsNothing", &VarTypeStatic::IsNothing},
};

// The names of the tests that answer True, in member order.
QString passedTests(VarTypeStatic& types, Variant& value)
{
    QStringList passed;
    // A test that answers False leaves no trace, so a value that passes none gives an empty
    // string.
    for (const auto& [name, test] : kTests)
        if ((types.*test)(value)) passed << QString::fromLatin1(name);
    return passed.join(u' ');
}
}  // namespace

// The plain tests go by stored kind, the Ex tests also by value. Double 3 fails IsInt but passes
// IsIntEx. Currency is stored in ten-thousandths: 15000 is 1.5 and fails IsIntEx, while 10000 is 1
// and passes both IsIntEx and IsBooleanEx. Byte and Boolean fail IsNumeric yet pass IsNumericEx.
TEST(VarTypeStatic, EveryKindAnswersEveryTest)
{
    pw::Ref<VarTypeStatic> types = staticInstance<VarTypeStatic>();
    // Used in two rows, once as a plain object (9) and once without dispatch (13), to show that
    // only the second passes IsDataObject.
    pw::Ref<pw::Object> labelled = pw::makeRef<Labelled>();
    struct Case {
        const char* what;
        Variant value;
        int32_t varType;
        // 0 for a value that is no array; otherwise varType less the array flag 8192, as in 8195 -
        // 8192 = 3 for Long.
        int32_t arrayType;
        const char* passed;
    } cases[] = {
        {"Empty", Variant(), 0, 0, "IsEmpty IsNumericEx IsIntEx IsFloatEx"},
        {"Null", Variant::null(), 1, 0, "IsNull"},
        {"Integer -1", Variant(int16_t(-1)), 2, 0,
         "IsBooleanEx IsInteger IsNumeric IsNumericEx IsInt IsIntEx IsFloatEx"},
        {"Long 2", Variant(2), 3, 0, "IsLong IsNumeric IsNumericEx IsInt IsIntEx IsFloatEx"},
        {"Single 2.5", Variant(2.5f), 4, 0, "IsSingle IsNumeric IsNumericEx IsFloat IsFloatEx"},
        {"Double 2.5", Variant(2.5), 5, 0, "IsDouble IsNumeric IsNumericEx IsFloat IsFloatEx"},
        {"Double 3", Variant(3.0), 5, 0, "IsDouble IsNumeric IsNumericEx IsIntEx IsFloat IsFloatEx"},
        {"Double 1E+20", Variant(1e20), 5, 0, "IsDouble IsNumeric IsNumericEx IsIntEx IsFloat IsFloatEx"},
        {"Currency 1.5", Variant(pw::Currency{15000}), 6, 0, "IsCurrency IsNumeric IsNumericEx IsFloat IsFloatEx"},
        {"Currency 1", Variant(pw::Currency{10000}), 6, 0,
         "IsBooleanEx IsCurrency IsNumeric IsNumericEx IsIntEx IsFloat IsFloatEx"},
        {"Date", Variant(pw::Date{45000.5}), 7, 0, "IsDate"},
        {"text 12", Variant("12"), 8, 0, "IsString IsNumericEx IsIntEx IsFloatEx"},
        {"text abc", Variant("abc"), 8, 0, "IsString"},
        {"Nothing", Variant(nullptr), 9, 0, "IsObject IsNothing"},
        {"object with a default text", Variant(labelled), 9, 0, "IsObject"},
        {"missing argument", Variant::missing(), 10, 0, "IsError IsMissing"},
        {"error value", Variant(pw::ErrorCode{5}), 10, 0, "IsError"},
        {"Boolean", Variant(true), 11, 0, "IsBoolean IsBooleanEx IsNumericEx IsIntEx IsFloatEx"},
        {"object without dispatch", Variant::unknown(labelled), 13, 0, "IsDataObject IsObject"},
        {"Nothing without dispatch", Variant::unknown({}), 13, 0, "IsDataObject IsObject IsNothing"},
        {"Decimal 0", Variant(pw::Decimal::fromInt64(0)), 14, 0,
         "IsBooleanEx IsDecimal IsNumeric IsNumericEx IsIntEx IsFloatEx"},
        {"Byte 1", Variant(uint8_t(1)), 17, 0, "IsBooleanEx IsByte IsNumericEx IsIntEx IsFloatEx"},
        {"Byte 7", Variant(uint8_t(7)), 17, 0, "IsByte IsNumericEx IsIntEx IsFloatEx"},
        {"record", Variant(std::make_shared<const pw::Record>(pw::Record{"Point"})), 36, 0, "IsUserDefinedType"},
        {"Long array", Variant(pw::Array::fromList({Variant(1)}, pw::vt::Long)), 8195, 3, "IsArray"},
        {"Variant array", Variant(pw::Array::fromList({Variant("1")})), 8204, 12, "IsArray"},
        {"never-sized array", Variant(pw::Array()), 8204, 12, "IsArray"},
        {"byte array", Variant::fromBytes("1"), 8209, 17, "IsArray"},
    };
    // A non-const reference, because the tests take a Variant& and could change the value they are
    // given.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Copied before the first call, so the last check can tell whether any test converted the
        // value in place.
        Variant before = c.value;
        EXPECT_EQ(types->VarType(c.value), c.varType);
        EXPECT_EQ(types->ArrayType(c.value), c.arrayType);
        EXPECT_EQ(passedTests(*types, c.value), QString::fromLatin1(c.passed));
        EXPECT_TRUE(c.value.sameAs(before));
    }
}

// IsIntEx judges a text by its spelling as well as its value: 1e5 and &H1F pass, 3.0 and 1.0 fail,
// although a Double 3 passes. IsBooleanEx takes -1, 0, 1 and true or false in any case, but no
// surrounding blank, so " 1" is an integer and no Boolean. An empty text fails them all, unlike an
// Empty Variant.
TEST(VarTypeStatic, LenientTestsOnTexts)
{
    pw::Ref<VarTypeStatic> types = staticInstance<VarTypeStatic>();
    struct Case {
        const char16_t* text;
        // IsFloatEx has no column because it must agree with numericEx in every row.
        bool numericEx, intEx, booleanEx, date;
    } cases[] = {
        {u"12", true, true, false, false},
        {u" 12 ", true, true, false, false},
        {u"-3.5", true, false, false, false},
        {u"3.0", true, false, false, false},
        {u"1e5", true, true, false, false},
        {u"&H1F", true, true, false, false},
        {u"1,000", false, false, false, false},
        {u"12abc", false, false, false, false},
        {u".", false, false, false, false},
        {u"", false, false, false, false},
        {u"-1", true, true, true, false},
        {u"1", true, true, true, false},
        {u"0", true, true, true, false},
        {u"1.0", true, false, false, false},
        {u" 1", true, true, false, false},
        {u"2", true, true, false, false},
        {u"TRUE", false, false, true, false},
        {u"false", false, false, true, false},
        {u"tRuE", false, false, true, false},
        {u"yes", false, false, false, false},
        {u"2024-02-29", false, false, false, true},
        {u"2024/5/6 13:45", false, false, false, true},
        {u"13:45:10", false, false, false, true},
        {u"2023-02-29", false, false, false, false},
        {u"25:00", false, false, false, false},
    };
    for (const Case& c : cases) {
        Variant value(c.text);
        SCOPED_TRACE(value.toString().toStdString());
        // The strict tests refuse a text whatever it spells, so these three hold for every row.
        EXPECT_FALSE(types->IsNumeric(value));
        EXPECT_FALSE(types->IsInt(value));
        EXPECT_FALSE(types->IsFloat(value));
        EXPECT_EQ(types->IsNumericEx(value), c.numericEx);
        EXPECT_EQ(types->IsFloatEx(value), c.numericEx);
        EXPECT_EQ(types->IsIntEx(value), c.intEx);
        EXPECT_EQ(types->IsBooleanEx(value), c.booleanEx);
        // The date must exist: 2024-02-29 falls in a leap year and passes, 2023-02-29 does not,
        // and neither does the hour in 25:00.
        EXPECT_EQ(types->IsDate(value), c.date);
    }
}

// Qt tells a null QString from an empty one; IsNullString must not. A single blank already counts
// as text.
TEST(VarTypeStatic, NullStringIsNullOrEmptyText)
{
    pw::Ref<VarTypeStatic> types = staticInstance<VarTypeStatic>();
    EXPECT_TRUE(types->IsNullString(QString()));
    EXPECT_TRUE(types->IsNullString(QStringLiteral("")));
    EXPECT_FALSE(types->IsNullString(QStringLiteral(" ")));
    EXPECT_FALSE(types->IsNullString(QStringLiteral("a")));
}

// The class answers without the Static suffix of its C++ name, and ToString puts the library name
// in front.
TEST(VarTypeStatic, ClassAnswers)
{
    pw::Ref<VarTypeStatic> types = staticInstance<VarTypeStatic>();
    EXPECT_EQ(types->Name(), "VarType");
    EXPECT_EQ(types->ToString(), "Keelbase.VarType");
}
