#pragma once
// Combo box and list box wrappers that keep a key beside every entry.
//
// The entries' texts live in the window (reached by handle through the
// window layer's list operations); the wrapper holds only the keys, one
// per entry at the entry's position. The wrapper assumes the list changes
// only through it and never sorts: a sorting box breaks the pairing.
// Texts stay Unicode. A handle that names no combo or list box works as an
// empty list. The user-interface thread only, unlocked.

#include "interfaces/ObjectProtocol.h"
#include "keelbase/core/Api.h"
#include "platform/window/Messages.h"

#include <vector>

namespace keelbase {

// What both wrappers share: the window, the keys, loading, look-ups and
// the entries' texts.
class KEELBASE_API KeyedListWindow : public virtual pw::IObject, public virtual pw::ICloneable {
public:
    // Library-internal: attach to the window and load from two texts split
    // at "|" (or "," when the items hold no "|"), or from two arrays.
    void fInit(int32_t hwnd, const QString& sItems, const QString& sKeys);
    void fInitFrArrays(int32_t hwnd, const pw::Variant& arItems, const pw::Variant& arKeys);

    // Removes the entry at a position and its key; outside does nothing.
    void Remove(int32_t Index);
    // Appends the trimmed text with its key (a new GUID text when missing).
    void Add(const QString& sItem, const pw::Variant& sKey = pw::Variant::missing());
    // Inserts the text untrimmed at a position of a non-empty list (the end
    // is no position: use Add); on an empty list does what Add does.
    void Insert(int32_t Index, const QString& sItem, const pw::Variant& sKey = pw::Variant::missing());
    // The first entry equal to, or beginning with, the text in any case.
    int32_t IndexOf(const QString& sItem) const;
    int32_t IndexOfLikely(const QString& sItem) const;
    // The first key equal to the text in any case; the first key the text
    // followed by "*" matches as a wildcard pattern (case counts).
    int32_t IndexOfKey(const QString& sKey) const;
    int32_t IndexOfKeyLikely(const QString& sKey) const;
    int32_t ListCount() const;
    int32_t ListIndex() const;
    void LetListIndex(int32_t value);
    // By position or key pattern; missing is the selected entry. Outside
    // the list: the empty text, and a let does nothing.
    QString Key(const pw::Variant& Index = pw::Variant::missing()) const;
    void LetKey(const pw::Variant& Index, const QString& value);
    QString Item(const pw::Variant& Index = pw::Variant::missing()) const;
    void LetItem(const pw::Variant& Index, const QString& value);
    void RemoveAll();

    QString ToString() override;
    int32_t GetHashcode() override;
    bool Equals(pw::Variant& Value) override;

    pw::window::Handle window() const { return hwnd_; }
    const std::vector<pw::Variant>& keys() const { return keys_; }

protected:
    virtual const char16_t* className() const = 0;
    virtual void attach(int32_t hwnd) { hwnd_ = pw::window::Handle(hwnd); }
    // An index value as a position: see Key.
    int32_t resolve(const pw::Variant& index, bool pattern) const;
    void load(const pw::Variant& items, const pw::Variant& keys);
    // The selected entry's text, and selecting the first entry equal to text.
    QString selectedText() const;
    void selectText(const QString& text);
    pw::Variant textsArray(uint16_t elementType) const;

    pw::window::Handle hwnd_ = 0;
    std::vector<pw::Variant> keys_;
};

class KEELBASE_API qoComboBox : public KeyedListWindow {
public:
    static constexpr const char16_t* kClassName = u"qoComboBox";

    bool IsListDropDown() const;
    bool CanDropDown() const { return canDropDown_; }
    // Stores the flag and switches the Down key opening the list.
    void LetCanDropDown(bool value);
    // A copy of the keys; the entries' texts.
    pw::Variant Keys() const;
    pw::Variant Items() const;
    // 0 with an edit window, else 2; settled when attached.
    int32_t Style() const { return style_; }
    // Style 2: the selected entry's text; style 0: the edit window's text.
    QString Value() const;
    void LetValue(const QString& value);

    pw::Ref<pw::Object> Clone() override;
    const pw::MemberTable* memberTable() const override;

protected:
    const char16_t* className() const override { return kClassName; }
    void attach(int32_t hwnd) override;

private:
    int32_t style_ = 2;
    pw::window::Handle edit_ = 0;
    bool canDropDown_ = false;
};

class KEELBASE_API QoList : public KeyedListWindow {
public:
    static constexpr const char16_t* kClassName = u"QoList";

    // -1 on a list box of one selection.
    int32_t SelCount() const;
    bool Selected(const pw::Variant& Index = pw::Variant::missing()) const;
    // The selected entries' texts, keys and positions; on a list box of one
    // selection they raise 9.
    pw::Variant ItemsSelected() const;
    pw::Variant KeysSelected() const;
    pw::Variant IndicesSelected() const;
    pw::Variant Keys() const;
    pw::Variant Items() const;
    void ShowHorizontaleScrollBar(int32_t lWidth);
    QString Value() const { return selectedText(); }
    void LetValue(const QString& value) { selectText(value); }

    pw::Ref<pw::Object> Clone() override;
    const pw::MemberTable* memberTable() const override;

protected:
    const char16_t* className() const override { return kClassName; }

private:
    std::vector<int32_t> selectedPositions() const;
};

}  // namespace keelbase
