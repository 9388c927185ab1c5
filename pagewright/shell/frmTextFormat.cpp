/*
 * Runs the dialog that restyles one text or picture object, writing each change straight into the
 * object and repainting a sample of it. InitTextFormat reads the object's locks, then builds the
 * tool bar, a frame work space and a demo work space whose events connectWorkSpaces routes to the
 * handlers. A click on a layer is remembered in s_.pressed and may open a pop-up band; the tool
 * chosen there comes back through OnToolClick, which uses s_.pressed to pick the property. Plain
 * text is edited in a box laid over the sample, and EndTextEdit stores it. InitTextFormat has to
 * come before ShowModal, and Form_Unload runs once, on closing or in the destructor.
 */
#include "pagewright/shell/frmTextFormat.h"

#include "pagewright/shell/FormatArt.h"
#include "pagewright/shell/PictureStore.h"
#include "pagewright/shell/ProgramValues.h"
#include "pagewright/winlib/StorePictures.h"
#include "pagewright/winlib/mSkinner.h"
#include "pagewright/winlib/ucShadow.h"

#include "keelbase/core/modFuncs.h"
#include "layerdeck/layers/Global.h"
#include "layerdeck/layers/modDrawFuncs.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "platform/Error.h"
#include "platform/GuidText.h"
#include "platform/OleColor.h"
#include "platform/SystemClipboard.h"
#include "platform/desktop/cCommonDlg.h"
#include "platform/graphics/GdipImage.h"
#include "platform/graphics/TextSize.h"
#include "platform/widgets/CommandBar.h"
#include "platform/window/AdoptedWidget.h"
#include "platform/window/Dialogs.h"
#include "platform/window/WidgetHost.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/Url.h"

#include <QCloseEvent>
#include <QCursor>
#include <QFontDatabase>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolBar>

#include <cstdlib>
#include <tuple>

