/*
 * Checks the registry that files objects under keys that ignore case, and the records it hands out
 * for them. A test usually starts from an empty collection, adds objects that have events, and
 * compares the record Add returned with what a lookup by key or index finds. A refused object or
 * an unknown key is answered with nothing instead of an error, so a record is asserted before it
 * is used further. Later tests make a record without a collection to look at its hooks and its
 * cache of event names. The last one goes through the class registry and the library's exported
 * entry.
 */
#include "signalry/hub/EventCollection.h"
#include "signalry/hub/Global.h"

#include "CollectionClient.h"
#include "ControlDriver.h"
#include "WidgetApp.h"

#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"
#include "platform/controls/Component.h"
#include "platform/controls/ControlRegistry.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using signalry::EventCollection;
using signalry::HookSlot;
using signalry::ObjectInfo;

namespace {

// An object with events, which the collection registers as kind 22.
pw::Ref<pw::Object> newHubItem() { return pw::makeRef<testsupport::EventSourceObject>(); }

// Lists the keys in index order, which lets a test check order and content together. The loop
// stays below Count, so Item finds a record at each step.
QStringList keysOf(const EventCollection& c)
{
    QStringList keys;
    for (int32_t i = 0; i < c.Count(); ++i) keys << c.Item(pw::Variant(i))->Key();
    return keys;
}

}  // namespace

// A new collection raises events without being told to; BeginRaiseEvent has to be set to False to
// change that.
TEST(EventCollection, StartsEmptyRaisingWithNoInputMethodName)
{
    EventCollection c;
    EXPECT_TRUE(c.BeginRaiseEvent());
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(c.DefaultChnIMEName(), QString());
}

// A key that is already taken is refused through either call, and the existing entry isn't
// touched. The refused Add2 asked for another input method mode, yet the first record still has
// the automatic one.
TEST(EventCollection, KeysDifferingOnlyInCaseAreOneEntry)
{
    EventCollection c;
    const pw::Ref<ObjectInfo> first = c.Add("Name", newHubItem());
    ASSERT_TRUE(first);
    EXPECT_FALSE(c.Add("NAME", newHubItem()));
    EXPECT_FALSE(c.Add2("name", newHubItem(), signalry::qoIMEChn));
    EXPECT_EQ(c.Count(), 1);
    EXPECT_EQ(c.Item(pw::Variant(QStringLiteral("nAmE"))), first);
    EXPECT_EQ(first->IMEMode(), signalry::qoIMEAuto);
}

// A refusal leaves no trace: the key can't be found afterwards and the count stays at 1. A
// collection's own record type has no events either, so it is turned away like a bare object.
TEST(EventCollection, AnObjectWithoutEventsIsNotRegistered)
{
    EventCollection c;
    ASSERT_TRUE(c.Add("a", newHubItem()));
    EXPECT_FALSE(c.Add("bare", pw::makeRef<pw::Object>()));
    EXPECT_FALSE(c.Add2("record", pw::makeRef<ObjectInfo>(), signalry::qoIMEChn));
    EXPECT_EQ(c.Count(), 1);
    EXPECT_FALSE(c.Item(pw::Variant(QStringLiteral("bare"))));
}

namespace {

// A component with no properties or events of its own.
class PlainComponent : public pw::controls::Component {
public:
    PlainComponent() : Component({}) {}
    QWidget* createWidget(QWidget* parent) override { return new QWidget(parent); }
};

}  // namespace

