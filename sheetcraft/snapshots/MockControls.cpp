#include "sheetcraft/snapshots/MockControls.h"

#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/IWSObject.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/PersistFields.h"
#include "sheetcraft/model/Url.h"

#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/OleColor.h"
#include "platform/graphics/TextSize.h"
#include "platform/Error.h"
#include "platform/controls/Kinds.h"
#include "platform/controls/LoadPicture.h"
#include "platform/controls/StyleHold.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

namespace sheetcraft {

using snapshot::ClassInfo;
using snapshot::Field;
using snapshot::Kind;
using snapshot::Type;
using snapshot::Value;

namespace {

constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kButtonFace = static_cast<int32_t>(0x8000000Fu);
constexpr char16_t kBar = u'|';
constexpr char16_t kBecause = u'\u2235';

// The rows every form control shares, spelled once.
Field text(const char* name, const char* value = nullptr) { return {name, Kind::Text, Type::Plain, 0, value}; }
Field number(const char* name, double value = 0, Type type = Type::Plain) { return {name, Kind::Long, type, value}; }
Field tabIndex() { return {"TabIndex", Kind::Integer, Type::Plain, 0}; }
Field colour(const char* name, int32_t value) { return {name, Kind::Long, Type::Colour, double(value)}; }
Field flag(const char* name, bool value = false) { return {name, Kind::Flag, Type::Boolean, value ? 1.0 : 0.0}; }
Field fontName() { return text("fontname", "\xe5\xae\x8b\xe4\xbd\x93"); }  // 宋体
Field fontSize() { return {"FontSize", Kind::Single, Type::Plain, 12}; }
Field inputMode(Kind kind) { return {"IMEMode", kind, Type::IMEMode, 0}; }
Field leadFlag(const char* name) { return {name, Kind::LeadFlag, Type::Boolean, 0}; }

const char* const kDefaultText = "\xe6\x96\x87\xe6\x9c\xac";  // 文本

QString refusingSeparator(const QString& value, char16_t separator)
{
    refuseFieldSeparator(value, separator);
    return value;
}

// The shortest decimal that reads back as the same single.
QString singleText(float value)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QStringLiteral("0");
}

Value defaultOf(const Field& field)
{
    Value v;
    if (field.kind == Kind::Text)
        v.text = field.text ? QString::fromUtf8(field.text) : QString();
    else if (field.kind == Kind::Single)
        v.single = float(field.number);
    else
        v.number = int32_t(field.number);
    return v;
}

template <class K>
bool isKind(const pw::Object& o)
{
    return dynamic_cast<const K*>(&o) != nullptr;
}


}  // namespace

// What the property grid shows for a field's property type: the
// enumerations with their members' names.
std::optional<pw::PropertyDescription> snapshot::descriptionOf(Type type)
{
    using Kind = pw::PropertyDescription::Kind;
    const auto enumeration = [](std::initializer_list<const char*> names) {
        pw::PropertyDescription d{Kind::Enumeration, {}, false};
        int32_t value = 0;
        for (const char* name : names) d.entries.push_back({QString::fromUtf8(name), value++});
        return d;
    };
    switch (type) {
    case Type::Plain: return std::nullopt;
    case Type::Boolean: return pw::PropertyDescription{Kind::Boolean, {}, false};
    case Type::Colour: return pw::PropertyDescription{Kind::OleColor, {}, false};
    case Type::IMEMode: return enumeration({"无控制", "英文输入", "中文输入"});
    case Type::Appearance: return enumeration({"平面", "三D"});
    case Type::CheckValue: return enumeration({"未选", "已选", "变灰"});
    case Type::Alignment: return enumeration({"居左", "居中", "居右"});
    }
    return std::nullopt;
}

namespace {
const pw::ClassRegistration emptyMockClass{"Sheetcraft", "IMockControl",
                                           [] { return pw::Ref<pw::Object>(pw::makeRef<EmptyMockControl>()); }};
}  // namespace