namespace pagewright::shell {

namespace {

using layerdeck::qoLayer;
using pw::Ref;
using pw::Variant;

constexpr int32_t kFormatEscKey = 27;
constexpr int32_t kFormatWhiteMask = 0xFFFFFF;
constexpr int32_t kFormatTemplateBack = 0xE0E0E0;
// A value with the top bit set names a system colour by its index instead of holding red, green
// and blue; formatColorOf resolves it through translateOleColor. The cast is needed because such a
// value does not fit a positive int32_t.
constexpr int32_t kFormatButtonText = static_cast<int32_t>(0x80000012);
constexpr int32_t kFormatSwatchOutline = static_cast<int32_t>(0x80000015);
constexpr int32_t kFormatSwatchMask = static_cast<int32_t>(0x8000000F);
constexpr int32_t kFormatTipIcon = 2;
constexpr int32_t kFormatHandPointer = 16;
// The border-style sample line beside its button (lnStyle).
constexpr int32_t kStyleLineX1 = 8, kStyleLineY1 = 154, kStyleLineX2 = 98, kStyleLineY2 = 154;
// Url source types.
constexpr int32_t kFormatFromClipboard = 1, kFormatFromAutoFile = 2, kFormatFromFile = 3;
// The demo work space's picture box.
constexpr QSize kPicSize(433, 233);

// Captions labels take after set-up: each label's box fits all it may show.
const QString kBackColorCaption = QStringLiteral("背景颜色");
const QString kNoBackColorCaption = QStringLiteral("背景颜色（透明）");
const QString kDemoEditingCaption = QStringLiteral("效果展示：按Esc键即可完成编辑");
const QString kDemoEditedCaption = QStringLiteral("效果展示：双击下方即可完成编辑");
const QString kFromFileCaption = QStringLiteral("来自Window目录");
const QString kFromClipboardCaption = QStringLiteral("来自粘贴板");
const QString kNoPictureCaption = QStringLiteral("无图片");
// The border width the slider's thumb stands for at its left edge, and the
// caption that shows it.
int32_t borderWidthAt(int32_t thumbLeft) { return (thumbLeft + 5 - 8) / 10; }
// One unit of border width is 10 pixels of thumb travel, and the division cuts off: a left edge of
// 3 gives 0, 12 still gives 0, 13 gives 1 and 38 gives 3.
QString borderWidthCaption(int32_t width) { return QStringLiteral("边框宽度 ") + QString::number(width); }

// Positions and captions by control name, in pixels of the demo picture box. The optional last
// value is keepsBottom, set for the two labels that have something drawn right below them, so
// fittedRect grows those upwards. The table is built at the first call and then shared, which lets
// Template hand out references into it.
const QHash<QString, FormatTemplate>& formatTemplates()
{
    static const QHash<QString, FormatTemplate> table = {
        {QStringLiteral("lbDemo"), {{176, 2, 249, 15}, QStringLiteral("效果展示")}},
        {QStringLiteral("imgDemo"), {{176, 24, 249, 200}, {}}},
        {QStringLiteral("lbTipForeColor"), {{64, 24, 97, 18}, QStringLiteral("字体颜色")}},
        {QStringLiteral("lbTipBackColor"), {{64, 52, 97, 18}, QStringLiteral("背景颜色")}},
        {QStringLiteral("lbTipBorderColor"), {{64, 80, 97, 18}, QStringLiteral("边框颜色")}},
        {QStringLiteral("imgForeColor"), {{8, 20, 9, 25}, {}}},
        {QStringLiteral("imgBackColor"), {{8, 48, 9, 25}, {}}},
        {QStringLiteral("imgBorderColor"), {{8, 76, 9, 25}, {}}},
        {QStringLiteral("btnForeColor"), {{24, 24, 35, 18}, {}}},
        {QStringLiteral("btnBackColor"), {{24, 52, 35, 18}, {}}},
        {QStringLiteral("btnBorderColor"), {{24, 80, 35, 18}, {}}},
        {QStringLiteral("lbBdWidth"), {{8, 108, 81, 14}, QStringLiteral("边框宽度"), true}},
        {QStringLiteral("imgArrow"), {{3, 123, 9, 8}, {}}},
        {QStringLiteral("lbStyle"), {{8, 136, 81, 14}, QStringLiteral("边框样式"), true}},
        {QStringLiteral("imgArrow2"), {{64, 140, 7, 5}, {}}},
        {QStringLiteral("lbSetTransparent"), {{8, 160, 57, 16}, QStringLiteral("设置透明")}},
        {QStringLiteral("lbSetStretch"), {{72, 160, 57, 16}, QStringLiteral("自动缩放")}},
        {QStringLiteral("lbPicDir"), {{8, 2, 417, 15}, QStringLiteral("图片路径")}},
        {QStringLiteral("lbDirPic"), {{8, 184, 49, 16}, QStringLiteral("浏览")}},
        {QStringLiteral("imgArrow3"), {{40, 188, 7, 5}, {}}},
        {QStringLiteral("lbTipPicInfo"), {{64, 184, 97, 16}, QStringLiteral("图片信息")}},
    };
    return table;
}

Ref<pw::Picture> formatArtPicture(const QString& name) { return pw::Picture::fromImage(formatArt(name).toImage()); }

QColor formatColorOf(int32_t colorRef)
{
    // The lowest byte is red and the third is blue, the reverse of QRgb: 0x0000FF gives pure red.
    // A value that cannot be translated becomes black.
    const uint32_t c = pw::translateOleColor(static_cast<uint32_t>(colorRef)).value_or(0);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Text, as the text box shows it, back to the system's line breaks.
QString withSystemLineBreaks(const QString& edited)
{
    QString out = edited;
    // Paragraph separators have to become "\n" first, so that the second pass turns them into
    // "\r\n" as well. The input must hold no "\r\n" yet, or it would end up as "\r\r\n";
    // toPlainText returns bare "\n".
    out.replace(QChar::ParagraphSeparator, QChar(u'\n'));
    out.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return out;
}

struct FormatToolRow {
    const char* name;
    const char* caption;
    const char* picture;  // null: the separator
};
// The rows stand in tool bar order. The names are also the keys by which OnToolClick,
// SyncFormatTools and the three lists below find the tools, so a renamed row has to be renamed
// there too.
constexpr FormatToolRow kFormatTools[] = {
    {"tBold", "加粗", "imgBold"},
    {"tItalic", "倾斜", "imgItalic"},
    {"tUnderline", "下划线", "imgUnderline"},
    {"Separator", "", nullptr},
    {"tLeft", "左对齐", "imgLeft"},
    {"tCenter", "居中", "imgCenter"},
    {"tRight", "右对齐", "imgRight"},
    {"Separator", "", nullptr},
    {"tTop", "上对齐", "imgTop"},
    {"tVCenter", "居中", "imgVCenter"},
    {"tBottom", "下对齐", "imgBottom"},
    {"Separator", "", nullptr},
    {"tFont", "字体", "imgFont"},
    {"tFontSize", "字体大小", "imgFontsize"},
};
// A name's position is the value stored in the object: tLeft, tCenter and tRight are alignment 0,
// 1 and 2, and the vertical list works the same way. In kStyleTools the position is a bit number,
// so bold is 1, italic 2 and underline 4. Reordering a list would change what existing objects
// mean.
const QStringList kAlignTools = {QStringLiteral("tLeft"), QStringLiteral("tCenter"), QStringLiteral("tRight")};
const QStringList kLineAlignTools = {QStringLiteral("tTop"), QStringLiteral("tVCenter"), QStringLiteral("tBottom")};
const QStringList kStyleTools = {QStringLiteral("tBold"), QStringLiteral("tItalic"), QStringLiteral("tUnderline")};

}  // namespace

// An unknown name yields a shared default template instead of failing. Both that and the table
// entries are static, so the reference stays valid after the call.
const FormatTemplate& frmTextFormat::Template(const QString& control)
{
    static const FormatTemplate none;
    const auto& table = formatTemplates();
    const auto it = table.find(control);
    return it == table.end() ? none : *it;
}

frmTextFormat::frmTextFormat(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setFixedSize(kClientWidth, kClientHeight);
    window_ = pw::window::AdoptedWidget::adopt(this);

    picWin_ = pw::window::WidgetHost::create(QStringLiteral("PictureBox"), QSize(kClientWidth, kClientHeight), window_);
    picWin_->moveTo(QPoint(0, 0));
    picWin_->show();
    pic_ = pw::window::WidgetHost::create(QStringLiteral("PictureBox"), kPicSize, window_);
    pic_->moveTo(QPoint(8, 32));
    pic_->show();
    // picWin_ covers the whole client area, so pic_ has to be raised to be seen and to get the
    // mouse.
    pic_->widget()->raise();
    // The text box is a child of the demo picture box, so BeginTextEdit can place it with the
    // sample layer's own coordinates. It stays hidden except during an edit, and its visibility is
    // the only flag that says an edit is running.
    txt_ = new QPlainTextEdit(pic_->widget());
    txt_->setObjectName(QStringLiteral("txt"));
    txt_->hide();
    txt_->installEventFilter(this);

    ab_ = std::make_unique<pw::widgets::CommandBar>();
    connect(ab_.get(), &pw::widgets::CommandBar::toolClicked, this, [this](const QString& tool) { OnToolClick(tool); });
    connect(ab_.get(), &pw::widgets::CommandBar::comboChanged, this, [this](const QString& tool, const QString& text) {
        // OnToolComboChange reads the text from the band's tool and not from the signal, so the
        // new text is written there first. The comparison avoids setting a text that is already in
        // place.
        if (auto* band = ab_->band(QStringLiteral("tbFormat")))
            if (auto* placed = band->tool(tool); placed && placed->data().text != text) placed->setText(text);
        OnToolComboChange(tool);
    });
    connect(ab_.get(), &pw::widgets::CommandBar::popupRequested, this, [this](const QString& name, QPoint at) {
        if (auto* band = ab_->band(name); band && band->menu()) band->menu()->popup(at);
    });

    // The drop shadow, with its stored settings; inert where the desktop
    // cannot show one.
    shadow_ = pagewright::ucShadow::AttachDialogShadow(this);
}

frmTextFormat::~frmTextFormat()
{
    if (loaded_ && !unloaded_) Form_Unload();
    // Widgets can still send events while they are torn down after this body, and the filter would
    // pass them to an object that is partly destroyed. The command bar goes next, while the
    // members its handlers use still exist.
    if (txt_) txt_->removeEventFilter(this);
    ab_.reset();
}

// The two casts double as the type test used throughout: for a picture text() is null, for a text
// picture() is null, and both are null once Form_Unload has reset the record.
Ref<sheetcraft::Text> frmTextFormat::text() const { return pw::refCast<sheetcraft::Text>(s_.wsObj); }

Ref<sheetcraft::Picture> frmTextFormat::picture() const { return pw::refCast<sheetcraft::Picture>(s_.wsObj); }

void frmTextFormat::Form_Load()
{
    // InitTextFormat calls this for every object it is given, but the skin must be attached only
    // once, matching the single detach in Form_Unload.
    if (loaded_) return;
    loaded_ = true;
    palette_ = kPalette;
    skinned_ = pagewright::mSkinner::AttachSkin(this) != 0;
    if (!pagewright::hasStorePictureSource()) installPictureStoreSource();
}

void frmTextFormat::InitTextFormat(const Ref<sheetcraft::IWSObject>& oWsObj)
{
    // 1. The record, the object and its locks.
    s_ = State{};
    // The locks work apart from each other: the style lock leaves out the controls and disables
    // the format tools, while the content lock stops editing in place and moving the picture's
    // crop.
    const int32_t lock = oWsObj->LockMode();
    s_.styleLocked = lock & kLockStyle;
    s_.contentLocked = lock & kLockContent;
    // 2. A demo work space left from before.
    if (m_Ws) {
        // The handler captures this and reads m_Ws, so it is disconnected before the old work
        // space is let go; otherwise a late event could act on the new object's record.
        m_Ws->eventSource().disconnect(m_WsCookie);
        m_Ws->Detach();
        m_Ws = nullptr;
    }
    // 3. The object and the caption (which loads the form).
    s_.wsObj = oWsObj;
    // Has to run before BuildFormatToolbar, whose colour swatches read palette_, which is filled
    // here.
    Form_Load();
    const bool isText = bool(text());
    setWindowTitle(isText ? QStringLiteral("文本及样式") : QStringLiteral("图片及样式"));
    // 4. The tool bar.
    BuildFormatToolbar(s_.styleLocked);
    // Comes after the bar is built, since it sets checks and combo texts on tools that must
    // already exist.
    SyncFormatTools();
    // 5.
    s_.gradientStart = kGradientStart;
    s_.gradientEnd = kGradientEnd;

    // 6. The frame work space.
    m_WsWin = pw::makeRef<layerdeck::qoWorkSpace>();
    s_.wsWin = m_WsWin;
    m_WsWin->LetMultiSelect(false);
    m_WsWin->LetCanDragDrop(false);
    m_WsWin->LetDrawDragFocusInside(true);
    const QSize inner = picWin_->clientSize();
    const auto winRoot = m_WsWin->Layer();
    winRoot->LetTagLong(1000);
    winRoot->LetDragDropMode(0);
    winRoot->SetSize(inner.width(), inner.height());
    s_.frame = pw::makeRef<pagewright::cWin>();
    // The frame takes its caption from windowTitle(), so the title is set before this point.
    s_.frame->Init(winRoot, {}, windowTitle(), false, true, 0, 0, inner.width(), inner.height(), false, 0);
    m_WsWin->Attach(static_cast<int32_t>(picWin_->handle()), inner.width(), inner.height());
    m_WsWin->LetLyFocusAppearance(3);
    m_WsWin->LetUseUDFocusRect(true);
    m_WsWin->LetUDFocusRectColor(0xFFFF);
    winRoot->Draw();
    m_WsWin->Layout();

    // 7. The demo work space and its background.
    m_Ws = pw::makeRef<layerdeck::qoWorkSpace>();
    s_.ws = m_Ws;
    m_Ws->LetMultiSelect(false);
    m_Ws->LetCanDragDrop(false);
    m_Ws->LetDrawDragFocusInside(true);
    const auto root = m_Ws->Layer();
    root->Macros(1, false)->DrawGradientBackGround(0, 0, -1, -1, s_.gradientStart, s_.gradientEnd, false, true, 0);
    // 8. The controls.
    if (!s_.styleLocked) {
        // With the style locked none of these layers is built and their references in s_ stay
        // null. Code that touches them from a tool click therefore tests for null first. The style
        // line is first recorded here without replacing; later style changes replace it.
        recordStyleLine(false);
        if (isText)
            BuildForeColorControls();
        else
            BuildPictureSourceControls();
        BuildBackColorControls();
        BuildBorderColorControls();
        BuildBorderWidthSlider();
        BuildBorderStyleButton();
        if (isText) {
            BuildTagToggle();
        } else {
            BuildTransparentToggle();
            BuildStretchToggle();
        }
    }
    // 9. The sample.
    BuildDemoLayers();
    // 10.
    m_Ws->Attach(static_cast<int32_t>(pic_->handle()), -1, -1);
    m_Ws->LetLyFocusAppearance(3);
    m_Ws->LetUseUDFocusRect(true);
    m_Ws->LetUDFocusRectColor(0xFFFF);
    connectWorkSpaces();
    m_Ws->Layout();
}

void frmTextFormat::connectWorkSpaces()
{
    // Events arrive by name with positional arguments: the mouse position is in 2 and 3, a key
    // code in 0, and for AfterDrag the drag mode in 0 and the offsets in 1 and 2. Press and
    // release points are stored before their handlers run, because the later AfterDrag may need
    // both.
    m_WsCookie = m_Ws->eventSource().connect([this](const QString& event, pw::Args& args) {
        if (event == QLatin1String("MouseDown")) {
            mousePress_ = QPoint(args.at(2).toLong(), args.at(3).toLong());
            m_Ws_MouseDown();
        } else if (event == QLatin1String("MouseUp")) {
            mouseRelease_ = QPoint(args.at(2).toLong(), args.at(3).toLong());
            m_Ws_MouseUp();
        } else if (event == QLatin1String("DblClick"))
            m_Ws_DblClick();
        else if (event == QLatin1String("KeyUp"))
            m_Ws_KeyUp(args.at(0).toLong());
        else if (event == QLatin1String("Draging"))
            m_Ws_Draging();
        else if (event == QLatin1String("AfterDrag")) {
            // A drag-only (mode 1) is reported without offsets: the sample's
            // drag takes the mouse's, none under 5 pixels both ways.
            QPoint offset(args.at(1).toLong(), args.at(2).toLong());
            // A press at (100, 100) released at (103, 96) gives (3, -4) and counts as a click, so
            // the offset becomes zero. Released at (112, 103) it gives (12, 3), and both parts are
            // kept, the small one too.
            if (args.at(0).toLong() == 1) {
                offset = mouseRelease_ - mousePress_;
                if (std::abs(offset.x()) < 5 && std::abs(offset.y()) < 5) offset = QPoint();
            }
            m_Ws_AfterDrag(offset.x(), offset.y());
        } else if (event == QLatin1String("AfterUserSize"))
            m_Ws_AfterUserSize();
    });
    // The frame listens to keys only, so that Esc and the start of an edit also work while the
    // frame has the focus and not the sample.
    m_WsWinCookie = m_WsWin->eventSource().connect([this](const QString& event, pw::Args& args) {
        if (event == QLatin1String("KeyUp")) m_WsWin_KeyUp(args.at(0).toLong());
    });
}

void frmTextFormat::ShowModal() { exec(); }

void frmTextFormat::closeFromFrame() { close(); }

void frmTextFormat::closeEvent(QCloseEvent* event)
{
    // The flags let this and the destructor both ask for the unload while it runs only once,
    // whichever comes first.
    if (loaded_ && !unloaded_) Form_Unload();
    QDialog::closeEvent(event);
}

void frmTextFormat::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Not QDialog's reject, which hides the dialog unclosed: the close
        // button's way out, unless the key ends an edit in place.
        event->accept();
        // While the text box shows, the press does nothing here; its release reaches eventFilter,
        // which ends the edit. Closing on the press would take the dialog away together with the
        // edit.
        if (!txt_->isVisible()) closeFromFrame();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool frmTextFormat::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txt_) {
        if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            txt_KeyUp(kFormatEscKey);
            // Taken: passed on to pic, the key's release would close the dialog too.
            return true;
        }
        // Losing the focus ends the edit, so a click on the tool bar or elsewhere stores the text.
        // The event is still passed on, as the box has its own work to do on it.
        if (event->type() == QEvent::FocusOut) txt_LostFocus();
    }
    return QDialog::eventFilter(watched, event);
}

