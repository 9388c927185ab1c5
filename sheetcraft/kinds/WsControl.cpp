/*
 * Places a control on a sheet by joining the object's common record with a snapshot, mock_, that
 * carries the control's own properties. Drawing, the property grid and the stored record work from
 * the snapshot, and AttachHost loads it into the live control kept in host_. Edits from the grid
 * go to the snapshot itself rather than to an edited copy, and mark the page as changed. An object
 * may lack a snapshot until one is set or read, so the methods test for it. The functions at the
 * end cast a variant to this kind and select a box's text when it gets the focus.
 */
#include "sheetcraft/kinds/WsControl.h"

#include "sheetcraft/kinds/HookArgs.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/IUIHost.h"
#include "sheetcraft/model/KindRegistry.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/PersistFields.h"
#include "sheetcraft/model/WsObjectMembers.h"
#include "sheetcraft/model/pPropChanges.h"
#include "sheetcraft/snapshots/MockActiveX.h"

#include "layerdeck/layers/Enums.h"
#include "platform/Binding.h"
#include "platform/Error.h"
#include "platform/StdFont.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/controls/Kinds.h"
#include "platform/window/Dialogs.h"

#include <QFileInfo>
#include <QTimer>
#include <QWidget>

namespace sheetcraft {

namespace {
using V = pw::Variant;

const QString kComboProgId = QStringLiteral("VB.ComboBox");
constexpr int32_t kComboHeight = 20;
constexpr int32_t kPlaceholderFontSize = 12;
// The leading space is part of the category's name, here and in kBehaviour, so a literal without
// it would name a different category.
const QString kMisc = QStringLiteral(" 杂项");
const QString kLooks = QStringLiteral("外观");
const QString kBehaviour = QStringLiteral(" 行为");

void describeControl(IWSObject& object, KindFields& out)
{
    auto& control = dynamic_cast<WsControl&>(object);
    out.text("progid", control.ProgID());
    const pw::Ref<IMockControl> mock = control.Mock();
    // A snapshot may offer either persistence interface, so both are tried for its class name;
    // with neither, or without a snapshot, the field reads "none".
    auto* persisted = dynamic_cast<pw::IStreamPersistence*>(mock.get());
    auto* persisted2 = dynamic_cast<pw::IStreamPersistence2*>(mock.get());
    const QString snapshot = persisted ? persisted->ClassName() : persisted2 ? persisted2->ClassName() : QString();
    // Only the part after the last dot is kept: "A.B" gives "B". A name without a dot stays whole,
    // because lastIndexOf gives -1 and the cut then starts at 0.
    out.plain("snapshot", snapshot.isEmpty() ? QStringLiteral("none") : snapshot.mid(snapshot.lastIndexOf(u'.') + 1));
    out.integer("imemode", control.IMEMode());
}

const KindRegistration controlKind{{.name = "WsControl", .make = makeKind<WsControl>, .describe = describeControl}};

bool isComboBox(IMockControl& mock) { return mock.ProgID().compare(kComboProgId, Qt::CaseInsensitive) == 0; }

// The default size of each snapshot class, tested in this order.
struct DefaultSize {
    bool (*is)(const IMockControl&);
    int32_t width, height;
};
// The cast also accepts classes derived from T, which is why the order of the table below can
// matter.
template <class T>
bool isClass(const IMockControl& mock)
{
    return dynamic_cast<const T*>(&mock) != nullptr;
}
// The first match wins, so a snapshot class derived from another one listed here has to stand
// before it to get its own size.
const DefaultSize kDefaultSizes[] = {
    {isClass<MockActiveX>, 200, 150},       {isClass<MockVBCheckBox>, 200, 25},     {isClass<MockVBComboBox>, 200, 20},
    {isClass<MockVbCommandButton>, 80, 30}, {isClass<MockVBListBox>, 150, 150},
    {isClass<MockVBOptionButton>, 200, 25}, {isClass<MockVBPictureBox>, 150, 150},
    {isClass<MockVBTextBox>, 200, 30},
};

// A property of the snapshot object, read by name; empty when it has none.
V snapshotProperty(IMockControl& mock, const char* name)
{
    // Any pw::Error counts as a missing property, so one that cannot be read does not stop the
    // drawing or the filling of the grid.
    try {
        return pw::invoke(mock.Object(), QString::fromLatin1(name), pw::kPropertyGet);
    } catch (const pw::Error&) {
        return {};
    }
}

// The row categories by exact name.
QString categoryOf(const QString& name)
{
    // These lists are compared with letter case, so "backcolor" would find no category here
    // although PlPropertyChanged accepts it.
    static const QStringList misc{"Name", "Alignment", "PasswordChar", "Tag", "Text", "ToolTipText", "Value"};
    static const QStringList looks{"BackColor", "ForeColor", "Caption", "Appearance", "HasBorder"};
    static const QStringList behaviour{"Enabled",  "Locked",    "MaxLength",     "RightToLeft", "TabIndex",
                                       "TabStop",  "Visible",   "IMEMode",       "CapsLock",    "AutoSelectAll",
                                       "AutoRedraw", "Cancel", "Default"};
    if (misc.contains(name)) return kMisc;
    if (looks.contains(name) || name == QLatin1String("Picture")) return kLooks;
    if (behaviour.contains(name)) return kBehaviour;
    if (name == QLatin1String("List")) return QStringLiteral("清单");
    // An empty answer tells PlAfterLoad to leave the row in the category it already has.
    return {};
}

pw::Ref<pw::StdFont> rowFont(IPropNode& row)
{
    auto font = pw::refCast<pw::StdFont>(row.value().toObject());
    if (!font) pw::raise(pw::err::kTypeMismatch, QStringLiteral("WsControl.Font"));
    return font;
}

bool isPictureBox(const pw::Ref<IMockControl>& mock) { return mock && isClass<MockVBPictureBox>(*mock); }

bool isLoadablePicture(const QString& path)
{
    static const QStringList extensions{".bmp", ".jpg", ".jpeg", ".gif"};
    const QFileInfo file(path);
    // Testing for a file first refuses a folder that happens to be called "x.jpg", as well as a
    // path that does not exist.
    if (!file.isFile()) return false;
    // Lower-casing lets "A.JPG" pass. Only the name is judged here; the content is not opened.
    const QString name = file.fileName().toLower();
    for (const QString& extension : extensions)
        if (name.endsWith(extension)) return true;
    return false;
}
}  // namespace

WsControl::WsControl() : WsObjectKind(qoIWControl) {}

WsControl::~WsControl() = default;

QString WsControl::ProgID() { return mock_ ? mock_->ProgID() : QString(); }

QString WsControl::TypeName() { return mock_ ? mock_->ToString() : QString(); }

void WsControl::LetControlName(const QString& value)
{
    // The snapshot refuses first, so a refused name changes neither.
    if (mock_) mock_->LetName(value);
    LetName(value);
}

int32_t WsControl::IMEMode() { return mock_ ? mock_->IMEMode() : 0; }

// Without a snapshot the value is dropped silently, and IMEMode goes on giving 0.
void WsControl::LetIMEMode(int32_t value)
{
    if (mock_) mock_->LetIMEMode(value);
}

void WsControl::SetFocus()
{
    // The host is held as a plain object, so it may be absent or no control at all; in both cases
    // the call does nothing.
    const auto control = pw::refCast<pw::controls::IControl>(host_);
    if (!control) return;
    try {
        if (QWidget* widget = control->widget()) widget->setFocus(Qt::OtherFocusReason);
    } catch (const pw::Error&) {
        // A control that cannot take the focus is left as it is.
    }
}

void WsControl::AttachHost(const pw::Ref<pw::Object>& control)
{
    // The snapshot is loaded into the control at this moment only. SetMock does not repeat it, so
    // a snapshot set after the host is attached does not reach the control by itself.
    host_ = control;
    if (mock_ && control) mock_->LoadToControl(control);
}

void WsControl::SetMock(const pw::Ref<IMockControl>& mock)
{
    // Setting a snapshot also resets the object's size to the default of its class. Rebirth, Clone
    // and ReadProperties assign mock_ directly for that reason, as they must keep the size they
    // copied or read. A null snapshot, or a class missing from the table, leaves the size alone.
    mock_ = mock;
    if (!mock) return;
    for (const DefaultSize& size : kDefaultSizes)
        if (size.is(*mock)) {
            LetWidth(size.width);
            LetHeight(size.height);
            return;
        }
}

void WsControl::Rebirth(const pw::Ref<WsControl>& r)
{
    if (!r) return;
    SetWsObject(r->WsObject());
    // The snapshot and the host are shared with r, not copied, so a later change to the snapshot
    // shows in both objects.
    mock_ = r->mock_;
    host_ = r->host_;
}

void WsControl::Rebirth2(const pw::Ref<IWSObject>& r, int32_t lParts)
{
    if (!r) return;
    const auto other = pw::refCast<WsControl>(r);
    if (!other) {
        // An object of another kind has no snapshot to take, so the code common to all kinds
        // copies the requested parts.
        iwsObjectStatic()->Rebirth(pw::Ref<IWSObject>(this), r, lParts);
        return;
    }
    // lParts is a set of bits, each tested on its own, so size and position can be taken in one
    // call while content and link stay.
    if (lParts & qoWOCPartSize) {
        LetWidth(other->Width());
        LetHeight(other->Height());
    }
    if (lParts & qoWOCPartPosition) {
        LetLeft(other->Left());
        LetTop(other->Top());
    }
    // The content is copied from one snapshot into the other, so this object keeps its own and
    // does not start sharing. If either side has none, the content is skipped.
    if ((lParts & qoWOCPartContent) && mock_ && other->mock_) mock_->Rebirth(other->mock_);
    if (lParts & qoWOCPartSuperLink) SuperLink()->Rebirth(other->SuperLink());
}

pw::Ref<IWSObject> WsControl::Clone(bool bShallow)
{
    if (!bShallow) return deepClone<IWSObject>(*this);
    auto copy = pw::makeRef<WsControl>();
    copy->SetWsObject(pw::refCast<WsObjectCore>(WsObject()->Clone(true)));
    // The shallow copy gets a cloned common record but the same snapshot and host. Moving the copy
    // leaves the original in place, while changing a control property through the copy changes
    // both; the deep form is for callers who need them apart.
    copy->mock_ = mock_;
    copy->host_ = host_;
    return copy;
}

int32_t WsControl::GetType() { return qoIWControl; }

bool WsControl::ApplyChanges(const pw::Ref<pPropChanges>& tPcs)
{
    // A missing or empty set answers false here and does not reach the base class.
    if (!tPcs || tPcs->Count() == 0) return false;
    return WsObjectKind::ApplyChanges(tPcs);
}

bool WsControl::CancelApplyChanges(const pw::Ref<pPropChanges>& tPcs)
{
    if (!tPcs || tPcs->Count() == 0) return false;
    return WsObjectKind::CancelApplyChanges(tPcs);
}

bool WsControl::hasControlClass(const QString& progId) { return pw::controls::ControlRegistry::find(progId) != nullptr; }

void WsControl::DrawOnUI(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>& oLy, int32_t lEditMode)
{
    layerdeck::qoLayer& layer = hooks::layer(oLy);
    if (!mock_) return;
    // A control of ours shows itself in view mode; one no class of ours
    // answers keeps its placeholder there, as unsupported content does.
    if (lEditMode == qoView && hasControlClass(mock_->ProgID())) return;
    const V append(-1);
    const pw::Ref<layerdeck::qoLayerMacro> normal = layer.Macros(layerdeck::qoMAWNormarl, false);
    normal->DrawBackGround(0, 0, -1, -1, mock_->BackColor(), append, append, append);
    // These defaults, Arial with style 1 for bold, stay in use for a MockActiveX snapshot, whose
    // font properties are not asked for.
    QString face = QStringLiteral("Arial");
    int32_t style = 1;
    if (!pw::refCast<MockActiveX>(mock_)) {
        face = snapshotProperty(*mock_, "fontname").toString();
        // The four flags are packed into style bits: bold and underline give 1 + 4 = 5. A property
        // the snapshot lacks comes back empty from snapshotProperty.
        style = (snapshotProperty(*mock_, "FontBold").toBool() ? 1 : 0) |
                (snapshotProperty(*mock_, "FontItalic").toBool() ? 2 : 0) |
                (snapshotProperty(*mock_, "FontUnderline").toBool() ? 4 : 0) |
                (snapshotProperty(*mock_, "FontStrikethru").toBool() ? 8 : 0);
    }
    normal->DrawString(QStringLiteral("Control: ") + mock_->ToString(), face, kPlaceholderFontSize, style,
                       mock_->ForeColor(), 0, 0, 1, 1, layer.Width(), layer.Height(), -1, append, append, append);
}

void WsControl::BeforeLoad(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&)
{
    // A combo box is held at a height of 20 whatever the record says, and the comparison avoids a
    // needless SetRect. AfterLoad completes the rule by letting the layer be sized only at its
    // left and right edges.
    if (mock_ && isComboBox(*mock_) && Height() != kComboHeight) SetRect(Left(), Top(), Width(), kComboHeight);
}

void WsControl::AfterLoad(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>& oLy)
{
    layerdeck::qoLayer& layer = hooks::layer(oLy);
    if (mock_ && isComboBox(*mock_)) layer.LetSizeOrientation(layerdeck::qoLSizeLeft | layerdeck::qoLSizeRight);
}

void WsControl::PlAfterLoad(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>& oPl)
{
    IPropList& grid = hooks::grid(oPl);
    if (!mock_) return;
    // A MockActiveX snapshot fills the grid by itself, so none of the row changes below apply to
    // it.
    if (const auto component = pw::refCast<MockActiveX>(mock_)) {
        component->LoadToPropList(pw::Ref<IPropList>(&grid));
        return;
    }
    // Selecting the object comes first because the row list fetched next is the one to be adjusted
    // for it.
    grid.SelectObject(mock_->Object());
    const pw::Ref<IPropNodes> rows = grid.Properties();
    if (!rows) pw::raise(pw::err::kObjectNotSet, QStringLiteral("IPropList.Properties"));
    // The snapshot's own read-only ProgID row gives way to the kind's label.
    rows->Remove(QStringLiteral("ProgID"));
    hooks::addRow(grid, QStringLiteral("ProgID"), qoPTLabel, QString(), kMisc, mock_->ProgID());
    // Nothing is removed inside this loop, so the indexes stay valid; the font rows go only after
    // it.
    for (int32_t i = 0; i < rows->Count(); ++i) {
        const pw::Ref<IPropNode> row = rows->Item(i);
        if (!row) continue;
        const QString name = row->Name();
        const QString category = categoryOf(name);
        if (!category.isEmpty()) row->LetCategory(category);
        // As a button, the Picture row leads to PlButtonClick, which opens the file dialog.
        if (name == QLatin1String("Picture")) row->LetPropType(qoPTButton);
    }
    // The six separate font rows give way to the single Font row added below. Its values are read
    // from the snapshot, so removing the rows first loses nothing.
    for (const char* fontRow : {"FontBold", "FontItalic", "FontName", "FontSize", "FontStrikethru", "FontUnderline"})
        rows->Remove(QString::fromLatin1(fontRow));
    auto font = pw::makeRef<pw::StdFont>();
    font->LetBold(snapshotProperty(*mock_, "FontBold").toBool());
    font->LetItalic(snapshotProperty(*mock_, "FontItalic").toBool());
    font->LetName(snapshotProperty(*mock_, "fontname").toString());
    font->LetSize(snapshotProperty(*mock_, "FontSize").toDouble());
    font->LetStrikethrough(snapshotProperty(*mock_, "FontStrikethru").toBool());
    font->LetUnderline(snapshotProperty(*mock_, "FontUnderline").toBool());
    hooks::addRow(grid, QStringLiteral("Font"), qoPTFont, QStringLiteral("字体"), QStringLiteral("字体"),
                  V(pw::Ref<pw::Object>(font)));
}

void WsControl::redrawAround(IDesigner& ui, layerdeck::qoLayer& layer)
{
    // This reference keeps the layer alive over both calls, as its position and size are still
    // read after the redraw.
    const pw::Ref<layerdeck::qoLayer> kept(&layer);
    ui.RedrawLayer(kept);
    // The area is the layer widened by 10 on each side: a layer at (100, 50) of 80 by 30 gives
    // (90, 40) and 100 by 50.
    ui.LayoutArea(layer.left(layerdeck::qoPosRtWorkSpace) - 10, layer.Top(layerdeck::qoPosRtWorkSpace) - 10,
                  layer.Width() + 20, layer.Height() + 20);
}

void WsControl::PlPropertyChanged(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy,
                                  const pw::Ref<pw::Object>& property)
{
    IDesigner& ui = hooks::designer(oUI);
    layerdeck::qoLayer& layer = hooks::layer(oLy);
    IPropNode& row = hooks::node(property);
    if (!mock_) return;
    // A MockActiveX snapshot takes every row by name. For the other snapshots only Font is carried
    // over here, since that row was made by PlAfterLoad, while the grid was given the snapshot's
    // own object for the rest.
    if (const auto component = pw::refCast<MockActiveX>(mock_))
        component->SetPropertyValue(row.Name(), row.value());
    else if (hooks::isRow(row, QStringLiteral("Font")))
        mock_->SetFont(rowFont(row));
    // Only the two colours lead to a redraw here, and they are matched without regard to letter
    // case; the page is marked as changed for the other rows too.
    const QString name = row.Name().toLower();
    if (name == QLatin1String("backcolor") || name == QLatin1String("forecolor")) redrawAround(ui, layer);
    if (const pw::Ref<Page> page = ui.Page()) page->LetIsChanged(true);
}

void WsControl::PlPropertyValidate(const pw::Ref<pw::Object>&, const pw::Ref<pw::Object>&,
                                   const pw::Ref<pw::Object>& property, const pw::Variant&,
                                   const pw::Variant& newValue, bool& Cancel)
{
    IPropNode& row = hooks::node(property);
    if (!isPictureBox(mock_) || !hooks::isRow(row, QStringLiteral("Picture"))) return;
    const QString path = newValue.toString();
    // An empty path passes, so the row can be cleared.
    if (!path.isEmpty() && !isLoadablePicture(path)) Cancel = true;
}

void WsControl::PlButtonClick(const pw::Ref<pw::Object>& oUI, const pw::Ref<pw::Object>& oLy,
                              const pw::Ref<pw::Object>& property)
{
    IDesigner& ui = hooks::designer(oUI);
    layerdeck::qoLayer& layer = hooks::layer(oLy);
    IPropNode& row = hooks::node(property);
    if (!mock_) return;
    if (hooks::isRow(row, QStringLiteral("Picture")) && isPictureBox(mock_)) {
        namespace dialogs = pw::window::dialogs;
        dialogs::OpenRequest request;
        request.title = QStringLiteral("设置图片");
        request.filter = QStringLiteral("图片文件|*.bmp;*.jpg;*.jpeg;*.gif");
        request.filterIndex = 1;
        request.folder = hooks::provider(ui)->UsersPath();
        request.mustExist = true;
        const pw::Ref<IUIHost> host = ui.Host();
        // Without a host window the dialog is given -1 as its owner.
        request.owner = host ? host->hwnd() : -1;
        const dialogs::OpenResult chosen = dialogs::service().open(request);
        // A dialog closed without a choice ends here, before the snapshot, the row or the page's
        // changed mark is touched.
        if (chosen.files.isEmpty()) return;
        const QString path = chosen.files.front();
        // File names on this system tell letter case apart.
        if (path == row.value().toString()) return;
        // The snapshot takes the picture before the row shows it. If setting it raises, the row
        // keeps its old path and the page is not marked.
        pw::invoke(mock_->Object(), QStringLiteral("Picture"), pw::kPropertyLet, {V(path)});
        row.Letvalue(path);
        if (const pw::Ref<Page> page = ui.Page()) page->LetIsChanged(true);
        return;
    }
    // The placeholder is drawn in the snapshot's font, so the layer is redrawn after the font is
    // set.
    if (hooks::isRow(row, QStringLiteral("Font")) && !pw::refCast<MockActiveX>(mock_)) {
        mock_->SetFont(rowFont(row));
        redrawAround(ui, layer);
    }
}

QString WsControl::ClassName() { return QStringLiteral("Sheetcraft.WsControl"); }

void WsControl::WriteProperties(pw::Ref<pw::IProperties>& op)
{
    // The keys "0" for the common record and "1" for the snapshot are the ones ReadProperties asks
    // for, so both methods must change together.
    op->WriteProperty(QStringLiteral("0"), V(WsObject()));
    op->WriteProperty(QStringLiteral("1"), V(pw::Ref<pw::Object>(mock_)));
    writeVersion(op);
}

void WsControl::ReadProperties(pw::Ref<pw::IProperties>& op)
{
    // Only version 1 is read. With any other version the common record stays as it was and the
    // fallback below still supplies a snapshot if there is none.
    if (readVersion(op) == 1) {
        const Reader reader{u"WsControl", {}};
        pw::Ref<WsObjectCore> base;
        readObject(op, QStringLiteral("0"), base, reader);
        // An absent common record leaves the one made with the object, so WsObject() can still be
        // used further down.
        if (base) SetWsObject(std::move(base));
        pw::Ref<IMockControl> mock;
        readObject(op, QStringLiteral("1"), mock, reader);
        // Assigned directly, because SetMock would replace the size just read with the default of
        // the snapshot's class.
        if (mock) mock_ = mock;
    }
    // A text box snapshot stands in when none was read, so mock_ is set from here on and can be
    // asked for its name.
    if (!mock_) mock_ = pw::makeRef<MockVBTextBox>();
    try {
        // The snapshot's name wins over the one in the common record: a record named "a" with a
        // snapshot named "b" ends up as "b".
        WsObject()->LetName(mock_->Name());
    } catch (const pw::Error&) {
        // A name the common record refuses leaves the one it read.
    }
}

const pw::MemberTable* WsControl::memberTable() const
{
    using pw::bind::member;
    // The table is built on the first call and shared by all objects of the kind. Its setter for
    // "Name" is LetControlName, so a name written through the table reaches the snapshot as well
    // as the common record.
    static const pw::MemberTable& table =
        pw::permanentTable(iwsObjectMembers<WsControl>()
                               .get("ProgID", member(&WsControl::ProgID))
                               .get("TypeName", member(&WsControl::TypeName))
                               .let("Name", member(&WsControl::LetControlName))
                               .get("IMEMode", member(&WsControl::IMEMode))
                               .let("IMEMode", member(&WsControl::LetIMEMode))
                               .method("SetFocus", member(&WsControl::SetFocus))
                               .get("Host", member(&WsControl::Host)));
    return &table;
}

namespace modMain {
pw::Ref<WsControl> AsWsControl(const pw::Variant& o)
{
    // Nothing gives a null reference, while a plain value or an object of another kind raises a
    // type mismatch. Callers therefore have to test for null but not for a wrong kind.
    if (o.isNothing()) return {};
    auto cast = o.isObject() ? pw::refCast<WsControl>(o.toObject()) : nullptr;
    if (!cast) pw::raise(pw::err::kTypeMismatch, QStringLiteral("AsWsControl"));
    return cast;
}

// Handles the focus event for text boxes and combo boxes; for any other object, or none, it does
// nothing. It returns 0 in every case, also after a pw::Error.
int32_t SelectAllOnFocus(pw::Ref<signalry::ObjectInfo>& oInfo, pw::Ref<signalry::EventArgs>&)
{
    try {
        const pw::Ref<pw::Object> control = oInfo ? oInfo->Object() : nullptr;
        // Once now, and once more after the event that gave the focus: a
        // click places the caret after the focus has arrived.
        auto selectAll = [](const auto& box) {
            box->LetSelStart(0);
            // The length counts UTF-16 units, as QString does, so a character outside the basic
            // plane counts as two.
            box->LetSelLength(int32_t(box->Text().size()));
            QWidget* widget = box->widget();
            if (!widget) return;
            // A delay of 0 runs the lambda once control is back in the event loop. The widget is
            // the timer's context, so the call is dropped if the widget is destroyed first, and
            // the weak reference does not keep the box alive.
            QTimer::singleShot(0, widget, [weak = pw::WeakRef(box)] {
                const auto again = weak.lock();
                // The focus may have moved on before this runs, and a box that no longer has it is
                // left alone.
                if (!again || !again->widget() || !again->widget()->hasFocus()) return;
                again->LetSelStart(0);
                // The length is taken again because the text may have changed since the first
                // selection.
                again->LetSelLength(int32_t(again->Text().size()));
            });
        };
        if (const auto text = pw::refCast<pw::controls::TextBox>(control))
            selectAll(text);
        else if (const auto combo = pw::refCast<pw::controls::ComboBox>(control))
            selectAll(combo);
    } catch (const pw::Error&) {
        // The focus goes on as it would without the hook.
    }
    return 0;
}
}  // namespace modMain

}  // namespace sheetcraft