const pw::MemberTable* EmptyMockControl::memberTable() const
{
    using pw::bind::member;
    using T = EmptyMockControl;
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .get("ProgID", member(&T::ProgID))
            .method("ToString", member(&T::ToString))
            .get("Name", member(&T::Name))
            .let("Name", member(&T::LetName))
            .method("SetFont", member(&T::SetFont))
            .get("BackColor", member(&T::BackColor))
            .get("ForeColor", member(&T::ForeColor))
            .method("LoadToControl", member(&T::LoadToControl))
            .get("Object", member(&T::Object))
            .method("Rebirth", member(&T::Rebirth))
            .method("Rebirth2", member(&T::Rebirth2))
            .method("Clone", [](pw::Object&, pw::Args&) { return pw::Variant(pw::Ref<pw::Object>()); })
            .get("IMEMode", member(&T::IMEMode))
            .let("IMEMode", member(&T::LetIMEMode)));
    return &table;
}

MockFormControl::MockFormControl(const ClassInfo& info) : info_(info)
{
    modMain::RegisterLibrary();
    record_.reserve(info.fields.size());
    for (const Field& field : info.fields) record_.push_back(defaultOf(field));
}

int MockFormControl::fieldIndex(QStringView name) const
{
    for (size_t i = 0; i < info_.fields.size(); ++i)
        if (name == QLatin1StringView(info_.fields[i].name)) return int(i);
    return -1;
}

pw::Variant MockFormControl::value(int at) const
{
    const Field& field = info_.fields.at(size_t(at));
    const Value& v = record_[size_t(at)];
    switch (field.kind) {
    case Kind::Text: return pw::Variant(v.text);
    case Kind::Single: return pw::Variant(v.single);
    case Kind::Flag:
    case Kind::LeadFlag: return pw::Variant(v.number != 0);
    case Kind::Integer: return pw::Variant(int16_t(v.number));
    case Kind::Long:
    case Kind::LeadLong: break;
    }
    return pw::Variant(v.number);
}

void MockFormControl::letValue(int at, const pw::Variant& given)
{
    const Field& field = info_.fields.at(size_t(at));
    Value& v = record_[size_t(at)];
    switch (field.kind) {
    case Kind::Text: v.text = refusingSeparator(given.toString(), info_.separator); return;
    case Kind::Single: {
        // A size that is no number would be stored as text no reader takes.
        const float single = given.toSingle();
        if (!std::isfinite(single)) pw::raise(pw::err::kInvalidPropertyValue, QStringLiteral("Sheetcraft"));
        v.single = single;
        return;
    }
    case Kind::Flag:
    case Kind::LeadFlag: v.number = given.toBool() ? 1 : 0; return;
    case Kind::Integer: v.number = given.toInteger(); return;
    case Kind::Long:
    case Kind::LeadLong: v.number = given.toLong(); return;
    }
}

QString MockFormControl::storedText(int replacedField, const QString& replacement) const
{
    QString joined;
    for (size_t i = 0; i < info_.fields.size(); ++i) {
        if (i) joined += QChar(info_.separator);
        const Value& v = record_[i];
        if (int(i) == replacedField) {
            joined += replacement;
            continue;
        }
        switch (info_.fields[i].kind) {
        case Kind::Text: joined += v.text; break;
        case Kind::Single: joined += singleText(v.single); break;
        case Kind::Flag:
        case Kind::LeadFlag: joined += flagText(v.number != 0); break;
        case Kind::Integer:
        case Kind::Long:
        case Kind::LeadLong: joined += QString::number(v.number); break;
        }
    }
    return joined;
}

