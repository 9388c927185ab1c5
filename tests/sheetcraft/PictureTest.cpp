#include "SheetcraftTestSupport.h"

#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/pPropChanges.h"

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

pw::Ref<pw::Picture> bitmap(int width, int height, QColor colour = Qt::red)
{
    // A new QImage holds undefined pixels until it is filled. The tests mostly tell images apart
    // by size, so callers pick distinct sizes.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return pw::Picture::fromImage(image);
}

pw::Ref<Picture> readPicture(const pw::Ref<MemoryBag>& b)
{
    auto p = pw::makeRef<Picture>();
    readWith(p, b);
    return p;
}

// The designer as SaveIt sees it: the page whose provider it uses.
class Designer : public virtual pw::Object {
public:
    explicit Designer(const pw::Ref<DataProvider>& provider) : page_(pw::makeRef<sheetcraft::Page>())
    {
        page_->SetDataProvider(provider);
    }
    pw::Ref<sheetcraft::Page> Page() { return page_; }
    // Publishes Page by name, so code that holds a plain object can still reach the page. The
    // table is built on the first call and shared by later ones, which keeps the returned pointer
    // valid.
    const pw::MemberTable* memberTable() const override
    {
        static const pw::MemberTable table = pw::MemberTable().get("Page", pw::bind::member(&Designer::Page));
        return &table;
    }

private:
    pw::Ref<sheetcraft::Page> page_;
};

// A picture pasted from the clipboard and not yet saved.
pw::Ref<Picture> pasted(int width = 64, int height = 48)
{
    auto p = pw::makeRef<Picture>();
    p->SetImage(bitmap(width, height));
    p->Url()->SetValue(qoSrcClipboard, {});
    // Without this mark SaveIt leaves the picture alone: no file is written and the Url stays of
    // the clipboard type.
    p->MarkChanged(true);
    return p;
}

// Lists the folder itself and not its subfolders, so a file in sub/ does not count. A folder that
// does not exist gives an empty list.
QStringList jpegsIn(const QString& folder) { return QDir(folder).entryList({QStringLiteral("*.jpg")}, QDir::Files); }

class PictureSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        provider_->LoadPath(dir_.path() + QStringLiteral("/data"));
        // Ends with a separator, so the tests append a file name directly.
        autopath_ = provider_->Autopath();
        designer_ = pw::makeRef<Designer>(provider_);
    }

    // A file of this name with some bytes; its full path.
    QString fileAt(const QString& folder, const QString& name)
    {
        // The folder must end with a separator because the name is joined to it as it stands.
        // Missing parent folders are made as well.
        QDir().mkpath(folder);
        QFile f(folder + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        return folder + name;
    }

    QTemporaryDir dir_;
    pw::Ref<DataProvider> provider_ = pw::makeRef<DataProvider>();
    QString autopath_;
    pw::Ref<Designer> designer_;
};

}  // namespace

TEST(Picture, NewPictureWritesAllItsRecordsAndReadsBackEqual)
{
    auto p = pw::makeRef<Picture>();
    auto b = writtenWith(p);
    EXPECT_EQ(b->names, QStringList({"0", "1", "2", "3", "4", "5", "6"}));
    // The last four fields are the rectangle, as the next test shows by setting 1, 2, 3, 4 and
    // finding them there.
    EXPECT_EQ(textOf(b, "0"), QStringLiteral("2|-1|16711680|0|0|0|0|0|0"));
    EXPECT_TRUE(objectOf<Url>(b, "1"));
    EXPECT_TRUE(objectOf<SuperLink>(b, "2"));
    EXPECT_EQ(textOf(b, "3"), QStringLiteral("1|1|0|0|0|0"));
    EXPECT_EQ(textOf(b, "4"), p->GUID());
    // The fields are Templete, LockMode and TagLockMode, so a new picture has no template and
    // starts with 0 and 7.
    EXPECT_EQ(textOf(b, "5"), QStringLiteral("|0|7"));
    EXPECT_EQ(textOf(b, "6"), QString());

    p->LetName(QStringLiteral("photo"));
    p->LetTemplete(QStringLiteral("{TPL}"));
    p->SetRect(1, 2, 3, 4);
    p->LetLayoutMode(qoPicLModeNormal);
    auto copy = roundTrip(pw::Ref<IWSObject>(p));
    // Records "1" and "2" hold objects rather than text, so the text comparison leaves them out.
    ASSERT_TRUE(pw::refCast<Picture>(copy));
    for (const char* record : {"0", "3", "4", "5", "6"})
        EXPECT_EQ(textOf(writtenWith(pw::refCast<Picture>(copy)), record), textOf(writtenWith(p), record));

    // Templete goes into the joined record "5".
    EXPECT_EQ(errorOf([&] { p->LetTemplete(QStringLiteral("a|b")); }), pw::err::kInvalidCall);
    // A bar inside the template would split into an extra field when the record is read, so the
    // setter refuses it and the earlier value stays.
    EXPECT_EQ(p->Templete(), QStringLiteral("{TPL}"));
}

