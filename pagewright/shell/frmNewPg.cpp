// The page and project properties dialog.

#include "pagewright/shell/frmNewPg.h"

#include "pagewright/shell/FormatArt.h"
#include "pagewright/shell/frmTextFormat.h"
#include "pagewright/winlib/Screen.h"

#include "layerdeck/layers/modDrawFuncs.h"
#include "layerdeck/layers/qoLabel.h"
#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "platform/Variant.h"
#include "platform/desktop/Settings.h"
#include "platform/desktop/cCommonDlg.h"
#include "platform/Picture.h"
#include "platform/StdFont.h"
#include "platform/widgets/CommandBar.h"
#include "platform/window/AdoptedWidget.h"
#include "platform/window/Dialogs.h"

#include <QCursor>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <cmath>

namespace pagewright::shell {

namespace {

namespace dialogs = pw::window::dialogs;

// Both StoredNumber and cmdOk_Click address the settings under this name, so changing it would
// orphan the defaults already saved.
const QString kApplication = QStringLiteral("Qo");
const QString kPropertiesTipTitle = QStringLiteral("提示");
constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kInfoIcon = 2;

// The static texts are a line of their font tall, with the labels'
// margins, so that no text is cut at its foot.
constexpr int kTextHeight = 20;
const Placeholder lbCaption{{16, 32, 89, kTextHeight}, QStringLiteral("标        题：")};
const Placeholder lbSize{{16, 56, 89, kTextHeight}, QStringLiteral("尺寸（像素）：")};
const QRect lbSlide{104, 56, 57, 17};
// From the slider's end to the dialog's right edge: the longest sizes
// still show whole.
const QRect lbSizeInfo{160, 56, 126, kTextHeight};
// These two boxes stand above lbWidth and lbHeight because the captions' places are computed from
// them, and constants in one source file are initialised in the order they are written.
const QRect txtWidthRect{128, 76, 57, 20};
const QRect txtHeightRect{210, 76, 57, 20};
// The size boxes' captions, each just before its box: two full-width
// characters of the dialog's font and the label's margins.
QRect captionBefore(const QRect& box) { return {box.left() - 26, box.top(), 26, kTextHeight}; }
// With the box at x 128, captionBefore starts the caption at 128 - 26 = 102, on the same top of
// 76, so moving a box moves its caption too.
const Placeholder lbWidth{captionBefore(txtWidthRect), QStringLiteral("宽：")};
const Placeholder lbHeight{captionBefore(txtHeightRect), QStringLiteral("高：")};
// The size label's font size, and the smallest a long size is set in.
constexpr double kSizeInfoPoints = 9, kSmallestSizeInfoPoints = 6;
const Placeholder lbBkColor{{16, 102, 89, kTextHeight}, QStringLiteral("背   景   色：")};
const QRect btnBkgColor{104, 102, 35, 18};
const QRect imgBkgColor{144, 98, 9, 25};
const Placeholder lbMemo{{16, 128, 89, kTextHeight}, QStringLiteral("备        注：")};
const QString kProjectCaptionLabel = QStringLiteral("项 目  名 称");

// A prefix followed by 1024 and 768 gives the prefix and then "1024×768".
QString sizeText(const QString& prefix, int32_t width, int32_t height)
{
    return prefix + QString::number(width) + QStringLiteral("×") + QString::number(height);
}

// A locked box is read-only rather than disabled, so its text can still be selected and copied;
// the grey base colour is what tells the user it is locked.
void setEditable(QLineEdit* box, bool editable)
{
    box->setReadOnly(!editable);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, editable ? QColor(Qt::white) : QColor(0xE0, 0xE0, 0xE0));
    box->setPalette(palette);
}

}  // namespace