void MockFormControl::readText(const QString& text)
{
    const RecordFields fields(text, info_.separator);
    for (size_t i = 0; i < info_.fields.size(); ++i) {
        const int at = int(i);
        Value& v = record_[i];
        const Kind kind = info_.fields[i].kind;
        if (at < info_.tolerance.requiredFields) {
            switch (kind) {
            case Kind::Text: fields.requiredText(at, v.text); break;
            case Kind::Single: fields.requiredSingle(at, v.single); break;
            case Kind::Flag:
            case Kind::LeadFlag: {
                bool b = false;
                fields.requiredFlag(at, b);
                v.number = b ? 1 : 0;
                break;
            }
            case Kind::Integer: {
                int32_t number = 0;
                fields.requiredLong(at, number);
                v.number = pw::Variant(number).toInteger();
                break;
            }
            case Kind::Long:
            case Kind::LeadLong: fields.requiredLong(at, v.number); break;
            }
            continue;
        }
        if (!fields.has(at)) continue;
        switch (kind) {
        case Kind::Text: fields.text(at, v.text); break;
        case Kind::Single: {
            // A field that does not convert keeps the value.
            try {
                fields.requiredSingle(at, v.single);
            } catch (const pw::Error&) {
            }
            break;
        }
        case Kind::Flag: {
            bool b = v.number != 0;
            fields.truth(at, b);
            v.number = b ? 1 : 0;
            break;
        }
        case Kind::LeadFlag: {
            int32_t lead = 0;
            fields.lenient(at, lead);
            v.number = lead != 0 ? 1 : 0;
            break;
        }
        case Kind::Integer: {
            // A number beyond 16 bits keeps the value, as one that does not convert.
            int32_t number = v.number;
            fields.strict(at, number);
            if (number == int16_t(number)) v.number = number;
            break;
        }
        case Kind::Long: fields.strict(at, v.number); break;
        case Kind::LeadLong: fields.lenient(at, v.number); break;
        }
    }
}

QString MockFormControl::storedClassName() const { return QStringLiteral("Sheetcraft.") + QLatin1StringView(info_.className); }

void MockFormControl::writeRecord(pw::Ref<pw::IProperties>& op)
{
    pw::Variant v(storedText());
    op->WriteProperty(QStringLiteral("0"), v);
}

void MockFormControl::readRecord(pw::Ref<pw::IProperties>& op)
{
    QString text;
    if (info_.tolerance.strictBag) {
        pw::Variant holder;
        if (const pw::Variant* v = op->FindProperty(QStringLiteral("0"), holder); v && !v->isMissing())
            text = v->toString();
    } else {
        try {
            pw::Variant holder;
            if (const pw::Variant* v = op->FindProperty(QStringLiteral("0"), holder); v && !v->isMissing())
                text = v->toString();
        } catch (const pw::Error&) {
        }
    }
    readText(text);
}

QString MockFormControl::ProgID() { return QString::fromLatin1(info_.progId); }
QString MockFormControl::ToString() { return ProgID(); }
QString MockFormControl::Name() { return record_[0].text; }
void MockFormControl::LetName(const QString& value) { letValue(0, pw::Variant(value)); }

int32_t MockFormControl::BackColor()
{
    const int at = indexOf("BackColor");
    return at < 0 ? 0 : record_[size_t(at)].number;
}

int32_t MockFormControl::ForeColor()
{
    const int at = indexOf("ForeColor");
    return at < 0 ? 0 : record_[size_t(at)].number;
}

int32_t MockFormControl::IMEMode()
{
    const int at = indexOf("IMEMode");
    return at < 0 ? 0 : record_[size_t(at)].number;
}

void MockFormControl::LetIMEMode(int32_t value)
{
    const int at = indexOf("IMEMode");
    if (at >= 0) record_[size_t(at)].number = value;
}

bool MockFormControl::SetFont(const pw::Ref<pw::StdFont>& oNewFont)
{
    if (!oNewFont) pw::raise(pw::err::kObjectNotSet, QStringLiteral("Sheetcraft"));
    const QString name = refusingSeparator(oNewFont->Name(), info_.separator);
    // The size compares as a currency of four decimals.
    const double size = std::round(oNewFont->Size() * 10000.0) / 10000.0;
    const bool flags[] = {oNewFont->Bold(), oNewFont->Italic(), oNewFont->Strikethrough(), oNewFont->Underline()};
    const char* const flagNames[] = {"FontBold", "FontItalic", "FontStrikethru", "FontUnderline"};
    Value& fontName = record_[size_t(indexOf("fontname"))];
    Value& fontSize = record_[size_t(indexOf("FontSize"))];
    bool same = fontName.text == name && double(fontSize.single) == size;
    for (int i = 0; i < 4; ++i) same = same && (record_[size_t(indexOf(flagNames[i]))].number != 0) == flags[i];
    if (same) return false;
    fontName.text = name;
    fontSize.single = float(size);
    for (int i = 0; i < 4; ++i) record_[size_t(indexOf(flagNames[i]))].number = flags[i] ? 1 : 0;
    return true;
}

