// The package item store (".pgst") over the core library's package file.

#include "TestSupport.h"

#include "TestFiles.h"
#include "keelbase/storage/Storage.h"
#include "sheetcraft/model/DataStorages.h"
#include "sheetcraft/model/Enums.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sheetcraft;
using pw::Variant;
using namespace Qt::StringLiterals;

using testsupport::fileBytes;
using testsupport::writeFileBytes;

namespace {

class QoStorageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString local(const char* name) const { return dir_.path() + u'/' + QString::fromUtf8(name); }
    // A flushed store holding "Header" (text), "Bytes" and "Source" (a file).
    pw::Ref<IDataStorage> filled()
    {
        writeFileBytes(local("source.png"), "PNGDATA");
        auto store = newQoStorage();
        EXPECT_TRUE(store->OpenIt(local("filled.pgst")));
        store->AddText(u"Header"_s, u"第一 head"_s, qoStITypeText, Variant(u"cat"_s), Variant(u"memo"_s));
        Variant bytes = Variant::fromBytes(QByteArray("\x01\x02\x03", 3));
        store->AddByteArray(u"Bytes"_s, bytes, qoStITypePng | qoStITypeImage, Variant(u"pics"_s));
        store->AddFile(u"Source"_s, local("source.png"), qoStITypeFile, Variant::missing(), Variant::missing(),
                       Variant(true));
        store->Flush();
        return store;
    }
    QTemporaryDir dir_;
};

// A package made with the core library itself, for what the store cannot add.
pw::Ref<keelbase::Storage> package(const QString& path, bool withCrc = false)
{
    auto s = pw::makeRef<keelbase::Storage>();
    EXPECT_EQ(s->OpenIt(path, Variant(QString())), 1);
    if (withCrc) s->LetWithCrcCheck(true);
    return s;
}

}  // namespace

TEST_F(QoStorageTest, MissingPathOpensEmptyAndFlushWritesTheItem)
{
    auto store = newQoStorage();
    ASSERT_TRUE(store->OpenIt(local("new.pgst")));
    EXPECT_EQ(store->ItemsCount(), 0);
    EXPECT_EQ(store->Path(), local("new.pgst"));
    store->AddText(u"A"_s, u"text"_s, qoStITypeText, Variant::missing(), Variant::missing(), Variant(true));
    store->AddText(u"B"_s, u"text"_s, qoStITypeText);
    EXPECT_EQ(store->ItemsCount(), 2);  // additions count before Flush
    store->Flush();
    store->CloseIt();

    auto check = package(local("new.pgst"));
    ASSERT_EQ(check->Items()->Count(), 2);
    Variant a(u"A"_s), b(u"B"_s);
    EXPECT_EQ(check->Items()->Item(a)->Flags(), 1);  // zlib chunks when asked to compress
    EXPECT_EQ(check->Items()->Item(b)->Flags(), 0);
    EXPECT_EQ(check->Items()->Item(a)->ItemData(), qoStITypeText);
    EXPECT_EQ(check->Items()->Item(a)->Text(), u"text"_s);
}

