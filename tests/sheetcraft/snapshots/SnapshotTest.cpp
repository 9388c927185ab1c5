// The form-control snapshots: their stored form, its reading rules, the
// family's operations and their names in the page library.

#include "../PageFixtures.h"
#include "../SheetcraftTestSupport.h"

#include "ControlDriver.h"
#include "PictureFiles.h"
#include "WidgetApp.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"
#include "platform/OleColor.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/controls/Kinds.h"
#include "sheetcraft/snapshots/MockControls.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPalette>
#include <QTemporaryDir>

#include <functional>

using namespace sheetcraft;
using namespace sctest;
using testsupport::errorOf;

namespace {

// Checks snapshot objects that hold the properties of seven kinds of form control as an ordered
// record of typed fields. A snapshot writes its record as one string under the key "0", joined by
// the separator of its class, and reads it back by position, so the field order is the stored
// format. The helpers make a snapshot by class name, move it through a property bag and get or set
// fields by name. The first tests work on snapshots alone: defaults, reading rules, fonts, copies,
// types and names. The LiveControls tests then load snapshots into real controls, and the picture
// box tests cover how its path is stored relative to a folder.
const QString kBecause = QString(QChar(0x2235));

// Creation goes through Global by class name, as page code would do it, and the result is narrowed
// to the common base so that one set of helpers serves the seven classes.
pw::Ref<MockFormControl> make(const QString& className)
{
    return pw::refCast<MockFormControl>(pw::makeRef<Global>()->NewInstance(className));
}

// Through the class's persistence interface, with no data provider.
void readBag(const pw::Ref<MockFormControl>& o, pw::Ref<pw::IProperties>& op)
{
    // Marks the data provider argument as not passed. The picture box is the class tested here
    // with a real provider; see readWithProvider.
    pw::Variant none = pw::Variant::missing();
    // Some classes implement the one-argument interface and others the two-argument one, so the
    // first is probed with a pointer cast. The fallback is a reference cast: a class with neither
    // interface throws std::bad_cast instead of passing silently.
    if (auto* one = dynamic_cast<pw::IStreamPersistence*>(o.get()))
        one->ReadProperties(op);
    else
        dynamic_cast<pw::IStreamPersistence2&>(*o).ReadProperties(op, none);
}

// Writes the snapshot into a fresh bag and returns the text kept under "0", the key that holds the
// whole record. It mirrors the interface choice of readBag.
QString stored(const pw::Ref<MockFormControl>& o)
{
    auto b = bag();
    auto op = props(b);
    pw::Variant none = pw::Variant::missing();
    if (auto* one = dynamic_cast<pw::IStreamPersistence*>(o.get()))
        one->WriteProperties(op);
    else
        dynamic_cast<pw::IStreamPersistence2&>(*o).WriteProperties(op, none);
    return textOf(b, "0");
}

// Errors raised while reading pass straight to the caller, so this suits texts that are expected
// to read. Tests that expect a failure call readBag inside errorOf.
pw::Ref<MockFormControl> readFrom(const QString& className, const QString& text)
{
    auto o = make(className);
    auto op = props(bagOf({{"0", pw::Variant(text)}}));
    readBag(o, op);
    return o;
}

// Fields are reached by name through fieldIndex, which keeps the tests free of positions that
// differ from class to class: FontSize is field 14 of the text box but field 10 of the list box.
pw::Variant get(const pw::Ref<MockFormControl>& o, const char* name)
{
    return o->value(o->fieldIndex(QString::fromLatin1(name)));
}

// Goes through letValue, so the checks on type, range and separator apply just as in ordinary use
// and may raise.
void let(const pw::Ref<MockFormControl>& o, const char* name, const pw::Variant& v)
{
    o->letValue(o->fieldIndex(QString::fromLatin1(name)), v);
}

// Names must match in letter case: the command button is spelled "MockVb" and the other six
// "MockVB".
const char* const kClasses[] = {"MockVBTextBox",  "MockVBComboBox",     "MockVBListBox",   "MockVbCommandButton",
                                "MockVBCheckBox", "MockVBOptionButton", "MockVBPictureBox"};

}  // namespace

// Pins the exact default text of each class, so a change in field order, default value or
// separator shows up here. Such a change would also alter how texts that are already stored are
// read.
TEST(Snapshots, NewSnapshotsStoreTheirTablesDefaults)
{
    const QString song = QStringLiteral("宋体");
    struct Case {
        const char* className;
        QString expected;
    } cases[] = {
        {"MockVBTextBox", QStringLiteral("|16777215|0|1|0|0|0|0|1|1|0|0|0|宋体|12|0|0|||文本||0|0|0")},
        {"MockVbCommandButton", QStringLiteral("|-2147483633|Command1|0|0|1|0|1|1|0|0|宋体|12|0|0||")},
        {"MockVBCheckBox", QStringLiteral("|1|-2147483633||1|0|1|1|0|0|宋体|12|0|0|0|||0")},
        {"MockVBOptionButton", QStringLiteral("|1|-2147483633||1|0|1|1|0|0|宋体|12|0|0|0|||0")},
        {"MockVBPictureBox", QStringLiteral("|0|16777215|0||0|1|0|1|1|0|0|宋体|12|0|0||")},
        // The combo and list boxes, field by field from their tables.
        {"MockVBComboBox", QStringList{"", "16777215", "0", "1", "0", "0", "0", "1", "1", "0", "0", song, "12",
                                       "0", "0", "", "文本", "", "", "0", "0", "0"}
                               .join(kBecause)},
        {"MockVBListBox", QStringList{"", "1", "-2147483633", "1", "0", "1", "1", "0", "0", song, "12", "0", "0",
                                      "0", "", "", ""}
                              .join(kBecause)},
    };
    // For each class the default text is compared first, then read into a snapshot with altered
    // values, to show that reading sets the fields and does not merely leave defaults in place.
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.className);
        auto o = make(name);
        ASSERT_TRUE(o) << c.className;
        EXPECT_EQ(stored(o), c.expected) << c.className;
        // The stored class name carries the library prefix, although the object was made by its
        // short name.
        EXPECT_EQ(o->storedClassName(), QStringLiteral("Sheetcraft.") + name);
        // Read back into a snapshot whose values all differ, the text gives
        // the same state.
        auto other = make(name);
        for (int i = 0; i < int(other->record().size()); ++i) {
            const pw::Variant v = other->value(i);
            // The number 7 is accepted by the 16-bit, 32-bit, single and Boolean fields alike, so
            // one value serves whatever is not text.
            other->letValue(i, v.isString() ? pw::Variant(QStringLiteral("x")) : pw::Variant(int32_t(7)));
        }
        auto op = props(bagOf({{"0", pw::Variant(c.expected)}}));
        readBag(other, op);
        // Comparing records rather than texts also catches a field that prints the same but has
        // been read back as another type or value.
        EXPECT_EQ(other->record(), o->record()) << c.className;
        EXPECT_EQ(o->ToString(), o->ProgID());
    }
}