namespace {

// One property set on the live control through its member table: what the
// control refuses ends the copy with its error.
void letOnControl(pw::Object& control, const QString& name, const pw::Variant& value)
{
    pw::Args args{value};
    pw::invoke(control, name, pw::kPropertyLet, args);
}

// Kept for other parts of the program, never set on the control.
bool keptBack(QLatin1StringView name)
{
    return name == "Name" || name == "IMEMode" || name == "AutoSelectAll" || name == "CapsLock" || name == "List";
}

// Whether the live control takes the stored value. The snapshot holds any
// value of its property's type, but the control refuses some of them (a
// negative tab index, an enumeration value beyond its members, a colour or
// font size it cannot show); such a value is left out of the copy instead of
// ending it part-way.
bool takenByControl(const Field& field, const Value& v)
{
    if (field.kind == Kind::Single) return pw::gfx::isTextSize(v.single);
    if (field.type == Type::Colour) return pw::translateOleColor(uint32_t(v.number)).has_value();
    if (field.type == Type::Plain && (field.kind == Kind::Integer || field.kind == Kind::Long))
        return v.number >= 0;  // the tab index and the text box's length limit
    if (const auto described = snapshot::descriptionOf(field.type);
        described && described->kind == pw::PropertyDescription::Kind::Enumeration)
        return v.number >= 0 && v.number < int32_t(described->entries.size());
    return true;
}

// The picture box loads only these kinds of file.
bool loadablePicture(const QString& path)
{
    const QString fileName = path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0) return false;
    const QString extension = fileName.mid(dot).toLower();
    return extension == u".bmp" || extension == u".jpg" || extension == u".jpeg" || extension == u".gif";
}

}  // namespace

void MockFormControl::LoadToControl(const pw::Ref<pw::Object>& o)
{
    if (!o || !info_.isLiveKind(*o)) pw::raise(pw::err::kTypeMismatch, QStringLiteral("Sheetcraft"));
    std::vector<int> order;
    for (size_t i = 0; i < info_.fields.size(); ++i)
        if (!keptBack(QLatin1StringView(info_.fields[i].name))) order.push_back(int(i));
    // The combo box takes its tip before its text.
    const int text = indexOf("Text"), tip = indexOf("ToolTipText");
    if (info_.separator == kBecause && text >= 0 && tip >= 0)
        std::swap(*std::find(order.begin(), order.end(), text), *std::find(order.begin(), order.end(), tip));
    // The font and colours reach the widget once, after the copy (or as
    // its error leaves).
    std::optional<pw::controls::StyleHold> styleHold;
    if (auto* windowed = dynamic_cast<pw::controls::WindowedControl*>(o.get())) styleHold.emplace(*windowed);
    QString leftOut;
    for (const int at : order) {
        const Field& field = info_.fields[size_t(at)];
        const Value& v = record_[size_t(at)];
        const QLatin1StringView name(field.name);
        if (!takenByControl(field, v)) {
            if (leftOut.isEmpty()) leftOut = name;
            continue;
        }
        pw::Variant value;
        switch (field.kind) {
        case Kind::Text: value = pw::Variant(v.text); break;
        case Kind::Single: value = pw::Variant(v.single); break;
        case Kind::Flag:
        case Kind::LeadFlag: value = pw::Variant(v.number != 0); break;
        case Kind::Integer: value = pw::Variant(int16_t(v.number)); break;
        case Kind::Long:
        case Kind::LeadLong:
            // Enumerations go over as 16-bit integers (all their members fit).
            value = field.type == Type::Colour || field.type == Type::Plain ? pw::Variant(v.number)
                                                                            : pw::Variant(int16_t(v.number));
            break;
        }
        if (name == "HasBorder")
            letOnControl(*o, QStringLiteral("BorderStyle"), pw::Variant(int16_t(v.number ? 1 : 0)));
        else if (name == "Picture")
            loadPicture(*o);
        else
            letOnControl(*o, name == "fontname" ? QStringLiteral("FontName") : QString(name), value);
    }
    const int list = indexOf("List");
    if (list >= 0 && !record_[size_t(list)].text.isEmpty()) {
        for (const QString& item : record_[size_t(list)].text.split(u'|')) {
            if (auto* combo = dynamic_cast<pw::controls::ComboBox*>(o.get()))
                combo->AddItem(item);
            else if (auto* listBox = dynamic_cast<pw::controls::ListBox*>(o.get()))
                listBox->AddItem(item);
        }
    }
    // The caller still learns of what the control did not get.
    if (!leftOut.isEmpty())
        pw::raise(pw::err::kInvalidPropertyValue, QStringLiteral("Sheetcraft"),
                  QStringLiteral("%1 holds a value the control does not take").arg(leftOut));
}

