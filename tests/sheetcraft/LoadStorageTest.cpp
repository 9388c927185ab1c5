// The data provider opens a package item store by the file's extension.

#include "TestSupport.h"

#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/DataStorages.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/pDbStorage2.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sheetcraft;
using pw::Variant;
using namespace Qt::StringLiterals;

namespace {

// Each test gets a new temporary folder and its own provider, so a store opened in one test cannot
// be seen by another.
class LoadStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // A package and a SQLite store, each holding the item "Where".
        for (const auto& [name, make] : {std::pair{"A.PGST", &newQoStorage}, {"b.pgst2", &newDbStorage2}}) {
            auto store = make();
            ASSERT_TRUE(store->OpenIt(local(name)));
            store->AddText(u"Where"_s, QString::fromUtf8(name), qoStITypeText);
            store->Flush();
            // The stores are closed here so that the provider later opens them from disk.
            store->CloseIt();
        }
        QFile text(local("notes.txt"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a store");
        // The extension is right but the content is not, so the load gets past the choice by name
        // and fails at opening.
        QFile bad(local("bad.pgst2"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not a database either");
        provider_->LoadPath(dir_.path());
    }
    QString local(const char* name) const { return dir_.path() + u'/' + QString::fromUtf8(name); }
    // Hidden entries are listed too, so a stray file left by a failed load would show up in the
    // comparison.
    QStringList files() const
    {
        return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir dir_;
    pw::Ref<DataProvider> provider_ = pw::makeRef<DataProvider>();
};

}  // namespace

TEST_F(LoadStorageTest, TheExtensionInAnyCaseChoosesTheStore)
{
    struct Case {
        const char* name;
        bool sqlite;
    };
    // The provider is shared by both rounds, so the second load also replaces a store that is
    // already open.
    for (const Case& c : {Case{"A.PGST", false}, Case{"b.pgst2", true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(provider_->LoadStorage(local(c.name)));
        EXPECT_EQ(provider_->Mode(), qoDataPvStorage);
        pw::Ref<IDataStorage> store = provider_->Storage();
        ASSERT_TRUE(store);
        // The cast succeeds only for the SQLite store, which tells the two kinds apart behind
        // their common interface.
        EXPECT_EQ(bool(pw::refCast<pDbStorage2>(store)), c.sqlite);
        EXPECT_EQ(store->Path(), local(c.name));
        EXPECT_EQ(store->GetItemText(Variant(u"Where"_s)), QString::fromUtf8(c.name));
    }
}

TEST_F(LoadStorageTest, WrongExtensionsAndMissingPathsChangeNothing)
{
    ASSERT_TRUE(provider_->LoadStorage(local("b.pgst2")));
    pw::Ref<IDataStorage> open = provider_->Storage();
    ASSERT_TRUE(QDir().mkdir(local("folder.pgst")));
    const QStringList before = files();
    // Covers a wrong extension, absent files, an extension that is not last, a name without a dot,
    // the folder itself, and a directory with a valid extension.
    for (const char* name : {"notes.txt", "missing.pgst", "missing.pgst2", "b.pgst2.bak", "pgst", ".", "folder.pgst"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(provider_->LoadStorage(local(name)));
        EXPECT_EQ(provider_->Mode(), qoDataPvStorage);
        // It must be the same store object, not a reopened one.
        EXPECT_EQ(provider_->Storage(), open);
        EXPECT_EQ(open->Path(), local("b.pgst2"));  // still open
    }
    // A load of a missing name must not create the file.
    EXPECT_EQ(files(), before);
}

TEST_F(LoadStorageTest, AFailedOpenLeavesFileModeWithoutAStore)
{
    ASSERT_TRUE(provider_->LoadStorage(local("A.PGST")));
    pw::Ref<IDataStorage> first = provider_->Storage();
    // Unlike a wrong extension or a missing path, a failed open comes after the earlier store has
    // been given up, so the provider falls back to File mode with its default folder.
    EXPECT_FALSE(provider_->LoadStorage(local("bad.pgst2")));
    EXPECT_EQ(provider_->Mode(), qoDataPvFile);
    EXPECT_FALSE(provider_->Storage());
    EXPECT_EQ(provider_->DefaultPath(), dir_.path());
    // The reference held in first keeps the object alive after the provider drops it, so its
    // emptied path can still be read.
    EXPECT_EQ(first->Path(), QString());  // the old store was closed
}