TEST(Snapshots, ReadingRules)
{
    // Takes the fields as a list so that a case can replace one position and rejoin. The text box
    // separator is '|'.
    const auto textBox = [](const QStringList& fields) {
        return readFrom(QStringLiteral("MockVBTextBox"), fields.join(u'|'));
    };
    // The 24 default fields of a text box; each case below copies them and changes only what it
    // tests.
    QStringList base = stored(make(QStringLiteral("MockVBTextBox"))).split(u'|');
    {
        // 21 fields: the input settings keep their defaults.
        auto o = textBox(base.mid(0, 21));
        EXPECT_EQ(o->IMEMode(), 0);
        EXPECT_FALSE(get(o, "AutoSelectAll").toBool());
        EXPECT_FALSE(get(o, "CapsLock").toBool());
    }
    struct InputCase {
        QString imeMode, autoSelect;
        int32_t expectedMode;
        bool expectedSelect;
    } inputs[] = {{"2", "1abc", 2, true}, {"", "", 0, false}, {" 1.4x", "0", 1, false}, {"abc", "x", 0, false}};
    for (const InputCase& c : inputs) {
        QStringList fields = base;
        // Positions 21 and 22 are IMEMode and AutoSelectAll.
        fields[21] = c.imeMode;
        fields[22] = c.autoSelect;
        auto o = textBox(fields);
        EXPECT_EQ(o->IMEMode(), c.expectedMode) << c.imeMode.toStdString();
        EXPECT_EQ(get(o, "AutoSelectAll").toBool(), c.expectedSelect) << c.autoSelect.toStdString();
    }
    {
        // Extra fields are ignored; colours, flags and sizes convert back.
        QStringList fields = base;
        // Field 1 is BackColor, 9 is Visible and 14 is FontSize. Each gets a value other than its
        // default, so the checks cannot pass on defaults.
        fields[1] = QStringLiteral("-2147483633");
        fields[9] = QStringLiteral("0");
        fields[14] = QStringLiteral("10.5");
        fields << QStringLiteral("extra") << QStringLiteral("more");
        auto o = textBox(fields);
        // Colours are stored as signed decimals. -2147483633 is -2147483648 + 15, the same 32 bits
        // as 0x8000000F.
        EXPECT_EQ(o->BackColor(), int32_t(0x8000000Fu));
        EXPECT_FALSE(get(o, "Visible").toBool());
        EXPECT_FLOAT_EQ(get(o, "FontSize").toSingle(), 10.5f);
        const QStringList back = stored(o).split(u'|');
        // The text that was read had 26 fields, but the record has a fixed size, so writing gives
        // 24 and the two extras are gone.
        EXPECT_EQ(back.size(), 24);
        EXPECT_EQ(back[1], QStringLiteral("-2147483633"));
        EXPECT_EQ(back[9], QStringLiteral("0"));
        EXPECT_EQ(back[14], QStringLiteral("10.5"));
    }
    // A tolerant field that does not convert keeps its value.
    {
        QStringList fields = base;
        // Field 5 is MaxLength; "many" is no number, so the default 0 stays and the load goes on.
        fields[5] = QStringLiteral("many");
        let(make(QStringLiteral("MockVBTextBox")), "MaxLength", pw::Variant(int32_t(3)));
        auto o = textBox(fields);
        EXPECT_EQ(get(o, "MaxLength").toLong(), 0);
    }
}

TEST(Snapshots, BagsWithoutTheRecordAndIntolerantClasses)
{
    // Without "0": the tolerant classes keep everything, the list box raises.
    for (const char* name : {"MockVBTextBox", "MockVBComboBox"}) {
        auto o = make(QString::fromLatin1(name));
        let(o, "Tag", pw::Variant(QStringLiteral("kept")));
        // An empty bag, so the lookup of "0" finds nothing.
        auto op = props(bag());
        readBag(o, op);
        EXPECT_EQ(get(o, "Tag").toString(), QStringLiteral("kept")) << name;
    }
    {
        auto o = make(QStringLiteral("MockVBListBox"));
        auto op = props(bag());
        EXPECT_EQ(errorOf([&] { readBag(o, op); }), pw::err::kSubscriptOutOfRange);
    }
    {
        // The list box stops at its first bad field, with the earlier ones set.
        QStringList fields = stored(make(QStringLiteral("MockVBListBox"))).split(kBecause);
        // Sets up one bad field with good ones around it: Name, Appearance and TabStop get values
        // other than their defaults, while TabIndex at position 4 gets text that is no number.
        fields[0] = QStringLiteral("named");
        fields[1] = QStringLiteral("0");
        fields[4] = QStringLiteral("four");
        fields[5] = QStringLiteral("0");
        auto o = make(QStringLiteral("MockVBListBox"));
        auto op = props(bagOf({{"0", pw::Variant(fields.join(kBecause))}}));
        EXPECT_EQ(errorOf([&] { readBag(o, op); }), pw::err::kTypeMismatch);
        EXPECT_EQ(o->Name(), QStringLiteral("named"));
        EXPECT_EQ(get(o, "Appearance").toLong(), 0);
        // TabStop is field 5, after the bad field 4, so its stored "0" was never applied and the
        // default True remains. A failed read therefore leaves the object partly updated.
        EXPECT_TRUE(get(o, "TabStop").toBool());
    }
    {
        // A command button without its last field fails.
        QStringList fields = stored(make(QStringLiteral("MockVbCommandButton"))).split(u'|');
        // All 17 fields of the command button are required, so even a missing ToolTipText at the
        // end raises.
        fields.removeLast();
        auto o = make(QStringLiteral("MockVbCommandButton"));
        auto op = props(bagOf({{"0", pw::Variant(fields.join(u'|'))}}));
        EXPECT_EQ(errorOf([&] { readBag(o, op); }), pw::err::kSubscriptOutOfRange);
    }
}