void MockFormControl::loadPicture(pw::Object& control) const
{
    // Every error of this step is ignored: a picture that cannot be loaded
    // leaves the control's picture as it was. A relative path is one that
    // would leave the users folder and names no file.
    const QString& path = record_[size_t(indexOf("Picture"))].text;
    if (path.isEmpty() || !isAbsoluteLocation(path) || !loadablePicture(path)) return;
    try {
        if (auto picture = pw::controls::LoadPicture(path))
            if (auto* box = dynamic_cast<pw::controls::PictureBox*>(&control)) box->SetPicture(picture);
    } catch (const pw::Error&) {
    }
}

pw::Ref<pw::Object> MockFormControl::Object() { return pw::Ref<pw::Object>(this); }

void MockFormControl::Rebirth(const pw::Ref<IMockControl>& r)
{
    if (!r) return;
    const auto* same = dynamic_cast<const MockFormControl*>(r.get());
    if (!same || &same->info_ != &info_) pw::raise(pw::err::kTypeMismatch, QStringLiteral("Sheetcraft"));
    if (same != this) record_ = same->record_;
}

void MockFormControl::Rebirth2(const pw::Ref<IMockControl>& r, int32_t) { Rebirth(r); }

pw::Ref<IMockControl> MockFormControl::Clone(bool bShallow)
{
    if (!bShallow) return deepClone<IMockControl>(*this);
    pw::Ref<MockFormControl> copy = fresh();
    copy->record_ = record_;
    return pw::Ref<IMockControl>(copy);
}