// Makes the controls at fixed places, with the dialog as their Qt parent and owner, and wires them
// up. They hold no values yet: Init chooses the values and BuildLayers copies them into the boxes.
frmNewPg::frmNewPg(QWidget* parent) : LayeredDialog(QSize(kClientWidth, kClientHeight), parent)
{
    txtCaption_ = new QLineEdit(this);
    txtCaption_->setObjectName(QStringLiteral("txtCaption"));
    txtCaption_->setGeometry(104, 32, 169, 20);
    txtWidth_ = new QLineEdit(this);
    txtWidth_->setObjectName(QStringLiteral("txtWidth"));
    txtWidth_->setGeometry(txtWidthRect);
    txtHeight_ = new QLineEdit(this);
    txtHeight_->setObjectName(QStringLiteral("txtHeight"));
    txtHeight_->setGeometry(txtHeightRect);
    txtMemo_ = new QPlainTextEdit(this);
    txtMemo_->setObjectName(QStringLiteral("txtMemo"));
    txtMemo_->setGeometry(104, 128, 169, 60);
    txtMemo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtMemo_->setTabChangesFocus(true);
    cmdOk_ = new QPushButton(QStringLiteral("确定"), this);
    cmdOk_->setObjectName(QStringLiteral("cmdOk"));
    cmdOk_->setGeometry(168, 208, 49, 25);
    cmdOk_->setDefault(true);
    cmdCancel_ = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel_->setGeometry(224, 208, 49, 25);
    setTabOrder(txtCaption_, txtWidth_);
    setTabOrder(txtWidth_, txtHeight_);
    setTabOrder(txtHeight_, txtMemo_);
    setTabOrder(txtMemo_, cmdOk_);
    setTabOrder(cmdOk_, cmdCancel_);
    // Locked until Init knows the mode; it unlocks both boxes for a new page or project only.
    for (QLineEdit* box : {txtWidth_, txtHeight_}) setEditable(box, false);
    txtCaption_->installEventFilter(this);
    connect(cmdOk_, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    // Cancel only hides the dialog. Since accepted_ is not set, Answer then gives the empty
    // answer, whatever was typed or picked.
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { hide(); });

    // The bar has no parent widget and is owned by the unique_ptr. It serves only for its colour
    // pop-up, whose clicks all arrive in OnToolClick.
    ab_ = std::make_unique<pw::widgets::CommandBar>();
    connect(ab_.get(), &pw::widgets::CommandBar::toolClicked, this, [this](const QString& tool) { OnToolClick(tool); });
}

// Defaulted here and not in the header, where CommandBar is only forward-declared: the unique_ptr
// needs the complete type to delete it.
frmNewPg::~frmNewPg() = default;

// Separate sections keep the page defaults and the project defaults from overwriting each other.
QString frmNewPg::SettingsSection(bool isPage)
{
    return isPage ? QStringLiteral("PgSettings") : QStringLiteral("PrjSettings");
}

// The fallback also goes in as the text for a missing key, so that case parses back to the same
// number. Text such as "12.5" or "abc" fails the parse, and 3000000000 parses as 64 bits but fails
// the range check, which has to come before the narrowing cast.
int32_t frmNewPg::StoredNumber(const QString& section, const QString& key, int32_t fallback)
{
    const QString stored = pw::desktop::GetSetting(kApplication, section, key, QString::number(fallback)).trimmed();
    bool whole = false;
    const qlonglong value = stored.toLongLong(&whole);
    if (!whole || value < INT32_MIN || value > INT32_MAX) return fallback;
    return int32_t(value);
}

// Sets the mode and the values first and builds the surface after, because BuildLayers takes its
// labels, box texts and starting slider position from these fields.
void frmNewPg::Init(bool isNew, const QString& caption, const QString& memo, int32_t width, int32_t height,
                    int32_t backColor, bool isPage)
{
    isPage_ = isPage;
    isNew_ = isNew;
    buildColorPopup();
    if (isNew) {
        const QString section = SettingsSection(isPage);
        caption_ = pw::desktop::GetSetting(kApplication, section, QStringLiteral("Caption"),
                                           isPage ? QStringLiteral("新构件") : QStringLiteral("新项目"));
        // A memo is never kept as a default: cmdOk_Click stores only the caption, size and colour,
        // so something new starts with an empty one.
        memo_.clear();
        width_ = StoredNumber(section, QStringLiteral("Width"), 1024);
        height_ = StoredNumber(section, QStringLiteral("Height"), 768);
        backColor_ = StoredNumber(section, QStringLiteral("BkgColor"), kWhite);
    } else {
        caption_ = caption;
        memo_ = memo;
        width_ = width;
        height_ = height;
        backColor_ = backColor;
    }
    for (QLineEdit* box : {txtWidth_, txtHeight_}) setEditable(box, isNew);
    // The opening size is kept apart because the slider's right end must bring it back. Opened at
    // 900×700, dragged to a listed 1024×768 and then to the right end, the boxes show 900×700
    // again.
    openedWidth_ = width_;
    openedHeight_ = height_;
    setWindowTitle(Title());
    BuildSurface(Title());
    WorkSpace()->LetLyFocusAppearance(3);
    // The controls were made in the constructor, before the surface; raising them puts them above
    // any sibling widget added since.
    for (QWidget* control : std::initializer_list<QWidget*>{txtCaption_, txtWidth_, txtHeight_, txtMemo_, cmdOk_,
                                                             cmdCancel_})
        control->raise();
    txtCaption_->setFocus();
    txtCaption_->selectAll();
}