// Feeds each class extreme texts and checks what must hold whether or not the read raised: the
// snapshot can still be written with the right number of fields, holds no more text than it was
// given plus its defaults, and has a finite font size.
TEST(Snapshots, HostileStoredFormsGiveTheClassesAnswers)
{
    const QString fontSizeNaN = QStringLiteral("NaN"), fontSizeHuge = QStringLiteral("1e999");
    // 100000 separators make 100001 empty fields, far more than any of the records has.
    const QString manyFields = QString(u'|').repeated(100000);
    // One field of 1048576 characters.
    const QString bigField = QString(1 << 20, u'x');
    // Half of a surrogate pair, which is no valid character on its own.
    const QString surrogate = QString(QChar(0xD800));
    for (const char* name : kClasses) {
        const QString className = QString::fromLatin1(name);
        // The tolerant classes have no required fields, so none of these texts may make them
        // raise.
        const bool tolerant = className == QStringLiteral("MockVBTextBox") || className == QStringLiteral("MockVBComboBox");
        const QChar separator(make(className)->info().separator);
        QStringList good = stored(make(className)).split(separator);
        // Finds FontSize by its default "12", which no other default field equals, so the cases
        // work without a position table per class. A new default of "12" in an earlier field would
        // break this.
        const int fontSize = good.indexOf(QStringLiteral("12"));
        ASSERT_GT(fontSize, 0) << name;
        // The lambdas capture by reference, so each text is built only when its turn comes and
        // from the fields of the current class. They must not outlive this pass of the loop.
        const std::function<QString()> hostile[] = {
            [&] { return QString(manyFields).replace(u'|', separator); },
            [&] {
                QStringList f = good;
                f[0] = bigField;
                return f.join(separator);
            },
            [&] {
                QStringList f = good;
                f[fontSize] = fontSizeNaN;
                return f.join(separator);
            },
            [&] {
                QStringList f = good;
                f[fontSize] = fontSizeHuge;
                return f.join(separator);
            },
            [&] {
                QStringList f = good;
                // Five places before FontSize is a flag in each class: Visible in the text box (14
                // - 5 = 9) and TabStop in the others. The number is beyond 32 bits.
                f[fontSize - 5] = QStringLiteral("99999999999");
                return f.join(separator);
            },
            [&] {
                QStringList f = good;
                f[0] = surrogate;
                return f.join(separator);
            },
        };
        for (const auto& make_text : hostile) {
            const QString text = make_text();
            auto o = make(className);
            auto op = props(bagOf({{"0", pw::Variant(text)}}));
            // The result is 0 when nothing is raised. For the intolerant classes the value is not
            // checked, since these texts may fail in different ways.
            const int32_t error = errorOf([&] { readBag(o, op); });
            if (tolerant) EXPECT_EQ(error, 0) << name;
            // Whatever was read, the snapshot writes a text of its own fields,
            // and holds no more text than it was given beside its defaults.
            EXPECT_EQ(stored(o).count(separator), qsizetype(o->record().size() - 1)) << name;
            qsizetype held = 0;
            for (const snapshot::Value& v : o->record()) held += v.text.size();
            // The 16 spare characters cover the default texts that stay when a read stops early.
            // The command button has the most: "Command1" and "宋体" make 8 + 2 = 10.
            EXPECT_LE(held, text.size() + 16) << name;
            // Neither "NaN" nor "1e999", which overflows to infinity, may end up in the field.
            EXPECT_TRUE(std::isfinite(get(o, "FontSize").toSingle())) << name;
        }
        // A value in the bag that is no text: only the combo box goes on.
        auto o = make(className);
        // An object stands where the text should be. Only the combo box result is pinned; for the
        // others, errorOf takes up whatever is raised so that the loop can go on.
        auto op = props(bagOf({{"0", pw::Variant(pw::Ref<pw::Object>(pw::makeRef<WsObjects>()))}}));
        const int32_t error = errorOf([&] { readBag(o, op); });
        if (className == QStringLiteral("MockVBComboBox")) EXPECT_EQ(error, 0);
    }
}

// SetFont compares the six font fields with the given font and returns whether anything differed.
// If so it takes over the whole set, and otherwise the snapshot stays as it was.
TEST(Snapshots, SetFontTakesAllSixOnAnyDifference)
{
    auto o = make(QStringLiteral("MockVBTextBox"));
    auto font = pw::makeRef<pw::StdFont>();
    // Name and size are set to the snapshot's defaults, so the first call finds no difference.
    font->LetName(QStringLiteral("宋体"));
    font->LetSize(12);
    const QString before = stored(o);
    EXPECT_FALSE(o->SetFont(font));
    EXPECT_EQ(stored(o), before);

    font->LetSize(10.5);
    EXPECT_TRUE(o->SetFont(font));
    EXPECT_FLOAT_EQ(get(o, "FontSize").toSingle(), 10.5f);

    font->LetBold(true);
    font->LetStrikethrough(true);
    EXPECT_TRUE(o->SetFont(font));
    EXPECT_TRUE(get(o, "FontBold").toBool());
    EXPECT_TRUE(get(o, "FontStrikethru").toBool());
    // Italic was not set on the font, so it must stay False while the two flags beside it change.
    EXPECT_FALSE(get(o, "FontItalic").toBool());

    // Same name in other letter case is a change.
    font->LetName(QStringLiteral("Arial"));
    EXPECT_TRUE(o->SetFont(font));
    font->LetName(QStringLiteral("ARIAL"));
    EXPECT_TRUE(o->SetFont(font));
    EXPECT_EQ(get(o, "fontname").toString(), QStringLiteral("ARIAL"));

    // A name holding the separator is refused, changing nothing.
    const QString kept = stored(o);
    // The text box joins its fields with '|', so this name would split into two fields on the next
    // read.
    font->LetName(QStringLiteral("A|B"));
    EXPECT_EQ(errorOf([&] { o->SetFont(font); }), pw::err::kInvalidCall);
    EXPECT_EQ(stored(o), kept);
}

// Covers both ways of copying a snapshot: Rebirth overwrites an existing one, Clone makes a new
// one. Either way the records must end up equal, and a clone must be independent of its source.
TEST(Snapshots, RebirthAndClone)
{
    for (const char* name : kClasses) {
        const QString className = QString::fromLatin1(name);
        auto source = make(className);
        source->LetName(QStringLiteral("source"));
        let(source, "Tag", pw::Variant(QStringLiteral("t")));

        auto target = make(className);
        const QString before = stored(target);
        // A null source is accepted and leaves the target as it was.
        target->Rebirth(nullptr);
        EXPECT_EQ(stored(target), before);
        target->Rebirth2(pw::Ref<IMockControl>(source), 0);
        EXPECT_EQ(target->record(), source->record()) << name;

        // Shallow and deep clones give equal records here because the Picture field is empty; with
        // a relative path in it the two differ for the picture box.
        for (bool shallow : {true, false}) {
            auto clone = pw::refCast<MockFormControl>(source->Clone(shallow));
            ASSERT_TRUE(clone) << name << shallow;
            EXPECT_EQ(clone->record(), source->record()) << name;
            // Changing the clone must not reach the source, which would happen if the two shared
            // one record.
            let(clone, "Tag", pw::Variant(QStringLiteral("changed")));
            EXPECT_EQ(get(source, "Tag").toString(), QStringLiteral("t"));
        }
        // A snapshot of another class is refused before anything changes.
        auto other = make(className == QStringLiteral("MockVBTextBox") ? QStringLiteral("MockVBListBox")
                                                                       : QStringLiteral("MockVBTextBox"));
        EXPECT_EQ(errorOf([&] { target->Rebirth(pw::Ref<IMockControl>(other)); }), pw::err::kTypeMismatch);
        // The target still equals the source from the Rebirth2 call above, so the refused call
        // left no field half copied.
        EXPECT_EQ(target->record(), source->record());
    }
}