TEST_F(QoStorageTest, IndexIsAKeyInAnyCaseOrAPositionHeldAsAnInteger)
{
    auto store = filled();
    struct Case {
        const char* what;
        Variant index;
        QString text;  // empty: no item found
    };
    const Case cases[] = {
        {"key in other case", Variant(u"header"_s), u"第一 head"_s},
        {"Long 0", Variant(int32_t(0)), u"第一 head"_s},
        {"Integer 0", Variant(int16_t(0)), u"第一 head"_s},
        {"count", Variant(int32_t(3)), {}},
        {"negative", Variant(int32_t(-1)), {}},
        {"Double 0", Variant(0.0), {}},
        {"missing key", Variant(u"nope"_s), {}},
        {"Empty", Variant(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(store->GetItemText(c.index), c.text);
        EXPECT_EQ(store->GetItemType(c.index), c.text.isEmpty() ? 0 : int32_t(qoStITypeText));
        EXPECT_EQ(store->GetItemMemo(c.index), c.text.isEmpty() ? QString() : u"memo"_s);
        EXPECT_EQ(store->GetItemCategory(c.index), c.text.isEmpty() ? QString() : u"cat"_s);
    }
    EXPECT_EQ(store->GetItemBytes(Variant(int32_t(1))).toBytes(), QByteArray("\x01\x02\x03", 3));
    EXPECT_EQ(store->GetItemBytes(Variant(u"SOURCE"_s)).toBytes(), QByteArray("PNGDATA"));
    EXPECT_EQ(store->GetItemBytes(Variant(int32_t(3))).toBytes(), QByteArray());
    EXPECT_EQ(store->IndexOfItem(u"bytes"_s), 1);
    EXPECT_EQ(store->IndexOfItem(u"nope"_s), -1);
}

TEST_F(QoStorageTest, DuplicateKeyKeepsTheFirstItem)
{
    auto store = filled();
    store->AddText(u"HEADER"_s, u"second"_s, qoStITypeTag);
    EXPECT_EQ(store->ItemsCount(), 3);
    EXPECT_EQ(store->GetItemText(Variant(u"Header"_s)), u"第一 head"_s);
    EXPECT_EQ(store->GetItemType(Variant(u"Header"_s)), qoStITypeText);
}

TEST_F(QoStorageTest, OutArgumentsAreSetOnlyForAFoundItem)
{
    auto store = filled();
    Variant type(u"t"_s), memo(u"m"_s), category(u"c"_s);
    Variant created(u"1"_s), modified(u"2"_s), fileMemo(u"3"_s), mime(u"4"_s), original(u"5"_s);
    store->OutPut(Variant(u"nope"_s), type, memo, category);
    store->GetItemFileInfo(Variant(int32_t(7)), created, modified, fileMemo, mime, original);
    for (const auto& [v, was] : {std::pair{&type, "t"},
                                 {&memo, "m"},
                                 {&category, "c"},
                                 {&created, "1"},
                                 {&modified, "2"},
                                 {&fileMemo, "3"},
                                 {&mime, "4"},
                                 {&original, "5"}})
        EXPECT_TRUE(v->sameAs(Variant(QString::fromUtf8(was)))) << was;

    store->OutPut(Variant(u"bytes"_s), type, memo, category);
    EXPECT_TRUE(type.sameAs(Variant(int32_t(qoStITypePng | qoStITypeImage))));
    EXPECT_EQ(memo.toString(), QString());
    EXPECT_EQ(category.toString(), u"pics"_s);

    store->GetItemFileInfo(Variant(u"Source"_s), created, modified, fileMemo, mime, original);
    const QFileInfo source(local("source.png"));
    const QDateTime born = source.birthTime().isValid() ? source.birthTime() : source.lastModified();
    EXPECT_EQ(created.toString(), born.toString(u"yyyy-MM-dd HH:mm:ss"_s));
    EXPECT_EQ(modified.toString(), source.lastModified().toString(u"yyyy-MM-dd HH:mm:ss"_s));
    EXPECT_EQ(original.toString(), local("source.png"));
    EXPECT_EQ(mime.toString(), u"image/png"_s);
    EXPECT_EQ(fileMemo.toString(), QString());
}

TEST_F(QoStorageTest, SaveItemToFileReplacesATargetAndRefusesAMissingItem)
{
    auto store = filled();
    const QString target = local("out.bin");
    writeFileBytes(target, "old content that is longer");
    EXPECT_TRUE(store->SaveItemToFile(Variant(u"Bytes"_s), target));
    EXPECT_EQ(fileBytes(target), QByteArray("\x01\x02\x03", 3));

    EXPECT_FALSE(store->SaveItemToFile(Variant(u"nope"_s), local("none.bin")));
    EXPECT_FALSE(QFileInfo::exists(local("none.bin")));
}

TEST_F(QoStorageTest, UnreadableItemsReadEmptyAndAreNotSaved)
{
    const QString path = local("guarded.pgst");
    {
        auto s = package(path, true);
        s->AddText(u"Secret"_s, u"hidden"_s, Variant(int32_t(qoStITypeText)), Variant(), Variant(), Variant(int32_t(2)),
                   Variant(u"key"_s));
        s->AddText(u"Damaged"_s, u"MARKERMARKER"_s, Variant(int32_t(qoStITypeText)));
        s->Flush();
        s->CloseIt();
    }
    // Raw chunks: the text lies in the file as it is; change one byte of it.
    QByteArray bytes = fileBytes(path);
    const qsizetype at = bytes.indexOf("MARKERMARKER");
    ASSERT_GE(at, 0);
    bytes[at] = 'X';
    writeFileBytes(path, bytes);

    auto store = newQoStorage();
    ASSERT_TRUE(store->OpenIt(path));
    const QString target = local("target.bin");
    writeFileBytes(target, "untouched");
    for (const char* key : {"Secret", "Damaged"}) {
        SCOPED_TRACE(key);
        const Variant index(QString::fromUtf8(key));
        EXPECT_EQ(store->GetItemBytes(index).toBytes(), QByteArray());
        EXPECT_EQ(store->GetItemText(index), QString());
        EXPECT_FALSE(store->SaveItemToFile(index, target));
        EXPECT_EQ(fileBytes(target), QByteArray("untouched"));
    }
}

TEST_F(QoStorageTest, ASecondOpenKeepsTheFirstPackage)
{
    auto store = filled();
    EXPECT_FALSE(store->OpenIt(local("other.pgst")));
    EXPECT_EQ(store->Path(), local("filled.pgst"));
    EXPECT_EQ(store->GetItemText(Variant(u"Header"_s)), u"第一 head"_s);
    EXPECT_FALSE(QFileInfo::exists(local("other.pgst")));

    // Closed, it opens again; unflushed additions are gone.
    store->AddText(u"Late"_s, u"x"_s, qoStITypeText);
    store->CloseIt();
    ASSERT_TRUE(store->OpenIt(local("filled.pgst")));
    EXPECT_EQ(store->ItemsCount(), 3);
    EXPECT_EQ(store->IndexOfItem(u"Late"_s), -1);
}
