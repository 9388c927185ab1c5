#pragma once
// The page library's global object: the factory every client reaches
// without creating it, and the library's entry in the core library's
// registry (Lib.Libs), named "Sheetcraft".
//
// Global holds no state; any number of them behave alike. The core
// registry is per thread: a thread registers one descriptor on its first
// use of the library (the first object made, or the allow-list asked for);
// RegisterLibrary does it for a caller that reads page data before.
//
// NewInstance takes exact, case-sensitive names: those of the registered
// kinds (KindRegistry.h) and of the model's own classes. The allow-list of
// stored class names is made from the same names, so a page can only ever
// create what NewInstance creates.

#include "interfaces/Library.h"
#include "keelbase/serial/modSerializeFuncs.h"
#include "platform/Variant.h"
#include "sheetcraft/Api.h"

namespace keelbase {
class SerialAllowList;
}

namespace sheetcraft {

class Button;
class Combination;
class HotArea;
class IDataStorage;
class IDesigner;
class IUIHost;
class IWSObject;
class MockVBTextBox;
class MockVBComboBox;
class MockVBListBox;
class MockVbCommandButton;
class MockVBCheckBox;
class MockVBOptionButton;
class MockVBPictureBox;
class MockActiveX;
class Page;
class Picture;
class PPT;
class WsPlayer;
class cImageList;
class SuperLink;
class Text;
class UIStatic;
class UnDoReDoList;
class Url;
class WsControl;
class WsObjects;

class SHEETCRAFT_API Global : public virtual pw::ILib, public keelbase::modSerializeFuncs::ClassMakers {
public:
    // The casts: Nothing gives Nothing, anything else not of the class
    // raises 13.
    pw::Ref<HotArea> CHotArea(const pw::Variant& o);
    pw::Ref<Button> CButton(const pw::Variant& o);
    pw::Ref<Combination> CCombination(const pw::Variant& o);
    pw::Ref<sheetcraft::Text> CText(const pw::Variant& o);
    pw::Ref<sheetcraft::Picture> CPicture(const pw::Variant& o);
    pw::Ref<sheetcraft::PPT> CPPT(const pw::Variant& o);
    pw::Ref<sheetcraft::cImageList> CcImageList(const pw::Variant& o);
    pw::Ref<sheetcraft::Page> CPage(const pw::Variant& o);
    pw::Ref<sheetcraft::WsPlayer> CWsPlayer(const pw::Variant& o);
    pw::Ref<sheetcraft::WsControl> CWsControl(const pw::Variant& o);
    pw::Ref<sheetcraft::WsObjects> CWsObjects(const pw::Variant& o);
    pw::Ref<sheetcraft::Url> CUrl(const pw::Variant& o);
    pw::Ref<sheetcraft::SuperLink> CSuperLink(const pw::Variant& o);
    pw::Ref<IWSObject> CIWSObject(const pw::Variant& o);
    pw::Ref<sheetcraft::MockVBTextBox> CMockVBTextBox(const pw::Variant& o);
    pw::Ref<sheetcraft::MockVBComboBox> CMockVBComboBox(const pw::Variant& o);
    pw::Ref<sheetcraft::MockVBListBox> CMockVBListBox(const pw::Variant& o);
    pw::Ref<sheetcraft::MockVbCommandButton> CMockVbCommandButton(const pw::Variant& o);
    pw::Ref<sheetcraft::MockVBCheckBox> CMockVBCheckBox(const pw::Variant& o);
    pw::Ref<sheetcraft::MockVBOptionButton> CMockVBOptionButton(const pw::Variant& o);
    pw::Ref<sheetcraft::MockVBPictureBox> CMockVBPictureBox(const pw::Variant& o);
    pw::Ref<sheetcraft::MockActiveX> CMockActiveX(const pw::Variant& o);
    // A new, empty component snapshot.
    pw::Ref<sheetcraft::MockActiveX> NewMockActiveX();
    // The cast named by what follows the first "." (or the whole name);
    // 438 when there is no such cast.
    pw::Ref<pw::Object> Convert(pw::Variant& oToConvert, const QString& sClassName) override;
    pw::Ref<pw::Object> NullInstance(const QString&) override { return {}; }
    pw::Ref<pw::Object> NewInstance(const QString& sClassName) override;
    // What NewInstance calls for that name (the page reader makes through it).
    // Both are reached through a descriptor registered on the calling thread,
    // so the objects they make do not register the library again.
    keelbase::modSerializeFuncs::ClassMaker MakerOf(const QString& sClassName) override;
    // A package item store (".pgst"), not yet opened.
    pw::Ref<IDataStorage> NewQoDataStorage();
    QString Name() override;
    // A link with that action whose Url is (File, sUrl).
    pw::Ref<sheetcraft::SuperLink> NewSuperLink(int32_t lAction, const QString& sUrl);
    pw::Ref<sheetcraft::Url> NewUrl(int32_t lSourceType, const QString& sUrl);
    // A hosted control around the snapshot o (13 when o is none), of the
    // snapshot's default size unless neither size is -1 (then at 0, 0).
    pw::Ref<sheetcraft::WsControl> NewWsControlFromMockActiveX(const pw::Variant& o, int32_t lWidth, int32_t lHeight);
    // A hosted control around a new snapshot of that form-control ProgID
    // (exact case; a combo box is 20 high), or around none for any other.
    pw::Ref<sheetcraft::WsControl> NewWsControlFromVBProgID(const QString& sProgID, int32_t lWidth, int32_t lHeight);
    // The process-wide settings object.
    pw::Ref<UIStatic> UI();
    pw::Ref<sheetcraft::Page> NewPage(const QString& sGUID, const QString& sCaption, int32_t lWidth, int32_t lHeight,
                                      int32_t lBackColor);
    // Nothing when the file does not read as a page.
    pw::Ref<sheetcraft::Page> NewPageFromFile(const QString& sFile, bool bWithSmallImage,
                                              const pw::Variant& oDataProvider = pw::Variant::missing());
    // The page fetched from the remote file store and read, or Nothing.
    pw::Ref<sheetcraft::Page> NewPageFromQoUrl(const QString& sHost, int32_t lPort, const QString& sFile);
    // An SQLite item store (".pgst2"), not yet opened.
    pw::Ref<IDataStorage> NewDbStorage();
    // A new empty slide list.
    pw::Ref<sheetcraft::cImageList> NewcImageList();
    // A designer for that host and undo list (either may be Nothing).
    pw::Ref<IDesigner> NewDesigner(const pw::Ref<IUIHost>& oHost, const pw::Ref<UnDoReDoList>& oUnDoReDo);
    // A transition effect (the designer's UITransitionEffect) whose provider
    // is that class of that library file of the program's library folder.
    pw::Ref<pw::Object> NewUITransitionEffect(const QString& sEffectProviderLib, const QString& sEffectProviderClass);

