// Content edits undone and redone, pinned byte for byte: a page saved
// before a sequence, after it, after undoing it all and after redoing it
// all.

#include "DesignerEdit.h"
#include "SavedItems.h"

#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/PropGrid.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/modCreator.h"

#include "PageDump.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

using namespace designertest;

namespace {

// A property grid row reduced to what an edit needs: a name and a value. The other getters return
// empty values or 0, and the other setters drop what they are given.
class RoundTripRow : public IPropNode {
public:
    RoundTripRow(QString n, pw::Variant v) : name_(std::move(n)), value_(std::move(v)) {}
    void AddEnum(const pw::Variant&, const QString&) override {}
    QString Category() override { return {}; }
    void LetCategory(const QString&) override {}
    pw::Ref<IPropNodes> Children() override { return {}; }
    void ClearEnums() override {}
    QString Description() override { return {}; }
    void LetDescription(const QString&) override {}
    QString Name() override { return name_; }
    void LetName(const QString& v) override { name_ = v; }
    int32_t PropType() override { return 0; }
    void LetPropType(int32_t) override {}
    pw::Variant value() override { return value_; }
    void Letvalue(const pw::Variant& v) override { value_ = v; }
    // Let and Set store into the same field, so the value is kept whichever of the two a caller
    // uses.
    void Setvalue(const pw::Variant& v) override { value_ = v; }

private:
    QString name_;
    pw::Variant value_;
};

// Each edit is a method without parameters or result, so that the test can keep them in one table
// of member pointers and run them all alike.
struct ContentRoundTrip : DesignerEdit {
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    // The clipboard is reached through uiStatic and not through the fixture, so what the cut and
    // copy edits put there would otherwise outlast the test.
    ~ContentRoundTrip() override { uiStatic()->ClipBoard()->Clear(); }

    void gridEdit()
    {
        select({"B"});
        // The row is named by its Chinese caption, which means background colour, and carries the
        // new colour as its value.
        auto row = pw::makeRef<RoundTripRow>(QStringLiteral("背景色"), pw::Variant(int32_t(0x336699)));
        pw::refCast<Text>(object("B"))->PlPropertyChanged(ui, layer("B"), row);
    }
    void formatCopy()
    {
        select({"A", "B", "C", "P"});
        // The new colours are set on a clone, so A itself is still unchanged when SetContent
        // receives both. A is selected first, with B, C and the picture as the further targets.
        const pw::Ref<IWSObject> copy = object("A")->Clone(true);
        pw::refCast<Text>(copy)->LetForeColor(0x0000CC);
        copy->LetBorderColor(0x00CC00);
        ui->SetContent(layer("A")->Parent(), layer("A"), object("A"), pw::Variant(copy), true);
    }
    // The memo is handed back as it is and 800 by 600 is the size emptyPage gives, so only the
    // caption and the colour differ.
    void pageProperties() { ui->SetPageProperty(QStringLiteral("Renamed"), page->Memo(), 800, 600, 0x102030); }
    void clearBackground() { ui->ClearPageImage(); }
    void link() { ui->SetSuperLink2(layer("C"), qoSLAPrev, {}); }
    void insertEach()
    {
        ws()->ClearSelection(false);
        for (int32_t kind : {qoIWSButton, qoIWSText, qoIWSPicture, qoIWSHotArea}) ui->NewWsObject(kind);
    }
    void deleteMiddle()
    {
        // A and E stay on either side, so undo has to put three neighbours back between them in
        // their old order.
        select({"B", "C", "D"});
        ui->Delete();
    }
    void cutPaste()
    {
        // B and D are not neighbours: C stays between them, and undo has to return each to its own
        // place.
        select({"B", "D"});
        ui->Cut();
        ui->Paste();
    }
    void copyPasteTwice()
    {
        select({"A", "E"});
        ui->Copy();
        ui->Paste();
        ui->Paste();
    }
    void selectAllDelete()
    {
        ws()->ClearSelection(false);
        ui->SelectAll();
        ui->Delete();
    }
};


}  // namespace