// IMEMode and ForeColor belong to the common interface, but some classes have no field for them.
// There a let is dropped without an error and a get gives 0, so callers can treat the classes
// alike.
TEST(Snapshots, InputModeAndForeColourOfClassesWithout)
{
    for (const char* name :
         {"MockVBListBox", "MockVbCommandButton", "MockVBCheckBox", "MockVBOptionButton", "MockVBPictureBox"}) {
        auto o = make(QString::fromLatin1(name));
        o->LetIMEMode(2);
        EXPECT_EQ(o->IMEMode(), 0) << name;
    }
    EXPECT_EQ(make(QStringLiteral("MockVbCommandButton"))->ForeColor(), 0);
    EXPECT_EQ(make(QStringLiteral("MockVBPictureBox"))->ForeColor(), 0);
    auto text = make(QStringLiteral("MockVBTextBox"));
    text->LetIMEMode(2);
    // The text box does have the field, which shows that the zeros above come from the missing
    // field and not from the setter.
    EXPECT_EQ(text->IMEMode(), 2);
}

// Stored texts have no escaping, so a separator inside a value would shift the fields after it.
// The setters therefore refuse it, and each class refuses only its own separator.
TEST(Snapshots, TextsHoldingTheirSeparatorAreRefused)
{
    auto text = make(QStringLiteral("MockVBTextBox"));
    let(text, "Tag", pw::Variant(QStringLiteral("old")));
    EXPECT_EQ(errorOf([&] { let(text, "Tag", pw::Variant(QStringLiteral("a|b"))); }), pw::err::kInvalidCall);
    EXPECT_EQ(get(text, "Tag").toString(), QStringLiteral("old"));
    EXPECT_EQ(errorOf([&] { text->LetName(QStringLiteral("a|b")); }), pw::err::kInvalidCall);

    auto combo = make(QStringLiteral("MockVBComboBox"));
    EXPECT_EQ(errorOf([&] { let(combo, "Tag", pw::Variant(QStringLiteral("a") + kBecause + "b")); }),
              pw::err::kInvalidCall);
    // List joins its items with '|', which is why the combo box separates its fields with another
    // character. The value has to survive a save and reload unchanged.
    let(combo, "List", pw::Variant(QStringLiteral("a|b")));
    auto back = readFrom(QStringLiteral("MockVBComboBox"), stored(combo));
    EXPECT_EQ(get(back, "List").toString(), QStringLiteral("a|b"));
}

namespace {

// Each class's fields in stored order with the type its interface declares
// them: t text, b Boolean, i 16-bit integer, l 32-bit integer (colours and
// enumerations too), s single. requiredFields: how many of the first
// stored fields must read (the rest keep their value when they do not).
struct ClassTypes {
    // The short class name, as make takes it.
    const char* className;
    // A field at position p must read when p is less than this number. 0 makes a class wholly
    // tolerant, 17 or 18 covers each field of its class, and 10 splits the picture box after
    // Visible.
    int requiredFields;
    // Each entry is "name:code" and its position in the list is its position in the stored text.
    // The code must have a row in kTypeRanges.
    QStringList fields;
};

// The six font fields are stored in this order, side by side, in each of the seven classes. The
// list has to be defined before kClassTypes, which copies it during static initialization in order
// of definition.
const QStringList kFont{"FontBold:b", "FontItalic:b", "fontname:t", "FontSize:s", "FontStrikethru:b", "FontUnderline:b"};

const ClassTypes kClassTypes[] = {
    {"MockVBTextBox", 0,
     QStringList{"Name:t", "BackColor:l", "ForeColor:l", "Enabled:b", "Locked:b", "MaxLength:l", "RightToLeft:b",
                 "TabIndex:i", "TabStop:b", "Visible:b", "Alignment:l"} +
         kFont +
         QStringList{"PasswordChar:t", "Tag:t", "Text:t", "ToolTipText:t", "IMEMode:l", "AutoSelectAll:b",
                     "CapsLock:b"}},
    {"MockVBComboBox", 0,
     QStringList{"Name:t", "BackColor:l", "ForeColor:l", "Enabled:b", "Locked:b", "RightToLeft:b", "TabIndex:i",
                 "TabStop:b", "Visible:b"} +
         kFont +
         QStringList{"Tag:t", "Text:t", "ToolTipText:t", "List:t", "IMEMode:l", "AutoSelectAll:b", "CapsLock:b"}},
    {"MockVBListBox", 17,
     QStringList{"Name:t", "Appearance:l", "BackColor:l", "Enabled:b", "TabIndex:i", "TabStop:b", "Visible:b"} +
         kFont + QStringList{"ForeColor:l", "Tag:t", "ToolTipText:t", "List:t"}},
    {"MockVbCommandButton", 17,
     QStringList{"Name:t", "BackColor:l", "Caption:t", "Cancel:b", "Default:b", "Enabled:b", "TabIndex:i",
                 "TabStop:b", "Visible:b"} +
         kFont + QStringList{"Tag:t", "ToolTipText:t"}},
    {"MockVBCheckBox", 18,
     QStringList{"Name:t", "Appearance:l", "BackColor:l", "Caption:t", "Enabled:b", "TabIndex:i", "TabStop:b",
                 "Visible:b"} +
         kFont + QStringList{"ForeColor:l", "Tag:t", "ToolTipText:t", "value:l"}},
    {"MockVBOptionButton", 18,
     QStringList{"Name:t", "Appearance:l", "BackColor:l", "Caption:t", "Enabled:b", "TabIndex:i", "TabStop:b",
                 "Visible:b"} +
         kFont + QStringList{"ForeColor:l", "Tag:t", "ToolTipText:t", "value:b"}},
    {"MockVBPictureBox", 10,
     QStringList{"Name:t", "Appearance:l", "BackColor:l", "HasBorder:b", "Picture:t", "AutoRedraw:b", "Enabled:b",
                 "TabIndex:i", "TabStop:b", "Visible:b"} +
         kFont + QStringList{"Tag:t", "ToolTipText:t"}},
};

// What a type takes and what it refuses: the variant type of a get, the
// edges a let keeps, a let beyond them with its error, and a stored text
// that does not read with the error a required field raises.
struct TypeRange {
    // The letter after the colon in ClassTypes.
    char code;
    uint16_t variantType;
    // Values a let must keep exactly. The last one stays in the field for the checks that follow,
    // so it must also survive being stored.
    std::vector<pw::Variant> edges;
    // A value just outside the type: 40000 is above 32767, 2147483648 is INT32_MAX + 1, and 1e39
    // is above the largest single. The text value holds both separators, so one row fits classes
    // of either kind.
    pw::Variant beyond;
    int32_t letError;
    // Empty for text, where any stored field reads; the test then skips the read step.
    QString storedBeyond;
    int32_t readError;
};

const TypeRange kTypeRanges[] = {
    {'i', pw::vt::Integer, {pw::Variant(int16_t(-32768)), pw::Variant(int16_t(32767))}, pw::Variant(int32_t(40000)),
     pw::err::kOverflow, QStringLiteral("40000"), pw::err::kOverflow},
    {'l', pw::vt::Long, {pw::Variant(INT32_MIN), pw::Variant(INT32_MAX)}, pw::Variant(2147483648.0), pw::err::kOverflow,
     QStringLiteral("2147483648"), pw::err::kOverflow},
    {'s', pw::vt::Single, {pw::Variant(-3.4e38f), pw::Variant(3.4e38f)}, pw::Variant(1e39), pw::err::kOverflow,
     QStringLiteral("1e39"), pw::err::kOverflow},
    {'b', pw::vt::Boolean, {pw::Variant(true), pw::Variant(false)}, pw::Variant(QStringLiteral("x")),
     pw::err::kTypeMismatch, QStringLiteral("x"), pw::err::kTypeMismatch},
    {'t', pw::vt::String, {pw::Variant(QString()), pw::Variant(QStringLiteral("c:文本 text"))},
     pw::Variant(QStringLiteral("a|b") + kBecause), pw::err::kInvalidCall, QString(), 0},
};

}  // namespace