QString frmNewPg::Title() const
{
    if (isPage_) return isNew_ ? QStringLiteral("新建超文本页面") : QStringLiteral("修改页面属性");
    return isNew_ ? QStringLiteral("新建项目") : QStringLiteral("修改项目属性");
}

QString frmNewPg::CaptionLabel() const { return isPage_ ? lbCaption.caption : kProjectCaptionLabel; }

// Draws the fixed texts, fills the boxes, then adds the slider with its size label and the colour
// swatch with its button. SizeSliderMoved, recordSwatch and WorkSpaceEvent work on what is made
// here.
void frmNewPg::BuildLayers()
{
    // The static texts.
    const struct {
        Placeholder place;
        // The label's width is given apart from the place's: the title's place is 89 wide, while
        // its label gets 100.
        int32_t boxWidth;
    } texts[] = {{{lbCaption.rect, CaptionLabel()}, 100},
                 {lbSize, 100},
                 {lbWidth, lbWidth.rect.width()},
                 {lbHeight, lbHeight.rect.width()},
                 {lbBkColor, 200},
                 {lbMemo, 200}};
    for (const auto& t : texts) {
        // A label as wide as the text box, at (1, 1) in the layer.
        const auto label = placeholderLabel({QRect(t.place.rect.topLeft(), QSize(t.boxWidth, t.place.rect.height())),
                                             t.place.caption});
        placeholderLayer(t.place)->Macros(1, false)->DrawLabel(label);
    }
    // From here on edits live only in the boxes; the fields take them over in cmdOk_Click, once
    // every check has passed.
    txtCaption_->setText(caption_);
    txtWidth_->setText(QString::number(width_));
    txtHeight_->setText(QString::number(height_));
    txtMemo_->setPlainText(memo_);

    // The size slider over the display modes of the current depth.
    const pagewright::Screen screen;
    const auto modes = screen.ListScreens(screen.Color());
    const int32_t n = int32_t(modes.size());
    // Position n, one past the last mode, stands for a size that is not listed. With three modes,
    // 0 to 2 are the modes and 3 is the opening size; with no modes at all the only position is 0,
    // which is also n.
    int32_t start = n;
    for (int32_t i = 0; i < n; ++i)
        if (modes[size_t(i)].Width == width_ && modes[size_t(i)].Height == height_) {
            // The first match wins when the same size is listed more than once.
            start = i;
            break;
        }
    slider_ = pw::makeRef<pagewright::cSlider>();
    slider_->Init(WorkSpace()->Layer(), lbSlide.left() - 3, lbSlide.top(), 0, n, start);
    slider_->Slider()->LetTooltipTitle(kPropertiesTipTitle);
    slider_->Slider()->LetTooltipText(QStringLiteral("拖拽滑块自动填写默认尺寸"));
    // The size of an existing page or project is not open to change here: its boxes are read-only,
    // and the slider's drag mode is set to 0 to match.
    if (!isNew_) slider_->Slider()->LetDragDropMode(0);
    lbSizeInfo_ = placeholderLabel({lbSizeInfo, {}});
    lbSizeInfo_->Letleft(0);
    lbSizeInfo_->LetTop(0);
    placeholderLayer({lbSizeInfo, {}})->Macros(1, false)->DrawLabel(lbSizeInfo_);
    // The start is below n exactly when the loop found a mode of this size, so the comparison
    // picks the wording for a listed or a custom size.
    showSize(width_, height_, start < n);

    // The swatch and the colour button.
    swatch_ = placeholderLayer({imgBkgColor, {}});
    recordSwatch();
    btnBkClr_ = WorkSpace()->Layer()->AppendChild(QStringLiteral("btnBkClr"), btnBkgColor.left(), btnBkgColor.top(),
                                                  btnBkgColor.width(), btnBkgColor.height());
    const auto list = btnBkClr_->Macros(1, false);
    list->DrawPicture(pw::Picture::fromImage(formatArt(QStringLiteral("btnForeColor")).toImage()), 0, 0, -1, -1, false,
                      0, kWhite);
    list->ActAsButton();
    btnBkClr_->LetCanGetFocus(false);
    btnBkClr_->LetTooltipIcon(kInfoIcon);
    btnBkClr_->LetTooltipTitle(kPropertiesTipTitle);
    btnBkClr_->LetTooltipText(isPage_ ? QStringLiteral("设置页面的背景颜色")
                                      : QStringLiteral("设置项目中的页面背景颜色"));
}