const pw::MemberTable* MockFormControl::tableFor() const
{
    // One table per class, made on first use from its field table.
    static std::mutex lock;
    // Never destroyed, as the tables it holds.
    static auto& tables = *new std::vector<std::pair<const ClassInfo*, const pw::MemberTable*>>;
    const std::lock_guard guard(lock);
    for (const auto& [info, table] : tables)
        if (info == &info_) return table;
    pw::MemberTable table;
    const auto self = [](pw::Object& o) -> MockFormControl& { return dynamic_cast<MockFormControl&>(o); };
    table.method("SetFont", [self](pw::Object& o, pw::Args& a) {
        return pw::Variant(self(o).SetFont(pw::refCast<pw::StdFont>(a.at(0).toObject())));
    });
    table.method("LoadToControl", [self](pw::Object& o, pw::Args& a) {
        self(o).LoadToControl(a.at(0).toObject());
        return pw::Variant();
    });
    for (size_t i = 0; i < info_.fields.size(); ++i) {
        const int at = int(i);
        const QString name = QString::fromLatin1(info_.fields[i].name);
        table.get(name, [self, at](pw::Object& o, pw::Args&) { return self(o).value(at); });
        table.let(name, [self, at](pw::Object& o, pw::Args& a) {
            self(o).letValue(at, a.at(a.size() - 1));
            return pw::Variant();
        });
        if (std::optional<pw::PropertyDescription> described = snapshot::descriptionOf(info_.fields[i].type))
            table.describe(name, std::move(*described));
        if (i == 0)
            table.get("ProgID", [self](pw::Object& o, pw::Args&) { return pw::Variant(self(o).ProgID()); });
    }
    table.method("Rebirth", [self](pw::Object& o, pw::Args& a) {
        self(o).Rebirth(pw::refCast<IMockControl>(a.at(0).toObject()));
        return pw::Variant();
    });
    table.method("Rebirth2", [self](pw::Object& o, pw::Args& a) {
        self(o).Rebirth2(pw::refCast<IMockControl>(a.at(0).toObject()), a.size() > 1 ? a[1].toLong() : 0);
        return pw::Variant();
    });
    table.method("Clone", [self](pw::Object& o, pw::Args& a) {
        return pw::Variant(pw::Ref<pw::Object>(self(o).Clone(a.empty() || a[0].isMissing() || a[0].toBool())));
    });
    table.method("ToString", [self](pw::Object& o, pw::Args&) { return pw::Variant(self(o).ToString()); });
    table.get("ClassName", [self](pw::Object& o, pw::Args&) { return pw::Variant(self(o).storedClassName()); });
    const pw::MemberTable* made = &pw::permanentTable(std::move(table));
    tables.emplace_back(&info_, made);
    return made;
}

// The classes: their fields in stored order, with their creation defaults.

#define SHEETCRAFT_SNAPSHOT_DEFINE(Class)                             \
    Class::Class() : MockFormControl(classInfo()) {}                  \
    const ClassInfo& Class::classInfo()                               \
    {                                                                 \
        static const ClassInfo info = make##Class();                  \
        return info;                                                  \
    }

