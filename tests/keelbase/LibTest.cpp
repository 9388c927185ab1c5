/*
 * Exercises the core library object, the per-thread library registry and the set-up that runs when
 * a main path is given. The state behind Lib belongs to the thread, so cases that change the
 * registry or set a path run inside onFreshThread and begin with an unset path and a registry
 * holding one entry. Paths handed to a successful set-up come from QTemporaryDir, because set-up
 * creates a folder below them. Class registrations, in contrast, are seen across threads, so the
 * socket case swaps one and puts it back when it ends.
 */
#include "TestSupport.h"
#include "keelbase/core/Enumerators.h"
#include "keelbase/core/ErrInfo.h"
#include "keelbase/core/HTTPContext.h"
#include "keelbase/core/Lib.h"
#include "keelbase/core/LibStartup.h"
#include "keelbase/core/UsableStatic.h"
#include "keelbase/core/VarTypeStatic.h"
#include "keelbase/core/pLibs.h"
#include "keelbase/server/Winsock.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <sys/stat.h>

using namespace keelbase;
using pw::Ref;
using pw::Variant;
using testsupport::errorOf;
using testsupport::onFreshThread;

TEST(Lib, StateIsSharedOnAThreadAndFreshOnAnother)
{
    QTemporaryDir dir;
    // Held outside both threads so that the first object stays alive. If it were freed, the second
    // thread's object could land at the same address and the inequality check would fail by
    // chance.
    Ref<pw::Object> firstVarType;
    onFreshThread([&] {
        auto a = pw::makeRef<Lib>(), b = pw::makeRef<Lib>();
        a->LetMainPath(dir.path());
        // The path was set through one Lib and is read through the other: the two objects are
        // separate, the state behind them is one.
        EXPECT_EQ(b->MainPath(), dir.path());
        EXPECT_EQ(a->Libs().get(), b->Libs().get());
        EXPECT_EQ(a->VarType().get(), b->VarType().get());
        EXPECT_EQ(a->Useable().get(), a->Useable().get());
        firstVarType = a->VarType();
    });
    onFreshThread([&] {
        auto lib = pw::makeRef<Lib>();
        EXPECT_EQ(lib->MainPath(), "");
        EXPECT_EQ(lib->Libs()->Count(), 1);  // only the core library itself
        // Both sides must be pointers to the same base type for the comparison to be about object
        // identity.
        EXPECT_NE(static_cast<pw::Object*>(lib->VarType().get()), firstVarType.get());
    });
}

TEST(Lib, ObjectsOffTheHeapHandOutCountedReferencesToThemselves)
{
    // A Lib, an enumerator or a list on the stack gives counted references
    // to itself; dropping them never frees the stack object.
    onFreshThread([] {
        Lib lib;
        {
            // This reference ends with the inner scope. The second Host call below shows that the
            // stack object is still usable after its release.
            Ref<pw::Object> host = lib.Host();
            EXPECT_EQ(host.get(), static_cast<pw::Object*>(&lib));
        }
        EXPECT_EQ(lib.Host().get(), static_cast<pw::Object*>(&lib));
        pArrayEnumerator enumerator;
        enumerator.Init({Variant(1), Variant(2)}, 2);
        {
            Ref<pw::Object> forEach = enumerator.NewEnum();
        }
        // The enumeration starts at its first element after the NewEnum reference has gone: one
        // MoveNext, then Current is 1.
        EXPECT_TRUE(enumerator.MoveNext());
        EXPECT_EQ(enumerator.Current().toLong(), 1);
    });
}