void frmTextFormat::Form_Unload()
{
    // Set before anything can throw, so a failed unload is reported once and not tried again by
    // the destructor.
    unloaded_ = true;
    try {
        if (skinned_) pagewright::mSkinner::DetachSkin(this);
        skinned_ = false;
        for (const auto& ws : {m_Ws, m_WsWin}) {
            if (!ws) continue;
            // Each work space has its own cookie, and the handler goes before Detach so that no
            // event reaches this dialog while the layers are taken apart.
            ws->eventSource().disconnect(ws == m_Ws ? m_WsCookie : m_WsWinCookie);
            if (ws->Layer()) ws->Layer()->ClearEventSinker(true);
            ws->Detach();
        }
    } catch (const std::exception& e) {
        pw::window::dialogs::service().messageBox(
            QStringLiteral("TextFormat 的卸载出了问题\r\n") + QString::fromUtf8(e.what()), {},
            pw::window::dialogs::Buttons::Ok, pw::window::dialogs::Icon::None, static_cast<int32_t>(window_->handle()));
    }
    // Outside the try block, so the references are dropped even after an error. Handlers that
    // still run afterwards find a null m_Ws or wsObj and return.
    s_ = State{};
    m_Ws = nullptr;
    m_WsWin = nullptr;
}

// ---- The tool bar ----

QPixmap frmTextFormat::DrawColorSwatch(int32_t lColor)
{
    QImage image(12, 12, QImage::Format_RGB32);
    image.fill(formatColorOf(lColor));
    QPainter painter(&image);
    painter.setPen(formatColorOf(kFormatSwatchOutline));
    // A one-pixel pen reaches one pixel past the given width and height, so 11 by 11 outlines
    // exactly the 12 by 12 image. The painter has to end before the image is turned into a pixmap.
    painter.drawRect(0, 0, 11, 11);
    painter.end();
    return QPixmap::fromImage(image);
}

