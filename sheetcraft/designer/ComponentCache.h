#pragma once
// The component pages a designer has read: the stored bytes of each page
// with its GUID and the Url it was read by. Entries are only appended;
// only the designer's end empties the cache. Every use reads a fresh page
// from the bytes, so no two instances share objects, and a component page
// is read from its file once per designer however often it is used.
//
// Beside it, the two walks over an instance's objects that pair them with
// the objects of its component page.

#include <functional>
#include "sheetcraft/Api.h"
#include "sheetcraft/model/IWSObject.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace sheetcraft {

class DataProvider;
class Page;

class SHEETCRAFT_API ComponentCache {
public:
    int32_t TemplateCacheCount() const { return static_cast<int32_t>(bytes_.size()); }
    // The first entry of that GUID or Url, letter case ignored; -1 if none.
    int32_t FindComponentByGuid(const QString& sGuid) const;
    int32_t FindComponentByUrl(const QString& sUrl) const;
    // A fresh page from entry i, under the page reader's rules, with the
    // given provider; nothing for an index out of range.
    pw::Ref<sheetcraft::Page> ReadCachedComponent(int32_t i,
                                                  const pw::Ref<sheetcraft::DataProvider>& provider) const;
    // Runs a remote fetch's wait; false when the load is to end after it.
    using RemoteWaiter = std::function<bool(const std::function<void()>&)>;
    // The component page sUrl names, by the provider's mode: a file's
    // package item "Page" (File mode), the store item of that key (Storage
    // mode), or the item "Page" of the copy the provider's pool fetches (Url
    // mode, a name the remote-name check accepts; the fetch waits through
    // wait). A page read from bytes enters the cache, so a remote page is
    // fetched once. An empty Url, a missing file, a file that is no package
    // or has no "Page", bytes that give no page and a failed fetch give
    // nothing and leave the cache as it was.
    pw::Ref<sheetcraft::Page> LoadComponentPage(const QString& sUrl,
                                                const pw::Ref<sheetcraft::DataProvider>& provider,
                                                const RemoteWaiter& wait = {});
    void Clear();

    // Depth first in list order below oTree (not oTree itself): the first
    // object whose Templete is exactly sGuid, never looking inside a nested
    // instance (a group naming a component page by Templete and Url).
    static pw::Ref<IWSObject> FindTemplateCounterpart(const pw::Ref<IWSObject>& oTree, const QString& sGuid);
    // o and its objects outside nested instances keep their GUID in
    // Templete and take a new one.
    static void RenewComponentGuids(const pw::Ref<IWSObject>& oWsObj);
    // A group naming a component page: Templete and Url value both set.
    static bool IsNestedInstance(const pw::Ref<IWSObject>& o);

    // What the loader needs while it shows instances: the object that the
    // objects met are paired with (none outside an instance), the pages
    // being expanded (the loaded page first; an instance of a page already
    // on it loads as a plain group), and a component page handed in for
    // the next instance.
    struct Expansion {
        pw::Ref<IWSObject> owner;
        std::vector<std::pair<QString, QString>> chain;  // GUID, Url
        pw::Ref<sheetcraft::Page> given;
        bool onChain(const QString& sGuid, const QString& sUrl) const;
    };
    Expansion& expansion() { return expansion_; }

private:
    Expansion expansion_;
    std::vector<QByteArray> bytes_;
    std::vector<QString> guids_, urls_;
};

}  // namespace sheetcraft