TEST(Picture, RecordsReadFieldByField)
{
    auto fresh = pw::makeRef<Picture>();
    const QString guid = fresh->GUID();
    fresh->SetRect(1, 2, 3, 4);
    // Record "0" is cut short after five fields: those are taken and the rectangle keeps 1, 2, 3,
    // 4. An empty record "4" keeps the GUID the picture already has, where a filled one replaces
    // it.
    readWith(fresh, bagOf({{"0", pw::Variant("2|5|6|7|1")}, {"4", pw::Variant("")}, {"6", pw::Variant("n")}}));
    EXPECT_EQ(fresh->GUID(), guid);
    EXPECT_EQ(textOf(writtenWith(fresh), "0"), QStringLiteral("2|5|6|7|1|1|2|3|4"));
    EXPECT_EQ(fresh->Name(), QStringLiteral("n"));

    auto read = readPicture(bagOf({{"3", pw::Variant("0|0|640|480|7|9")},
                                   {"4", pw::Variant("{R}")},
                                   {"5", pw::Variant("{T}|3.5|x")},
                                   {"1", pw::Variant(url(qoSrcAutoFile, "/a/p.jpg"))}}));
    EXPECT_FALSE(read->ClearMask());
    EXPECT_EQ(read->SourceWidth(), 640);
    EXPECT_EQ(read->SourceX(), 7);
    EXPECT_EQ(read->SourceY(), 9);
    EXPECT_EQ(read->GUID(), QStringLiteral("{R}"));
    EXPECT_EQ(read->Templete(), QStringLiteral("{T}"));
    // A fraction is rounded, 3.5 to 4, and text that is no number, like the x of the next field,
    // reads as 0.
    EXPECT_EQ(read->LockMode(), 4);
    EXPECT_EQ(read->TagLockMode(), 0);
    EXPECT_TRUE(read->SavedUrl()->Equals(read->Url()));
    // SavedUrl is equal to Url but a separate object, so a later change to Url does not alter what
    // is known about the file saved before.
    EXPECT_FALSE(read->SavedUrl() == read->Url());
    EXPECT_FALSE(read->IsChanged());
    EXPECT_FALSE(read->Image());
}

TEST(Picture, ImageSetsTheSourceSizeThatBoundsTheOffsets)
{
    auto p = pw::makeRef<Picture>();
    p->SetImage(bitmap(640, 480));
    EXPECT_EQ(p->SourceWidth(), 640);
    EXPECT_EQ(p->SourceHeight(), 480);
    // With a width of 640 the highest offset is 639. From 0, the value 700 is ignored and 0 stays;
    // 639 is taken; 640 is ignored and 639 stays; -5 is raised to 0.
    const std::pair<int32_t, int32_t> steps[] = {{700, 0}, {639, 639}, {640, 639}, {-5, 0}};
    for (const auto& [value, stored] : steps) {
        p->LetSourceX(value);
        EXPECT_EQ(p->SourceX(), stored);
    }
    p->LetSourceY(479);
    EXPECT_EQ(p->SourceY(), 479);
    p->LetSourceY(480);
    EXPECT_EQ(p->SourceY(), 479);

    p->SetImage(nullptr);
    EXPECT_EQ(p->SourceWidth(), 0);
    EXPECT_EQ(p->SourceHeight(), 0);
    // Without a bitmap only a negative offset has an effect.
    auto read = readPicture(bagOf({{"3", pw::Variant("1|1|0|0|7|9")}}));
    // The record gives a source size of 0 by 0, so 3 is out of range and ignored, while the 7 that
    // was read stays until a negative value sets it to 0.
    read->LetSourceX(3);
    EXPECT_EQ(read->SourceX(), 7);
    read->LetSourceX(-1);
    EXPECT_EQ(read->SourceX(), 0);
}