// The kind comes from what a control says it is, not from its class, so a TestControl can stand
// for kinds that are made elsewhere. A control of kind ActiveX or Others is filed as ActiveX, and
// only an object that isn't a control at all is filed as Others.
TEST(EventCollection, AControlsRecordHasTheKindOfItsRow)
{
    testsupport::ScopedWidgetApp app;
    using K = pw::controls::ControlKind;
    // The text also serves as the key in the collection, so no two rows may share it, not even in
    // another case.
    struct Case {
        const char* what;
        pw::Ref<pw::Object> item;
        int32_t kind;
    };
    // The controls are made without a parent, since registering one doesn't need a form.
    const auto made = [](const char* progId) {
        return pw::Ref<pw::Object>(pw::controls::ControlRegistry::create(progId, nullptr, "c"));
    };
    const auto declared = [](K kind) {
        return pw::Ref<pw::Object>(pw::makeRef<testsupport::TestControl>(kind, nullptr, "c"));
    };
    const pw::Ref<pw::Object> extender =
        pw::makeRef<pw::controls::ControlExtender>(pw::makeRef<PlainComponent>(), nullptr, "x");
    const Case cases[] = {
        {"picture box", made("VB.PictureBox"), signalry::qoObjVBPictureBox},
        {"label", made("VB.Label"), signalry::qoObjVBLabel},
        {"text box", made("VB.TextBox"), signalry::qoObjVBTextBox},
        {"command button", made("VB.CommandButton"), signalry::qoObjVBCommandButton},
        {"check box", made("VB.CheckBox"), signalry::qoObjVBCheckBox},
        {"option button", made("VB.OptionButton"), signalry::qoObjVBOptionButton},
        {"combo box", made("VB.ComboBox"), signalry::qoObjVBComboBox},
        {"list box", made("VB.ListBox"), signalry::qoObjVBListBox},
        {"timer", made("VB.Timer"), signalry::qoObjVBTimer},
        {"image", made("VB.Image"), signalry::qoObjVBImage},
        {"a frame made elsewhere", declared(K::Frame), signalry::qoObjVBFrame},
        {"an OLE container made elsewhere", declared(K::OleContainer), signalry::qoObjVBOLE},
        {"the extender", extender, signalry::qoObjVBControlExtender},
        {"a control of no listed kind", declared(K::ActiveX), signalry::qoObjActiveX},
        {"a control that says it is none", declared(K::Others), signalry::qoObjActiveX},
        {"an object with an event source", newHubItem(), signalry::qoObjOthers},
    };
    EventCollection c;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Tells a control that could not be created from one that the collection refused.
        ASSERT_TRUE(k.item);
        const pw::Ref<ObjectInfo> record = c.Add(k.what, k.item);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->GetType(), k.kind);
        EXPECT_EQ(record->Object(), k.item);
    }
    // All the rows share one collection, so the count shows that no control replaced or displaced
    // another.
    EXPECT_EQ(c.Count(), int32_t(std::size(cases)));
}

TEST(EventCollection, RecordCarriesKeyObjectAndKind)
{
    EventCollection c;
    const pw::Ref<pw::Object> item = newHubItem();
    const pw::Ref<ObjectInfo> record = c.Add("Key1", item);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Key(), "Key1");
    EXPECT_EQ(record->Object(), item);
    EXPECT_EQ(record->GetType(), signalry::qoObjOthers);
    EXPECT_FALSE(record->CapsLock());
}

TEST(EventCollection, ItemByKeyOrIndexAndNothingOtherwise)
{
    EventCollection c;
    const pw::Ref<ObjectInfo> a = c.Add("a", newHubItem());
    // The second entry has the key "0" on purpose. Index 0 is the first entry and the text "0" the
    // second, so a lookup that confused the two would return the wrong record.
    const pw::Ref<ObjectInfo> b = c.Add("0", newHubItem());
    struct Case {
        const char* what;
        pw::Variant key;
        pw::Ref<ObjectInfo> expected;
    };
    // Only 16-bit and 32-bit integers count as an index, and text is always a key. Other types
    // find nothing even when their value is zero: a byte 0, a Boolean False and 0.0 don't mean the
    // first entry.
    const Case cases[] = {
        {"16-bit index 0", pw::Variant(int16_t(0)), a},
        {"32-bit index 1", pw::Variant(int32_t(1)), b},
        {"text \"0\" is a key", pw::Variant(QStringLiteral("0")), b},
        {"text in another case", pw::Variant(QStringLiteral("A")), a},
        {"index Count", pw::Variant(int32_t(2)), {}},
        {"index -1", pw::Variant(int32_t(-1)), {}},
        {"floating-point 0", pw::Variant(0.0), {}},
        {"byte 0", pw::Variant(uint8_t(0)), {}},
        {"Boolean", pw::Variant(false), {}},
        {"empty", pw::Variant(), {}},
        {"unknown key", pw::Variant(QStringLiteral("b")), {}},
    };
    for (const Case& k : cases) EXPECT_EQ(c.Item(k.key), k.expected) << k.what;
}

TEST(EventCollection, RemovalKeepsTheOrderOfTheRest)
{
    EventCollection c;
    for (const char* key : {"one", "two", "three"}) ASSERT_TRUE(c.Add(key, newHubItem()));
    // Removal ignores case just as lookup does.
    c.Remove(pw::Variant(QStringLiteral("TWO")));
    EXPECT_EQ(keysOf(c), (QStringList{"one", "three"}));

    // Two entries are left, so the valid indexes are 0 and 1, and 2 is the first one past the end.
    // Removing something that isn't there is ignored and doesn't raise.
    c.RemoveAt(2);
    c.RemoveAt(-1);
    c.Remove(pw::Variant(QStringLiteral("missing")));
    EXPECT_EQ(keysOf(c), (QStringList{"one", "three"}));

    // The first removal moves "three" down to index 0, so the same index is used twice to empty
    // the collection. Code that removes while counting upwards would skip entries.
    c.RemoveAt(0);
    c.RemoveAt(0);
    EXPECT_EQ(c.Count(), 0);
    ASSERT_TRUE(c.Add("again", newHubItem()));
    EXPECT_EQ(c.Item(pw::Variant(int32_t(0)))->Key(), "again");
}

