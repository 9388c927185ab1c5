/*
 * Checks a list of slides through its property records, its copies and the JPEG files it keeps in
 * the auto folder of a data provider. A record holds the names of the pictures and not the
 * pictures, so a full load takes two steps: the list is read from the bag, then LoadIt finds the
 * files by those names. The tests that touch files share a fixture with a temporary data folder
 * and a small designer whose page leads the list to the provider. Counting the files after each
 * save shows which pictures were written.
 */
#include "SheetcraftTestSupport.h"

#include "sheetcraft/kinds/SlideList.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/Page.h"

#include "platform/Binding.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace sheetcraft;
using namespace sctest;
using testsupport::errorOf;

namespace {

// Tests tell loaded pictures apart by size and not by pixels, because JPEG does not keep colours
// exactly.
pw::Ref<pw::Picture> slidePicture(int width, int height, QColor colour = Qt::blue)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return pw::Picture::fromImage(image);
}

// The designer as SaveIt and LoadIt see it: the page whose provider they use.
class SlideDesigner : public virtual pw::Object {
public:
    explicit SlideDesigner(const pw::Ref<DataProvider>& provider) : page_(pw::makeRef<sheetcraft::Page>())
    {
        page_->SetDataProvider(provider);
    }
    // Inside this class the plain name Page means this method, so the type has to be written with
    // its namespace.
    pw::Ref<sheetcraft::Page> Page() { return page_; }
    // Publishes Page by name for callers that hold the designer only as an object. The table is
    // static, so the returned pointer stays valid and all instances share it.
    const pw::MemberTable* memberTable() const override
    {
        static const pw::MemberTable table = pw::MemberTable().get("Page", pw::bind::member(&SlideDesigner::Page));
        return &table;
    }

private:
    pw::Ref<sheetcraft::Page> page_;
};

// Looks only at the folder itself, and a folder that does not exist gives an empty list.
QStringList slideJpegs(const QString& folder) { return QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files); }

// Each entry has a large and a small picture, so saving count entries writes twice as many files.
pw::Ref<cImageList> listWithPictures(int count)
{
    auto list = pw::makeRef<cImageList>();
    for (int i = 0; i < count; ++i) {
        list->Add(100 + i, {}, {});
        list->SetImageO(i, slidePicture(40, 30));
        list->SetSmallImageO(i, slidePicture(8, 6, Qt::green));
    }
    return list;
}

class SlideListSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a valid temporary folder the test stops here, before any path is built from it.
        ASSERT_TRUE(dir_.isValid());
        provider_->LoadPath(dir_.path() + QStringLiteral("/data"));
        autopath_ = provider_->Autopath();
        designer_ = pw::makeRef<SlideDesigner>(provider_);
    }

    QTemporaryDir dir_;
    pw::Ref<DataProvider> provider_ = pw::makeRef<DataProvider>();
    // Ends with a separator, since tests append file names to it directly.
    QString autopath_;
    pw::Ref<SlideDesigner> designer_;
};

}  // namespace

TEST(SlideList, IndexedMembersAnswerNothingOutsideTheEntries)
{
    auto list = pw::makeRef<cImageList>();
    list->Add(257, {}, {});
    EXPECT_EQ(list->Count(), 1);
    EXPECT_TRUE(list->GetVisible(0));
    EXPECT_FALSE(list->GetImageO(0));
    EXPECT_EQ(list->GetID(-1), 0);
    EXPECT_EQ(list->GetID(list->Count()), 0);
    EXPECT_EQ(list->GetImage(1), QString());
    EXPECT_FALSE(list->GetSmallImageO(5));
    EXPECT_FALSE(list->GetVisible(-1));
    // An index outside the entries raises nothing and changes nothing. A successful call returns
    // an empty value too, as SetID does below, so the result does not tell the two apart.
    EXPECT_TRUE(list->SetVisible(list->Count(), false).isEmpty());
    EXPECT_TRUE(list->GetVisible(0));
    EXPECT_TRUE(list->SetID(0, 9).isEmpty());
    EXPECT_EQ(list->GetID(0), 9);
}

