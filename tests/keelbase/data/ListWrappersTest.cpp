// Combo box and list box wrappers over the control layer's boxes: loading
// items and keys, look-ups by text and key, selections, values and texts.

#include "BindingTestSupport.h"

#include "keelbase/core/Lib.h"
#include "keelbase/data/binding/ListWrappers.h"
#include "platform/Error.h"
#include "platform/window/ListOps.h"

#include <QListWidget>
#include <QScrollBar>
#include <gtest/gtest.h>

using keelbase::KeyedListWindow;
using keelbase::QoList;
using keelbase::qoComboBox;
using pw::Variant;
using namespace pw::controls;

namespace {

// Reads an array Variant back as plain strings. A value that is no array and an array without
// bounds both come out as an empty list, so a check that must tell these apart looks at array()
// itself.
QStringList texts(const Variant& array)
{
    QStringList out;
    if (!array.isArray() || !array.array().isSized()) return out;
    for (const Variant& v : array.array().items()) out << v.toString();
    return out;
}

// The strings become Variants on the way into the vector, while the array itself is typed String,
// unlike the Variant arrays that the loading test sizes by hand.
Variant textArray(QStringList items)
{
    return Variant(pw::Array::fromList(std::vector<Variant>(items.begin(), items.end()), pw::vt::String));
}

// gtest builds a new fixture for each test, so each one starts with its own two boxes. The form
// base is constructed before the members, which is why add() can already be called in their
// initialisers.
class ListWrappers : public ::testing::Test, public testsupport::BindingForm {
protected:
    keelbase::Lib lib;
    pw::Ref<ComboBox> combo = add<ComboBox>("VB.ComboBox", "cbo");
    pw::Ref<ListBox> listBox = add<ListBox>("VB.ListBox", "lst");
    int32_t comboHandle() { return combo->hWnd(); }
    int32_t listHandle() { return listBox->hWnd(); }