// Builds the bands anew for each object, so that a second InitTextFormat does not add to the old
// ones. It relies on s_.wsObj being set, because text() decides whether the format tools are
// added. The tools of the pop-up bands are made for both kinds of object.
void frmTextFormat::BuildFormatToolbar(bool bStyleLocked)
{
    using pw::widgets::BandKind;
    using pw::widgets::DisplayStyle;
    using pw::widgets::ToolData;
    using pw::widgets::ToolKind;
    // 1.
    ab_->clear();
    // 2. The colours: a pop-up band, its swatches between two text items.
    auto* colors = ab_->addBand(QStringLiteral("popColors"), QStringLiteral("颜色弹出带区"), BandKind::Popup);
    ToolData none;
    none.id = 101;
    none.name = QStringLiteral("tNone");
    none.caption = QStringLiteral("透明");
    none.widthTwips = 2100;
    none.checked = true;
    ab_->addTool(none);
    ToolData more;
    more.id = 102;
    more.name = QStringLiteral("tMoreColors");
    more.caption = QStringLiteral("更多颜色...");
    more.widthTwips = 2100;
    ab_->addTool(more);
    const QColor mask = formatColorOf(kFormatSwatchMask);
    // The swatch's name is its palette index in plain digits, and OnToolClick turns that name back
    // into the index. The loop's 40 must agree with the bound tested there.
    for (int i = 0; i < 40; ++i) {
        ToolData swatch;
        swatch.id = 2000 + i;
        swatch.name = QString::number(i);
        swatch.caption = QStringLiteral("颜色 ") + QString::number(i);
        swatch.picture = DrawColorSwatch(palette_[size_t(i)]);
        swatch.maskColor = mask;
        swatch.style = DisplayStyle::Picture;
        ab_->addTool(swatch);
        colors->insertTool(swatch.name);
    }
    // Position 0 puts the transparent entry ahead of the 40 swatches already inserted, while the
    // entry for more colours goes to the end. m_Ws_MouseUp hides the transparent entry when it
    // makes no sense for the colour being set.
    colors->insertTool(none.name, 0);
    colors->insertTool(more.name);

    // 3. Line styles, then the picture sources.
    auto* lines = ab_->addBand(QStringLiteral("popLineStyle"), QStringLiteral("线条样式"), BandKind::Popup);
    const char* lineNames[] = {"tSolid", "tDash", "tDot", "tDashDot", "tDashDotDot"};
    const char* lineCaptions[] = {"实线", "虚线", "点线", "点虚线", "点点虚线"};
    for (int i = 0; i < 5; ++i) {
        ToolData t;
        // The id carries the border style: OnToolClick stores id minus 3000, so tDot with 3002
        // sets style 2. The order of the names is therefore the order of the stored values.
        t.id = 3000 + i;
        t.name = QString::fromLatin1(lineNames[i]);
        t.caption = QString::fromUtf8(lineCaptions[i]);
        t.category = QStringLiteral("线条样式");
        ab_->addTool(t);
        lines->insertTool(t.name);
    }
    auto* sources = ab_->addBand(QStringLiteral("popDirPic"), QStringLiteral("浏览图片"), BandKind::Popup);
    for (const auto& [id, name, caption] : {std::tuple{4000, "tDirFromWindows", "浏览Windows目录..."},
                                            std::tuple{4002, "tDirFromClipBoard", "从黏贴板..."}}) {
        ToolData t;
        t.id = id;
        t.name = QString::fromLatin1(name);
        t.caption = QString::fromUtf8(caption);
        t.category = QStringLiteral("浏览图片");
        ab_->addTool(t);
        sources->insertTool(t.name);
    }

    // 4., 5. The format band and the separator.
    auto* format = ab_->addBand(QStringLiteral("tbFormat"), QStringLiteral("格式工具栏"), BandKind::Docked);
    format->setVisible(true);
    ToolData separator;
    separator.name = QStringLiteral("Separator");
    separator.category = QStringLiteral("格式");
    separator.kind = ToolKind::Separator;
    // One separator tool serves the whole band; the rows without a picture insert it again by name
    // wherever a gap is wanted.
    ab_->addTool(separator);

    // 6. The format tools, for a text.
    if (text()) {
        int id = 1;
        for (const auto& row : kFormatTools) {
            const QString name = QString::fromLatin1(row.name);
            if (!row.picture) {
                format->insertTool(name);
                continue;
            }
            ToolData t;
            // Separators take no id, so the tools are numbered without gaps: tBold is 1, tLeft 4,
            // tFont 10 and tFontSize 11.
            t.id = id++;
            t.name = name;
            t.caption = QString::fromUtf8(row.caption);
            t.category = QStringLiteral("格式");
            t.picture = formatArt(QString::fromLatin1(row.picture));
            t.style = DisplayStyle::Picture;
            t.enabled = !bStyleLocked;
            if (name == QLatin1String("tFont")) {
                t.kind = ToolKind::Combo;
                t.widthTwips = 2000;
                t.comboItems = QFontDatabase::families();
                // Only a starting text, as is the 12 for the size; SyncFormatTools overwrites both
                // with the object's own values right after the bar is built.
                t.text = QStringLiteral("宋体");
            } else if (name == QLatin1String("tFontSize")) {
                t.kind = ToolKind::Combo;
                t.widthTwips = 600;
                for (int size = 4; size <= 200; ++size) t.comboItems << QString::number(size);
                t.text = QStringLiteral("12");
            }
            ab_->addTool(t);
            format->insertTool(name);
        }
    }
    // 7. The format band in the strip under pic.
    if (QToolBar* bar = format->toolBar()) {
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        bar->setIconSize(QSize(16, 16));
        bar->setParent(this);
        // The strip starts 4 pixels below the demo box, at 32 + 233 + 4 = 269, and ends 4 pixels
        // above the bottom of the client area.
        bar->setGeometry(8, 32 + kPicSize.height() + 4, 444, kClientHeight - (32 + kPicSize.height() + 4) - 4);
        bar->raise();
    }
    ab_->recalcLayout();
}

void frmTextFormat::SyncFormatTools()
{
    auto* format = ab_->band(QStringLiteral("tbFormat"));
    const auto t = text();
    if (!t) {
        // For a picture the format band holds no tools, so the empty strip is hidden.
        if (format) format->setVisible(false);
        return;
    }
    // The style is a set of bits: 5 checks bold (1) and underline (4) and leaves italic off.
    for (int i = 0; i < 3; ++i) ab_->setToolChecked(kStyleTools[i], t->style() & (1 << i));
    // All six alignment tools are cleared first because setToolChecked treats each tool by itself
    // here. A stored alignment outside 0 to 2 then leaves its group with nothing checked instead
    // of indexing past the list.
    for (int i = 0; i < 3; ++i) {
        ab_->setToolChecked(kAlignTools[i], false);
        ab_->setToolChecked(kLineAlignTools[i], false);
    }
    if (t->Alignment() >= 0 && t->Alignment() <= 2) ab_->setToolChecked(kAlignTools[t->Alignment()], true);
    if (t->LineAlignment() >= 0 && t->LineAlignment() <= 2)
        ab_->setToolChecked(kLineAlignTools[t->LineAlignment()], true);
    if (format) {
        if (auto* font = format->tool(QStringLiteral("tFont"))) font->setText(t->fontname());
        if (auto* size = format->tool(QStringLiteral("tFontSize"))) size->setText(QString::number(t->Size()));
    }
}

void frmTextFormat::OnToolClick(const QString& sTool)
{
    // An edit in progress is stored first, so that the redraw at the end shows the new text along
    // with the new style.
    EndTextEdit();
    if (!s_.wsObj) return;
    bool isIndex = false;
    const int index = sTool.toInt(&isIndex);
    // toInt also accepts forms such as "05" or "+5"; comparing with the number written back lets
    // only the exact swatch names "0" to "39" through to the palette.
    if (isIndex && index >= 0 && index < 40 && sTool == QString::number(index)) {
        applyColor(palette_[size_t(index)]);
    } else if (sTool == QLatin1String("tMoreColors")) {
        pw::desktop::cCommonDlg chooser;
        int32_t color = 0;
        // A cancelled colour chooser leaves at once, so neither the object nor the sample is
        // touched.
        if (!chooser.VBChooseColor(color, true, true, false, static_cast<int32_t>(window_->handle()))) return;
        applyColor(color);
    } else if (sTool == QLatin1String("tNone")) {
        // A back colour of -1 means none: RedrawDemo skips the fill for it, and the label says so
        // until applyColor sets a real colour.
        s_.wsObj->LetBackColor(-1);
        if (s_.lbBackColor) s_.lbBackColor->LetCaption(kNoBackColorCaption);
    } else if (kStyleTools.contains(sTool)) {
        const auto t = text();
        if (!t) return;
        // The click flips one bit and leaves the others alone. With style 5, clicking tItalic
        // (position 1, bit 2) gives 7, and clicking it again gives 5.
        const int32_t bit = 1 << kStyleTools.indexOf(sTool);
        auto* placed = ab_->band(QStringLiteral("tbFormat"))->tool(sTool);
        const bool checked = !(placed && placed->data().checked);
        ab_->setToolChecked(sTool, checked);
        if (checked)
            t->Letstyle(t->style() | bit);
        else if (t->style() != 0)
            t->Letstyle(t->style() & ~bit);
    } else if (kAlignTools.contains(sTool) || kLineAlignTools.contains(sTool)) {
        const bool vertical = kLineAlignTools.contains(sTool);
        auto* placed = ab_->band(QStringLiteral("tbFormat"))->tool(sTool);
        if (placed && placed->data().checked) return;  // already so: no redraw
        setAlignmentTool(sTool, vertical ? kLineAlignTools : kAlignTools, vertical);
    } else if (sTool.startsWith(QLatin1String("t")) && ab_->tool(sTool) && ab_->tool(sTool)->data().id >= 3000 &&
               ab_->tool(sTool)->data().id <= 3004) {
        // The style line beside the button is recorded again at once, because RedrawDemo repaints
        // only the sample layer.
        s_.wsObj->LetBorderStyle(ab_->tool(sTool)->data().id - 3000);
        recordStyleLine(true);
    } else if (sTool == QLatin1String("tDirFromWindows")) {
        PictureFromFile();
        // The picture sources redraw by themselves, and only when something was chosen, so the
        // common redraw below is skipped.
        return;
    } else if (sTool == QLatin1String("tDirFromClipBoard")) {
        PictureFromClipboard();
        return;
    }
    RedrawDemo();
    layoutDemo();
}

