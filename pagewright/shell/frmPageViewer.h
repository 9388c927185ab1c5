#pragma once
// The page window: one per open page, holding the designer (UI) on its
// picture box picRoot, a picture box of the control layer over a child host
// window of the window layer, that fills
// the window less a 25-pixel strip at the bottom. Its creator calls, in this
// order, InitDesigner with the work-area tab, then LoadPageIntoViewer.
// A preplayed page shows frameless and full-screen on the primary screen,
// at its own size, centred on black.

#include "pagewright/project/pUIHostPic.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/IDataStorage.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace pw::window {
class WidgetHost;
}
namespace pw::widgets {
class KeyedTab;
class PropertyRow;
}

namespace pagewright {
class Screen;
}

namespace pagewright::shell {

class frmPageViewer : public QWidget {
    Q_OBJECT
public:
    explicit frmPageViewer(QWidget* parent = nullptr);
    // Form_Unload: the skin comes off, a preplay's display mode is
    // restored, the designer is destroyed.
    ~frmPageViewer() override;

    // Once per window; a second call changes nothing. tab may be null.
    void InitDesigner(pw::widgets::KeyedTab* tab);
    void LoadPageIntoViewer(pw::Ref<sheetcraft::Page>& oPage, int32_t lEditMode, bool bIsPreplay,
                            const QString& sWsObjGUID, int32_t lLeftPos, int32_t lTopPos);
    void PreplayPage(const QString& sPageGUID);

    pw::Ref<sheetcraft::UI> UserInterface() const { return m_UI; }
    pw::Ref<sheetcraft::UI> DesignerUI() const { return m_UI; }
    int32_t EditMode() const;
    pw::Ref<sheetcraft::Page> LoadedPage() const;
    bool DrawGrid() const;
    void LetDrawGrid(bool value);
    void ReadData();
    void DrawLayer(const pw::Ref<layerdeck::qoLayer>& oLayer);

    // Saving a designed page (edit: its own file; new: a chosen one).
    // False when nothing was saved: view mode, a cancelled chooser or a
    // failed save.
    bool SavePage(const QString& sPath);
    // Asks Yes, No or Cancel about a changed designed page; Yes saves.
    // False when the caller must stop: Cancel, a cancelled chooser or a
    // failed save. A viewed or unchanged page asks nothing.
    bool PromptSaveIfChanged();
    // The save chooser for page files (and pictures when asked); empty when
    // cancelled. Sets the last file folder.
    QString AskSaveFilePath(const QString& title, const QString& defaultName, const QString& folder, bool pictures);

    // The bar's commands for this page (PageCommands.cpp). Names not in a
    // command's table, and commands that do not fit the mode, do nothing.
    void ObjectCommand(const QString& name);
    void EditCommand(const QString& name);
    void InsertObject(const QString& name);
    void FormatCommand(const QString& name);
    void PreplayToolCommand(const QString& name);
    void InsertVBControl(const QString& sProgID);
    void InsertActiveXControl(const pw::Ref<pw::Object>& oControl);
    // A changed position or size field: applied by the designer, or the
    // field gets its previous text back.
    void ApplyToolEdit(const QString& toolName, const QString& sOldText, const QString& sNewText);
    // The context commands on the selected object or the page
    // (PageContextCommands.cpp); edit and new mode only.
    void EditObjectLink();
    void AddChildPage();
    void ShrinkPictureFile();
    void EditTemplatePage();
    void EditPageProperties();
    void SetPagePassword();
    void DeletePagePassword();
    // The content editors (PageContentEditors.cpp): the format dialog for a
    // text or picture, after the event that asked has returned; a file
    // chooser for documents, animations and movies; the chooser and the
    // settings for a slide show.
    void EditSelectedContent();
    void OpenObjectEditor();
    // The source file of a document, animation, movie or slide show, stored
    // in the object's Url; false when cancelled.
    bool ChooseObjectSourceFile(const pw::Ref<sheetcraft::IWSObject>& oWsObj);
    // Opens what the selected object's link names, for editing
    // (PageLinkTargets.cpp): a page file in a design tab, another file or a
    // folder through the link launcher, a package item written out first.
    void EditLinkedTarget();
    void NavigateToPage(const QString& sUrl);
    // The selection saved as a page file (a component), and the selected
    // object's content or linked file saved under a chosen name
    // (PageResourceSaving.cpp).
    void SaveSelectionAsPage();
    void SaveObjectResourceAs();
    // The local copy of a remote page's file, fetched through the page's
    // pool with picRoot disabled; empty for a refused name, a failed fetch
    // or one that reached the fetch-wait limit.
    QString fetchRemoteResource(const pw::Ref<sheetcraft::DataProvider>& provider, const QString& value);
    // The chooser's entry for a file of that extension ("jpg 图像|*.jpg").
    static QString resourceFilterOf(const QString& extension);
    // External editing (PageExternalEdit.cpp): the selected text as an RTF
    // file in the desktop's default application for RTF, read back as one
    // undoable change when the file changed.
    void EditRichTextInWord();
    // Starts the desktop's default application for the file (no shell)
    // and, with bWait, waits for it while events run. 0 when started (and
    // ended), 2 when there is no handler or it does not start.
    int32_t RunExternalEditorAndWait(const QString& sFile, bool bWait, const QString& sCaption);
    // The page saved under a chosen name as a page file.
    void SavePageAs();
    // The kind of an insert tool (0: none).
    static int32_t insertKindOf(const QString& name);