// Walks each field of each class through the same steps: position, type, accepted edges, refused
// value, save and reload, and finally a stored text that does not read. Adding or moving a field
// in a class means changing kClassTypes as well.
TEST(Snapshots, EveryFieldHasItsDeclaredTypeAndRange)
{
    for (const ClassTypes& c : kClassTypes) {
        const QString className = QString::fromLatin1(c.className);
        const auto fresh = make(className);
        ASSERT_EQ(int(fresh->record().size()), int(c.fields.size())) << c.className;
        const QString separator = fresh->info().separator == u'|' ? QStringLiteral("|") : kBecause;
        // The default texts serve as a valid record in which one field at a time is spoiled.
        const QStringList defaults = stored(fresh).split(separator);
        for (int at = 0; at < int(c.fields.size()); ++at) {
            const QStringList nameAndType = c.fields[at].split(u':');
            const std::string where = std::string(c.className) + "." + nameAndType[0].toStdString();
            // Lookup by name must give the position in the stored order, which ties the table to
            // the real record.
            ASSERT_EQ(fresh->fieldIndex(nameAndType[0]), at) << where;
            // The search result is dereferenced at once, so each type code used in kClassTypes
            // must have its row in kTypeRanges.
            const TypeRange& range =
                *std::find_if(std::begin(kTypeRanges), std::end(kTypeRanges),
                              [&](const TypeRange& r) { return r.code == nameAndType[1][0].toLatin1(); });
            EXPECT_EQ(fresh->value(at).type(), range.variantType) << where;

            auto o = make(className);
            for (const pw::Variant& edge : range.edges) {
                o->letValue(at, edge);
                // Compared as text, so one line serves the five types.
                EXPECT_EQ(o->value(at).toString(), edge.toString()) << where;
            }
            // A let beyond the range raises and keeps the value.
            EXPECT_EQ(errorOf([&] { o->letValue(at, range.beyond); }), range.letError) << where;
            // After the loop the field holds the last edge, so that is what a refused let must
            // leave behind.
            EXPECT_EQ(o->value(at).toString(), range.edges.back().toString()) << where;
            // The last edge survives a save and reload.
            EXPECT_EQ(readFrom(className, stored(o))->value(at).toString(), range.edges.back().toString()) << where;

            // A stored value beyond the range: a required field raises, a
            // tolerant one keeps the value it had.
            if (range.storedBeyond.isEmpty()) continue;
            QStringList fields = defaults;
            fields[at] = range.storedBeyond;
            auto read = make(className);
            auto op = props(bagOf({{"0", pw::Variant(fields.join(separator))}}));
            // The picture box shows both sides: with 10 required fields, a bad Visible at position
            // 9 raises, while a bad FontBold at position 10 is passed over.
            EXPECT_EQ(errorOf([&] { readBag(read, op); }), at < c.requiredFields ? range.readError : 0) << where;
            // Holds for required fields too: the conversion fails before the field is assigned, so
            // it still has its default.
            EXPECT_EQ(read->value(at).toString(), fresh->value(at).toString()) << where;
        }
    }
}

// The classes are found by short or prefixed name, in exact letter case. Casts to another class of
// the family raise instead of converting, and the page serializer brings each class back with an
// equal record.
TEST(Snapshots, NamesCastsAndTheSerializer)
{
    auto global = pw::makeRef<Global>();
    EXPECT_TRUE(global->NewInstance(QStringLiteral("MockVBTextBox")));
    EXPECT_TRUE(global->NewInstance(QStringLiteral("Sheetcraft.MockVBTextBox")));
    EXPECT_FALSE(global->NewInstance(QStringLiteral("mockvbtextbox")));
    // Differs from the real name only in "VB" against "Vb", so it is unknown.
    EXPECT_FALSE(global->NewInstance(QStringLiteral("MockVBCommandButton")));
    EXPECT_TRUE(pageAllowList().allowsClass(QStringLiteral("Sheetcraft.MockVbCommandButton")));

    auto text = make(QStringLiteral("MockVBTextBox"));
    pw::Variant asVariant{pw::Ref<pw::Object>(text)};
    EXPECT_TRUE(global->CMockVBTextBox(asVariant));
    // The cast functions check the class itself; sharing the MockFormControl base is not enough.
    EXPECT_EQ(errorOf([&] { global->CMockVBListBox(asVariant); }), pw::err::kTypeMismatch);
    EXPECT_EQ(errorOf([&] { global->Convert(asVariant, QStringLiteral("Sheetcraft.MockVBListBox")); }), pw::err::kTypeMismatch);

    for (const char* name : kClasses) {
        auto o = make(QString::fromLatin1(name));
        o->LetName(QStringLiteral("n"));
        // A trip through the serializer, in contrast to the single text under "0" that readFrom
        // tests. The name is changed first so that the record is not just the defaults.
        auto back = roundTrip(o);
        ASSERT_TRUE(back) << name;
        EXPECT_EQ(back->record(), o->record());
    }
}

