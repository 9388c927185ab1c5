// The search view.

#include "pagewright/shell/frmSearch.h"

#include "pagewright/shell/DialogSeams.h"
#include "pagewright/shell/frmPageViewer.h"
#include "pagewright/winlib/LayerSinkerBase.h"

#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "paintwell/gdi/cGDIBitmap.h"
#include "platform/GuidText.h"
#include "platform/window/AdoptedWidget.h"
#include "platform/window/WidgetHost.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/UIStatic.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>

#include <unordered_set>

namespace pagewright::shell {

namespace {

using layerdeck::qoLayer;

const Placeholder lb{{16, 32, 73, 17}, QStringLiteral("输入内容：")};
const QString kDefaultTitle = QStringLiteral("全文检索");
constexpr int32_t kHandPointer = 16;
// The entry's recorded operations: the highlight's background and frame,
// then the background under the mouse.
constexpr int32_t kHighlightBack = 0xFF8080, kHighlightFrame = 0x800000, kTrackBack = 0xFFC0C0;

sheetcraft::IDataStorage* openPackage()
{
    const auto provider = sheetcraft::uiStatic()->DataProvider();
    return provider ? provider->Storage().get() : nullptr;
}

// Sets a work space up as the view's surfaces are: the gradient root at
// the host's size.
pw::Ref<layerdeck::qoWorkSpace> newSurface(pw::window::WidgetHost& host)
{
    auto ws = pw::makeRef<layerdeck::qoWorkSpace>();
    ws->LetMultiSelect(false);
    ws->LetCanDragDrop(false);
    ws->LetDrawDragFocusInside(true);
    const QSize inner = host.clientSize();
    const auto root = ws->Layer();
    root->LetTagLong(1000);
    root->LetDragDropMode(0);
    root->SetSize(inner.width(), inner.height());
    root->Macros(1, false)->DrawGradientBackGround(0, 0, -1, -1, LayeredDialog::kGradientStart,
                                                   LayeredDialog::kGradientEnd, false, true, 0);
    return ws;
}

void attachSurface(const pw::Ref<layerdeck::qoWorkSpace>& ws, pw::window::WidgetHost& host)
{
    const QSize inner = host.clientSize();
    ws->Attach(static_cast<int32_t>(host.handle()), inner.width(), inner.height());
    ws->LetLyFocusAppearance(0);
    ws->LetUseUDFocusRect(true);
    ws->LetUDFocusRectColor(0xFFFF);
    ws->Layer()->Draw();
    ws->Layout();
}

}  // namespace

QStringList searchKeywords(const QString& text)
{
    QStringList words;
    for (const QString& part : text.split(u' ')) {
        const QString word = part.trimmed();
        if (!word.isEmpty()) words << word;
    }
    return words;
}

QStringList SearchPages(sheetcraft::IDataStorage* store, const QString& text, int32_t kind)
{
    QStringList found;
    if (!store || text.trimmed().isEmpty()) return found;
    const QStringList words = searchKeywords(text);
    if (words.isEmpty()) return found;
    const int32_t flag = kind == 0 ? sheetcraft::qoStITypeTag : kind == 1 ? sheetcraft::qoStITypeText : 0;
    if (flag == 0) return found;
    std::unordered_set<QString> seen;
    const int32_t count = store->ItemsCount();
    for (int32_t i = 0; i < count; ++i) {
        // The text of a qualifying item whose page is not found yet.
        QString page;
        const QString itemText = store->itemTextIf(pw::Variant(i), [&](int32_t type, const QString& memo) {
            page = memo;
            return (type & flag) && !seen.count(memo);
        });
        for (const QString& word : words)
            if (itemText.contains(word, Qt::CaseInsensitive)) {
                seen.insert(page);
                found << page;
                break;
            }
    }
    return found;
}

std::optional<SearchEntry> searchEntryOf(sheetcraft::IDataStorage* store, const QString& key)
{
    if (!store) return std::nullopt;
    const int32_t index = store->IndexOfItem(key);
    if (index < 0) return std::nullopt;
    SearchEntry entry;
    entry.key = key;
    const QString memo = store->GetItemMemo(pw::Variant(index));
    const qsizetype bar = memo.indexOf(u'|');
    entry.caption = bar < 0 ? memo : memo.left(bar);
    entry.memo = bar < 0 ? QString() : memo.mid(bar + 1);
    const int32_t thumb = store->IndexOfItem(key + QStringLiteral(".1"));
    if (thumb >= 0) {
        const pw::Variant bytes = store->GetItemBytes(pw::Variant(thumb));
        if (bytes.isByteArray() && !bytes.toBytes().isEmpty()) {
            const auto bitmap = paintwell::cGDIPlusGlobal().NewcGDIBitmapFromBytes(bytes);
            const pw::Ref<pw::Picture> picture = bitmap ? bitmap->Native() : nullptr;
            if (picture && !picture->image().isNull()) entry.thumbnail = picture;
        }
    }
    return entry;
}

// The entries' event sinker: a plain object the layers may hold, which
// forwards to the view while it is loaded.
class frmSearch::EntrySinker final : public pagewright::LayerSinkerBase {
public:
    explicit EntrySinker(frmSearch* view) : view_(view) {}
    void BeforeLayout(const LayerRef& sender, const GdiRef&, const PlusRef&, int32_t&) override
    {
        if (view_) view_->EntryBeforeLayout(sender);
    }
    void GotFocus(const LayerRef& sender, const LayerRef&) override
    {
        if (view_) view_->EntryGotFocus(sender);
    }
    void MouseUp(const LayerRef& sender, int16_t, int16_t, int32_t, int32_t) override
    {
        if (view_) view_->EntryMouseUp(sender);
    }
    frmSearch* view_;
};

frmSearch::frmSearch(QWidget* parent) : LayeredDialog(QSize(kClientWidth, kClientHeight), parent)
{
    txtToFind_ = new QLineEdit(this);
    txtToFind_->setObjectName(QStringLiteral("txtToFind"));
    txtToFind_->setGeometry(104, 32, 225, 18);
    cmdOk_ = new QPushButton(QStringLiteral("确定"), this);
    cmdOk_->setObjectName(QStringLiteral("cmdOk"));
    cmdOk_->setGeometry(352, 28, 65, 25);
    cmdOk_->setDefault(true);
    connect(cmdOk_, &QPushButton::clicked, this, [this] { Search(txtToFind_->text(), 1); });
    picResult_ = pw::window::WidgetHost::create(QStringLiteral("PictureBox"), kResultArea.size(), adopted());
    picResult_->moveTo(kResultArea.topLeft());
    picResult_->show();
    sinker_ = pw::makeRef<EntrySinker>(this);
}

frmSearch::~frmSearch()
{
    if (auto* sinker = dynamic_cast<EntrySinker*>(sinker_.get())) sinker->view_ = nullptr;
    if (m_WsResult) {
        m_WsResult->Layer()->ClearEventSinker(true);
        m_WsResult->Layer()->Children()->Clear();
        m_WsResult->Detach();
    }
}

void frmSearch::closeEvent(QCloseEvent* event)
{
    if (m_WsResult) {
        m_WsResult->Layer()->ClearEventSinker(true);
        m_WsResult->Layer()->Children()->Clear();
        m_WsResult->Detach();
        m_WsResult = nullptr;
    }
    LayeredDialog::closeEvent(event);
}

void frmSearch::Init(frmPageViewer* viewer, const QString& text, int32_t kind, const pw::Ref<keelbase::ArrayList>& list,
                     const QString& title)
{
    viewer_ = viewer;
    title_ = title.isEmpty() ? kDefaultTitle : title;
    setWindowTitle(title_);
    txtToFind_->setText(text);
    BuildSurface(title_);
    for (QWidget* w : std::initializer_list<QWidget*>{txtToFind_, cmdOk_}) w->raise();
    picResult_->widget()->raise();
    m_WsResult = newSurface(*picResult_);
    attachSurface(m_WsResult, *picResult_);
    if (kind >= 0) {
        Search(text, kind);
    } else if (list) {
        QStringList keys;
        for (int32_t i = 1; i < list->Count(); ++i) keys << list->Item(i).toString();
        const int32_t current = list->Count() > 0 ? list->Item(0).toLong() : 0;
        ShowResults(keys, current - 1);
    }
}

void frmSearch::BuildLayers()
{
    placeholderLayer(lb)->Macros(1, false)->DrawLabel(placeholderLabel(lb));
}

void frmSearch::Search(const QString& text, int32_t kind) { ShowResults(SearchPages(openPackage(), text, kind), 0); }

void frmSearch::clearResults()
{
    const auto root = m_WsResult->Layer();
    root->ClearEventSinker(true);
    root->Children()->Clear();
    highlighted_ = 0;
    const QSize area = kResultArea.size();
    root->SetSize(root->Width(), area.height());
    m_WsResult->WorkArea()->SetSize(root->Width(), area.height());
    m_WsResult->WorkArea()->LetPos(0, 0);
    m_WsResult->Layout();
}

void frmSearch::ShowResults(const QStringList& keys, int32_t highlighted)
{
    if (!m_WsResult) return;
    clearResults();
    if (keys.isEmpty()) return;
    sheetcraft::IDataStorage* store = openPackage();
    int32_t top = kEntry.top();
    for (const QString& key : keys) {
        const std::optional<SearchEntry> entry = searchEntryOf(store, key);
        if (!entry) continue;
        appendEntry(*entry, top);
        top += kEntryStep;
    }
    highlighted_ = highlighted;
    const auto root = m_WsResult->Layer();
    root->SetSize(root->Width(), std::max(top, kResultArea.height()));
    m_WsResult->WorkArea()->SetSize(root->Width(), root->Height());
    m_WsResult->Layout();
}

void frmSearch::appendEntry(const SearchEntry& entry, int32_t top)
{
    const auto root = m_WsResult->Layer();
    const auto layer = root->AppendChild(entry.key, kEntry.left(), top, kEntry.width(), kEntry.height());
    layer->LetTag(entry.key);
    layer->LetHittestMode(1);
    layer->SetEventSinker(sinker_);
    layer->LetCanGetFocus(true);
    layer->LetDragDropMode(0);
    layer->LetMousePointer(kHandPointer);
    const auto list = layer->Macros(1, false);
    list->DrawBackGround(0, 0, -1, -1, kHighlightBack);
    list->DrawFrame(0, 0, kEntry.width(), kEntry.height(), 0, 1, kHighlightFrame, 15);
    list->DrawBackGround(0, 0, -1, -1, kTrackBack);
    const auto child = [&](const QRect& r) {
        const auto c = layer->AppendChild(pw::newGuidText(), r.left(), r.top(), r.width(), r.height());
        c->LetCanGetFocus(false);
        c->LetDragDropMode(0);
        return c;
    };
    const auto img = child(kImg);
    if (entry.thumbnail) img->Macros(1, false)->DrawPicture2(entry.thumbnail, 0, 0, kImg.width(), kImg.height(), 0, 0, -1);
    child(kCaption)->Macros(1, false)->DrawString(entry.caption, QStringLiteral("宋体"), 13, 1, 0, 0, 0, 0, 0,
                                                  kCaption.width(), kCaption.height(), -1);
    child(kMemo)->Macros(1, false)->DrawString(entry.memo, QStringLiteral("宋体"), 9, 0, 0, 0, 0, 0, 0, kMemo.width(),
                                               kMemo.height(), -1);
}

std::vector<pw::Ref<qoLayer>> frmSearch::Entries() const
{
    std::vector<pw::Ref<qoLayer>> entries;
    if (!m_WsResult) return entries;
    const auto children = m_WsResult->Layer()->Children();
    for (int32_t i = 0; i < children->Count(); ++i) entries.push_back(children->Item(pw::Variant(i)));
    return entries;
}

void frmSearch::EntryBeforeLayout(const pw::Ref<qoLayer>& entry)
{
    if (!entry) return;
    const auto list = entry->Macros(1, false);
    const bool current = entry->Index() == highlighted_;
    if (current) {
        list->EnableMacro(0);
        list->EnableMacro(1);
        list->DisableMacro(2);
    } else {
        list->DisableMacro(0);
        list->DisableMacro(1);
        if (entry->OnTrack())
            list->EnableMacro(2);
        else
            list->DisableMacro(2);
    }
}

void frmSearch::EntryGotFocus(const pw::Ref<qoLayer>& entry)
{
    if (entry) highlighted_ = entry->Index();
}

void frmSearch::EntryMouseUp(const pw::Ref<qoLayer>& entry)
{
    if (entry && viewer_) viewer_->PreplayPage(entry->Tag());
}

void showSearchView(const SearchRequest& request)
{
    frmSearch view;
    view.Init(request.window, request.text, request.kind, request.list, request.title);
    view.setWindowModality(Qt::ApplicationModal);
    view.exec();
}

}  // namespace pagewright::shell