TEST(Lib, NewInstanceCreatesThisLibrarysPersistableClasses)
{
    onFreshThread([] {
        auto lib = pw::makeRef<Lib>();
        // The same object seen through the interface, so that the loop checks NewInstance by both
        // routes.
        pw::Ref<pw::ILib> asLib = lib;
        // A class name may stand alone or behind the library's own name, and case does not matter
        // in either part.
        for (const char* name : {"ErrInfo", "keelbase.errinfo", "KEELBASE.ErrInfo"}) {
            EXPECT_TRUE(pw::refCast<ErrInfo>(lib->NewInstance(name))) << name;
            EXPECT_TRUE(pw::refCast<ErrInfo>(asLib->NewInstance(name))) << name;
        }
        EXPECT_TRUE(pw::refCast<ErrInfos>(lib->NewInstance("ErrInfos")));
        EXPECT_TRUE(pw::refCast<Result>(lib->NewInstance("Keelbase.Result")));
        EXPECT_TRUE(lib->NewInstance("keelbase.propbag"));
        // An unknown name gives an empty reference, not an error. The list covers an empty name, a
        // class under another library's prefix, an unknown class under the right prefix, a lone
        // dot, and two names NewInstance does not create.
        for (const char* name : {"", "Nope", "Sheetcraft.ErrInfo", "Keelbase.Nope", ".", "Compression", "StopWait"})
            EXPECT_FALSE(lib->NewInstance(name)) << name;
        // The core library is registered on every new thread, so the
        // serialisers find it by name.
        EXPECT_EQ(lib->Libs()->Item(Variant("keelbase"))->Name(), "Keelbase");
    });
}

TEST(Lib, ConvertCallsTheCastMemberByName)
{
    auto lib = pw::makeRef<Lib>();
    Variant record(lib->NewErrInfo());
    // Convert wants a prefix, a dot and a class name. Without the dot the result is empty, even
    // for an object of the right class.
    EXPECT_FALSE(lib->Convert(record, "ErrInfo"));
    // The prefix is not compared with anything: "x" and "anything" both work, and the result is
    // the same object, not a copy.
    EXPECT_EQ(lib->Convert(record, "x.ErrInfo").get(), record.toObject().get());
    EXPECT_EQ(lib->Convert(record, "anything.errinfo").get(), record.toObject().get());
    // A class that exists but does not fit the object gives an empty reference.
    EXPECT_FALSE(lib->Convert(record, "x.ErrInfos"));
    // With a second dot the call raises an error, where a missing dot just returned nothing.
    EXPECT_EQ(errorOf([&] { lib->Convert(record, "a.b.ErrInfo"); }), pw::err::kMemberNotFound);
}

TEST(Lib, CastsAndTests)
{
    auto lib = pw::makeRef<Lib>();
    Variant record(lib->NewErrInfo()), list(lib->NewErrInfos()), nothing(nullptr), five(5);
    // A failed cast is quiet: a number, Nothing and an object of another class each give an empty
    // reference.
    for (const Variant& v : {five, nothing, record}) EXPECT_FALSE(lib->CErrInfos(v));
    // Nothing counts as no instance of the class, so the test answers false and does not raise.
    EXPECT_FALSE(lib->IsErrInfo(nothing));
    EXPECT_TRUE(lib->IsErrInfo(record));
    EXPECT_TRUE(lib->IsErrInfos(list));
    EXPECT_FALSE(lib->IsResult(list));
    EXPECT_TRUE(lib->CResult(Variant(lib->NewResult())));
}

TEST(Lib, ConstructorsAndNullInstances)
{
    auto lib = pw::makeRef<Lib>();
    // A key given alone is dropped: the record comes out with an empty key and number 0, as if no
    // argument had been passed.
    auto keyOnly = lib->NewErrInfo("key");
    EXPECT_EQ(keyOnly->Key(), "");
    EXPECT_EQ(keyOnly->Number(), 0);
    // With the further arguments the key is kept, and the text "12" is converted to the number 12.
    auto full = lib->NewErrInfo("key", Variant("12"), "src", "desc");
    EXPECT_EQ(full->Key(), "key");
    EXPECT_EQ(full->Number(), 12);
    // The list constructor follows the same rule. Full arguments produce one record at position 0,
    // while a key alone, checked below, leaves the list empty.
    auto list = lib->NewErrInfos("key", Variant(5), "src", "desc");
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->Item(Variant(0))->Source(), "src");
    EXPECT_EQ(lib->NewErrInfos("key")->Count(), 0);
    // Null instances are real objects that carry a flag, so they can be asked about it. An
    // ordinary new Result does not carry it.
    EXPECT_TRUE(lib->NullErrInfo()->isNullInstance());
    EXPECT_TRUE(lib->NullErrInfos()->isNullInstance());
    EXPECT_TRUE(lib->NullResult()->isNullInstance());
    EXPECT_FALSE(lib->NewResult()->isNullInstance());
}