// The interface's own class is made by its name, and each of its members
// does nothing, by name as well.
TEST(Snapshots, TheInterfacesOwnClassIsMadeByItsNameAndDoesNothing)
{
    const pw::Ref<pw::Object> made = pw::ClassRegistry::create(QStringLiteral("Sheetcraft.IMockControl"));
    const auto bare = pw::refCast<IMockControl>(made);
    ASSERT_TRUE(bare);
    // A failed refCast gives null, so this shows that the object made is the bare interface class.
    EXPECT_FALSE(pw::refCast<MockFormControl>(made)) << "no snapshot class";
    // Calls by name through the dispatcher, the way late-bound code reaches members. It hides the
    // get helper above, which needs a snapshot.
    auto get = [&](const char* name) { return pw::invoke(made, QString::fromLatin1(name), pw::kPropertyGet); };
    EXPECT_EQ(get("ProgID").toString(), QString());
    EXPECT_EQ(get("Name").toString(), QString());
    EXPECT_EQ(get("BackColor").toLong(), 0);
    EXPECT_EQ(get("IMEMode").toLong(), 0);
    EXPECT_FALSE(get("Object").toObject());
    pw::invoke(made, QStringLiteral("Name"), pw::kPropertyLet, {pw::Variant(QStringLiteral("n"))});
    // The let was accepted without an error, yet nothing was stored.
    EXPECT_EQ(bare->Name(), QString());
    EXPECT_EQ(pw::invoke(made, QStringLiteral("ToString"), pw::kMethod).toString(), QString());
    EXPECT_FALSE(pw::invoke(made, QStringLiteral("Clone"), pw::kMethod).toObject());
}

namespace {

// Gives each test an application and a form, on which live places a real control for a snapshot to
// be loaded into.
class LiveControls : public ::testing::Test {
protected:
    // Must come before the driver: members are built in this order and destroyed in reverse, and
    // Qt widgets need the application to exist for their whole life.
    testsupport::ScopedWidgetApp app;
    testsupport::ControlDriver driver;

    template <class T>
    pw::Ref<T> live(const char* progId)
    {
        // The name "c" is one that no snapshot here carries, so a copied name would be noticed.
        auto c = pw::controls::ControlRegistry::create(QString::fromLatin1(progId), &driver.form(), QStringLiteral("c"));
        // An ASSERT macro cannot be used in a function that returns a value, so callers that
        // depend on the control assert it themselves.
        EXPECT_TRUE(c) << progId;
        return pw::refCast<T>(c);
    }
};

}  // namespace

TEST_F(LiveControls, TextBoxCopiesItsPropertiesButNotItsInputSettings)
{
    auto snap = make(QStringLiteral("MockVBTextBox"));
    let(snap, "Alignment", pw::Variant(int32_t(2)));
    let(snap, "Text", pw::Variant(QStringLiteral("hello")));
    let(snap, "BackColor", pw::Variant(int32_t(0x8000000Fu)));
    let(snap, "Tag", pw::Variant(QStringLiteral("t")));
    let(snap, "FontSize", pw::Variant(10.5f));
    snap->LetName(QStringLiteral("snapName"));
    auto box = live<pw::controls::TextBox>("VB.TextBox");
    ASSERT_TRUE(box);
    snap->LoadToControl(pw::Ref<pw::Object>(box));
    EXPECT_EQ(box->Alignment(), 2);
    EXPECT_EQ(box->Text(), QStringLiteral("hello"));
    EXPECT_EQ(box->BackColor(), int32_t(0x8000000Fu));
    EXPECT_EQ(box->Tag(), QStringLiteral("t"));
    EXPECT_EQ(box->FontName(), QStringLiteral("宋体"));
    EXPECT_FLOAT_EQ(box->FontSize(), 10.5f);
    // The snapshot was named "snapName", but loading leaves the control's own name alone.
    EXPECT_EQ(box->Name(), QStringLiteral("c"));
    // The widget shows the copied font and colours.
    EXPECT_DOUBLE_EQ(box->widget()->font().pointSizeF(), 10.5);
    // The high bit marks a system colour, so it has to be translated to real RGB before it can be
    // compared with the widget's palette.
    const uint32_t face = *pw::translateOleColor(0x8000000Fu);
    // The translated value keeps red in the lowest byte: 0x00F0C8A0 would be red 0xA0, green 0xC8
    // and blue 0xF0.
    EXPECT_EQ(box->widget()->palette().color(QPalette::Base),
              QColor(int(face & 0xFF), int((face >> 8) & 0xFF), int((face >> 16) & 0xFF)));
}

// Loading splits the stored List at '|' and adds the items after those the control already has,
// without clearing it. Loading the same snapshot twice would thus add them twice.
TEST_F(LiveControls, ListsAppendToTheControlsItems)
{
    struct Case {
        QString list;
        // "a|" adds "a" and a blank item, since the part after the last '|' counts, but an empty
        // list adds nothing rather than one blank item.
        QStringList added;
    } cases[] = {{"a|b|c", {"a", "b", "c"}}, {"a|", {"a", ""}}, {"", {}}};
    for (const Case& c : cases) {
        auto snap = make(QStringLiteral("MockVBComboBox"));
        let(snap, "List", pw::Variant(c.list));
        let(snap, "ToolTipText", pw::Variant(QStringLiteral("tip")));
        auto combo = live<pw::controls::ComboBox>("VB.ComboBox");
        ASSERT_TRUE(combo);
        combo->AddItem(QStringLiteral("existing"));
        snap->LoadToControl(pw::Ref<pw::Object>(combo));
        QStringList items;
        for (int32_t i = 0; i < combo->ListCount(); ++i) items << combo->List(i);
        EXPECT_EQ(items, QStringList{"existing"} + c.added) << c.list.toStdString();
        // ToolTipText is checked in each case, the empty list included, so a list with nothing to
        // add does not cut the load short.
        EXPECT_EQ(combo->ToolTipText(), QStringLiteral("tip"));
    }
    auto snap = make(QStringLiteral("MockVBListBox"));
    let(snap, "List", pw::Variant(QStringLiteral("x|y")));
    auto list = live<pw::controls::ListBox>("VB.ListBox");
    snap->LoadToControl(pw::Ref<pw::Object>(list));
    EXPECT_EQ(list->ListCount(), 2);
}

