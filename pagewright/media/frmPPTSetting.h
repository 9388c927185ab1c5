#pragma once
// The presentation settings dialog: edits one slide-show object of a page
// (which slides are shown and in which order, automatic or manual play,
// seconds per slide). A frameless 715 × 480 window on two work spaces: the
// frame (a cWin, "PPT设置", whose close button closes the window) and the
// slide work space with a strip of numbered thumbnails, a play-mode toggle,
// the seconds label and a slider. Every change goes into the object at
// once; closing undoes nothing.
//
// An object without slide pictures takes them the first time: the
// presentation (its location resolved to a local file) is read by a
// SlideSource, and each slide is rendered in order, fitted into 280 × 256
// centred on white, with a 100 × 100 thumbnail of that picture. The steps
// keep the window's states: started when the document arrived, loading
// while slides are taken (closing is refused then), the slide position,
// and the strip laid out at the end. A location that does not open ends
// loading with a text and leaves the object unloaded, so a later opening
// tries again.

#include "pagewright/winlib/cSlider.h"
#include "pagewright/winlib/cWin.h"
#include "pagewright/winlib/ucShadow.h"

#include "layerdeck/workspace/qoWorkSpace.h"
#include "sheetcraft/kinds/SlideShow.h"

#include <QDialog>
#include <QRect>

#include <memory>

class QLabel;

namespace pw::window {
class AdoptedWidget;
class WidgetHost;
}  // namespace pw::window
namespace sheetcraft {
class DataProvider;
}

namespace pagewright {

class DocumentConverter;
class SlideSource;

class frmPPTSetting : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 715, kClientHeight = 480;
    static constexpr int32_t kGradientTop = 16771038, kGradientBottom = 15185556;
    // The placeholders, in pic's pixels.
    static constexpr QRect kPlayModeRect{8, 8, 73, 17};
    static constexpr QRect kPlayTimeRect{8, 32, 113, 17};
    static constexpr QRect kThumbnailRect{8, 328, 100, 100};
    static constexpr QRect kContainerRect{208, 8, 300, 300};
    static constexpr QSize kSlidePicture{280, 256};
    static inline const QString kBusy = QStringLiteral("正在加载过程中，不能关闭");
    static inline const QString kNoSlides = QStringLiteral("当前无PPT...");
    static inline const QString kNeedsConverter = QStringLiteral("需要 LibreOffice 才能读取PPT文件");

    frmPPTSetting();
    ~frmPPTSetting() override;

    // The object edited, and the provider its location is resolved with
    // (none: the location as it stands). Before the window loads.
    void SetPPT(const pw::Ref<sheetcraft::PPT>& oPPT, sheetcraft::DataProvider* provider = nullptr);
    // The converter the slides are read with; the program's by default.
    void setConverter(DocumentConverter* converter) { converter_ = converter; }
    // Loads the window and shows it modally; returns when it closed.
    void ShowModal();
    // Loads the window and shows it without waiting (tests drive it so).
    void Load();

    bool started() const { return started_; }
    bool loading() const { return loading_; }
    bool loadEnded() const { return ended_; }
    int slidePosition() const { return position_; }
    int renderedSlides() const { return rendered_; }
    pw::Ref<layerdeck::qoWorkSpace> WorkSpace() const { return m_Ws; }
    pw::Ref<layerdeck::qoWorkSpace> FrameWorkSpace() const { return m_WsWin; }
    pw::Ref<cWin> Frame() const { return frame_; }
    pw::Ref<cSlider> Slider() const { return slider_; }
    pw::Ref<layerdeck::qoLayer> PlayModeLayer() const { return playModeLayer_; }
    pw::Ref<layerdeck::qoLayer> SecondsLayer() const { return secondsLayer_; }
    // The large picture area's rectangle now, and whether it shows.
    QRect containerRect() const { return container_; }
    bool containerShown() const;
    QWidget* containerWidget() const;
    // The root layer's texts of the normal-state list (the loading text).
    QString statusText() const;
    // The slide work space's host window.
    pw::window::WidgetHost& pic() const { return *pic_; }

    // The handlers, as the work space raises them (tests call them too).
    void UpdateShownSlides();
    void TogglePlayMode();
    void SliderMoved();
    void KeepSettingsBarInView();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override { close(); }

private:
    void Form_Load();
    void BuildWindow();
    void StartLoading();
    void DocumentArrived();
    void CaptureSlide();
    void NextStep();
    void EndLoading();
    void LoadFailed(const QString& text);
    void ShowThumbnails();
    void BuildSettingsBar();
    void Form_Unload();
    void setStatusText(const QString& text);
    void drawLabel(const pw::Ref<layerdeck::qoLayer>& layer, const QString& text, const QRect& placeholder);
    QString fileTitle() const;

    pw::Ref<sheetcraft::PPT> ppt_;
    sheetcraft::DataProvider* provider_ = nullptr;
    DocumentConverter* converter_ = nullptr;
    std::unique_ptr<SlideSource> source_;
    std::shared_ptr<pw::window::AdoptedWidget> window_;
    std::shared_ptr<pw::window::WidgetHost> picWin_, pic_;
    QLabel* picture_ = nullptr;  // the large picture area while loading
    pw::Ref<layerdeck::qoWorkSpace> m_WsWin, m_Ws;
    int wsCookie_ = 0;
    pw::Ref<cWin> frame_;
    pw::Ref<cSlider> slider_;
    pw::Ref<ucShadow> ucShadow1_;
    pw::Ref<layerdeck::qoLayer> playModeLayer_, secondsLayer_;
    QRect container_ = kContainerRect;
    bool loaded_ = false, skinned_ = false;
    bool started_ = false, loading_ = false, ended_ = false;
    int position_ = 0, rendered_ = 0;
};

}  // namespace pagewright
