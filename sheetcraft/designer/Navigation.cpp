// Navigation: finding the page to load, and the history of visited pages.

#include "sheetcraft/designer/UI.h"

#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/modCreator.h"

namespace sheetcraft {

namespace {

constexpr int32_t kLargestHistory = 31;  // the position and 30 pages

QString historyEntryOf(Page& page) { return page.GUID() + QStringLiteral(".pg"); }

}  // namespace

void UI::Navigate(const pw::Variant& vURL, int32_t lEditMode, const QString& sWsObjGUIDAutoSel, int32_t lLeftPos,
                  int32_t lTopPos)
{
    pw::Ref<sheetcraft::Page> page;
    if (vURL.isString()) {
        // Only a local absolute path names a file; nothing is resolved
        // against the working folder.
        const QString path = vURL.toString();
        if (!namesLocalFile(path)) return;
        page = modCreator::ReadPageFile(path, false, pw::Variant::missing());
    } else if (vURL.isObject()) {
        page = pw::refCast<sheetcraft::Page>(vURL.toObject());
    }
    if (!page) return;
    LoadPageIntoWorkSpace(page, lEditMode, false, sWsObjGUIDAutoSel, lLeftPos, lTopPos);
}

void UI::Preplay(const QString& sPageGUID)
{
    if (!s_.page) return;
    const pw::Ref<DataProvider> provider = s_.page->DataProvider();
    if (!provider || provider->Mode() != qoDataPvStorage) return;
    const pw::Ref<IDataStorage> store = provider->Storage();
    if (!store) return;
    const pw::Variant item = store->GetItemBytes(pw::Variant(sPageGUID));
    const QByteArray bytes = item.isByteArray() ? item.toBytes() : QByteArray();
    if (bytes.isEmpty()) return;
    // The same reader as page files: its allow-list, cycle check and
    // damage rules hold for package pages too.
    const pw::Ref<sheetcraft::Page> page = modCreator::readPageBytes(bytes, pw::Variant(provider)).page;
    if (!page) return;
    LoadPage(page, qoView, s_.isPreplay, {}, -1, -1);
}

void UI::logToHistory()
{
    keelbase::ArrayList& history = *s_.history;
    if (history.Count() >= kLargestHistory) history.RemoveRange(2, 1);
    history.LetItem(0, pw::Variant(history.Count()));
    history.Add(pw::Variant(historyEntryOf(*s_.page)));
}

void UI::ReLogHistroy()
{
    if (!s_.history || !s_.page) return;
    const int32_t current = s_.history->Item(0).toLong();
    if (current >= 0 && current < s_.history->Count() &&
        s_.history->Item(current).toString() == historyEntryOf(*s_.page))
        return;
    logToHistory();
}

pw::Ref<keelbase::ArrayList> UI::LastPageUrls()
{
    if (!s_.lastPageUrls) s_.lastPageUrls = pw::makeRef<keelbase::ArrayList>();
    return s_.lastPageUrls;
}

}  // namespace sheetcraft