// The font goes back to 9 points on each call, or a short size shown after a long one would stay
// small. It then drops a point at a time while the caption is wider than the label less 2 pixels,
// and stops at 6 even if the text still does not fit.
void frmNewPg::showSize(int32_t width, int32_t height, bool listed)
{
    lbSizeInfo_->LetCaption(
        sizeText(listed ? QStringLiteral("系统尺寸:") : QStringLiteral("自定义尺寸:"), width, height));
    // A long size is set smaller rather than cut off at the label's edge.
    const pw::Ref<pw::StdFont> font = lbSizeInfo_->Font();
    font->LetSize(kSizeInfoPoints);
    while (font->Size() > kSmallestSizeInfoPoints &&
           layerdeck::modDrawFuncs::LabelCaptionSize(*lbSizeInfo_).width() > lbSizeInfo_->Width() - 2)
        font->LetSize(font->Size() - 1);
}

// Clears the old drawing first so that repeated colour choices do not pile up in the layer. It
// paints backColor_, so a caller sets that before calling.
void frmNewPg::recordSwatch()
{
    swatch_->ClearMacros();
    swatch_->Macros(1, false)->DrawBackGround(0, 0, -1, -1, backColor_);
}

// Empties the bar before filling it, so that another call does not add the same tools twice.
void frmNewPg::buildColorPopup()
{
    using pw::widgets::BandKind;
    using pw::widgets::DisplayStyle;
    using pw::widgets::ToolData;
    ab_->clear();
    auto* colors = ab_->addBand(QStringLiteral("popColors"), QStringLiteral("颜色弹出带区"), BandKind::Popup);
    const QColor mask = QColor::fromRgb(palette().color(QPalette::Button).rgb());
    for (int i = 0; i < 40; ++i) {
        ToolData swatch;
        swatch.id = 2000 + i;
        // The name is the palette index as plain decimal text, "0" to "39"; OnToolClick turns it
        // back into the index, so the two must change together.
        swatch.name = QString::number(i);
        swatch.caption = QStringLiteral("颜色 ") + QString::number(i);
        swatch.picture = frmTextFormat::DrawColorSwatch(frmTextFormat::kPalette[size_t(i)]);
        swatch.maskColor = mask;
        swatch.style = DisplayStyle::Picture;
        ab_->addTool(swatch);
        colors->insertTool(swatch.name);
    }
    ToolData more;
    more.id = 102;
    more.name = QStringLiteral("tMoreColors");
    more.caption = QStringLiteral("更多颜色...");
    ab_->addTool(more);
    colors->insertTool(more.name);
    ToolData none;
    none.id = 101;
    none.name = QStringLiteral("tNone");
    none.caption = QStringLiteral("透明");
    ab_->addTool(none);
}

// Takes a palette tool or the colour chooser and ignores other names. The new colour stays in the
// dialog until cmdOk_Click stores it.
void frmNewPg::OnToolClick(const QString& tool)
{
    bool isIndex = false;
    const int index = tool.toInt(&isIndex);
    int32_t color = 0;
    // Comparing the name with the number written out again admits only the exact names given in
    // buildColorPopup: "7" passes, while "07" parses as 7 but is refused.
    if (isIndex && index >= 0 && index < 40 && tool == QString::number(index)) {
        color = frmTextFormat::kPalette[size_t(index)];
    } else if (tool == QLatin1String("tMoreColors")) {
        pw::desktop::cCommonDlg chooser;
        // A chooser that answers false leaves the old colour and swatch as they were.
        if (!chooser.VBChooseColor(color, true, true, false, Owner())) return;
    } else {
        return;
    }
    backColor_ = color;
    // Before BuildLayers has made the swatch the colour is still kept, and BuildLayers then paints
    // it.
    if (!swatch_) return;
    recordSwatch();
    WorkSpace()->Layout();
}

void frmNewPg::SizeSliderMoved(int32_t value)
{
    const pagewright::Screen screen;
    const auto modes = screen.ListScreens(screen.Color());
    const int32_t n = int32_t(modes.size());
    // The modes are read anew on each move, so the list may differ from the one the slider was
    // built over. If it had 20 entries and now has 18, the old right end of 20 becomes 18, which
    // still means the opening size.
    value = std::clamp(value, 0, n);
    if (value < n) {
        const auto& mode = modes[size_t(value)];
        txtWidth_->setText(QString::number(mode.Width));
        txtHeight_->setText(QString::number(mode.Height));
        showSize(mode.Width, mode.Height, true);
    } else {
        txtWidth_->setText(QString::number(openedWidth_));
        txtHeight_->setText(QString::number(openedHeight_));
        showSize(openedWidth_, openedHeight_, false);
    }
}