TEST_F(LiveControls, ButtonsAndTheWrongKind)
{
    auto check = make(QStringLiteral("MockVBCheckBox"));
    // 2 is the third state of a check box, which a Boolean could not carry. The option button's
    // value, by contrast, is a Boolean.
    let(check, "value", pw::Variant(int32_t(2)));
    let(check, "Caption", pw::Variant(QStringLiteral("greyed")));
    auto checkBox = live<pw::controls::CheckBox>("VB.CheckBox");
    check->LoadToControl(pw::Ref<pw::Object>(checkBox));
    EXPECT_EQ(checkBox->Value(), 2);

    auto option = make(QStringLiteral("MockVBOptionButton"));
    let(option, "value", pw::Variant(true));
    auto optionButton = live<pw::controls::OptionButton>("VB.OptionButton");
    option->LoadToControl(pw::Ref<pw::Object>(optionButton));
    EXPECT_TRUE(optionButton->Value());

    // The wrong kind raises 13 before anything is set.
    auto text = make(QStringLiteral("MockVBTextBox"));
    let(text, "Tag", pw::Variant(QStringLiteral("never")));
    EXPECT_EQ(errorOf([&] { text->LoadToControl(pw::Ref<pw::Object>(checkBox)); }), pw::err::kTypeMismatch);
    EXPECT_NE(checkBox->Tag(), QStringLiteral("never"));
    // A null control is answered with the same error as a control of the wrong kind.
    EXPECT_EQ(errorOf([&] { text->LoadToControl(nullptr); }), pw::err::kTypeMismatch);

    auto command = make(QStringLiteral("MockVbCommandButton"));
    auto button = live<pw::controls::CommandButton>("VB.CommandButton");
    command->LoadToControl(pw::Ref<pw::Object>(button));
    EXPECT_EQ(button->Caption(), QStringLiteral("Command1"));
}

// Loading does not stop at a property the control refuses: it sets the others, adds the list items
// and only then raises. So an error here does not mean that the control is unchanged.
TEST_F(LiveControls, AValueTheControlDoesNotTakeIsLeftOutAndTheRestArrive)
{
    // Each a value of its property's type that the live control refuses.
    struct Case {
        const char* className;
        const char* progId;
        // The snapshot accepts the value, because it checks only type and separator; the refusal
        // comes from the live control.
        const char* field;
        pw::Variant value;
        // The property name on the control, used for the calls by name. It differs from the field
        // name for the check box, where "value" is "Value".
        const char* controlProperty;
    } cases[] = {
        {"MockVBTextBox", "VB.TextBox", "TabIndex", pw::Variant(int16_t(-1)), "TabIndex"},
        {"MockVBTextBox", "VB.TextBox", "MaxLength", pw::Variant(int32_t(-5)), "MaxLength"},
        {"MockVBTextBox", "VB.TextBox", "Alignment", pw::Variant(int32_t(3)), "Alignment"},
        {"MockVBTextBox", "VB.TextBox", "FontSize", pw::Variant(0.0f), "FontSize"},
        {"MockVBComboBox", "VB.ComboBox", "ForeColor", pw::Variant(int32_t(0x01000000)), "ForeColor"},
        {"MockVBListBox", "VB.ListBox", "Appearance", pw::Variant(int32_t(2)), "Appearance"},
        {"MockVbCommandButton", "VB.CommandButton", "TabIndex", pw::Variant(int16_t(-32768)), "TabIndex"},
        {"MockVBCheckBox", "VB.CheckBox", "Appearance", pw::Variant(int32_t(-1)), "Appearance"},
        {"MockVBCheckBox", "VB.CheckBox", "value", pw::Variant(int32_t(65537)), "Value"},
        {"MockVBOptionButton", "VB.OptionButton", "Appearance", pw::Variant(int32_t(7)), "Appearance"},
        // 65537 is 1 in 16 bits: never handed over cut short.
        {"MockVBPictureBox", "VB.PictureBox", "Appearance", pw::Variant(int32_t(65537)), "Appearance"},
    };
    for (const Case& c : cases) {
        const std::string where = std::string(c.className) + "." + c.field;
        auto snap = make(QString::fromLatin1(c.className));
        let(snap, c.field, c.value);
        let(snap, "Tag", pw::Variant(QStringLiteral("arrived")));
        let(snap, "ToolTipText", pw::Variant(QStringLiteral("tip")));
        // fieldIndex is negative for a name the class does not have, so the list step applies to
        // the combo and list boxes only.
        if (snap->fieldIndex(u"List") >= 0) let(snap, "List", pw::Variant(QStringLiteral("a|b")));
        // Taken as a plain object, because the cases mix control kinds and reach their properties
        // by name.
        auto control = live<pw::Object>(c.progId);
        ASSERT_TRUE(control) << where;
        const QString property = QString::fromLatin1(c.controlProperty);
        // Read from the fresh control instead of written into the table, so the test does not
        // depend on the control's defaults.
        const QString before = pw::invoke(control, property, pw::kPropertyGet).toString();
        // The caller learns of it, and nothing else is lost.
        EXPECT_EQ(errorOf([&] { snap->LoadToControl(control); }), pw::err::kInvalidPropertyValue) << where;
        EXPECT_EQ(pw::invoke(control, property, pw::kPropertyGet).toString(), before) << where;
        EXPECT_EQ(pw::invoke(control, QStringLiteral("Tag"), pw::kPropertyGet).toString(), QStringLiteral("arrived"))
            << where;
        EXPECT_EQ(pw::invoke(control, QStringLiteral("ToolTipText"), pw::kPropertyGet).toString(),
                  QStringLiteral("tip"))
            << where;
        // Both items arrive although another property was refused earlier. The control is new, so
        // the count is exactly 2.
        if (snap->fieldIndex(u"List") >= 0)
            EXPECT_EQ(pw::invoke(control, QStringLiteral("ListCount"), pw::kPropertyGet).toLong(), 2) << where;
    }
}

namespace {

// Like stored, but with a data provider passed along, which lets the picture box shorten paths
// under the provider's users folder.
QString storedWith(const pw::Ref<MockVBPictureBox>& o, const pw::Ref<DataProvider>& provider)
{
    auto b = bag();
    auto op = props(b);
    pw::Variant arg{pw::Ref<pw::Object>(provider)};
    o->WriteProperties(op, arg);
    return textOf(b, "0");
}

// The counterpart of storedWith: the same kind of provider turns a relative Picture back into a
// full path. Errors pass to the caller.
pw::Ref<MockVBPictureBox> readWithProvider(const QString& text, const pw::Ref<DataProvider>& provider)
{
    auto o = pw::makeRef<MockVBPictureBox>();
    auto op = props(bagOf({{"0", pw::Variant(text)}}));
    pw::Variant arg{pw::Ref<pw::Object>(provider)};
    o->ReadProperties(op, arg);
    return o;
}

QString pictureOf(const pw::Ref<MockFormControl>& o) { return get(o, "Picture").toString(); }

}  // namespace

