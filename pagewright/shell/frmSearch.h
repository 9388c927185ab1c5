#pragma once
// The search view of the package open for viewing: a full-text or tag
// search over the package's text items, or the history list, shown as one
// entry per page (thumbnail, caption and memo). Releasing the mouse on an
// entry shows that page in the page window that opened the view; the view
// stays open.
//
// The search itself is a pure function over an item store, so it can be
// run (and fuzzed, and measured) without a window.

#include "pagewright/shell/LayeredDialog.h"

#include "keelbase/core/ArrayList.h"
#include "platform/Picture.h"
#include "sheetcraft/model/IDataStorage.h"

#include <QStringList>

#include <optional>

class QLineEdit;
class QPushButton;

namespace pagewright::shell {

class frmPageViewer;
struct SearchRequest;

// The words of a search text: split at blanks (U+0020 only), empty parts
// dropped.
QStringList searchKeywords(const QString& text);

// The keys of the pages whose texts hold any of the text's words, without
// regard to case, each once, in the order of each page's first matching
// text. Kind 0 reads tag texts only, 1 every text; any other kind finds
// nothing. No store finds nothing.
QStringList SearchPages(sheetcraft::IDataStorage* store, const QString& text, int32_t kind);

// What a result entry shows of one page of the store: the caption before
// the memo's first "|", the rest as memo (a memo without "|" is all
// caption), and the thumbnail (null when missing or not a picture).
// Nothing when the store does not hold the key.
struct SearchEntry {
    QString key, caption, memo;
    pw::Ref<pw::Picture> thumbnail;
};
std::optional<SearchEntry> searchEntryOf(sheetcraft::IDataStorage* store, const QString& key);

class frmSearch : public LayeredDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 593, kClientHeight = 505;
    static constexpr QRect kResultArea{16, 64, 561, 433};
    static constexpr QRect kEntry{8, 8, 544, 110};
    static constexpr int kEntryStep = 115;  // the entry's height and 5
    static constexpr QRect kImg{5, 5, 100, 100}, kCaption{120, 5, 417, 17}, kMemo{120, 24, 417, 81};

    explicit frmSearch(QWidget* parent = nullptr);
    ~frmSearch() override;

    // Once, before the view is shown. Kind 0 or more searches the text;
    // a negative kind shows the list when one is given (its element 0 the
    // current page's 1-based position, the keys after it).
    void Init(frmPageViewer* viewer, const QString& text, int32_t kind, const pw::Ref<keelbase::ArrayList>& list,
              const QString& title);
    void Search(const QString& text, int32_t kind);
    void ShowResults(const QStringList& keys, int32_t highlighted);

    QLineEdit* txtToFind() const { return txtToFind_; }
    QPushButton* cmdOk() const { return cmdOk_; }
    pw::Ref<layerdeck::qoWorkSpace> ResultSpace() const { return m_WsResult; }
    pw::window::WidgetHost& picResult() const { return *picResult_; }
    int32_t Highlighted() const { return highlighted_; }
    QString Title() const { return title_; }
    // The entries' layers, in order.
    std::vector<pw::Ref<layerdeck::qoLayer>> Entries() const;

    // The entries' events, from their sinker.
    void EntryBeforeLayout(const pw::Ref<layerdeck::qoLayer>& entry);
    void EntryGotFocus(const pw::Ref<layerdeck::qoLayer>& entry);
    void EntryMouseUp(const pw::Ref<layerdeck::qoLayer>& entry);

protected:
    void BuildLayers() override;
    void closeEvent(QCloseEvent* event) override;

private:
    class EntrySinker;
    void clearResults();
    void appendEntry(const SearchEntry& entry, int32_t top);

    frmPageViewer* viewer_ = nullptr;
    QString title_;
    QLineEdit* txtToFind_ = nullptr;
    QPushButton* cmdOk_ = nullptr;
    std::shared_ptr<pw::window::WidgetHost> picResult_;
    pw::Ref<layerdeck::qoWorkSpace> m_WsResult;
    pw::Ref<layerdeck::ILayerEventSinker> sinker_;
    int32_t highlighted_ = 0;
};

// The search hook's view, modal over the page window.
void showSearchView(const SearchRequest& request);

}  // namespace pagewright::shell