void frmTextFormat::setAlignmentTool(const QString& tool, const QStringList& group, bool vertical)
{
    const auto t = text();
    if (!t) return;
    // The tools of a group act like radio buttons: the others are unchecked by hand and the chosen
    // one is checked. Its position in the group is the value stored, so tBottom sets line
    // alignment 2.
    for (const QString& name : group)
        if (name != tool) ab_->setToolChecked(name, false);
    ab_->setToolChecked(tool, true);
    if (vertical)
        t->LetLineAlignment(int32_t(group.indexOf(tool)));
    else
        t->LetAlignment(int32_t(group.indexOf(tool)));
}

void frmTextFormat::applyColor(int32_t color)
{
    // The colour band is shared by three buttons, so the layer remembered by m_Ws_MouseUp decides
    // which property changes. Without one the colour is dropped. The names compared here are those
    // given to the button layers when they are built and must match them exactly.
    if (!s_.pressed) return;
    const QString target = s_.pressed->Name();
    if (target == QLatin1String("btnBkClr")) {
        s_.wsObj->LetBackColor(color);
        recordSwatch(s_.bkClr, color);
        if (s_.lbBackColor) s_.lbBackColor->LetCaption(kBackColorCaption);
    } else if (target == QLatin1String("btnBClr")) {
        s_.wsObj->LetBorderColor(color);
        recordSwatch(s_.bClr, color);
    } else if (target == QLatin1String("btnFClr")) {
        if (const auto t = text()) t->LetForeColor(color);
        recordSwatch(s_.fClr, color);
    }
}

void frmTextFormat::recordSwatch(const Ref<qoLayer>& layer, int32_t color)
{
    // The layer is null when its control was not built, as with the font colour of a picture.
    // Clearing the old macros first keeps a layer to one fill, however often the colour changes.
    if (!layer) return;
    layer->ClearMacros();
    layer->Macros(1, false)->DrawBackGround(0, 0, -1, -1, color);
}

void frmTextFormat::OnToolComboChange(const QString& sTool)
{
    EndTextEdit();
    const auto t = text();
    auto* band = ab_->band(QStringLiteral("tbFormat"));
    auto* placed = band ? band->tool(sTool) : nullptr;
    if (!t || !placed) return;
    const QString typed = placed->data().text;
    if (sTool == QLatin1String("tFont")) {
        // An empty name draws nothing and "|" separates the stored record.
        if (typed.isEmpty() || typed.contains(u'|')) {
            placed->setText(t->fontname());
            return;
        }
        t->Letfontname(typed);
    } else if (sTool == QLatin1String("tFontSize")) {
        double size = 0;
        try {
            size = keelbase::modFuncs::leadingNumber(typed);
        } catch (const pw::Error&) {
            size = 0;  // past the double's range: refused below
        }
        if (!pw::gfx::isTextSize(size)) {
            placed->setText(QString::number(t->Size()));
            return;
        }
        t->LetSize(static_cast<float>(size));
    }
    RedrawDemo();
    layoutDemo();
}

// ---- The layered controls ----

QRect frmTextFormat::fittedRect(const QString& control, const QStringList& captions)
{
    // Starts from the template's box and widens or heightens it until the largest of the captions
    // fits, with 2 pixels to spare each way. All captions a label may show later must be passed
    // in, because the box is not measured again when the text changes.
    const FormatTemplate& t = Template(control);
    QRect r = t.rect;
    const auto label = layerdeck::Global().NewLabel();
    QSize need;
    for (const QString& caption : captions) {
        label->LetCaption(caption);
        need = need.expandedTo(layerdeck::modDrawFuncs::LabelCaptionSize(*label) + QSize(2, 2));
    }
    if (need.width() > r.width()) {
        r.setWidth(need.width());
        // Growing to the right could leave the 433-pixel box, so the rectangle is moved back until
        // its last column is 432. A label at left 176 that needs 270 pixels would end at 445 and
        // therefore starts at 163.
        if (r.right() >= kPicSize.width()) r.moveRight(kPicSize.width() - 1);
    }
    if (need.height() > r.height()) {
        if (t.keepsBottom)
            r.setTop(r.bottom() + 1 - need.height());
        else
            r.setHeight(need.height());
    }
    return r;
}

Ref<layerdeck::qoLabel> frmTextFormat::templateLabel(const QString& control, bool inset, const QString& caption,
                                                     const QStringList& later) const
{
    // Measured with the same captions as templateLayer, so that label and layer have equal size; a
    // caption passed to only one of them could be cut off.
    const QRect r = fittedRect(control, QStringList{caption} + later);
    auto label = layerdeck::Global().NewLabel();
    label->LetBackColor(kFormatTemplateBack);
    label->LetForeColor(kFormatButtonText);
    label->LetBackStyle(0);
    label->Letleft(inset ? 1 : 0);
    label->LetTop(inset ? 1 : 0);
    label->LetWidth(r.width());
    label->LetHeight(r.height());
    label->LetCaption(caption);
    label->LetEnabled(true);
    return label;
}

Ref<qoLayer> frmTextFormat::templateLayer(const QString& name, const QString& control,
                                          const QStringList& captions) const
{
    const QRect r = fittedRect(control, captions);
    auto layer = m_Ws->Layer()->AppendChild(name, r.left(), r.top(), r.width(), r.height());
    // Focus is off for these layers by default; BuildDemoLayers turns it on again for the sample.
    layer->LetCanGetFocus(false);
    return layer;
}

void frmTextFormat::recordStyleLine(bool replace)
{
    // The line is drawn in the object's present border style, so the new style must be stored
    // before the call. The last argument is left missing for the first line and is 1 for a
    // replacement.
    m_Ws->Layer()->Macros(1, false)->DrawLine(kStyleLineX1, kStyleLineY1, kStyleLineX2, kStyleLineY2,
                                              s_.wsObj->BorderStyle(), 1, 0, -1,
                                              replace ? Variant(int32_t(1)) : Variant::missing());
}

namespace {
void makeFormatButton(const Ref<qoLayer>& layer, const QString& tip)
{
    const auto list = layer->Macros(1, false);
    list->DrawPicture(formatArtPicture(QStringLiteral("btnForeColor")), 0, 0, -1, -1, false, 0, kFormatWhiteMask);
    list->ActAsButton();
    layer->LetTooltipIcon(kFormatTipIcon);
    layer->LetTooltipTitle(QStringLiteral("提示"));
    layer->LetTooltipText(tip);
}
}  // namespace

void frmTextFormat::BuildForeColorControls()
{
    s_.fClr = templateLayer(QStringLiteral("FClr"), QStringLiteral("imgForeColor"));
    recordSwatch(s_.fClr, text()->ForeColor());
    // applyColor and m_Ws_MouseUp tell the buttons apart through these layers and their names, so
    // a renamed layer would lose its colour choice.
    s_.btnFClr = templateLayer(QStringLiteral("btnFClr"), QStringLiteral("btnForeColor"));
    makeFormatButton(s_.btnFClr, QStringLiteral("设置字体的颜色"));
    const QString caption = QStringLiteral("字体颜色");
    auto tip = templateLayer(QStringLiteral("tipFClr"), QStringLiteral("lbTipForeColor"), {caption});
    tip->Macros(1, false)->DrawLabel(templateLabel(QStringLiteral("lbTipForeColor"), false, caption));
}