// A path under the users folder is stored relative to it with backslashes, and reading joins it to
// the folder again with forward slashes. Stored texts thus stay valid when the folder moves. Other
// paths are stored and read unchanged.
TEST(PictureBoxSnapshot, PicturePathsFollowThePathRule)
{
    QTemporaryDir root;
    auto provider = pw::makeRef<DataProvider>();
    // Points the provider at a temporary folder, from which its users path follows. That path ends
    // with a slash, since the cases append file names to it directly.
    provider->LoadPath(root.path());
    const QString users = provider->UsersPath();
    ASSERT_FALSE(users.isEmpty());
    struct Case {
        QString live;    // the path in memory
        QString stored;  // field 4 of the stored text
        QString readBack;
    } cases[] = {
        {users + "img/a.jpg", "img\\a.jpg", users + "img/a.jpg"},
        {users.toUpper() + "a.jpg", users.toUpper() + "a.jpg", users.toUpper() + "a.jpg"},
        {"", "", ""},
        {"\\\\server\\share\\x.jpg", "\\\\server\\share\\x.jpg", "\\\\server\\share\\x.jpg"},
        {"/elsewhere/x.jpg", "/elsewhere/x.jpg", "/elsewhere/x.jpg"},
    };
    for (const Case& c : cases) {
        auto o = pw::makeRef<MockVBPictureBox>();
        let(o, "Picture", pw::Variant(c.live));
        const QString text = storedWith(o, provider);
        EXPECT_EQ(text.split(u'|').at(4), c.stored) << c.live.toStdString();
        EXPECT_EQ(pictureOf(readWithProvider(text, provider)), c.readBack) << c.live.toStdString();
    }
    // A stored path leaving the folder reads back as stored.
    QStringList fields = stored(pw::makeRef<MockVBPictureBox>()).split(u'|');
    fields[4] = QStringLiteral("..\\..\\x.jpg");
    EXPECT_EQ(pictureOf(readWithProvider(fields.join(u'|'), provider)), QStringLiteral("..\\..\\x.jpg"));
}

// Clone takes no provider, so a deep clone resolves the path against the shared provider of
// uiStatic. A shallow clone copies the field untouched.
TEST(PictureBoxSnapshot, ADeepCloneResolvesARelativePictureAndAShallowOneCopiesIt)
{
    QTemporaryDir root;
    // Must be in place before uiStatic is asked for the users path, and must last until both
    // clones are made.
    const pagefix::ScopedRoot scoped(root.path());
    const QString users = uiStatic()->DataProvider()->UsersPath();
    ASSERT_FALSE(users.isEmpty());
    auto o = pw::makeRef<MockVBPictureBox>();
    // Set directly in the stored, relative form; a let does not resolve it.
    let(o, "Picture", pw::Variant(QStringLiteral("img\\a.jpg")));
    auto shallow = pw::refCast<MockFormControl>(o->Clone(true));
    auto deep = pw::refCast<MockFormControl>(o->Clone(false));
    ASSERT_TRUE(shallow && deep);
    EXPECT_EQ(pictureOf(shallow), QStringLiteral("img\\a.jpg"));
    EXPECT_EQ(pictureOf(deep), users + QStringLiteral("img/a.jpg"));
}

TEST(PictureBoxSnapshot, RequiresItsFirstTenFields)
{
    auto o = pw::makeRef<MockVBPictureBox>();
    let(o, "Tag", pw::Variant(QStringLiteral("kept")));
    QStringList fields = stored(pw::makeRef<MockVBPictureBox>()).split(u'|');
    // Field 3 is HasBorder, False by default, so a True afterwards proves that the short text was
    // really read.
    fields[3] = QStringLiteral("1");
    QStringList ten = fields.mid(0, 10);
    auto op = props(bagOf({{"0", pw::Variant(ten.join(u'|'))}}));
    pw::Variant none = pw::Variant::missing();
    o->ReadProperties(op, none);
    EXPECT_TRUE(get(o, "HasBorder").toBool());
    // Tag is field 16, past the ten that are present, so it keeps the value set before the read.
    EXPECT_EQ(get(o, "Tag").toString(), QStringLiteral("kept"));
    // Nine fields end with TabStop; Visible at position 9 is missing, and it is the last required
    // one.
    auto nine = props(bagOf({{"0", pw::Variant(fields.mid(0, 9).join(u'|'))}}));
    EXPECT_EQ(errorOf([&] { o->ReadProperties(nine, none); }), pw::err::kSubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { let(o, "Picture", pw::Variant(QStringLiteral("a|b.jpg"))); }), pw::err::kInvalidCall);
}

// The file name's extension decides whether a picture is loaded, in any letter case. A picture
// that is not loaded raises nothing, and the control keeps the one it had.
TEST_F(LiveControls, PictureBoxLoadsOnlyItsKindsOfPicture)
{
    QTemporaryDir dir;
    const auto file = [&](const char* name) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The same GIF bytes go into each file, so "b.PNG" holds a readable picture and can only
        // be turned down for its name. The file is closed when f goes out of scope, before a
        // control opens it.
        f.write(testsupport::kTinyGif);
        return path;
    };
    struct Case {
        QString picture;
        bool loads;
    } cases[] = {{file("a.GIF"), true}, {file("b.PNG"), false}, {dir.filePath("missing.gif"), false}, {"", false}};
    for (const Case& c : cases) {
        auto snap = pw::makeRef<MockVBPictureBox>();
        let(snap, "Picture", pw::Variant(c.picture));
        let(snap, "HasBorder", pw::Variant(true));
        auto box = live<pw::controls::PictureBox>("VB.PictureBox");
        ASSERT_TRUE(box);
        // Holding a reference keeps the old picture alive, so its address cannot be reused and
        // comparing pointers is reliable.
        const pw::Ref<pw::Picture> before = box->Picture();
        snap->LoadToControl(pw::Ref<pw::Object>(box));
        // HasBorder arrives as BorderStyle 1 in each case, which shows that a picture left out
        // does not stop the other properties.
        EXPECT_EQ(box->BorderStyle(), 1);
        if (c.loads)
            EXPECT_NE(box->Picture().get(), before.get()) << c.picture.toStdString();
        else
            EXPECT_EQ(box->Picture().get(), before.get()) << c.picture.toStdString();
    }
}