namespace {

ClassInfo makeMockVBTextBox()
{
    return {"MockVBTextBox",
            "VB.TextBox",
            kBar,
            {true, 0},
            {text("Name"), colour("BackColor", kWhite), colour("ForeColor", 0), flag("Enabled", true),
             flag("Locked"), number("MaxLength"), flag("RightToLeft"), tabIndex(), flag("TabStop", true),
             flag("Visible", true), number("Alignment", 0, Type::Alignment), flag("FontBold"), flag("FontItalic"),
             fontName(), fontSize(), flag("FontStrikethru"), flag("FontUnderline"), text("PasswordChar"),
             text("Tag"), text("Text", kDefaultText), text("ToolTipText"), inputMode(Kind::LeadLong),
             leadFlag("AutoSelectAll"), leadFlag("CapsLock")},
            isKind<pw::controls::TextBox>};
}

ClassInfo makeMockVBComboBox()
{
    return {"MockVBComboBox",
            "VB.ComboBox",
            kBecause,
            {false, 0},
            {text("Name"), colour("BackColor", kWhite), colour("ForeColor", 0), flag("Enabled", true),
             flag("Locked"), flag("RightToLeft"), tabIndex(), flag("TabStop", true), flag("Visible", true),
             flag("FontBold"), flag("FontItalic"), fontName(), fontSize(), flag("FontStrikethru"),
             flag("FontUnderline"), text("Tag"), text("Text", kDefaultText), text("ToolTipText"), text("List"),
             inputMode(Kind::Long), leadFlag("AutoSelectAll"), leadFlag("CapsLock")},
            isKind<pw::controls::ComboBox>};
}

ClassInfo makeMockVBListBox()
{
    return {"MockVBListBox",
            "VB.ListBox",
            kBecause,
            {true, 17},
            {text("Name"), number("Appearance", 1, Type::Appearance), colour("BackColor", kButtonFace),
             flag("Enabled", true), tabIndex(), flag("TabStop", true), flag("Visible", true),
             flag("FontBold"), flag("FontItalic"), fontName(), fontSize(), flag("FontStrikethru"),
             flag("FontUnderline"), colour("ForeColor", 0), text("Tag"), text("ToolTipText"), text("List")},
            isKind<pw::controls::ListBox>};
}

ClassInfo makeMockVbCommandButton()
{
    return {"MockVbCommandButton",
            "VB.CommandButton",
            kBar,
            {true, 17},
            {text("Name"), colour("BackColor", kButtonFace), text("Caption", "Command1"), flag("Cancel"),
             flag("Default"), flag("Enabled", true), tabIndex(), flag("TabStop", true), flag("Visible", true),
             flag("FontBold"), flag("FontItalic"), fontName(), fontSize(), flag("FontStrikethru"),
             flag("FontUnderline"), text("Tag"), text("ToolTipText")},
            isKind<pw::controls::CommandButton>};
}

std::vector<Field> checkFields(Field value)
{
    return {text("Name"), number("Appearance", 1, Type::Appearance), colour("BackColor", kButtonFace),
            text("Caption"), flag("Enabled", true), tabIndex(), flag("TabStop", true), flag("Visible", true),
            flag("FontBold"), flag("FontItalic"), fontName(), fontSize(), flag("FontStrikethru"),
            flag("FontUnderline"), colour("ForeColor", 0), text("Tag"), text("ToolTipText"), value};
}

ClassInfo makeMockVBCheckBox()
{
    return {"MockVBCheckBox", "VB.CheckBox", kBar, {true, 18}, checkFields(number("value", 0, Type::CheckValue)),
            isKind<pw::controls::CheckBox>};
}

ClassInfo makeMockVBOptionButton()
{
    return {"MockVBOptionButton", "VB.OptionButton", kBar, {true, 18}, checkFields(flag("value")),
            isKind<pw::controls::OptionButton>};
}

ClassInfo makeMockVBPictureBox()
{
    return {"MockVBPictureBox",
            "VB.PictureBox",
            kBar,
            {true, 10},
            {text("Name"), number("Appearance", 0, Type::Appearance), colour("BackColor", kWhite), flag("HasBorder"),
             text("Picture"), flag("AutoRedraw"), flag("Enabled", true), tabIndex(), flag("TabStop", true),
             flag("Visible", true), flag("FontBold"), flag("FontItalic"), fontName(), fontSize(),
             flag("FontStrikethru"), flag("FontUnderline"), text("Tag"), text("ToolTipText")},
            isKind<pw::controls::PictureBox>};
}

}  // namespace

SHEETCRAFT_SNAPSHOT_DEFINE(MockVBPictureBox)

void MockVBPictureBox::WriteProperties(pw::Ref<pw::IProperties>& op, pw::Variant& vAnyArg)
{
    const int at = fieldIndex(u"Picture");
    const QString stored = storedLocation(record()[size_t(at)].text, qoSrcFile, *providerOf(vAnyArg));
    pw::Variant v(storedText(at, stored));
    op->WriteProperty(QStringLiteral("0"), v);
}

void MockVBPictureBox::ReadProperties(pw::Ref<pw::IProperties>& op, pw::Variant& vAnyArg)
{
    readRecord(op);
    const int at = fieldIndex(u"Picture");
    const QString stored = record()[size_t(at)].text;
    if (stored.isEmpty()) return;
    try {
        letValue(at, pw::Variant(liveLocation(stored, qoSrcFile, *providerOf(vAnyArg))));
    } catch (const pw::Error&) {
    }
}

SHEETCRAFT_SNAPSHOT_DEFINE(MockVBTextBox)
SHEETCRAFT_SNAPSHOT_DEFINE(MockVBComboBox)
SHEETCRAFT_SNAPSHOT_DEFINE(MockVBListBox)
SHEETCRAFT_SNAPSHOT_DEFINE(MockVbCommandButton)
SHEETCRAFT_SNAPSHOT_DEFINE(MockVBCheckBox)
SHEETCRAFT_SNAPSHOT_DEFINE(MockVBOptionButton)

}  // namespace sheetcraft