void frmTextFormat::BuildPictureSourceControls()
{
    // The path line: a path of any length, as tall as its text.
    const QStringList pathSample = {Template(QStringLiteral("lbPicDir")).caption};
    auto path = templateLayer(pw::newGuidText(), QStringLiteral("lbPicDir"), pathSample);
    // Starts empty and is kept in the record, because PictureFromFile writes the chosen path into
    // it. The sample caption only gives the box its height.
    s_.lbPicPath = templateLabel(QStringLiteral("lbPicDir"), false, {}, pathSample);
    path->Macros(1, false)->DrawLabel(s_.lbPicPath);
    // The browse button, at the left of the colour swatch and the top of the colour button.
    const QString browse = QStringLiteral("浏览");
    const QRect dir = fittedRect(QStringLiteral("lbDirPic"), {browse});
    // The button takes the place the font colour controls have for a text, at (8, 24); the two
    // sets are never built together. Its layer name is a fresh identifier, so m_Ws_MouseUp
    // recognises it by the layer itself.
    s_.dirPic =
        m_Ws->Layer()->AppendChild(pw::newGuidText(), Template(QStringLiteral("imgForeColor")).rect.left(),
                                   Template(QStringLiteral("btnForeColor")).rect.top(), dir.width(), dir.height());
    s_.dirPic->LetCanGetFocus(false);
    const auto list = s_.dirPic->Macros(1, false);
    list->DrawLabel(templateLabel(QStringLiteral("lbDirPic"), false, browse));
    list->DrawPicture(formatArtPicture(QStringLiteral("imgArrow3")), 32, 4, -1, -1, false, 0, kFormatWhiteMask);
    list->ActAsButton();
    // The information line, at the top of the colour button.
    const QStringList infos = {kFromFileCaption, kFromClipboardCaption, kNoPictureCaption};
    const QRect info = fittedRect(QStringLiteral("lbTipPicInfo"), infos);
    auto infoLayer =
        m_Ws->Layer()->AppendChild(pw::newGuidText(), info.left(), Template(QStringLiteral("btnForeColor")).rect.top(),
                                   info.width(), info.height());
    infoLayer->LetCanGetFocus(false);
    s_.lbPicInfo = templateLabel(QStringLiteral("lbTipPicInfo"), false, {}, infos);
    infoLayer->Macros(1, false)->DrawLabel(s_.lbPicInfo);
}

void frmTextFormat::BuildBackColorControls()
{
    s_.bkClr = templateLayer(QStringLiteral("BkClr"), QStringLiteral("imgBackColor"));
    recordSwatch(s_.bkClr, s_.wsObj->BackColor());
    s_.btnBkClr = templateLayer(QStringLiteral("btnBkClr"), QStringLiteral("btnBackColor"));
    makeFormatButton(s_.btnBkClr, QStringLiteral("设置字块的背景颜色，如果选择 无，代表背景是透明的"));
    const QStringList captions = {kBackColorCaption, kNoBackColorCaption};
    auto tip = templateLayer(QStringLiteral("tipBkClr"), QStringLiteral("lbTipBackColor"), captions);
    // Kept in the record so that its caption can switch between the two wordings when a colour or
    // the transparent entry is chosen.
    s_.lbBackColor = templateLabel(QStringLiteral("lbTipBackColor"), false,
                                   s_.wsObj->BackColor() == -1 ? kNoBackColorCaption : kBackColorCaption, captions);
    tip->Macros(1, false)->DrawLabel(s_.lbBackColor);
}

void frmTextFormat::BuildBorderColorControls()
{
    s_.bClr = templateLayer(QStringLiteral("BClr"), QStringLiteral("imgBorderColor"));
    recordSwatch(s_.bClr, s_.wsObj->BorderColor());
    s_.btnBClr = templateLayer(QStringLiteral("btnBClr"), QStringLiteral("btnBorderColor"));
    makeFormatButton(s_.btnBClr, QStringLiteral("设置字块边框颜色"));
    const QString caption = QStringLiteral("边框颜色");
    auto tip = templateLayer(QStringLiteral("tipBClr"), QStringLiteral("lbTipBorderColor"), {caption});
    tip->Macros(1, false)->DrawLabel(templateLabel(QStringLiteral("lbTipBorderColor"), false, caption));
}

void frmTextFormat::BuildBorderWidthSlider()
{
    // The thumb's right limit, and the caption of every width between.
    const QRect arrow = Template(QStringLiteral("imgArrow")).rect;
    // With the 9-pixel thumb this is 9 / 2 + 110 = 114, which borderWidthAt turns into 11. The
    // loop below therefore measures the captions for widths 0 to 11, all the slider can reach.
    const int32_t thumbRightmost = arrow.width() / 2 + 110;
    QStringList captions;
    for (int32_t w = 0; w <= borderWidthAt(thumbRightmost); ++w) captions << borderWidthCaption(w);
    auto width = templateLayer(QStringLiteral("BdWidth"), QStringLiteral("lbBdWidth"), captions);
    s_.lbBorderWidth =
        templateLabel(QStringLiteral("lbBdWidth"), false, borderWidthCaption(s_.wsObj->BorderWidth()), captions);
    const auto list = width->Macros(1, false);
    list->DrawLabel(s_.lbBorderWidth);
    const int32_t h = width->Height();
    list->DrawLine(0, h - 1, 100, h - 1, 0, 1, 0);

    // The inverse of borderWidthAt: width 4 puts the thumb at 3 + 40 = 43, which reads back as (43
    // - 3) / 10 = 4. A change to the template's left edge or to the step of 10 has to be made in
    // both places.
    s_.bdArrow = m_Ws->Layer()->AppendChild(QStringLiteral("BdArrow"), arrow.left() + 10 * s_.wsObj->BorderWidth(),
                                            arrow.top(), arrow.width(), arrow.height());
    s_.bdArrow->Macros(1, false)->DrawPicture(formatArtPicture(QStringLiteral("imgArrow")), 0, 0, -1, -1, false, 0,
                                              kFormatWhiteMask);
    s_.bdArrow->LetLyFocusAppearance(0);
    s_.bdArrow->LetMoveOrientation(1);
    // The limits keep the thumb's left edge between 3 and 114, so a drag cannot produce a negative
    // width.
    s_.bdArrow->LetMoveLimit(1, true, arrow.left());
    s_.bdArrow->LetMoveLimit(1, false, thumbRightmost);
    s_.bdArrow->LetDragBehavior(1);
    s_.bdArrow->LetDragDropMode(2);
    s_.bdArrow->LetMousePointer(kFormatHandPointer);
    s_.bdArrow->LetCanGetFocus(true);
}

void frmTextFormat::BuildBorderStyleButton()
{
    const QString caption = QStringLiteral("边框样式");
    s_.bdStyle = templateLayer(QStringLiteral("BdStyle"), QStringLiteral("lbStyle"), {caption});
    const QRect r = fittedRect(QStringLiteral("lbStyle"), {caption}), mark = Template(QStringLiteral("imgArrow2")).rect;
    const auto list = s_.bdStyle->Macros(1, false);
    list->DrawLabel(templateLabel(QStringLiteral("lbStyle"), false, caption));
    // The mark's place is given within the box, so the layer's origin is subtracted: (64, 140)
    // less (8, 136) is (56, 4). If the label had to grow upwards, the offset grows by the same
    // amount and the mark stays where it was.
    list->DrawPicture(formatArtPicture(QStringLiteral("imgArrow2")), mark.left() - r.left(), mark.top() - r.top(), -1, -1,
                      false, 0, kFormatWhiteMask);
    list->ActAsButton();
}