    void Abount() override {}
    pw::Ref<pw::Object> Host() override { return pw::Ref<pw::Object>(this); }
    pw::Ref<pw::Object> Classes() override { return {}; }

    const pw::MemberTable* memberTable() const override;
};

// The designer lies in a layer above this one; it hands its maker over as
// the library loads (library-internal).
using DesignerMaker = pw::Ref<IDesigner> (*)(const pw::Ref<IUIHost>&, const pw::Ref<UnDoReDoList>&);
SHEETCRAFT_API void setDesignerMaker(DesignerMaker maker);
using TransitionEffectMaker = pw::Ref<pw::Object> (*)(const QString&, const QString&);
SHEETCRAFT_API void setTransitionEffectMaker(TransitionEffectMaker maker);

namespace modMain {
// Registers the descriptor on this thread unless it already is.
SHEETCRAFT_API void RegisterLibrary();
// The user's private temporary folder (mode 0700, owned by the user), with
// a trailing "/"; empty when none can be had.
SHEETCRAFT_API QString GetTempFolder();
// The library's title: the caption of the messages it shows itself.
// The casts of Global.CWsPlayer and Global.CPPT, for code inside the library.
SHEETCRAFT_API pw::Ref<sheetcraft::WsPlayer> AsWsPlayer(const pw::Variant& o);
SHEETCRAFT_API pw::Ref<sheetcraft::PPT> AsPPT(const pw::Variant& o);
inline QString ApplicationTitle() { return QStringLiteral("Sheetcraft"); }
}  // namespace modMain

// Every stored name of the library's classes; registers the library too.
SHEETCRAFT_API const keelbase::SerialAllowList& pageAllowList();

}  // namespace sheetcraft