TEST(SlideList, WritesItsEntriesAndReadsThemBack)
{
    auto list = pw::makeRef<cImageList>();
    list->Add(257, {}, {});
    auto b = writtenWith(list);
    // Record 0 is the number of entries, I0 the first entry and 1 the current index.
    EXPECT_EQ(b->names, QStringList({"0", "I0", "1"}));
    EXPECT_EQ(b->ReadProperty(QStringLiteral("0"), {}).toLong(), 1);
    // The fields are the id, the large picture's name, the small one's name and the visible flag:
    // 257, two empty names and 1.
    EXPECT_EQ(textOf(b, "I0"), QStringLiteral("257|||1"));
    EXPECT_EQ(b->ReadProperty(QStringLiteral("1"), {}).toLong(), 0);

    // One path uses slashes and the other backslashes; both come back cut to the bare file name.
    list->Add(3, QStringLiteral("/a/b/{L}.jpg"), QStringLiteral("c:\\x\\{S}.jpg"));
    list->SetVisible(1, false);
    list->LetCurrentIndex(1);
    auto read = pw::makeRef<cImageList>();
    readWith(read, writtenWith(list));
    ASSERT_EQ(read->Count(), 2);
    EXPECT_EQ(read->GetImage(1), QStringLiteral("{L}.jpg"));
    EXPECT_EQ(read->GetSmallImage(1), QStringLiteral("{S}.jpg"));
    EXPECT_FALSE(read->GetVisible(1));
    EXPECT_EQ(read->CurrentIndex(), 1);
    // A list just read counts as saved, since it matches its record.
    EXPECT_TRUE(read->Saved());
}