    // Both wrappers over fresh boxes loaded from two texts.
    std::vector<pw::Ref<KeyedListWindow>> both(const QString& items, const QString& keys)
    {
        // One test may call this many times over the same two windows. Clearing first keeps the
        // entries of an earlier round from being counted as those of the next.
        combo->Clear();
        listBox->Clear();
        return {lib.NewqoComboBox(comboHandle(), Variant(items), Variant(keys)),
                lib.NewqoList(listHandle(), Variant(items), Variant(keys))};
    }
    // Reads through the window by number. The index is passed as a Variant holding an integer,
    // since a Variant holding text would be looked up as a key instead.
    static QStringList entries(KeyedListWindow& w)
    {
        QStringList out;
        for (int32_t i = 0; i < w.ListCount(); ++i) out << w.Item(Variant(i));
        return out;
    }
    // Reads the keys the wrapper holds. Comparing this with entries() shows whether keys and
    // window entries are still in step.
    static QStringList keysOf(KeyedListWindow& w)
    {
        QStringList out;
        for (const Variant& k : w.keys()) out << k.toString();
        return out;
    }
};

TEST_F(ListWrappers, LoadingFromTexts)
{
    struct Row {
        const char* items;
        const char* keys;
        QStringList entries, keyTexts;
    };
    // Pairs are formed up to the shorter side: "a|b|c" with "1|2" loses "c". The items settle the
    // separator, so in "a,b" with "1|2" the comma splits the items, the keys stay one text, and
    // only "a" with the key "1|2" is left.
    const Row rows[] = {
        {"a|b|c", "1|2", {"a", "b"}, {"1", "2"}},
        {"a,b", "1|2", {"a"}, {"1|2"}},
        {"x", "", {}, {}},
        {"", "1|2", {}, {}},
        {"", "", {}, {}},
        {"中文|\U00020000", "k1|k2", {"中文", "\U00020000"}, {"k1", "k2"}},
    };
    // The vector returned by both() lives until the loop ends, and its references keep the two
    // wrappers alive for the checks.
    for (const Row& row : rows)
        for (auto& w : both(QString::fromUtf8(row.items), QString::fromUtf8(row.keys))) {
            SCOPED_TRACE(std::string(row.items) + " / " + row.keys + " on " + w->ToString().toStdString());
            EXPECT_EQ(entries(*w), row.entries);
            EXPECT_EQ(keysOf(*w), row.keyTexts);
        }
    // Without keys, each entry gets a generated one. A GUID in braces has 32 digits, 4 hyphens and
    // 2 braces, which makes 38 characters. The size is asserted first because the next lines index
    // the vector.
    for (auto& w : both(QStringLiteral("a|b"), QString())) {
        ASSERT_EQ(w->keys().size(), 2u);
        EXPECT_EQ(w->keys()[0].toString().size(), 38) << "a GUID text";
        EXPECT_NE(w->keys()[0].toString(), w->keys()[1].toString());
    }
}

TEST_F(ListWrappers, LoadingFromArrays)
{
    auto items = textArray({"a", "b"});
    auto longer = textArray({"1", "2", "3"});
    // The bounds run from 1 to 2: two elements, but not starting at 0.
    auto fromOne = Variant(pw::Array::sized(pw::vt::Variant, 1, 2));
    auto twoDims = Variant(pw::Array::sized(pw::vt::Variant, {{0, 2}, {0, 1}}));
    // Keys from 1 to 1 end where the items end but start past them.
    auto keysFromOne = Variant(pw::Array::sized(pw::vt::Variant, 1, 1));
    // Each pair breaks one rule of loading: keys 0 to 2 against items 0 to 1, a lower bound of 1
    // even where both sides agree, two dimensions on either side, a text where an array is due,
    // and an array from 0 to 0 with no keys.
    const std::pair<Variant, Variant> refused[] = {{items, longer},      {fromOne, fromOne}, {items, twoDims},
                                                   {twoDims, items},     {items, keysFromOne}, {Variant("a|b"), Variant()},
                                                   {Variant(pw::Array::sized(pw::vt::Variant, 0, 0)), Variant()}};
    for (const auto& [i, k] : refused) {
        // A refused pair raises nothing; it gives a working wrapper with neither entries nor keys.
        // The combo is not cleared between the pairs, so the count of 0 also shows that no earlier
        // pair left an entry behind.
        auto w = lib.NewqoComboBoxEx(comboHandle(), i, k);
        EXPECT_EQ(w->ListCount(), 0);
        EXPECT_TRUE(w->keys().empty());
    }
    // The keys are a whole number and a fraction, and the first must still be a Long afterwards,
    // so array keys are not turned into text as they are stored.
    auto keyed = lib.NewqoListEx(listHandle(), items, Variant(pw::Array::fromList({Variant(int32_t(10)), Variant(2.5)})));
    EXPECT_EQ(entries(*keyed), (QStringList{"a", "b"}));
    EXPECT_EQ(keyed->keys()[0].type(), pw::vt::Long) << "array keys keep their values";
    // Leaving the keys out has the same effect as for texts: one generated key for each entry.
    auto generated = lib.NewqoComboBoxEx(comboHandle(), items);
    EXPECT_EQ(generated->keys().size(), 2u);
}

// Texts go to the window and come back as they are, with no code-page
// round trip: Chinese and characters that code page 936 lacks alike.
TEST_F(ListWrappers, TextsStayUnicode)
{
    // The first and last characters of the second text lie beyond U+FFFF and take two UTF-16 units
    // each in a QString, so code that cuts or counts by single units would show up here.
    const QString chinese = QStringLiteral("中文"), outside = QStringLiteral("\U00020000 ẞ 😀");
    for (auto& w : both(QString(), QString())) {
        SCOPED_TRACE(w->ToString().toStdString());
        // Each text is stored once as an entry and once as the other's key, so the window and the
        // key list both have to carry both texts.
        w->Add(chinese, Variant(outside));
        w->Add(outside, Variant(chinese));
        EXPECT_EQ(entries(*w), (QStringList{chinese, outside}));
        EXPECT_EQ(w->IndexOf(outside), 1);
        // The shorter text is only the beginning of entry 1, which is enough for IndexOfLikely but
        // would not be for IndexOf.
        EXPECT_EQ(w->IndexOfLikely(QStringLiteral("\U00020000")), 1);
        EXPECT_EQ(w->IndexOfKey(chinese), 1);
        EXPECT_EQ(w->Key(Variant(chinese)), chinese);
        // Item() without an argument reads the selected entry, so a selection has to be made
        // first.
        w->LetListIndex(1);
        EXPECT_EQ(w->Item(), outside);
        w->LetItem(Variant(int32_t(0)), outside + chinese);
        EXPECT_EQ(w->Item(Variant(int32_t(0))), outside + chinese);
    }
    auto list = lib.NewqoList(listHandle(), Variant(chinese + u'|' + outside), Variant("1|2"));
    // On a list box, setting the value selects the entry with that text, and Value() then reads
    // the selected entry back.
    list->LetValue(outside);
    EXPECT_EQ(list->Value(), outside);
    auto edit = lib.NewqoComboBox(comboHandle(), Variant(), Variant());
    edit->LetValue(outside + chinese);
    EXPECT_EQ(combo->Text(), outside + chinese);
    EXPECT_EQ(edit->Value(), outside + chinese);
}

TEST_F(ListWrappers, AddInsertRemove)
{
    for (auto& w : both(QString(), QString())) {
        SCOPED_TRACE(w->ToString().toStdString());
        // Index 5 lies far past the end of the empty list, yet the entry is added, and the blanks
        // around it are trimmed as Add does.
        w->Insert(5, QStringLiteral(" first "), Variant("k0"));
        EXPECT_EQ(entries(*w), QStringList{"first"}) << "an empty list appends";
        w->Add(QStringLiteral(" x "), Variant("kx"));
        // Once the list has entries, Insert keeps the blanks, so " y " stays as given while Add
        // has turned " x " into "x".
        w->Insert(0, QStringLiteral(" y "), Variant("ky"));
        // With three entries the last index is 2. An index equal to the count is ignored and does
        // not append, and no key is stored for it.
        w->Insert(3, QStringLiteral("end"));
        EXPECT_EQ(entries(*w), (QStringList{" y ", "first", "x"}));
        EXPECT_EQ(keysOf(*w), (QStringList{"ky", "k0", "kx"}));
        // Removing entry 1 must take its key "k0" along. Index 7 is out of range and changes
        // neither entries nor keys.
        w->Remove(1);
        w->Remove(7);
        EXPECT_EQ(keysOf(*w), (QStringList{"ky", "kx"}));
        w->RemoveAll();
        EXPECT_EQ(w->ListCount(), 0);
        EXPECT_TRUE(w->keys().empty());
        // Taking out the last remaining entry by index has to empty the key list as well; a key
        // left over would be paired with the next entry added.
        w->Add(QStringLiteral("only"), Variant("k"));
        w->Remove(0);
        EXPECT_TRUE(w->keys().empty());
        w->Add(QStringLiteral("again"));
        EXPECT_EQ(entries(*w), QStringList{"again"});
        EXPECT_EQ(w->keys().size(), 1u);
    }
}

TEST_F(ListWrappers, LookupsByTextAndKey)
{
    for (auto& w : both(QStringLiteral("one|two|ten"), QStringLiteral("k1|k2|k10"))) {
        SCOPED_TRACE(w->ToString().toStdString());
        // IndexOfKey ignores case but wants the whole key, so "K1" finds index 0 and "k" finds
        // nothing.
        EXPECT_EQ(w->IndexOfKey(QStringLiteral("K1")), 0);
        EXPECT_EQ(w->IndexOfKey(QStringLiteral("k")), -1);
        EXPECT_EQ(w->IndexOfKeyLikely(QStringLiteral("k1")), 0);
        // IndexOfKeyLikely reads its text as a pattern and minds case: "k[2-9]" passes over k1 and
        // stops at k2, "K" matches none, and "k#0" needs one digit between k and 0, which only k10
        // has.
        EXPECT_EQ(w->IndexOfKeyLikely(QStringLiteral("k[2-9]")), 1);
        EXPECT_EQ(w->IndexOfKeyLikely(QStringLiteral("K")), -1);
        EXPECT_EQ(w->IndexOfKeyLikely(QStringLiteral("k#0")), 2);
        // A text index need not be a whole key here: "k" begins all three keys and the first one
        // wins.
        EXPECT_EQ(w->Item(Variant("k")), QStringLiteral("one"));
        EXPECT_EQ(w->IndexOf(QStringLiteral("TWO")), 1);
        // For entries the likely search ignores case. "T" begins both "two" and "ten", and the
        // lower index 1 is returned.
        EXPECT_EQ(w->IndexOfLikely(QStringLiteral("T")), 1);
        EXPECT_EQ(w->IndexOf(QStringLiteral("t")), -1);
        EXPECT_EQ(w->Item(), QString()) << "nothing selected";
        // Index 3 is one past the end and gives an empty key. So does 2.0, although entry 2
        // exists, because a Double is not taken as an index.
        EXPECT_EQ(w->Key(Variant(int32_t(3))), QString());
        EXPECT_EQ(w->Key(Variant(2.0)), QString());
        w->LetListIndex(2);
        EXPECT_EQ(w->Item(), QStringLiteral("ten"));
        EXPECT_EQ(w->Key(), QStringLiteral("k10"));
        w->LetKey(Variant(int32_t(1)), QStringLiteral("new"));
        // An index out of range is dropped silently and adds no key.
        w->LetKey(Variant(int32_t(9)), QStringLiteral("ignored"));
        EXPECT_EQ(keysOf(*w), (QStringList{"k1", "new", "k10"}));
        // The entry is addressed by the key set just above. Its text changes in place, and the key
        // must survive the change.
        w->LetItem(Variant("new"), QStringLiteral("TWO"));
        EXPECT_EQ(entries(*w), (QStringList{"one", "TWO", "ten"}));
        EXPECT_EQ(w->Key(Variant(int32_t(1))), QStringLiteral("new"));
    }
}

TEST_F(ListWrappers, ValuesAndStyles)
{
    // In style 2 a combo takes values from its list only. "bob" selects entry 1 and reads back in
    // the entry's own spelling, "Bob"; "Carl" matches nothing, which clears the selection and
    // empties the value.
    combo->LetStyle(2);
    auto list = lib.NewqoComboBox(comboHandle(), Variant("Ann|Bob"), Variant("1|2"));
    EXPECT_EQ(list->Style(), 2);
    list->LetValue(QStringLiteral("bob"));
    EXPECT_EQ(list->ListIndex(), 1);
    EXPECT_EQ(list->Value(), QStringLiteral("Bob"));
    list->LetValue(QStringLiteral("Carl"));
    EXPECT_EQ(list->ListIndex(), -1);
    EXPECT_EQ(list->Value(), QString());

    // The first combo is now in style 2, so a second one with the default style 0 shows the other
    // path: the value goes into the edit field even though no entry has that text.
    auto editable = add<ComboBox>("VB.ComboBox", "cboEdit");
    auto edit = lib.NewqoComboBox(editable->hWnd(), Variant("a|b"), Variant("1|2"));
    EXPECT_EQ(edit->Style(), 0);
    edit->LetValue(QStringLiteral("typed 中文"));
    EXPECT_EQ(editable->Text(), QStringLiteral("typed 中文"));
    EXPECT_EQ(edit->Value(), QStringLiteral("typed 中文"));

    auto lst = lib.NewqoList(listHandle(), Variant("x|y"), Variant("1|2"));
    // A list box has no edit field, so it behaves like style 2: a match selects, and a miss leaves
    // index -1.
    lst->LetValue(QStringLiteral("Y"));
    EXPECT_EQ(listBox->ListIndex(), 1);
    EXPECT_EQ(lst->Value(), QStringLiteral("y"));
    lst->LetValue(QStringLiteral("z"));
    EXPECT_EQ(lst->ListIndex(), -1);
}

TEST_F(ListWrappers, ComboArraysAndDropDown)
{
    auto w = lib.NewqoComboBox(comboHandle(), Variant("a|b"), Variant("1|2"));
    EXPECT_EQ(texts(w->Keys()), (QStringList{"1", "2"}));
    EXPECT_EQ(texts(w->Items()), (QStringList{"a", "b"}));
    EXPECT_EQ(w->Items().array().elementType(), pw::vt::Variant);
    w->RemoveAll();
    // The size is asked of the array itself, since texts() would return an empty list for a value
    // that is no array too.
    EXPECT_EQ(w->Items().array().size(), 0);
    EXPECT_FALSE(w->CanDropDown());
    // The property switches the window's extended user interface on, which the control layer
    // confirms below. It does not open the list.
    w->LetCanDropDown(true);
    EXPECT_TRUE(w->CanDropDown());
    EXPECT_TRUE(pw::window::list::extendedUi(pw::window::Handle(comboHandle())));
    EXPECT_FALSE(w->IsListDropDown());
}

TEST_F(ListWrappers, ListBoxSelections)
{
    auto single = lib.NewqoList(listHandle(), Variant("a|b|c"), Variant("k1|k2|k3"));
    // The three members share one signature, so a pointer to member lets one loop cover them.
    // ADD_FAILURE is reached only if the call returns without raising.
    for (auto member : {&QoList::IndicesSelected, &QoList::ItemsSelected, &QoList::KeysSelected}) {
        try {
            ((*single).*member)();
            ADD_FAILURE() << "a list of one selection raises";
        } catch (const pw::Error& e) {
            EXPECT_EQ(e.number(), pw::err::kSubscriptOutOfRange);
        }
    }
    // The widget's mode is changed under the wrapper made above, which must notice it: the same
    // calls that raised now answer with an empty array.
    listBox->listWidget()->setSelectionMode(QAbstractItemView::MultiSelection);
    EXPECT_EQ(single->SelCount(), 0);
    EXPECT_EQ(single->IndicesSelected().array().size(), 0);
    // Entries 0 and 2 are selected with a gap between them, so a result that merely counted up to
    // the number of selections would give 0 and 1 and fail.
    listBox->listWidget()->item(0)->setSelected(true);
    listBox->listWidget()->item(2)->setSelected(true);
    EXPECT_EQ(single->SelCount(), 2);
    EXPECT_TRUE(single->Selected(Variant(int32_t(2))));
    EXPECT_TRUE(single->Selected(Variant("k3")));
    EXPECT_FALSE(single->Selected(Variant(int32_t(1))));
    EXPECT_EQ(texts(single->IndicesSelected()), (QStringList{"0", "2"}));
    EXPECT_EQ(texts(single->ItemsSelected()), (QStringList{"a", "c"}));
    EXPECT_EQ(texts(single->KeysSelected()), (QStringList{"k1", "k3"}));
    EXPECT_EQ(texts(single->Keys()), (QStringList{"k1", "k2", "k3"}));
    EXPECT_EQ(single->Keys().array().elementType(), pw::vt::String);

    listBox->LetWidth(120);
    // With the box's width set to 120, a call with 60 leaves the bar to appear as needed, while
    // 400 makes it permanent.
    single->ShowHorizontaleScrollBar(60);
    EXPECT_EQ(listBox->listWidget()->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    single->ShowHorizontaleScrollBar(400);
    EXPECT_EQ(listBox->listWidget()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(ListWrappers, ClonesShareTheWindowNotTheKeys)
{
    auto w = lib.NewqoComboBox(comboHandle(), Variant("a|b"), Variant("1|2"));
    auto copy = pw::refCast<qoComboBox>(w->Clone());
    EXPECT_EQ(copy->window(), w->window());
    // The clone has its own copy of the keys, so changing key 0 there must leave "1" in the
    // wrapper it was cloned from.
    copy->LetKey(Variant(int32_t(0)), QStringLiteral("changed"));
    EXPECT_EQ(w->Key(Variant(int32_t(0))), QStringLiteral("1"));
    EXPECT_EQ(copy->Style(), w->Style());
    auto l = lib.NewqoList(listHandle(), Variant("a|b"), Variant("1|2"));
    auto lcopy = pw::refCast<QoList>(l->Clone());
    EXPECT_EQ(lcopy->Key(Variant(int32_t(1))), QStringLiteral("2"));
    EXPECT_EQ(lcopy->ToString(), QStringLiteral("Keelbase.QoList"));
}

TEST_F(ListWrappers, WindowsThatAreNoListChangeNothing)
{
    auto text = add<TextBox>("VB.TextBox", "txt");
    auto gone = add<ComboBox>("VB.ComboBox", "cboGone");
    // The handle is read while the control still exists, because the loop needs the number after
    // the window has gone.
    const int32_t goneHandle = gone->hWnd();
    gone->Remove();
    // Runs the pending deferred deletions now. Without this step the removed combo's widget could
    // still exist, and its handle would not stand for a dead window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Three kinds of unusable handle: none, a live window of another class, and a window that has
    // been destroyed.
    for (int32_t h : {0, text->hWnd(), goneHandle}) {
        auto c = lib.NewqoComboBox(h, Variant("a|b"), Variant("1|2"));
        auto l = lib.NewqoList(h, Variant("a|b"), Variant("1|2"));
        // The casts give the list one common element type. The pointers only borrow; c and l keep
        // the wrappers alive.
        for (KeyedListWindow* w : {static_cast<KeyedListWindow*>(c.get()), static_cast<KeyedListWindow*>(l.get())}) {
            w->Add(QStringLiteral("x"));
            EXPECT_EQ(w->ListCount(), 0);
            EXPECT_EQ(w->ListIndex(), -1);
            EXPECT_EQ(w->Item(Variant(int32_t(0))), QString());
            // The keys "1|2" were passed in, but no entry could be loaded, so none of them may be
            // kept.
            EXPECT_EQ(w->IndexOfKey(QStringLiteral("1")), -1);
        }
        EXPECT_EQ(c->Style(), 2);
        EXPECT_EQ(c->Value(), QString());
        EXPECT_EQ(l->SelCount(), 0);
    }
    // The text box was treated as a list several times and must not have received any of the
    // texts.
    EXPECT_EQ(text->Text(), QString());
}

}  // namespace