TEST(EventCollection, ClearEmptiesAndFreesEveryKey)
{
    EventCollection c;
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    // A weak reference doesn't keep the object alive, so it can tell whether the collection has
    // let go of it.
    pw::WeakRef<pw::Object> item;
    {
        const pw::Ref<pw::Object> held = newHubItem();
        item = held;
        ASSERT_TRUE(c.Add("x", held));
        ASSERT_TRUE(c.Add("", newHubItem()));
        EXPECT_FALSE(c.Add("", newHubItem()));
    }
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    // The strong reference ended with the block above, which left the collection as the only
    // owner. Clear must have released the object together with its record.
    EXPECT_FALSE(item.lock());
    EXPECT_TRUE(c.Add("x", newHubItem()));
    EXPECT_TRUE(c.Add("", newHubItem()));
}

TEST(EventCollection, Add2KeepsItsInputMethodMode)
{
    EventCollection c;
    const pw::Ref<ObjectInfo> record = c.Add2("t", newHubItem(), signalry::qoIMEChn);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->IMEMode(), signalry::qoIMEChn);
    EXPECT_EQ(c.Item(pw::Variant(QStringLiteral("t")))->IMEMode(), signalry::qoIMEChn);
}

TEST(EventCollection, NothingIsNotRegistered)
{
    EventCollection c;
    EXPECT_FALSE(c.Add("n", {}));
    EXPECT_EQ(c.Count(), 0);
}

// Uses the members by name, as late-bound callers do, and checks the outcome through the typed
// interface, so a mistake in one route isn't hidden by the same mistake in the other.
TEST(EventCollection, LateBoundMembersReachTheRegistry)
{
    const auto c = pw::makeRef<EventCollection>();
    pw::invoke(c, "BeginRaiseEvent", pw::kPropertyLet, {false});
    EXPECT_FALSE(c->BeginRaiseEvent());
    EXPECT_FALSE(pw::invoke(c, "BeginRaiseEvent", pw::kPropertyGet, {}).toBool());
    pw::invoke(c, "DefaultChnIMEName", pw::kPropertyLet, {QStringLiteral("搜狗拼音输入法")});
    EXPECT_EQ(c->DefaultChnIMEName(), QStringLiteral("搜狗拼音输入法"));

    // The mode argument is left out here, and the record must then have the automatic mode.
    pw::invoke(c, "Add2", pw::kMethod, {QStringLiteral("k"), newHubItem()});
    ASSERT_EQ(c->Count(), 1);
    EXPECT_EQ(c->Item(pw::Variant(QStringLiteral("k")))->IMEMode(), signalry::qoIMEAuto);
    // Finds the entry with a capital K and must answer the very object stored at index 0, not a
    // copy. Its Key still has the small letter it was added with.
    const pw::Ref<pw::Object> record = pw::invoke(c, "Item", pw::kPropertyGet, {QStringLiteral("K")}).toObject();
    EXPECT_EQ(record, pw::Ref<pw::Object>(c->Item(pw::Variant(int32_t(0)))));
    EXPECT_EQ(pw::invoke(record, "Key", pw::kPropertyGet, {}).toString(), "k");
}

TEST(ObjectInfo, CreatedDirectlyIsAPictureBoxRecordWithNothingSet)
{
    const auto record = pw::makeRef<ObjectInfo>();
    // A record that has never been connected reports the picture box kind, so the kind alone
    // doesn't show that there is a control; Object does.
    EXPECT_EQ(record->GetType(), signalry::qoObjVBPictureBox);
    EXPECT_EQ(record->Key(), QString());
    EXPECT_FALSE(record->Object());
    EXPECT_EQ(record->IMEMode(), signalry::qoIMEAuto);
    EXPECT_FALSE(record->CapsLock());
    // Walks the slots by number, which relies on their being numbered without gaps from 0. The
    // slot's name in the message tells which one was filled.
    for (int slot = 0; slot < signalry::kHookSlotCount; ++slot)
        EXPECT_FALSE(record->HookOf(HookSlot(slot))) << signalry::hookSlotName(HookSlot(slot)).toStdString();

    // The mode is stored as given, with no check against the named modes, so code that reads it
    // has to expect other numbers.
    record->LetIMEMode(-7);
    EXPECT_EQ(record->IMEMode(), -7);
    record->LetCapsLock(true);
    EXPECT_TRUE(record->CapsLock());
    int calls = 0;
    record->SetHook(HookSlot::GotFocus, [&](pw::Ref<ObjectInfo>&, pw::Ref<signalry::EventArgs>&) {
        ++calls;
        return 0;
    });
    // A hook takes both arguments by non-const reference, so they have to be variables. The
    // argument object may be null here because this hook doesn't look at it.
    pw::Ref<ObjectInfo> sender = record;
    pw::Ref<signalry::EventArgs> args;
    EXPECT_EQ(record->HookOf(HookSlot::GotFocus)(sender, args), 0);
    EXPECT_EQ(calls, 1);
    // Setting one slot must leave the others empty.
    EXPECT_FALSE(record->HookOf(HookSlot::LostFocus));
    record->ClearHook(HookSlot::GotFocus);
    EXPECT_FALSE(record->HookOf(HookSlot::GotFocus));
}

