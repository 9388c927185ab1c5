#pragma once
// The designer's clipboard, one per process (UIStatic.ClipBoard), shared by
// every page window. It holds either the page objects last copied or cut
// (the application clipboard), or a mirror of the system clipboard's latest
// text, rich text or picture.
//
// Copying also puts the first object's text, rich text or picture on the
// system clipboard, with our own MIME type kMarkerType holding a marker: a
// token made once per process and the write's sequence number. A change
// notice while SetObjects writes, or for content carrying the current
// marker, is our own write and passed over; every other change is another
// program's and mirrored. The mirror reads and checks the new content first
// and replaces what is held only when that succeeded, so content it cannot
// take whole (none of its formats, empty or too long text, rich text the
// reader refuses, an image that does not decode within the pixel limit)
// changes nothing.

#include "platform/Picture.h"
#include "sheetcraft/Api.h"
#include "sheetcraft/model/WsObjSet.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace sheetcraft {

enum qoClipContentSourceEnum : int32_t {
    qoClipNothing = 0,
    qoClipSystemContent = 1,
    qoClipPageObjects = 2,
};

class SHEETCRAFT_API Clipboard : public virtual pw::Object {
public:
    static const QString kMarkerType;  // "application/x-sheetcraft-copy"

    Clipboard();
    ~Clipboard() override;

    // Keeps the window and listens to the system clipboard's change notice.
    void HookSysClipboard(int64_t lhWnd);
    void UnHookSysClipboard();
    bool IsHooked() const { return listenCookie_ != 0; }
    int64_t HookedWnd() const { return hookedWnd_; }
    // There is no viewer chain to pass notices on to.
    int64_t NextViewer() const { return 0; }
    // Drops what is held; the hook and LastChange stay.
    void Clear();
    bool IsSysClipText() const { return contentSource_ == qoClipSystemContent && sysContentKind_ == 1; }
    int32_t SysClipType() const { return sysClipType_; }
    bool IsSysClipImage() const { return contentSource_ == qoClipSystemContent && sysContentKind_ == 2; }
    QString GetSysClipText() const { return sysText_; }
    pw::Ref<pw::Picture> GetSysClipImage() const { return sysImage_; }
    // False only while page objects are held.
    bool IsEmpty() const { return !(contentSource_ == qoClipPageObjects && !appObjects_.WsObjs.empty()); }
    int32_t ContentSource() const { return contentSource_; }
    QDateTime LastChange() const { return lastChange_; }

    // Holds the set and puts the first object's form on the system clipboard.
    void SetObjects(const WsObjSet& set);
    // A copy of the held set: a new array of the same objects.
    WsObjSet GetObjects() const { return appObjects_; }
    // The change notice's handler: mirrors another program's content.
    void CheckSysClipboard();
    // The marker of the last write; empty before the first.
    QString CurrentMarker() const { return marker_; }

private:
    void putFirstObjectOnSystemClipboard(const pw::Ref<IWSObject>& first);

    int64_t hookedWnd_ = 0;
    int listenCookie_ = 0;
    QDateTime lastChange_;
    bool ignoreChange_ = false;
    int32_t contentSource_ = qoClipNothing;
    int32_t sysContentKind_ = 0;
    int32_t sysClipType_ = 0;
    QString sysText_;
    pw::Ref<pw::Picture> sysImage_;
    WsObjSet appObjects_;
    QString marker_;
    quint64 sequence_ = 0;
};

}  // namespace sheetcraft
