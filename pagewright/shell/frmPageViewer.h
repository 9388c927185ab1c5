#pragma once
// The page window: one per open page, holding the designer (UI) on its
// picture box picRoot, a child host window of the window layer that fills
// the window less a 25-pixel strip at the bottom. Its creator calls, in this
// order, InitDesigner with the work-area tab, then LoadPageIntoViewer.
// A preplayed page shows frameless and full-screen on the primary screen,
// at its own size, centred on black.

#include "pagewright/project/pUIHostPic.h"
#include "sheetcraft/designer/UI.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace pw::window {
class WidgetHost;
}
namespace pw::widgets {
class KeyedTab;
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

    std::shared_ptr<pw::window::WidgetHost> picRoot() const { return picRoot_; }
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

    std::shared_ptr<pw::window::WidgetHost> picRoot_;
    pw::Ref<pagewright::pUIHostPic> host_;
    pw::Ref<sheetcraft::IUIPrivate> m_UIPrivate;
    pw::Ref<sheetcraft::UI> m_UI;
    std::unique_ptr<pagewright::Screen> m_Screen;
    bool loadComplete_ = false;
    bool keyPreview_ = false;
    bool skinned_ = false;
};

}  // namespace pagewright::shell