// Turns the surface's events into the slider's and the colour button's actions. The null checks
// cover events that come before BuildLayers has made those two.
void frmNewPg::WorkSpaceEvent(const QString& event, pw::Args& args)
{
    if (event == QLatin1String("Draging")) {
        if (slider_ && WorkSpace()->FirstSelect() == slider_->Slider()) SizeSliderMoved(slider_->Value());
    } else if (event == QLatin1String("MouseUp")) {
        // The test goes by the layer the workspace reports for the press, not by the one under the
        // pointer at release.
        if (args.at(0).toLong() == 1 && btnBkClr_ && WorkSpace()->LayerMouseDown() == btnBkClr_)
            ab_->popupBand(QStringLiteral("popColors"), QCursor::pos());
    }
}

std::optional<double> frmNewPg::boxNumber(const QLineEdit* box)
{
    const QString text = box->text().trimmed();
    if (!pw::text::parseNumber(text)) return std::nullopt;
    return std::nearbyint(pw::text::leadingNumber(text));
}

// The focus is set after the message, so that the user lands in the field to correct. The dialog
// stays open.
void frmNewPg::refuse(const QString& message, QWidget* focus)
{
    dialogs::service().messageBox(message, QString(), dialogs::Buttons::Ok, dialogs::Icon::None, Owner());
    focus->setFocus();
}

// Stops at the first failed check, with one message. No field or setting is written before all
// checks pass, so a refused OK leaves the earlier values whole.
void frmNewPg::cmdOk_Click()
{
    const QString caption = txtCaption_->text().trimmed();
    if (caption.isEmpty()) return refuse(QStringLiteral("标题不能为空！"), txtCaption_);
    const std::optional<double> width = boxNumber(txtWidth_);
    if (!width) return refuse(QStringLiteral("宽度不是一个有效数字！"), txtWidth_);
    const std::optional<double> height = boxNumber(txtHeight_);
    if (!height) return refuse(QStringLiteral("高度不是一个有效数字！"), txtHeight_);
    // The limits are inclusive and apply to the rounded number: 10.6 becomes 11 and passes, 10.5
    // becomes 10 and is refused.
    if (*width < 11 || *width > 2999) return refuse(QStringLiteral("宽度不在合理范围内！"), txtWidth_);
    if (*height < 11 || *height > 9999) return refuse(QStringLiteral("高度不在合理范围内！"), txtHeight_);
    caption_ = caption;
    memo_ = txtMemo_->toPlainText().trimmed();
    // The casts cannot overflow, since the checks above hold the width to 2999 and the height to
    // 9999.
    width_ = int32_t(*width);
    height_ = int32_t(*height);
    const QString section = SettingsSection(isPage_);
    pw::desktop::SaveSetting(kApplication, section, QStringLiteral("Caption"), caption_);
    pw::desktop::SaveSetting(kApplication, section, QStringLiteral("Width"), QString::number(width_));
    pw::desktop::SaveSetting(kApplication, section, QStringLiteral("Height"), QString::number(height_));
    pw::desktop::SaveSetting(kApplication, section, QStringLiteral("BkgColor"), QString::number(backColor_));
    accepted_ = true;
    // Hiding ends the exec that Output is waiting in, and Output then reads the fields through
    // Answer.
    hide();
}

// A caller can tell a cancelled dialog by the width alone, because an accepted one is at least 11.
NewPageAnswer frmNewPg::Answer() const
{
    if (!accepted_) return {};
    return {caption_, memo_, width_, height_, backColor_};
}

// With the dialog already unloaded there is nothing to show, so it goes straight to the answer it
// holds.
NewPageAnswer frmNewPg::Output()
{
    if (!Unloaded()) {
        setWindowModality(Qt::ApplicationModal);
        exec();
    }
    return Answer();
}

// The zero timer runs once the events already under way are handled. The caption box is its
// context object, so the call is dropped if the box is destroyed first.
bool frmNewPg::eventFilter(QObject* watched, QEvent* event)
{
    // Selecting on focus in is undone by the click that gave the focus;
    // selecting right after it stays.
    if (watched == txtCaption_ && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, txtCaption_, [box = txtCaption_] { box->selectAll(); });
    // The event is passed on, not swallowed, so the box still handles its own focus.
    return LayeredDialog::eventFilter(watched, event);
}

}  // namespace pagewright::shell