namespace {
void makeFormatToggle(const Ref<qoLayer>& layer, const Ref<layerdeck::qoLabel>& label, bool marked)
{
    const auto list = layer->Macros(1, false);
    list->DrawLabel(label);
    list->ActAsRadioButton();
    // The mark starts from the object's value; after a click m_Ws_MouseUp reads the radio state
    // back from this same macro list.
    list->SetRadioState(marked ? 1 : 0);
}
}  // namespace

void frmTextFormat::BuildTransparentToggle()
{
    const QString caption = QStringLiteral("设置透明");
    s_.lySetTransparent =
        templateLayer(QStringLiteral("LySetTransparent"), QStringLiteral("lbSetTransparent"), {caption});
    makeFormatToggle(s_.lySetTransparent, templateLabel(QStringLiteral("lbSetTransparent"), true, caption),
                     picture()->ClearMask());
}

void frmTextFormat::BuildStretchToggle()
{
    const QString caption = QStringLiteral("自动缩放");
    s_.lySetStretch = templateLayer(QStringLiteral("LySetStretch"), QStringLiteral("lbSetStretch"), {caption});
    // Any layout mode other than 0 shows as marked, but a click stores only 1 or 0.
    makeFormatToggle(s_.lySetStretch, templateLabel(QStringLiteral("lbSetStretch"), true, caption),
                     picture()->LayoutMode() != 0);
}

void frmTextFormat::BuildTagToggle()
{
    const QString caption = QStringLiteral("设置为Tag");
    // Uses the place of the transparency toggle, which is free because that one is built only for
    // pictures.
    s_.lySetTag = templateLayer(QStringLiteral("LySetTag"), QStringLiteral("lbSetTransparent"), {caption});
    makeFormatToggle(s_.lySetTag, templateLabel(QStringLiteral("lbSetTransparent"), true, caption), text()->IsTag());
}

void frmTextFormat::BuildDemoLayers()
{
    QString shown;
    // A plain text's caption changes while it is edited in place.
    QStringList later;
    if (const auto t = text()) {
        if (t->IsRichText())
            shown = s_.contentLocked ? QStringLiteral("富文本：已被锁定编辑") : QStringLiteral("富文本：暂不支持编辑");
        else
            shown = s_.contentLocked ? QStringLiteral("效果展示：已被锁定编辑")
                                     : QStringLiteral("效果展示：双击下方即可编辑");
        // Only an unlocked plain text can be edited in place, so only then does the caption's box
        // need room for the two editing hints.
        if (!t->IsRichText() && !s_.contentLocked) later = {kDemoEditingCaption, kDemoEditedCaption};
    } else {
        shown = s_.contentLocked ? QStringLiteral("效果展示：已被锁定编辑")
                                 : QStringLiteral("效果展示：鼠标拖拽下方图像即可设定剪裁区域");
    }
    auto caption = templateLayer(QStringLiteral("LyDemo"), QStringLiteral("lbDemo"), QStringList{shown} + later);
    s_.lbDemo = templateLabel(QStringLiteral("lbDemo"), true, shown, later);
    caption->Macros(1, false)->DrawLabel(s_.lbDemo);

    s_.demo = templateLayer(QStringLiteral("Demo"), QStringLiteral("imgDemo"));
    s_.demo->LetCanGetFocus(true);
    if (picture()) {
        // Only a picture can be dragged inside the sample; m_Ws_AfterDrag turns that drag into a
        // new crop position.
        s_.demo->LetDragDropMode(1);
        s_.demo->LetMousePointer(kFormatHandPointer);
    }
    RedrawDemo();
}

Ref<qoLayer> frmTextFormat::RecordLayer(const QString& name) const
{
    // The keys are names of the record's members, which may differ from the layer's own name, as
    // for DirPic. An unknown name, or a control that was not built for this object, gives null.
    const QHash<QString, Ref<qoLayer>> layers = {
        {QStringLiteral("btnFClr"), s_.btnFClr},
        {QStringLiteral("btnBkClr"), s_.btnBkClr},
        {QStringLiteral("btnBClr"), s_.btnBClr},
        {QStringLiteral("BdStyle"), s_.bdStyle},
        {QStringLiteral("BdArrow"), s_.bdArrow},
        {QStringLiteral("DirPic"), s_.dirPic},
        {QStringLiteral("LySetTransparent"), s_.lySetTransparent},
        {QStringLiteral("LySetStretch"), s_.lySetStretch},
        {QStringLiteral("LySetTag"), s_.lySetTag},
        {QStringLiteral("FClr"), s_.fClr},
        {QStringLiteral("BkClr"), s_.bkClr},
        {QStringLiteral("BClr"), s_.bClr},
        {QStringLiteral("Demo"), s_.demo},
    };
    return layers.value(name);
}

// ---- The sample ----

void frmTextFormat::RedrawDemo()
{
    // Counted before the test, so a call that finds nothing to draw counts too.
    ++redrawCount_;
    const auto demo = s_.demo;
    if (!demo || !s_.wsObj) return;
    const int32_t w = demo->Width(), h = demo->Height(), b = s_.wsObj->BorderWidth();
    // The sample is recorded from scratch each time, in painting order: background, frame, then
    // the text or picture inset by the border width. With a border of 4 the 249 by 200 sample
    // leaves 241 by 192 for the content.
    demo->ClearMacros();
    const auto list = demo->Macros(1, false);
    if (s_.wsObj->BackColor() != -1) list->DrawBackGround(0, 0, -1, -1, s_.wsObj->BackColor());
    if (b > 0) list->DrawFrame(0, 0, w, h, s_.wsObj->BorderStyle(), b, s_.wsObj->BorderColor(), 15);
    if (const auto t = text()) {
        QString shown = t->GetText();
        // Rich text is not rendered in the sample: a value ending in ".rtf" is shown as a file
        // name, anything else as a fixed sentence.
        if (t->IsRichText())
            shown = shown.endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive) ? QStringLiteral("来自文件：") + shown
                                                                               : QStringLiteral("这是一段富文本");
        list->DrawString(shown, t->fontname(), t->Size(), t->style(), t->ForeColor(), t->Alignment(),
                         t->LineAlignment(), b, b, w - 2 * b, h - 2 * b, -1);
    } else if (const auto p = picture(); p && p->IsValid()) {
        // Draws what is left of the source from the crop corner, but no more than fits inside the
        // border. A source 300 wide with SourceX 100 and a border of 4 gives min(200, 241) = 200.
        const int32_t dw = std::min(p->SourceWidth() - p->SourceX(), w - 2 * b);
        const int32_t dh = std::min(p->SourceHeight() - p->SourceY(), h - 2 * b);
        const int32_t mask = p->ClearMask() ? -2 : -1;
        const auto url = s_.wsObj->Url();
        // The source type picks the origin: a file is drawn by its path, a clipboard picture from
        // the image the object holds. Without a url the type is 0 and no picture is drawn.
        const int32_t type = url ? url->SourceType() : 0;
        if (type == kFormatFromFile || type == kFormatFromAutoFile)
            list->DrawIImageFromFile(url->value(), b, b, dw, dh, p->SourceX(), p->SourceY(), mask);
        else if (type == kFormatFromClipboard)
            list->DrawPicture2(p->Image(), b, b, dw, dh, p->SourceX(), p->SourceY(), mask);
    }
}

void frmTextFormat::layoutDemo()
{
    if (m_Ws) m_Ws->Layout();
}

void frmTextFormat::BeginTextEdit()
{
    const auto t = text();
    // Refuses a locked, rich or missing text and an edit already running, so the callers can ask
    // on any key or double click without checking first.
    if (s_.contentLocked || !t || t->IsRichText() || txt_->isVisible() || !s_.demo) return;
    s_.lbDemo->LetCaption(kDemoEditingCaption);
    layoutDemo();
    // One pixel inside the sample on each side, so the layer's outermost edge stays visible around
    // the box.
    txt_->setGeometry(s_.demo->left() + 1, s_.demo->Top() + 1, s_.demo->Width() - 2, s_.demo->Height() - 2);
    txt_->show();
    txt_->setPlainText(t->GetText());
    txt_->selectAll();
    // The focus is needed for the way out as well: the edit ends on Esc in the box or when the box
    // loses the focus.
    txt_->setFocus();
}