TEST(Lib, LibraryAnswers)
{
    auto lib = pw::makeRef<Lib>();
    pw::Ref<pw::ILib> asLib = lib;
    EXPECT_EQ(asLib->Name(), "Keelbase");
    EXPECT_EQ(asLib->Host().get(), static_cast<pw::Object*>(lib.get()));
    // Through the interface there is no class list and no null instance by name, although the
    // typed NullErrInfo member does return one.
    EXPECT_FALSE(asLib->Classes());
    EXPECT_FALSE(asLib->NullInstance("ErrInfo"));
    EXPECT_EQ(lib->VarType()->Parent()->Name(), "Keelbase");
}

TEST(Lib, MembersAreReachedByNameWithoutRegardToCase)
{
    // Held as a plain Object, so the members below can be reached by name alone.
    Ref<pw::Object> lib = pw::makeRef<Lib>();
    // The second argument arrives as the error number, which shows that arguments keep their order
    // on the way through invoke.
    Variant record = pw::invoke(lib, "NEWERRINFO", pw::kMethod, {Variant("k"), Variant(7)});
    EXPECT_EQ(pw::refCast<ErrInfo>(record.toObject())->Number(), 7);
    EXPECT_EQ(pw::invoke(lib, "name", pw::kPropertyGet).toString(), "Keelbase");
    EXPECT_TRUE(pw::invoke(lib, "iserrinfo", pw::kMethod, {record}).toBool());
    EXPECT_TRUE(pw::invoke(lib, "VarType", pw::kPropertyGet).toObject());
}

// ---------------------------------------------------------------- registry

namespace {
// A library with nothing but a name, which is what the registry searches by. The other look-ups
// return empty references, including Classes, on which the GetClass case relies.
struct Descriptor : pw::ILib {
    explicit Descriptor(QString name) : name(std::move(name)) {}
    void Abount() override {}
    QString Name() override { return name; }
    Ref<pw::Object> NewInstance(const QString&) override { return {}; }
    Ref<pw::Object> Convert(Variant&, const QString&) override { return {}; }
    Ref<pw::Object> NullInstance(const QString&) override { return {}; }
    Ref<pw::Object> Host() override { return Ref<pw::Object>(this); }
    Ref<pw::Object> Classes() override { return {}; }
    QString name;
};
}  // namespace

TEST(Registry, AddAcceptsDuplicatesAndRefusesNothing)
{
    onFreshThread([] {
        auto libs = pw::makeRef<Lib>()->Libs();
        // A fresh thread's registry already holds the core library. Clearing it makes the counts
        // and positions below start from zero.
        libs->RemoveAll();
        // A null library is the one thing turned away: the result is false and the count stays 0.
        EXPECT_FALSE(libs->Add(nullptr));
        EXPECT_EQ(libs->Count(), 0);
        auto one = pw::makeRef<Descriptor>("Pagewright");
        libs->Add(one);
        // The same object goes in twice and takes two places, so a count is not a number of
        // distinct libraries.
        libs->Add(one);
        EXPECT_EQ(libs->Count(), 2);
    });
}

TEST(Registry, LookUpsByNameAndPosition)
{
    onFreshThread([] {
        // The Lib is a temporary that goes away after this statement; the registry lives on
        // through the reference kept here.
        auto libs = pw::makeRef<Lib>()->Libs();
        libs->RemoveAll();
        libs->Add(pw::makeRef<Descriptor>("Pagewright"));
        libs->Add(pw::makeRef<Descriptor>("Sheetcraft"));
        // Text matches a name without regard to case, and 32-bit or 16-bit integers are positions
        // counted from 0. A Double 1.0 or a Byte 1 is not taken as a position, though position 1
        // exists, and gives -1 just like an unknown name, an Empty value or a position out of
        // range.
        struct Case {
            Variant index;
            int32_t expected;
        } cases[] = {
            {Variant("pagewright"), 0},
            {Variant("SHEETCRAFT"), 1},
            {Variant(0), 0},
            {Variant(int16_t(1)), 1},
            {Variant(2), -1},
            {Variant(-1), -1},
            {Variant(1.0), -1},
            {Variant(uint8_t(1)), -1},
            {Variant("Nope"), -1},
            {Variant(), -1},
        };
        for (const Case& c : cases) EXPECT_EQ(libs->IndexOf(c.index), c.expected);
        EXPECT_FALSE(libs->Item(Variant("Nope")));
        // Removing position 0 moves the later entry down, so Sheetcraft goes from 1 to 0.
        libs->RemoveAt(0);
        EXPECT_EQ(libs->Count(), 1);
        EXPECT_EQ(libs->Item(Variant(0))->Name(), "Sheetcraft");
        libs->Remove(Variant("sheetcraft"));
        EXPECT_EQ(libs->Count(), 0);
        libs->Add(pw::makeRef<Descriptor>("Pagewright"));
        libs->RemoveAll();
        EXPECT_EQ(libs->Count(), 0);
        EXPECT_FALSE(libs->Item(Variant(0)));
    });
}

