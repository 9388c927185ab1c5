#pragma once
// Form binding: a form's bindable controls as wrappers that read and write
// one value each, so that data objects can fill a form and read it back.
//
// The forms runtime is the control layer's, reached only by name through
// member tables: a form answers "Controls" (Count, Item by position or by
// name), a control answers "TypeName", "Name", "Parent" and the properties
// of its kind. The kind of a control follows its type name, compared
// exactly: "TextBox" 0, "OptionButton" 1, "ComboBox" 2, "CheckBox" 3,
// "MaskEdBox" 4, "UCSelect" 5; any other is not bound.
//
// Controls whose names end in ASCII digits group under the name in front
// of the digits (the base name): one qoControl stands for the group, its
// members told apart by their trailing digits (index texts), each fetched
// from the form by name when it is used. The form is held weakly, so a
// wrapper kept after its form closed reads Empty for a group, changes
// nothing, and raises 91 where a member is needed; the first control is
// held, so a single control still answers its last values.
// The user-interface thread only, unlocked.

#include "interfaces/ObjectProtocol.h"
#include "platform/Dispatch.h"
#include "keelbase/core/Api.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace keelbase {

// The kind code of a type name, -1 when it binds nothing.
KEELBASE_API int32_t controlKindOf(const QString& typeName);
// The kind code of a control object (by its "TypeName"), -1 for anything
// that is no control of a bindable kind.
KEELBASE_API int32_t controlKindOf(const pw::Ref<pw::Object>& control);
// Splits a control name into base name and index text: the trailing run of
// ASCII digits, unless the whole name is digits (then no index text).
KEELBASE_API void splitControlName(const QString& name, QString& baseName, QString& indexText);

struct qoControlRecord {
    pw::WeakRef<pw::Object> container;
    QString baseName;
    pw::Ref<pw::Object> first;
    QStringList indexTexts;
    bool isCtlArray = false;
    bool isCombineValue = false;
    int32_t ctlType = 0;
    // The dispatch id of the first control's "Text", once asked for: an
    // object's ids stay as they are while it lives.
    int32_t textId = pw::DISPID_UNKNOWN;
};

class KEELBASE_API qoControl : public virtual pw::IObject, public virtual pw::ICloneable {
public:
    static constexpr const char16_t* kClassName = u"qoControl";

    // Library-internal: binds the first control, or adds a member's index
    // text to a bound wrapper.
    void fInit(const pw::Ref<pw::Object>& control, int32_t kind, const QString& indexText,
               const pw::Variant& baseName = pw::Variant::missing());

    // Appends candidates to a combo box's list ("a|b", "a,b" or an array),
    // or sets a usable record set as a "UCSelect" control's DataSource.
    void LoadCandidateValList(const pw::Variant& vCandidateValList);
    bool IsCtlArray() const { return record_.isCtlArray; }
    int32_t CtlType() const { return record_.ctlType; }
    // By kind; never raises (an error ends the read or the write there).
    pw::Variant Value();
    void LetValue(const pw::Variant& value);
    bool IsCombineValue() const { return record_.isCombineValue; }
    void LetIsCombineValue(bool value) { record_.isCombineValue = value; }
    // The single control or the first member; a let writes every member.
    // Enabled greys (and whitens) text, combo and masked boxes' back colour.
    bool Enabled();
    void LetEnabled(bool value);
    bool Visible();
    void LetVisible(bool value);
    int32_t BackColor();
    void LetBackColor(int32_t value);
    int32_t ForeColor();
    void LetForeColor(int32_t value);
    // The base-2 digits of mynum, most significant first; "Too big" from
    // 2^31; a number that is no 32-bit integer (NaN, -inf) raises 6.
    QString dec2bin(const pw::Variant& mynum);

    QString ToString() override;
    int32_t GetHashcode() override;
    bool Equals(pw::Variant& Value) override;
    pw::Ref<pw::Object> Clone() override;

    // The base name, and the index texts in binding order.
    QString baseName() const { return record_.baseName; }
    QStringList indexTexts() const { return record_.indexTexts; }
    pw::Ref<pw::Object> firstControl() const { return record_.first; }
    pw::Ref<pw::Object> container() const { return record_.container.lock(); }

    const pw::MemberTable* memberTable() const override;

private:
    // The controls a let writes: the single control, or every member.
    std::vector<pw::Ref<pw::Object>> targets() const;
    // The control a get reads: the single control, or the first member.
    pw::Ref<pw::Object> readTarget() const;
    pw::Ref<pw::Object> member(const QString& indexText) const;
    // The first control's "Text", by its dispatch id.
    int32_t firstTextId();
    pw::Variant firstText();
    void letFirstText(const pw::Variant& value);
    pw::Variant readValue();
    void writeValue(const pw::Variant& value);
    qoControlRecord record_;
};

class KEELBASE_API qoControls : public virtual pw::IObject, public virtual pw::ICloneable {
public:
    static constexpr const char16_t* kClassName = u"qoControls";

    // Library-internal: fills the list from a form's controls.
    void fCollect(const pw::Ref<pw::Object>& form);

    int32_t Count() const { return int32_t(items_.size()); }
    // The wrapper found, or a new unbound one.
    pw::Ref<qoControl> Item(const pw::Variant& Index) const;
    void LockCtls(const pw::Variant& vCtlNames, bool bLock);
    bool Contains(const pw::Variant& Index) const { return lookup(Index) >= 0; }
    int32_t IndexOf(const pw::Variant& Index) const { return lookup(Index); }
    // The names bound for a view and their positions; an empty view name
    // on an empty list raises 9.
    void GetCtlsInfo(const QString& sViewName, pw::Variant& OutArrNames, pw::Variant& OutArrIndeces) const;

    QString ToString() override;
    int32_t GetHashcode() override;
    bool Equals(pw::Variant& Value) override;
    pw::Ref<pw::Object> Clone() override;

    const QStringList& keys() const { return keys_; }
    const pw::MemberTable* memberTable() const override;

private:
    // A text: the first key equal to it in any letter case; a 16- or
    // 32-bit integer: itself inside the list; else -1.
    int32_t lookup(const pw::Variant& index) const;
    QStringList keys_;
    std::vector<pw::Ref<qoControl>> items_;
    // GetCtlsInfo's last answer for a view. The keys do not change once
    // collected, and a data object that fills a form and reads it back asks
    // for the same view each time; the arrays are shared until written.
    struct ViewInfo {
        QString prefix;
        pw::Variant names, positions;
    };
    mutable std::optional<ViewInfo> lastView_;
};

class KEELBASE_API qoForm : public virtual pw::IObject, public virtual pw::ICloneable {
public:
    static constexpr const char16_t* kClassName = u"qoForm";
    qoForm();

    // Library-internal: collects the form's bindable controls.
    void fInit(const pw::Ref<pw::Object>& form);
    pw::Ref<qoControls> Controls() const { return controls_; }

    QString ToString() override;
    int32_t GetHashcode() override;
    bool Equals(pw::Variant& Value) override;
    // A wrapper that shares this one's Controls.
    pw::Ref<pw::Object> Clone() override;

    const pw::MemberTable* memberTable() const override;

private:
    pw::Ref<qoControls> controls_;
};

// Whether an object is a form of the forms runtime (it answers Controls).
KEELBASE_API bool isFormObject(const pw::Ref<pw::Object>& form);

}  // namespace keelbase