TEST(Picture, ValidityFollowsTheSourceType)
{
    struct Case {
        int32_t type;
        const char* value;
        bool withImage;
        bool valid;
    };
    // A pasted picture is valid when it has an image. A file picture is judged by its path alone:
    // an image does not help a.jpg, and /abs/x.jpg passes although this test makes no such file.
    // Web, FTP and unknown sources are invalid even with an image.
    const Case cases[] = {
        {qoSrcClipboard, "", true, true},
        {qoSrcClipboard, "", false, false},
        {qoSrcFile, "a.jpg", true, false},
        // A drive path, or anything else holding ":", names no file here.
        {qoSrcFile, "D:\\x.jpg", false, false},
        {qoSrcFile, "E:\\pics\\a.png", false, false},
        {qoSrcFile, "../outside.png", false, false},
        {qoSrcFile, "..\\..\\x.png", false, false},
        {qoSrcFile, "/abs/x.jpg", false, true},
        {qoSrcFile, "", true, false},
        {qoSrcAutoFile, "p.jpg", false, false},
        {qoSrcAutoFile, "D:\\x.jpg", false, false},
        {qoSrcAutoFile, "c:/x.jpg", false, false},
        {qoSrcAutoFile, "/abs/x.jpg", false, true},
        {qoSrcAutoFile, "", false, false},
        {qoSrcUnknown, "", true, false},
        {qoSrcHttp, "http://h/x.jpg", true, false},
        {qoSrcFtp, "ftp://h/x.jpg", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        auto p = pw::makeRef<Picture>();
        if (c.withImage) p->SetImage(bitmap(2, 2));
        p->Url()->Init(c.type, QString::fromLatin1(c.value));
        EXPECT_EQ(p->IsValid(), c.valid);
        // The image type follows the source type and ignores whether an image is held, as the two
        // clipboard cases show.
        EXPECT_EQ(p->ImageType(), c.type == qoSrcClipboard ? qoImageStandard : qoImageUnKnown);
    }
}

TEST_F(PictureSave, WritesAPastedImageOnceAndReplacesItsOwnFile)
{
    auto p = pasted();
    p->SaveIt(designer_);
    QStringList files = jpegsIn(autopath_);
    ASSERT_EQ(files.size(), 1);
    const QString first = autopath_ + files[0];
    EXPECT_TRUE(files[0].startsWith(u'{') && files[0].endsWith(QStringLiteral("}.jpg")));
    // Decoding the file proves that it holds a real image of the pasted size and not just a name
    // in the folder.
    QImage decoded(first);
    EXPECT_EQ(decoded.size(), QSize(64, 48));
    EXPECT_EQ(p->Url()->SourceType(), qoSrcAutoFile);
    EXPECT_EQ(p->Url()->value(), first);
    EXPECT_FALSE(p->IsChanged());
    EXPECT_TRUE(p->Image());

    // The first save cleared the changed flag, so this one writes no second file.
    p->SaveIt(designer_);
    EXPECT_EQ(jpegsIn(autopath_), files);

    p->SetImage(bitmap(10, 20));
    p->Url()->SetValue(qoSrcClipboard, {});
    p->MarkChanged(true);
    p->SaveIt(designer_);
    files = jpegsIn(autopath_);
    ASSERT_EQ(files.size(), 1);
    // The second paste gets a new file name and the first file is removed, so the count stays at
    // one while the name differs.
    EXPECT_NE(autopath_ + files[0], first);
    EXPECT_EQ(p->Url()->value(), autopath_ + files[0]);
    EXPECT_EQ(QImage(p->Url()->value()).size(), QSize(10, 20));

    auto unchanged = pasted();
    unchanged->MarkChanged(false);
    unchanged->SaveIt(designer_);
    EXPECT_EQ(jpegsIn(autopath_), files);
    EXPECT_EQ(unchanged->Url()->SourceType(), qoSrcClipboard);
}

TEST_F(PictureSave, FailuresChangeNothing)
{
    // A provider without a root has no auto folder: nothing goes into the
    // working folder.
    auto p = pasted();
    auto rootless = pw::makeRef<Designer>(pw::makeRef<DataProvider>());
    EXPECT_EQ(errorOf([&] { p->SaveIt(rootless); }), 76);
    EXPECT_EQ(p->Url()->SourceType(), qoSrcClipboard);
    EXPECT_TRUE(p->IsChanged());

    // A file in the way of the auto folder: the write fails and the old
    // automatic file stays.
    p->SaveIt(designer_);
    // This save must succeed first: it gives the picture an old automatic file that the failing
    // save below could lose.
    const QString old = p->Url()->value();
    ASSERT_TRUE(QFile::exists(old));
    // An ordinary file takes the place of the data root, so no auto folder can be made beneath it.
    const QString blocked = fileAt(dir_.path() + QStringLiteral("/"), QStringLiteral("blocked"));
    auto broken = pw::makeRef<DataProvider>();
    broken->LoadPath(blocked);
    p->Url()->SetValue(qoSrcClipboard, {});
    p->MarkChanged(true);
    EXPECT_EQ(errorOf([&] { p->SaveIt(pw::makeRef<Designer>(broken)); }), 75);
    EXPECT_TRUE(QFile::exists(old));
    EXPECT_TRUE(p->IsChanged());
    EXPECT_EQ(p->Url()->SourceType(), qoSrcClipboard);
    // After the failure the picture still has its clipboard type, its changed flag and the name of
    // its old file, the state it had before the attempt.
    EXPECT_EQ(p->SavedUrl()->value(), old);
}

TEST_F(PictureSave, DeletesOnlyItsOwnReplacedFile)
{
    const QString outside = fileAt(dir_.path() + QStringLiteral("/other/"), QStringLiteral("keep.jpg"));
    // This file lies below the auto folder but not directly in it, and that is enough for a save
    // to leave it alone.
    const QString nested = fileAt(autopath_ + QStringLiteral("sub/"), QStringLiteral("keep.jpg"));
    for (const QString& named : {outside, nested}) {
        SCOPED_TRACE(qPrintable(named));
        auto p = pasted();
        // Records the file as the picture's former one, the candidate for removal, while Url keeps
        // its clipboard type until the save.
        p->SetSource(true, qoSrcAutoFile, named);
        p->SaveIt(designer_);
        EXPECT_TRUE(QFile::exists(named));
        EXPECT_EQ(p->Url()->SourceType(), qoSrcAutoFile);
    }

    // The file the picture names now is never the one it replaced.
    const QString current = fileAt(autopath_, QStringLiteral("{CURRENT}.jpg"));
    auto p = pw::makeRef<Picture>();
    p->Url()->SetValue(qoSrcAutoFile, current);
    // Former and present file are the same here. Removing it would leave the Url pointing at
    // nothing, so the save has to compare the two first.
    p->SetSource(true, qoSrcAutoFile, current);
    p->SaveIt(designer_);
    EXPECT_TRUE(QFile::exists(current));
    EXPECT_FALSE(p->IsChanged());

    // A cleared picture writes nothing and removes its former file.
    auto cleared = pw::makeRef<Picture>();
    cleared->SetSource(true, qoSrcAutoFile, current);
    cleared->Url()->SetValue(qoSrcUnknown, {});
    cleared->SaveIt(designer_);
    // The same file survived the save above; it goes now because the picture's Url no longer names
    // it.
    EXPECT_FALSE(QFile::exists(current));
}

TEST(Picture, CopiesShareOrDropTheImage)
{
    auto p = pasted();
    p->Children()->Add(object());
    auto shallow = pw::refCast<Picture>(p->Clone());
    ASSERT_TRUE(shallow);
    // Both copies refer to one image object, while the Url and the children are separate, so
    // editing those on the copy leaves the original as it was.
    EXPECT_EQ(shallow->Image(), p->Image());
    EXPECT_EQ(shallow->GUID(), p->GUID());
    EXPECT_FALSE(shallow->Url() == p->Url());
    EXPECT_FALSE(shallow->Children() == p->Children());
    EXPECT_TRUE(shallow->IsChanged());

    // Passing false drops the image and the changed flag. The copy still has the clipboard type,
    // and without an image that makes it invalid. The GUID stays, so it does not tell a copy from
    // its original.
    auto deep = pw::refCast<Picture>(p->Clone(false));
    ASSERT_TRUE(deep);
    EXPECT_FALSE(deep->Image());
    EXPECT_FALSE(deep->IsValid());
    EXPECT_FALSE(deep->IsChanged());
    EXPECT_EQ(deep->GUID(), p->GUID());
}

TEST(Picture, ChangeSetsApplyTheImageFirst)
{
    auto p = pw::makeRef<Picture>();
    p->SetImage(bitmap(640, 480));
    // Comparing with an object of another kind gives an empty set rather than an error.
    EXPECT_EQ(p->CompareChanges(pw::makeRef<Text>(), false)->Count(), 0);
    auto wider = pw::refCast<Picture>(p->Clone());
    wider->LetWidth(99);
    // A different width is not recorded: the set leaves the size on the page out.
    EXPECT_EQ(p->CompareChanges(wider, false)->Count(), 0);
    auto offset = pw::refCast<Picture>(p->Clone());
    offset->LetSourceX(5);
    auto one = p->CompareChanges(offset, false);
    ASSERT_EQ(one->Count(), 1);
    EXPECT_EQ(one->Item(0).PropName, QStringLiteral("SourceX"));
    // The set remembers the picture that made the comparison, not the one it was compared with.
    EXPECT_EQ(one->WsObj(), pw::Ref<IWSObject>(p));

    // An empty image value keeps the image: the Url record clears it.
    auto cleared = pw::refCast<Picture>(p->Clone());
    cleared->SetImage(nullptr);
    cleared->Url()->SetValue(qoSrcUnknown, {});
    const auto old = p->Image();
    EXPECT_TRUE(p->ApplyChanges(p->CompareChanges(cleared, false)));
    EXPECT_EQ(p->Image(), old);
    // The source size stays with the kept image, although the cleared copy reports 0 by 0.
    EXPECT_EQ(p->SourceWidth(), 640);

    auto replaced = pw::refCast<Picture>(p->Clone());
    const auto next = bitmap(200, 100);
    replaced->SetImage(next);
    // An offset is checked against the size of the image held at that moment, so the image goes in
    // first; 150 fits the new width of 200.
    replaced->LetSourceX(150);
    auto set = p->CompareChanges(replaced, false);
    EXPECT_TRUE(p->ApplyChanges(set));
    EXPECT_EQ(p->Image(), next);
    EXPECT_EQ(p->SourceWidth(), 200);
    EXPECT_EQ(p->SourceHeight(), 100);
    EXPECT_EQ(p->SourceX(), 150);
    // The same set serves to undo, so it has to hold the old values beside the new ones: image,
    // size and offset all return.
    EXPECT_TRUE(p->CancelApplyChanges(set));
    EXPECT_EQ(p->Image(), old);
    EXPECT_EQ(p->SourceWidth(), 640);
    EXPECT_EQ(p->SourceHeight(), 480);
    EXPECT_EQ(p->SourceX(), 0);
    // A set with no changes reports false.
    EXPECT_FALSE(p->ApplyChanges(pw::makeRef<pPropChanges>()));
}

TEST(Picture, RebirthCopiesTheNamedParts)
{
    auto source = pw::makeRef<Picture>();
    source->SetImage(bitmap(640, 480));
    // Comes after SetImage, since without a source size the offset 10 would be ignored.
    source->LetSourceX(10);
    source->Url()->Init(qoSrcFile, QStringLiteral("/s.jpg"));
    source->LetBackColor(5);
    source->LetBorderWidth(3);
    source->LetClearMask(false);
    source->LetLayoutMode(qoPicLModeNormal);
    source->LetUseGDIPlus(false);
    source->SetRect(1, 2, 3, 4);

    auto content = pw::makeRef<Picture>();
    // The content part brings the Url, the image, its source size and the offset. Colour, border,
    // mask and rectangle stay at the defaults of a new picture, such as -1 and 0.
    content->Rebirth2(source, qoWOCPartContent);
    EXPECT_EQ(content->Url()->value(), QStringLiteral("/s.jpg"));
    EXPECT_EQ(content->SourceWidth(), 640);
    EXPECT_EQ(content->SourceX(), 10);
    EXPECT_EQ(content->Image(), source->Image());
    EXPECT_EQ(content->BackColor(), -1);
    EXPECT_EQ(content->BorderWidth(), 0);
    EXPECT_TRUE(content->ClearMask());
    EXPECT_EQ(content->Width(), 0);

    auto style = pw::makeRef<Picture>();
    // The style part is the counterpart: colour, border, mask, layout and drawing choice come
    // over, the image does not.
    style->Rebirth2(source, qoWOCPartStyle);
    EXPECT_EQ(style->BackColor(), 5);
    EXPECT_EQ(style->BorderWidth(), 3);
    EXPECT_FALSE(style->ClearMask());
    EXPECT_EQ(style->LayoutMode(), qoPicLModeNormal);
    EXPECT_FALSE(style->UseGDIPlus());
    EXPECT_FALSE(style->Image());

    // IWSObject.Rebirth does nothing; the picture's own copies the record.
    auto whole = pw::makeRef<Picture>();
    // The type of the reference decides which Rebirth runs, so the same object called through its
    // base takes nothing over.
    pw::Ref<IWSObject>(whole)->Rebirth(source);
    EXPECT_FALSE(whole->Image());
    whole->Rebirth(source);
    EXPECT_EQ(whole->Image(), source->Image());
    // Unlike Clone, this shares the Url object itself, so a later change to it shows in both
    // pictures.
    EXPECT_EQ(whole->Url(), source->Url());
}

TEST(PictureKind, AFormatOnlyComparisonRecordsTheStyleOnly)
{
    auto sibling = pw::makeRef<Picture>();
    sibling->LetName(QStringLiteral("mine"));
    sibling->Url()->SetValue(qoSrcFile, QStringLiteral("/pictures/mine.png"));
    sibling->SetImage(bitmap(4, 4));
    const pw::Ref<pw::Picture> ownImage = sibling->Image();
    auto edited = pw::makeRef<Picture>();
    edited->LetName(QStringLiteral("theirs"));
    edited->Url()->SetValue(qoSrcFile, QStringLiteral("/pictures/theirs.png"));
    edited->LetIsChanged(true);
    edited->SetImage(bitmap(8, 8, Qt::blue));
    edited->LetBorderColor(0x00FF00);
    edited->LetBorderWidth(3);
    edited->LetLayoutMode(2);

    // Passing true limits the comparison to formatting, though the two pictures also differ in
    // name, Url, changed flag and image.
    const pw::Ref<pPropChanges> format = sibling->CompareChanges(edited, true);
    QStringList names;
    for (int32_t i = 0; i < format->Count(); ++i) names << format->Item(i).PropName;
    EXPECT_EQ(names, (QStringList{"BorderColor", "BorderWidth", "LayoutMode"}));
    // After this the sibling looks like the edited picture but must still show its own content,
    // which is why its image was kept aside above.
    sibling->ApplyChanges(format);
    EXPECT_EQ(sibling->BorderColor(), 0x00FF00);
    EXPECT_EQ(sibling->Name(), QStringLiteral("mine"));
    EXPECT_EQ(sibling->Url()->value(), QStringLiteral("/pictures/mine.png"));
    EXPECT_EQ(sibling->Image(), ownImage);

    // The whole comparison still takes everything.
    QStringList all;
    // The formatting was applied by now, so what is left to find is mainly the content. The check
    // asks that these four names are present, not that they are the whole list.
    const pw::Ref<pPropChanges> whole = sibling->CompareChanges(edited, false);
    for (int32_t i = 0; i < whole->Count(); ++i) all << whole->Item(i).PropName;
    for (const char* n : {"Name", "IsChanged", "Url", "Image"}) EXPECT_TRUE(all.contains(QLatin1String(n))) << n;
}
