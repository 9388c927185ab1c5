// Property, link and page-property edits: what they change, what they
// record and what undo and redo give back.

#include "DesignerEdit.h"

#include "sheetcraft/designer/ContentCommands.h"
#include "sheetcraft/model/PropGrid.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/Url.h"

#include "layerdeck/layers/Enums.h"

#include <QImage>

using namespace designertest;

namespace {

// One grid row, as the host's property grid hands it to a kind's hook.
class GridRow : public IPropNode {
public:
    GridRow(QString n, pw::Variant v) : name_(std::move(n)), value_(std::move(v)) {}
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
    void Setvalue(const pw::Variant& v) override { value_ = v; }

private:
    QString name_;
    pw::Variant value_;
};

pw::Ref<pw::Picture> propSolidImage(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return pw::Picture::fromImage(image);
}

struct PropertyEdit : DesignerEdit {
    // Texts A, B, C, picture P and Q, button K.
    void loadMixed(int32_t mode = qoEdit)
    {
        auto p = emptyPage(QStringLiteral("P"));
        p->Children()->Add(textObject("A", 10, 10));
        p->Children()->Add(textObject("B", 200, 10));
        p->Children()->Add(textObject("C", 10, 200));
        auto pic = pictureObject("P", 300, 300);
        pic->Url()->SetValue(qoSrcClipboard, {});
        pic->SetImage(propSolidImage(4, 4, Qt::red));
        p->Children()->Add(pic);
        auto q = pictureObject("Q", 400, 300);
        q->Url()->SetValue(qoSrcFile, QStringLiteral("/nowhere/q.png"));
        q->SetImage(propSolidImage(6, 6, Qt::green));
        p->Children()->Add(q);
        p->Children()->Add(buttonObject("K", 500, 10));
        load(p, mode);
    }
    pw::Ref<Text> text(const char* n) { return pw::refCast<Text>(object(n)); }
    pw::Ref<Picture> picture(const char* n) { return pw::refCast<Picture>(object(n)); }
    void edit(const char* n, const std::function<void(IWSObject&)>& change, bool brothers = false)
    {
        const pw::Ref<IWSObject> copy = object(n)->Clone(true);
        change(*copy);
        ui->SetContent(layer(n)->Parent(), layer(n), object(n), pw::Variant(copy), brothers);
    }
};

TEST_F(PropertyEdit, AnEditWithNoDifferenceRecordsNothing)
{
    loadMixed();
    select({"P"});
    const QStringList before = normalRecords(*layer("P"));
    edit("P", [](IWSObject&) {});
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(normalRecords(*layer("P")), before);
    EXPECT_FALSE(page->IsChanged());
}

TEST_F(PropertyEdit, EveryTextEditIsOneCommandThatRedraws)
{
    loadMixed();
    select({"A"});
    edit("A", [](IWSObject&) {});  // the base entry is always there
    ASSERT_EQ(list->Count(), 1);
    edit("A", [](IWSObject& o) { o.LetBackColor(0x123456); });
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(last()->GetType(), qoURWsObjPropChanges);
    EXPECT_EQ(last()->UnDoTip(), QStringLiteral("撤销 属性改变\r\n"));
    EXPECT_EQ(last()->ReDoTip(), QStringLiteral("重做 属性改变\r\n"));
    EXPECT_EQ(text("A")->BackColor(), 0x123456);
    ui->UnDo();
    EXPECT_NE(text("A")->BackColor(), 0x123456);
    ui->ReDo();
    EXPECT_EQ(text("A")->BackColor(), 0x123456);
}

TEST_F(PropertyEdit, FormatGoesToSelectedTextsOnly)
{
    loadMixed();
    select({"C", "A", "B", "P"});
    const int32_t cFore = text("C")->ForeColor();
    const pw::Ref<pw::Picture> pImage = picture("P")->Image();
    const int32_t pBorder = picture("P")->BorderColor();
    edit("A", [](IWSObject& o) {
        auto& t = dynamic_cast<Text&>(o);
        t.LetForeColor(0x0000FF);
        t.LetBorderColor(0x00FF00);
        t.LetText(QStringLiteral("changed"));
    }, true);
    EXPECT_EQ(text("A")->GetText(), QStringLiteral("changed"));
    EXPECT_EQ(text("B")->ForeColor(), 0x0000FF);
    EXPECT_EQ(text("B")->BorderColor(), 0x00FF00);
    EXPECT_EQ(text("B")->GetText(), QStringLiteral("B"));
    EXPECT_EQ(text("C")->ForeColor(), cFore);  // first-selected
    EXPECT_EQ(picture("P")->BorderColor(), pBorder);
    EXPECT_EQ(picture("P")->Image(), pImage);
    ASSERT_EQ(list->Count(), 1);
    // A's own set, then the format sets of A (only its base entry) and B.
    EXPECT_EQ(pw::refCast<pRDPropChanges>(last())->SetCount(), 3);
    ui->UnDo();
    EXPECT_NE(text("B")->ForeColor(), 0x0000FF);
    EXPECT_EQ(text("A")->GetText(), QStringLiteral("A"));
}

TEST_F(PropertyEdit, FormatGoesToSiblingPicturesWithoutTheirContent)
{
    loadMixed();
    select({"A", "P", "Q"});
    const pw::Ref<pw::Picture> qImage = picture("Q")->Image();
    edit("P", [](IWSObject& o) { o.LetBorderColor(0xFF00FF); }, true);
    EXPECT_EQ(picture("Q")->BorderColor(), 0xFF00FF);
    EXPECT_EQ(picture("Q")->Name(), QStringLiteral("Q"));
    EXPECT_EQ(picture("Q")->Url()->value(), QStringLiteral("/nowhere/q.png"));
    EXPECT_EQ(picture("Q")->Image(), qImage);
}

TEST_F(PropertyEdit, AButtonTouchesNoSibling)
{
    loadMixed();
    select({"A", "K", "B"});
    const int32_t bBorder = text("B")->BorderColor();
    edit("K", [](IWSObject& o) { o.LetBorderColor(0x0F0F0F); }, true);
    EXPECT_EQ(object("K")->BorderColor(), 0x0F0F0F);
    EXPECT_EQ(text("B")->BorderColor(), bBorder);
}

TEST_F(PropertyEdit, InViewModeTheEditAppliesUnrecorded)
{
    loadMixed(qoView);
    edit("A", [](IWSObject& o) { o.LetBackColor(0x222222); });
    EXPECT_EQ(text("A")->BackColor(), 0x222222);
    EXPECT_EQ(list->Count(), 0);
}

TEST(PropertyCommands, UndoCancelsTheLastSetFirst)
{
    // Two sets touching one object: 1 → 2, then 2 → 3.
    auto t = textObject("T");
    t->LetForeColor(1);
    std::vector<pw::Ref<pPropChanges>> sets;
    for (int32_t next : {2, 3}) {
        auto copy = pw::refCast<Text>(t->Clone(true));
        copy->LetForeColor(next);
        sets.push_back(t->CompareChanges(copy, true));
        t->ApplyChanges(sets.back());
    }
    auto command = pw::makeRef<pRDPropChanges>();
    command->Init({}, QString(), 2, sets);
    command->DoIt(true);
    EXPECT_EQ(t->ForeColor(), 1);
    command->DoIt(false);
    EXPECT_EQ(t->ForeColor(), 3);
}

TEST_F(PropertyEdit, ClearingTheBackgroundIsOneUndoableEdit)
{
    auto p = emptyPage(QStringLiteral("P"));
    auto background = pw::refCast<Picture>(p->Image());
    background->Url()->SetValue(qoSrcClipboard, {});
    background->LetIsChanged(true);
    background->SetImage(propSolidImage(8, 8, Qt::blue));
    const pw::Ref<pw::Picture> image = background->Image();
    load(p);
    ui->ClearPageImage();
    ASSERT_EQ(list->Count(), 1);
    EXPECT_FALSE(background->IsValid());
    EXPECT_EQ(background->Url()->SourceType(), qoSrcUnknown);
    EXPECT_TRUE(background->IsChanged());
    ui->UnDo();
    EXPECT_EQ(background->Image(), image);
    EXPECT_TRUE(background->IsValid());
    EXPECT_EQ(background->Url()->SourceType(), qoSrcClipboard);
    EXPECT_TRUE(background->IsChanged());
    // Nothing valid to clear: nothing happens.
    ui->ReDo();
    ui->ClearPageImage();
    EXPECT_EQ(list->Count(), 1);
}

TEST_F(PropertyEdit, AGridEditOfATextIsOneCommandOnTheList)
{
    loadMixed();
    select({"A"});
    auto row = pw::makeRef<GridRow>(QStringLiteral("背景色"), pw::Variant(int32_t(0x445566)));
    text("A")->PlPropertyChanged(ui, layer("A"), row);
    EXPECT_EQ(text("A")->BackColor(), 0x445566);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(last()->GetType(), qoURWsObjPropChanges);
}

TEST_F(PropertyEdit, SettingALinkIsOneCommandKeepingBothLinks)
{
    loadMixed();
    select({"A"});
    const pw::Ref<SuperLink> old = object("A")->SuperLink();
    const auto fresh = modCreator::NewSuperLink(qoSLAPrev, {});
    ui->SetSuperLink(layer("A"), fresh);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(last()->UnDoTip(), QStringLiteral("撤销 设置超级链接\r\n"));
    EXPECT_EQ(last()->ReDoTip(), QStringLiteral("重做 设置超级链接\r\n"));
    EXPECT_EQ(object("A")->SuperLink(), fresh);
    EXPECT_EQ(old->Action(), qoSLANone);
    ui->UnDo();
    EXPECT_EQ(object("A")->SuperLink(), old);
    EXPECT_EQ(layer("A")->MousePointer(), layerdeck::qoMPDefault);
    ui->ReDo();
    EXPECT_EQ(object("A")->SuperLink(), fresh);
    EXPECT_EQ(layer("A")->MousePointer(), layerdeck::qoMPHand);
    EXPECT_TRUE(layer("A")->TooltipText().contains(QStringLiteral("回上一页")));
}

TEST_F(PropertyEdit, LinksInViewModeOrWithoutAnObjectRecordNothing)
{
    loadMixed(qoView);
    ui->SetSuperLink2(layer("B"), qoSLALaunchAFile, QStringLiteral("/x/y.pg"));
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(object("B")->SuperLink()->Url()->SourceType(), qoSrcFile);
    EXPECT_EQ(object("B")->SuperLink()->Url()->value(), QStringLiteral("/x/y.pg"));
    auto bare = ui->Layer()->AppendChild(QStringLiteral("bare"), 0, 0, 5, 5, false);
    ui->SetSuperLink2(bare, qoSLAPrev, {});
    EXPECT_EQ(list->Count(), 0);
}

TEST_F(PropertyEdit, AChangedLinkOfALayerThatIsGoneChangesNothing)
{
    loadMixed();
    select({"A"});
    const pw::Ref<SuperLink> old = object("A")->SuperLink();
    ui->SetSuperLink2(layer("A"), qoSLAPrev, {});
    const pw::Ref<IWSObject> a = object("A");
    select({"A"});
    ws()->DeleteSelectedDirectly(false);
    select({"B"});
    const pw::Ref<SuperLink> bLink = object("B")->SuperLink();
    ui->UnDo();
    EXPECT_EQ(object("B")->SuperLink(), bLink);
    EXPECT_NE(a->SuperLink(), old);
}

TEST(LinkTooltips, PictureShowsItsAddressTextWithoutLinkShowsNothing)
{
    auto pic = pictureObject("P");
    pic->Url()->SetValue(qoSrcFile, QStringLiteral("/pics/a.png"));
    auto ly = pw::makeRef<layerdeck::qoLayer>();
    pRDChangeSuperLink::RefreshLinkTooltip(pic, ly);
    EXPECT_EQ(ly->TooltipText(), QStringLiteral("资源地址:/pics/a.png\r\n"));
    EXPECT_EQ(ly->TooltipTitle(), QStringLiteral("资源及超级链接概况"));
    EXPECT_EQ(ly->MousePointer(), layerdeck::qoMPHand);
    auto text = textObject("T");
    pRDChangeSuperLink::RefreshLinkTooltip(text, ly);
    EXPECT_EQ(ly->MousePointer(), layerdeck::qoMPDefault);
    EXPECT_TRUE(ly->TooltipText().isEmpty());
    EXPECT_TRUE(ly->TooltipTitle().isEmpty());
}

// Page properties.

TEST_F(PropertyEdit, PagePropertiesRecordWhatChanged)
{
    loadMixed();
    const int32_t colour = page->Image()->BackColor();
    ui->SetPageProperty(page->Caption(), page->Memo(), 800, 600, colour);
    EXPECT_EQ(list->Count(), 0);
    for (auto [w, h] : {std::pair{0, 600}, std::pair{800, 0}}) {
        ui->SetPageProperty(page->Caption(), QStringLiteral("memo"), w, h, 0x010203);
        ui->SetPageProperty(QString(), QStringLiteral("memo"), 800, 600, 0x010203);
    }
    EXPECT_EQ(page->Memo(), QString());
    EXPECT_EQ(page->Image()->BackColor(), colour);
    EXPECT_EQ(list->Count(), 0);

    const int captionsBefore = int(host->captions().size());
    const QStringList drawnBefore = normalRecords(*ui->Layer());
    ui->SetPageProperty(page->Caption(), page->Memo(), 800, 600, 0x0A0B0C);
    EXPECT_NE(normalRecords(*ui->Layer()), drawnBefore);  // the page layer is drawn anew
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(pw::refCast<pRDPagePropChange>(last())->ChangeCount(), 1);
    EXPECT_EQ(last()->UnDoTip(), QStringLiteral("撤销 页面属性设置"));
    EXPECT_EQ(last()->ReDoTip(), QStringLiteral("重做 页面属性设置"));
    EXPECT_EQ(last()->LeftPos(), -1);
    EXPECT_EQ(page->Image()->BackColor(), 0x0A0B0C);
    ui->UnDo();
    EXPECT_EQ(page->Image()->BackColor(), colour);
    EXPECT_EQ(int(host->captions().size()), captionsBefore);

    ui->SetPageProperty(QStringLiteral("p"), QStringLiteral("m"), 800, 600, colour);  // case differs
    EXPECT_EQ(page->Caption(), QStringLiteral("p"));
    EXPECT_EQ(host->Caption(), QStringLiteral("p"));
    EXPECT_EQ(pw::refCast<pRDPagePropChange>(last())->ChangeCount(), 2);
    ui->UnDo();
    EXPECT_EQ(page->Caption(), QStringLiteral("P"));
    EXPECT_EQ(page->Memo(), QString());
    EXPECT_EQ(host->Caption(), QStringLiteral("P"));
}

TEST_F(PropertyEdit, PagePropertiesInViewModeApplyUnrecorded)
{
    loadMixed(qoView);
    ui->SetPageProperty(QStringLiteral("New"), QStringLiteral("m"), 800, 600, 0x111111);
    EXPECT_EQ(page->Caption(), QStringLiteral("New"));
    EXPECT_EQ(page->Image()->BackColor(), 0x111111);
    EXPECT_EQ(list->Count(), 0);
}

}  // namespace