// All cases share one designer and one list. Each builds a page, edits it, and saves it at four
// points for comparison.
TEST_F(ContentRoundTrip, UndoingEverySequenceSavesTheOriginalAndRedoingSavesTheEdited)
{
    using Edit = void (ContentRoundTrip::*)();
    // A new edit needs only an entry here, provided it records at least one command and changes
    // the saved page.
    const std::pair<const char*, Edit> cases[] = {
        {"a grid edit of a text", &ContentRoundTrip::gridEdit},
        {"a format copy to two texts and a picture", &ContentRoundTrip::formatCopy},
        {"page caption and colour", &ContentRoundTrip::pageProperties},
        {"clearing the background", &ContentRoundTrip::clearBackground},
        {"a link", &ContentRoundTrip::link},
        {"an insertion of each kind", &ContentRoundTrip::insertEach},
        {"a delete of three in the middle", &ContentRoundTrip::deleteMiddle},
        {"a cut and paste", &ContentRoundTrip::cutPaste},
        {"a copy and two pastes", &ContentRoundTrip::copyPasteTwice},
        {"select all then delete", &ContentRoundTrip::selectAllDelete},
    };
    // One small image serves both as the page background, which gives clearBackground something to
    // clear, and as the content of picture P.
    const QString backgroundFile = path(QStringLiteral("back.png"));
    QImage back(8, 8, QImage::Format_RGB32);
    back.fill(Qt::yellow);
    ASSERT_TRUE(back.save(backgroundFile, "PNG"));
    int n = 0;
    for (const auto& [what, edit] : cases) {
        SCOPED_TRACE(what);
        // Drops the records of the case before, which would otherwise be counted below and undone
        // against the wrong page.
        list->Clear();
        const QString source = path(QStringLiteral("source%1.pg").arg(n));
        auto p = emptyPage(QStringLiteral("P"));
        auto provider = pw::makeRef<DataProvider>();
        provider->LoadPath(path(QStringLiteral("data")));
        p->SetDataProvider(provider);
        p->Image()->Url()->SetValue(qoSrcFile, backgroundFile);
        int32_t x = 10;
        // The texts start at 10, 70, 130, 190 and 250. Each is 50 wide, so 10 stays free between
        // neighbours.
        for (const char* name : {"A", "B", "C", "D", "E"}) {
            p->Children()->Add(textObject(name, x, 10, 50, 20));
            x += 60;
        }
        auto picture = pictureObject("P", 10, 100, 8, 8);
        picture->Url()->SetValue(qoSrcFile, backgroundFile);
        p->Children()->Add(picture);
        modCreator::writePageFile(source, p);
        // The edits work on the page as read back from its file, with the same provider, and not
        // on the objects built above.
        const auto read = modCreator::ReadPageFile(source, false, pw::Variant(pw::Ref<pw::Object>(provider)));
        ASSERT_TRUE(read);
        load(read);
        const QString s0 = path(QStringLiteral("s0-%1.pg").arg(n)), s1 = path(QStringLiteral("s1-%1.pg").arg(n));
        const QString s2 = path(QStringLiteral("s2-%1.pg").arg(n)), s3 = path(QStringLiteral("s3-%1.pg").arg(n));
        ASSERT_TRUE(ui->SaveAs(s0, true));
        (this->*edit)();
        // An edit may record several commands, so the number is taken from the list before any
        // undo. With 0 the loops would do nothing and the comparisons would prove nothing.
        const int32_t commands = list->Count();
        ASSERT_GT(commands, 0);
        ASSERT_TRUE(ui->SaveAs(s1, true));
        for (int32_t i = 0; i < commands; ++i) ui->UnDo();
        ASSERT_TRUE(ui->SaveAs(s2, true));
        for (int32_t i = 0; i < commands; ++i) ui->ReDo();
        ASSERT_TRUE(ui->SaveAs(s3, true));
        expectSameSavedFiles(s2, s0);
        expectSameSavedFiles(s3, s1);
        // The saved pages must differ before and after the edit, or an edit without effect would
        // pass.
        EXPECT_FALSE(savedItems(s1)[3].bytes == savedItems(s0)[3].bytes);
        ++n;
    }
}