void frmTextFormat::EndTextEdit()
{
    if (!txt_->isVisible()) return;
    // Read before the box is hidden. Many handlers call this at their start, and the visibility
    // test above makes that free when no edit is running.
    const QString edited = withSystemLineBreaks(txt_->toPlainText());
    txt_->hide();  // first: the focus it loses ends nothing more
    if (const auto t = text()) t->LetText(edited);
    // Gives the keyboard back to the demo box, so that the next key goes there and can start a new
    // edit or close the dialog.
    pic_->widget()->setFocus();
    RedrawDemo();
    if (s_.lbDemo) s_.lbDemo->LetCaption(kDemoEditedCaption);
    layoutDemo();
}

// ---- Mouse and keys ----

void frmTextFormat::m_Ws_MouseDown() { EndTextEdit(); }

void frmTextFormat::m_Ws_DblClick() { BeginTextEdit(); }

void frmTextFormat::m_Ws_KeyUp(int32_t KeyCode)
{
    if (KeyCode == kFormatEscKey) {
        // Esc works in two steps: it first ends a running edit and closes the dialog only when
        // there is none. Every other key asks for an edit, which BeginTextEdit refuses for a
        // picture.
        if (txt_->isVisible())
            EndTextEdit();
        else
            close();
        return;
    }
    BeginTextEdit();
}

void frmTextFormat::m_WsWin_KeyUp(int32_t KeyCode) { m_Ws_KeyUp(KeyCode); }

void frmTextFormat::txt_KeyUp(int32_t KeyCode)
{
    if (KeyCode == kFormatEscKey) EndTextEdit();
}

void frmTextFormat::txt_LostFocus() { EndTextEdit(); }

// RedrawDemo reads the layer's size afresh, so the frame and content follow the new size.
void frmTextFormat::m_Ws_AfterUserSize() { RedrawDemo(); }

void frmTextFormat::m_Ws_MouseUp()
{
    if (s_.styleLocked || !m_Ws) return;
    // Kept in the record beyond this call, since the colour is chosen later from the pop-up band
    // and applyColor needs to know which button opened it. A click on no layer stores null, and a
    // colour chosen then changes nothing.
    s_.pressed = m_Ws->LayerMouseDown();
    const auto pressed = s_.pressed;
    if (!pressed) return;
    const auto radioMarked = [](const Ref<qoLayer>& layer) { return layer->Macros(1, false)->RadioState() == 1; };
    if (const auto p = picture()) {
        if (pressed == s_.dirPic) {
            ab_->popupBand(QStringLiteral("popDirPic"), QCursor::pos());
            return;
        }
        if (pressed == s_.lySetTransparent || pressed == s_.lySetStretch) {
            if (pressed == s_.lySetTransparent)
                p->LetClearMask(radioMarked(pressed));
            else
                p->LetLayoutMode(radioMarked(pressed) ? 1 : 0);
            RedrawDemo();
            layoutDemo();
        }
    } else if (const auto t = text()) {
        if (pressed == s_.btnFClr) {
            // Hidden for the font colour, because tNone in OnToolClick changes the back colour
            // whichever button opened the band.
            ab_->setToolVisible(QStringLiteral("tNone"), false);
            ab_->popupBand(QStringLiteral("popColors"), QCursor::pos());
            return;
        }
        if (pressed == s_.lySetTag) {
            t->LetIsTag(radioMarked(pressed));
            RedrawDemo();
            layoutDemo();
        }
    }
    const QString name = pressed->Name();
    if (s_.bdStyle && name == s_.bdStyle->Name()) {
        ab_->popupBand(QStringLiteral("popLineStyle"), QCursor::pos());
    } else if ((s_.btnBkClr && name.compare(s_.btnBkClr->Name(), Qt::CaseInsensitive) == 0) ||
               (s_.btnBClr && name.compare(s_.btnBClr->Name(), Qt::CaseInsensitive) == 0)) {
        // The same band serves both buttons; its transparent entry shows for the background and is
        // hidden for the border colour.
        ab_->setToolVisible(QStringLiteral("tNone"), name.compare(QLatin1String("btnBkClr"), Qt::CaseInsensitive) == 0);
        ab_->popupBand(QStringLiteral("popColors"), QCursor::pos());
    }
}

void frmTextFormat::m_Ws_Draging()
{
    // Drags of the sample arrive here too, so only the slider's thumb goes on. The width is stored
    // during the drag, which makes the sample follow the thumb.
    if (!m_Ws || !s_.bdArrow || m_Ws->FirstSelect() != s_.bdArrow) return;
    const int32_t width = borderWidthAt(s_.bdArrow->left());
    s_.wsObj->LetBorderWidth(width);
    s_.lbBorderWidth->LetCaption(borderWidthCaption(width));
    RedrawDemo();
}

void frmTextFormat::m_Ws_AfterDrag(int32_t lOffsetX, int32_t lOffsetY)
{
    // The crop belongs to the content, so the content lock stops it and the style lock does not.
    if (s_.contentLocked || !m_Ws || !s_.demo || m_Ws->FirstSelect() != s_.demo) return;
    const auto p = picture();
    if (!p || !p->IsValid()) return;
    // Subtracted so that the picture follows the mouse: with SourceX at 50, a drag of 20 to the
    // right gives 30 and uncovers more of the left side. A zero offset leaves the crop as it was.
    p->LetSourceX(p->SourceX() - lOffsetX);
    p->LetSourceY(p->SourceY() - lOffsetY);
    RedrawDemo();
    layoutDemo();
}

// ---- The picture sources ----

void frmTextFormat::PictureFromFile()
{
    const auto p = picture();
    if (!p) return;
    // A reference into the program's values, so the assignment after a successful choice is
    // remembered for the next chooser. The search for a default folder works on a copy and changes
    // nothing if the user cancels.
    QString& lastFolder = values().lastFileFolder;
    QString folder = lastFolder;
    if (folder.isEmpty()) {
        const auto provider = sheetcraft::uiStatic()->DataProvider();
        if (provider) folder = provider->UsersPath();
    }
    pw::desktop::cCommonDlg chooser;
    QString path, name, filter = QStringLiteral("图片文件|*.bmp;*.jpg;*.jpeg;*.gif;*.png");
    bool readOnly = false;
    int32_t filterIndex = 1, flags = 4;
    if (!chooser.VBGetOpenFileName(path, name, true, false, readOnly, true, filter, filterIndex, folder,
                                   QStringLiteral("选择图片"), {}, static_cast<int32_t>(window_->handle()), flags,
                                   false, 28717))
        return;
    lastFolder = path;
    if (s_.lbPicPath) s_.lbPicPath->LetCaption(path + name);
    // The source is set before IsValid is asked, so the information line speaks of the new file
    // and not of the former picture.
    s_.wsObj->Url()->SetValue(kFormatFromFile, path + name);
    if (s_.lbPicInfo)
        s_.lbPicInfo->LetCaption(p->IsValid() ? kFromFileCaption : kNoPictureCaption);
    p->LetIsChanged(true);
    RedrawDemo();
    layoutDemo();
}

void frmTextFormat::PictureFromClipboard()
{
    const auto p = picture();
    if (!p) return;
    // Any image the clipboard carries (a bitmap or a device-independent
    // one), encoded or held by Qt, unless its pixels pass the graphics
    // layer's limit.
    const Ref<pw::Picture> found = pw::clipboard::GetPicture();
    // The source type changes even when the clipboard holds no image: the object then gets a null
    // image and the information line says that there is no picture.
    s_.wsObj->Url()->SetValue(kFormatFromClipboard, {});
    p->SetImage(found);
    if (s_.lbPicInfo) s_.lbPicInfo->LetCaption(found ? kFromClipboardCaption : kNoPictureCaption);
    p->LetIsChanged(true);
    RedrawDemo();
    layoutDemo();
}

}  // namespace pagewright::shell