TEST(SlideList, HostileRecordsFailOrReadAsDefaults)
{
    // The first case has one good entry and then runs out of records; the good one is dropped as
    // well, so a failed read leaves no half-filled list. A negative count reads as an empty list
    // without an error.
    struct Case {
        const char* what;
        std::initializer_list<std::pair<const char*, pw::Variant>> entries;
        bool fails;
        int count;
    };
    const Case cases[] = {
        {"huge count, one entry", {{"0", pw::Variant(2000000000)}, {"I0", pw::Variant("1|a|b|1")}}, true, 0},
        {"negative count", {{"0", pw::Variant(-4)}, {"I0", pw::Variant("1|a|b|1")}}, false, 0},
        {"three fields", {{"0", pw::Variant(1)}, {"I0", pw::Variant("1|a|b")}}, true, 0},
        {"non-numeric id", {{"0", pw::Variant(1)}, {"I0", pw::Variant("x|a|b|1")}}, true, 0},
        {"good", {{"0", pw::Variant(1)}, {"I0", pw::Variant("7|a|b|0")}}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = pw::makeRef<cImageList>();
        const int32_t error = errorOf([&] { readWith(list, bagOf(c.entries)); });
        EXPECT_EQ(error != 0, c.fails);
        EXPECT_EQ(list->Count(), c.count);
        // The saved mark is set only by a read that brought at least one entry.
        EXPECT_EQ(list->Saved(), c.count > 0);
    }
}

TEST(SlideList, ClonesShareOrDropThePictures)
{
    auto list = listWithPictures(2);
    list->SetImage(0, QStringLiteral("/x/{A}.jpg"));
    list->SetVisible(1, false);
    // The copy has entries of its own but refers to the same picture objects: changing an id in it
    // leaves the source alone.
    auto shallow = list->Clone(true);
    EXPECT_EQ(shallow->GetImageO(0), list->GetImageO(0));
    shallow->SetID(0, 5);
    EXPECT_EQ(list->GetID(0), 100);

    // This copy carries what a record carries: ids, flags and names without their folders. The
    // pictures are missing and it counts as saved.
    auto deep = list->Clone(false);
    ASSERT_TRUE(deep);
    ASSERT_EQ(deep->Count(), 2);
    EXPECT_EQ(deep->GetID(1), 101);
    EXPECT_EQ(deep->GetImage(0), QStringLiteral("{A}.jpg"));
    EXPECT_FALSE(deep->GetVisible(1));
    EXPECT_FALSE(deep->GetImageO(0));
    EXPECT_TRUE(deep->Saved());
}

TEST_F(SlideListSave, AnEmptyListSavesAndLoadsNothing)
{
    auto list = pw::makeRef<cImageList>();
    list->SaveIt(designer_);
    list->LoadIt(designer_);
    EXPECT_FALSE(list->Saved());
    EXPECT_TRUE(slideJpegs(autopath_).isEmpty());
}

TEST_F(SlideListSave, SavedPicturesAreNamedByFileAndLoadBack)
{
    auto list = listWithPictures(1);
    list->SaveIt(designer_);
    EXPECT_TRUE(list->Saved());
    ASSERT_EQ(slideJpegs(autopath_).size(), 2);
    const QString large = list->GetImage(0);
    // After a save the entry holds the full path, while the record written from it keeps just the
    // file name. That lets a record be loaded from a data folder that has moved.
    EXPECT_TRUE(large.startsWith(autopath_) && large.endsWith(QStringLiteral(".jpg")));
    const QString record = textOf(writtenWith(list), "I0");
    EXPECT_EQ(record.split(u'|').value(1), QFileInfo(large).fileName());

    auto read = pw::makeRef<cImageList>();
    readWith(read, writtenWith(list));
    EXPECT_EQ(read->GetImage(0), QFileInfo(large).fileName());
    // Reading the record brought back only names; the pictures appear with this call.
    read->LoadIt(designer_);
    ASSERT_TRUE(read->GetImageO(0));
    EXPECT_EQ(read->GetImageO(0)->image().size(), QSize(40, 30));
    EXPECT_EQ(read->GetSmallImageO(0)->image().size(), QSize(8, 6));
}

TEST_F(SlideListSave, LoadItFindsAPictureByItsFullPathToo)
{
    auto list = listWithPictures(1);
    list->SaveIt(designer_);
    auto other = pw::makeRef<cImageList>();
    other->Add(1, list->GetImage(0), {});
    other->LoadIt(designer_);
    ASSERT_TRUE(other->GetImageO(0));
}

TEST_F(SlideListSave, AStoredNameCannotLeaveTheFolder)
{
    // No save has run here, so the folder has to be made by hand.
    QDir().mkpath(autopath_);
    QImage(4, 4, QImage::Format_RGB32).save(autopath_ + QStringLiteral("x.jpg"));
    // Only the last part of a stored path is used, so all three lead to the x.jpg placed in the
    // auto folder, known by its size of 4 by 4. The name .. leaves no file to load.
    for (const char* stored : {"..\\..\\x.jpg", "/etc/x.jpg", "../x.jpg"}) {
        SCOPED_TRACE(stored);
        auto list = pw::makeRef<cImageList>();
        list->Add(1, QString::fromLatin1(stored), QStringLiteral(".."));
        list->LoadIt(designer_);
        ASSERT_TRUE(list->GetImageO(0));
        EXPECT_EQ(list->GetImageO(0)->image().size(), QSize(4, 4));
        EXPECT_FALSE(list->GetSmallImageO(0));
    }
}

TEST_F(SlideListSave, AChangedSlideIsWrittenAtTheNextSave)
{
    auto list = listWithPictures(2);
    list->SaveIt(designer_);
    ASSERT_EQ(slideJpegs(autopath_).size(), 4);
    list->SaveIt(designer_);
    // Nothing changed since the first save, so no file is added.
    EXPECT_EQ(slideJpegs(autopath_).size(), 4);

    const QString before = list->GetImage(1);
    list->SetImageO(1, slidePicture(20, 10));
    list->SaveIt(designer_);
    // Only the replaced large picture is written, under a new name, and the old file stays: 4 + 1
    // = 5.
    EXPECT_EQ(slideJpegs(autopath_).size(), 5);
    EXPECT_NE(list->GetImage(1), before);
    EXPECT_EQ(QImage(list->GetImage(1)).size(), QSize(20, 10));

    list->LetSaved(false);
    list->SaveIt(designer_);
    // Clearing the saved mark makes every picture due again: 5 + 4 = 9.
    EXPECT_EQ(slideJpegs(autopath_).size(), 9);
}

TEST_F(SlideListSave, FailuresRaiseAndKeepNamesAndMarks)
{
    auto list = listWithPictures(1);
    list->SetImage(0, QStringLiteral("{OLD}.jpg"));
    // Its provider has no path loaded, so there is no folder to save into.
    auto rootless = pw::makeRef<SlideDesigner>(pw::makeRef<DataProvider>());
    EXPECT_EQ(errorOf([&] { list->SaveIt(rootless); }), 76);
    EXPECT_FALSE(list->Saved());
    EXPECT_EQ(list->GetImage(0), QStringLiteral("{OLD}.jpg"));

    // A file in the way of the auto folder.
    const QString blocked = dir_.path() + QStringLiteral("/blocked");
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    auto broken = pw::makeRef<DataProvider>();
    // The provider's path is a plain file, so no folder can be made beneath it.
    broken->LoadPath(blocked);
    EXPECT_EQ(errorOf([&] { list->SaveIt(pw::makeRef<SlideDesigner>(broken)); }), 75);
    EXPECT_FALSE(list->Saved());
    EXPECT_EQ(list->GetImage(0), QStringLiteral("{OLD}.jpg"));

    // The mark stays: the next good save writes it.
    list->SaveIt(designer_);
    EXPECT_TRUE(list->Saved());
    EXPECT_EQ(slideJpegs(autopath_).size(), 2);
}

TEST(SlideList, GlobalMakesAndCastsIt)
{
    Global g;
    auto made = g.NewcImageList();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Count(), 0);
    pw::Variant held{pw::Ref<pw::Object>(made)};
    // The cast hands back the same object, not a copy.
    EXPECT_EQ(g.CcImageList(held), made);
    for (const char* name : {"cImageList", "Sheetcraft.cImageList", "Sheetwork.cImageList"})
        EXPECT_TRUE(pw::refCast<cImageList>(g.NewInstance(QString::fromLatin1(name)))) << name;
    EXPECT_TRUE(pageAllowList().allowsClass(QStringLiteral("Sheetcraft.cImageList")));
}