    // The selection as the commands see it: the first selected layer
    // inside a combination, else the first selected layer, and its object.
    struct Selection {
        pw::Ref<layerdeck::qoLayer> layer;
        pw::Ref<sheetcraft::IWSObject> object;
    };
    Selection GetSelectedObject() const;

    // The main window's grid events for the selected object.
    void ForwardPropertyChanged(pw::widgets::PropertyRow* oItem);
    void ForwardPropertyValidate(pw::widgets::PropertyRow* oItem, pw::Variant& vNewValue, bool& bCancel);
    void ForwardButtonClick(pw::widgets::PropertyRow* oItem);

    // The designer's events the window answers, as the designer raises them.
    void onDesignerEvent(const QString& event, pw::Args& args);
    // The bar follows the designer's tool and pop-up flags.
    void ApplyToolFlags();
    void ApplyPopToolFlags();
    // Millimetres as the format band shows them: single precision, at
    // most seven significant digits.
    QString millimetresText(int32_t pixels, bool vertical) const;

    std::shared_ptr<pw::window::WidgetHost> picRoot() const { return picRoot_; }
    // picRoot as a picture box of the control layer (the host's Object).
    pw::Ref<pw::controls::PictureBox> picRootBox() const { return picRootBox_; }
    pw::Ref<pagewright::pUIHostPic> host() const { return host_; }
    bool designerReady() const { return bool(m_UIPrivate); }
    // Whether the designer has raised NavigateComplete since the last load.
    bool loadComplete() const { return loadComplete_; }
    // The preplay's display-mode keeper; null in other modes.
    pagewright::Screen* screen() const { return m_Screen.get(); }
    // Whether the window sees keys before its picture box (preplay only);
    // the preplay's keys come with the designer's interaction work.
    bool keyPreview() const { return keyPreview_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placePicRoot();
    void m_UI_AfterSelChanged();
    void m_UI_AfterInsertObject(pw::Args& args);
    void m_UI_LaunchALink(int32_t lAction);
    void m_UI_LaunchATag(const QString& sTag);
    void m_UI_NewFile(const QString& sFile);
    void m_UI_PopMenu(int32_t lMenu);
    void picRoot_GotFocus();
    // Without the work space's own painting, a paint of picRoot copies the
    // work space's back buffer into it.
    void picRoot_Paint();
    // Watches picRoot's paint and focus messages.
    void watchPicRoot();

    std::shared_ptr<pw::window::WidgetHost> picRoot_;
    pw::Ref<pw::controls::PictureBox> picRootBox_;
    pw::Ref<pagewright::pUIHostPic> host_;
    pw::Ref<sheetcraft::IUIPrivate> m_UIPrivate;
    pw::Ref<sheetcraft::UI> m_UI;
    std::unique_ptr<pagewright::Screen> m_Screen;
    // The one-shot deferral of the format dialog; null between requests.
    pw::Ref<pw::Object> m_Tmr;
    bool loadComplete_ = false;
    bool keyPreview_ = false;
    bool skinned_ = false;
};

}  // namespace pagewright::shell