TEST(Registry, GetClass)
{
    onFreshThread([] {
        auto lib = pw::makeRef<Lib>();
        lib->Libs()->Add(pw::makeRef<Descriptor>("Pagewright"));
        auto classes = lib->Class();
        // A name needs exactly one dot and a registered library in front of it; these names fail
        // one of the two and give an empty reference.
        for (const char* name : {"", "a", "a.b.c", "Nope.Thing"}) EXPECT_FALSE(classes->GetClass(name)) << name;
        // Here the library is found but its Classes member returns nothing, so the call raises
        // object-not-set instead of returning empty. The core library on the next line behaves the
        // same way.
        EXPECT_EQ(errorOf([&] { classes->GetClass("Pagewright.Page"); }), pw::err::kObjectNotSet);
        EXPECT_EQ(errorOf([&] { classes->GetClass("Keelbase.ErrInfo"); }), pw::err::kObjectNotSet);
        EXPECT_EQ(classes->ToString(), "Keelbase.Class");
        EXPECT_EQ(classes->Name(), "Class");
        Variant five(5), nothing(nullptr), record(lib->NewErrInfo()), aClass(lib->VarType());
        // Convert accepts class objects such as the one VarType returns. A number, Nothing or an
        // instance like an ErrInfo gives an empty reference.
        for (const Variant& v : {five, nothing, record}) EXPECT_FALSE(classes->Convert(v));
        EXPECT_TRUE(classes->Convert(aClass));
        EXPECT_TRUE(classes->IsTypeOf(aClass));
    });
}

// ---------------------------------------------------------------- main path and set-up

namespace {
// Hidden entries are included and the result is sorted by name, so two listings are equal exactly
// when the folder holds the same names.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// dladdr finds the loaded module that contains setMainPath, and absolutePath cuts its file name
// off. The result is therefore the folder of whichever binary the library code was linked into.
QString libraryFolder()
{
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&keelbase::setMainPath), &info);
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}
}  // namespace

TEST(MainPath, OnlyTheFirstNonEmptySettingCounts)
{
    QTemporaryDir first, second;
    onFreshThread([&] {
        auto lib = pw::makeRef<Lib>();
        // An empty value does not use up the one setting; the next call still counts.
        lib->LetMainPath("");
        lib->LetMainPath(first.path());
        lib->LetMainPath(second.path());
        EXPECT_EQ(lib->MainPath(), first.path());
        EXPECT_TRUE(QFileInfo(first.path() + "/Temporary").isDir());
        // The ignored setting must also leave no trace on disk: set-up ran for the first path and
        // not again.
        EXPECT_FALSE(QFileInfo(second.path() + "/Temporary").exists());
    });
}

TEST(MainPath, ProgramPathsAreCutToTheirFolder)
{
    QTemporaryDir dir;
    // A folder whose name ends in "exe" shows that an existing folder is kept whole rather than
    // cut like a program path.
    QDir(dir.path()).mkdir("myexe");
    QFile program(dir.path() + "/pagewright");
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    struct Case {
        QString value, stored;
    } cases[] = {
        {dir.path() + "/prog.exe", dir.path()},          // no such file: cut at the last separator
        {dir.path() + "\\PROG.EXE", dir.path()},         // either separator counts
        {dir.path() + "/pagewright", dir.path()},        // our program file has no ".exe"
        {dir.path() + "/myexe", dir.path() + "/myexe"},  // a folder stays itself
        {dir.path() + "/myexe/", dir.path() + "/myexe"},
    };
    // Each value needs its own thread, because a second setting on the same thread would be
    // ignored.
    for (const Case& c : cases)
        onFreshThread([&] {
            auto lib = pw::makeRef<Lib>();
            lib->LetMainPath(c.value);
            EXPECT_EQ(lib->MainPath(), c.stored) << c.value.toStdString();
        });
}