TEST(ObjectInfo, HookSlotsGoByTheirEventsNamesInAnyCase)
{
    EXPECT_EQ(signalry::hookSlotName(HookSlot::Change), "Change");
    EXPECT_EQ(signalry::hookSlotName(HookSlot::EventFire), "EventFire");
    // The lookup ignores case, so a name may be spelled in small letters throughout.
    EXPECT_EQ(signalry::hookSlotNamed("olesetdata"), HookSlot::OLESetData);
    EXPECT_EQ(signalry::hookSlotNamed("Validate"), HookSlot::Validate);
    // Only the hooks count: the record's other members and events without a
    // hook have none.
    for (const char* none : {"Key", "Object", "IMEMode", "CapsLock", "GetType", "Scroll", "LinkOpen", "Resize2", ""})
        EXPECT_FALSE(signalry::hookSlotNamed(none)) << none;
}

TEST(ObjectInfo, TheNameCacheTriesTheLastHitFirst)
{
    // Two names under one id tell the last hit from a scan from the first.
    ObjectInfo record;
    // The entries are now 5 first, 7 seven, 5 second, in that order. An id may occur twice because
    // AddEventName appends and doesn't replace.
    record.AddEventName(5, "first");
    record.AddEventName(7, "seven");
    record.AddEventName(5, "second");
    EXPECT_EQ(record.LookupEventName(5), "second");  // the pair just added is the last hit
    EXPECT_EQ(record.LookupEventName(9), QString());  // a miss leaves it
    EXPECT_EQ(record.LookupEventName(5), "second");
    // This hit moves the remembered place to the second entry. The next lookup of 5 doesn't match
    // there, so it scans from the start and finds "first" before "second".
    EXPECT_EQ(record.LookupEventName(7), "seven");
    EXPECT_EQ(record.LookupEventName(5), "first");  // scanned from the first entry

    // Makes "third" the last hit. If setting the connection record left the remembered place
    // alone, the lookup at the end would answer "third" instead of "first".
    record.AddEventName(5, "third");
    ObjectInfo::ConnectionRecord connection = record.GetConnectionRecord();
    connection.key = "k";
    record.SetConnectionRecord(connection);
    EXPECT_EQ(record.Key(), "k");
    EXPECT_EQ(record.LookupEventName(5), "first");  // a new connection scans from the first entry
}

TEST(Signalry, TheClassRegistryMakesTheCreatableClasses)
{
    EXPECT_TRUE(pw::refCast<EventCollection>(pw::ClassRegistry::create("Signalry.EventCollection")));
    // The class is found although the name is in small letters, while the line for Global passes
    // library and class as two separate names.
    const auto record = pw::refCast<ObjectInfo>(pw::ClassRegistry::create("signalry.objectinfo"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->GetType(), signalry::qoObjVBPictureBox);
    EXPECT_TRUE(pw::refCast<signalry::Global>(pw::ClassRegistry::create("Signalry", "Global")));
    // The argument classes are only the library's to make.
    EXPECT_FALSE(pw::ClassRegistry::create("Signalry.EventArgs"));
    EXPECT_FALSE(pw::ClassRegistry::create("Signalry.KeyPressEventArgs"));

    // Every library exports an entry of that name; ask the hub's own file.
    using Entry = const char* (*)();
    // Any function of the hub will do here; its address is only used to find out which loaded file
    // it lies in.
    Dl_info where{};
    ASSERT_TRUE(dladdr(reinterpret_cast<void*>(&signalry::hookSlotName), &where));
    // RTLD_NOLOAD gives a handle to the library already in memory and fails if it isn't there, so
    // no second copy is loaded. The handle still counts as a use, which the dlclose at the end
    // gives back.
    void* const library = dlopen(where.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_TRUE(library);
    // Searching from this handle looks in the hub's file first. A search of the whole process
    // could find another library's entry of the same name, and the text would then not be
    // "Signalry".
    const auto own = reinterpret_cast<Entry>(dlsym(library, pw::kClassEntrySymbol));
    ASSERT_TRUE(own);
    EXPECT_STREQ(own(), "Signalry");
    dlclose(library);
}