TEST(MainPath, AnExeNameWithoutAFolderRaises5AndRunsNoSetUp)
{
    onFreshThread([] {
        auto lib = pw::makeRef<Lib>();
        EXPECT_EQ(errorOf([&] { lib->LetMainPath("progexe"); }), pw::err::kInvalidCall);
        // The value is stored before the error is raised, so it can be read back uncut.
        EXPECT_EQ(lib->MainPath(), "progexe");
        // The name is relative and so refers to the current folder, where a set-up run on a path
        // without a folder would have left its traces.
        EXPECT_FALSE(QFileInfo("Temporary").exists());
    });
}

TEST(MainPath, SetUpMakesAPrivateTemporaryFolderAndNothingElse)
{
    QTemporaryDir dir;
    // Taken before set-up, to be compared afterwards: nothing may appear beside the library's own
    // binary.
    QStringList libraryFilesBefore = entriesOf(libraryFolder());
    onFreshThread([&] { pw::makeRef<Lib>()->LetMainPath(dir.path()); });
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"Temporary"}));
    EXPECT_EQ(entriesOf(dir.path() + "/Temporary"), QStringList());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.path() + "/Temporary").constData(), &info), 0);
    // The mask keeps the permission bits and drops the file type. 0700 means the owner alone can
    // list, enter or change the folder.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(entriesOf(libraryFolder()), libraryFilesBefore);
}

namespace {
// Counts how many were ever made and how many are alive. The counters are static because the test
// never gets hold of the object that set-up creates.
struct SocketControl : pw::Object {
    static inline int made = 0, live = 0;
    SocketControl() { ++made, ++live; }
    ~SocketControl() override { --live; }
};
}  // namespace

TEST(MainPath, SocketModeCreatesTheSocketControlOnce)
{
    // The library's own socket control stands aside for one that counts, and
    // is back for the tests after this one.
    struct OwnWinsockBack {
        // Runs however the test ends, so the real class is registered again even after a failure.
        // It removes first because the counting class may still be registered at that point.
        ~OwnWinsockBack()
        {
            pw::ClassRegistry::remove("Keelbase", "Winsock");
            pw::ClassRegistry::add("Keelbase", "Winsock",
                                   [] { return Ref<pw::Object>(pw::makeRef<keelbase::Winsock>()); });
        }
    } ownWinsockBack;
    pw::ClassRegistry::remove("Keelbase", "Winsock");
    pw::ClassRegistry::add("Keelbase", "Winsock", [] { return Ref<pw::Object>(pw::makeRef<SocketControl>()); });
    QTemporaryDir off, on, none;
    onFreshThread([&] { pw::makeRef<Lib>()->LetMainPath(off.path()); });
    // Without socket mode, setting a path creates no control.
    EXPECT_EQ(SocketControl::made, 0);
    onFreshThread([&] {
        auto lib = pw::makeRef<Lib>();
        // The mode must be set before the path, because set-up runs inside LetMainPath and reads
        // it there.
        lib->HTTPContext()->LetIsInSocketMode(true);
        lib->LetMainPath(on.path());
    });
    EXPECT_EQ(SocketControl::made, 1);
    EXPECT_EQ(SocketControl::live, 0);  // released at once
    // From here on no class answers to the name, so the next thread asks for a control that cannot
    // be created.
    pw::ClassRegistry::remove("Keelbase", "Winsock");
    onFreshThread([&] {
        auto lib = pw::makeRef<Lib>();
        lib->HTTPContext()->LetIsInSocketMode(true);
        lib->LetMainPath(none.path());  // returns although nothing can be made
        EXPECT_EQ(lib->MainPath(), none.path());
    });
    // Still 1 from the second thread: the last run completed without creating anything.
    EXPECT_EQ(SocketControl::made, 1);
}
