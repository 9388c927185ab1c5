#pragma once
// The format dialog of one text or picture object. It has no OK and no
// Cancel: every command writes into the clone it was given and redraws a
// live sample; whatever the clone holds when the dialog closes (Esc in
// either work space, or the frame's close button) is the result, which the
// caller applies.
//
// The form is a frameless QDialog adopted as a window of the window layer.
// picWin, a child host filling the client area, carries the frame work
// space with the layered frame (cWin); pic, a child host at 8, 32, carries
// the demo work space with the layered controls and the sample. The format
// band of the bar Ab lies in the strip under pic; its three other bands are
// pop-up menus opened from the layered buttons. txt, a plain-text editor
// laid over the sample, edits a plain text in place.
//
// Rich text passes through: its content is never read, rewritten or laid
// out here.

#include "pagewright/winlib/cWin.h"

#include "layerdeck/layers/qoLabel.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/IWSObject.h"

#include <QDialog>
#include <QPixmap>
#include <QRect>

#include <array>
#include <memory>

class QPlainTextEdit;

namespace pw::window {
class AdoptedWidget;
class WidgetHost;
}  // namespace pw::window
namespace pw::widgets {
class CommandBar;
}
namespace pagewright {
class ucShadow;
}

namespace pagewright::shell {

// One template control of pic: its rectangle and design caption; a label
// whose box grows to fit its text grows upward when something lies under
// it (keepsBottom), else downward.
struct FormatTemplate {
    QRect rect;
    QString caption;
    bool keepsBottom = false;
};

class frmTextFormat : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 460, kClientHeight = 305;
    static constexpr int32_t kGradientStart = 0xFFE7DE, kGradientEnd = 0xE7B694;
    // LockMode bits.
    static constexpr int32_t kLockStyle = 4, kLockContent = 8;
    // The colour pop-up's 40 colours (COLORREFs), shared with the page
    // properties dialog.
    static constexpr std::array<int32_t, 40> kPalette = {
        0xFFFFFF, 0xC0C0FF, 0xC0E0FF, 0xC0FFFF, 0xC0FFC0, 0xFFFFC0, 0xFFC0C0, 0xFFC0FF,  //
        0xE0E0E0, 0x8080FF, 0x80C0FF, 0x80FFFF, 0x80FF80, 0xFFFF80, 0xFF8080, 0xFF80FF,  //
        0xC0C0C0, 0xFF,     0x80FF,   0xFFFF,   0xFF00,   0xFFFF00, 0xFF0000, 0xFF00FF,  //
        0x808080, 0xC0,     0x40C0,   0x40C0,   0xC000,   0xC000,   0xC00000, 0xC000C0,  //
        0x0,      0x40,     0x404080, 0x4040,   0x4000,   0x404000, 0x400000, 0x400040};

    explicit frmTextFormat(QWidget* parent = nullptr);
    ~frmTextFormat() override;

    // Sets the dialog up for a text or picture object (the clone). Errors
    // reach the caller.
    void InitTextFormat(const pw::Ref<sheetcraft::IWSObject>& oWsObj);
    // Shows the dialog modally: returns once it has closed and unloaded.
    void ShowModal();

    // The tool bar (the format band and the three pop-ups).
    void BuildFormatToolbar(bool bStyleLocked);
    void SyncFormatTools();
    // A 12 × 12 swatch of the colour in an outline of the 3-D dark shadow.
    static QPixmap DrawColorSwatch(int32_t lColor);
    void OnToolClick(const QString& sTool);
    void OnToolComboChange(const QString& sTool);

    // The layered controls, each built once by InitTextFormat.
    void BuildForeColorControls();
    void BuildPictureSourceControls();
    void BuildBackColorControls();
    void BuildBorderColorControls();
    void BuildBorderWidthSlider();
    void BuildBorderStyleButton();
    void BuildTransparentToggle();
    void BuildStretchToggle();
    void BuildTagToggle();
    void BuildDemoLayers();

    void RedrawDemo();
    void BeginTextEdit();
    void EndTextEdit();

    // The work spaces' and the editor's events, as they arrive.
    void m_Ws_MouseDown();
    void m_Ws_DblClick();
    void m_Ws_KeyUp(int32_t KeyCode);
    void m_Ws_MouseUp();
    void m_Ws_Draging();
    void m_Ws_AfterDrag(int32_t lOffsetX, int32_t lOffsetY);
    void m_Ws_AfterUserSize();
    void m_WsWin_KeyUp(int32_t KeyCode);
    void txt_KeyUp(int32_t KeyCode);
    void txt_LostFocus();

    // The two picture sources.
    void PictureFromFile();
    void PictureFromClipboard();

    // What the dialog holds, for its caller and its tests.
    pw::Ref<sheetcraft::IWSObject> EditedObject() const { return s_.wsObj; }
    pw::widgets::CommandBar* Ab() const { return ab_.get(); }
    pw::Ref<layerdeck::qoWorkSpace> DemoSpace() const { return m_Ws; }
    pw::Ref<layerdeck::qoWorkSpace> FrameSpace() const { return m_WsWin; }
    pw::Ref<pagewright::cWin> Frame() const { return s_.frame; }
    // A layer of the record by its name ("btnFClr", "Demo", the browse
    // button as "DirPic"); nothing when it was not built.
    pw::Ref<layerdeck::qoLayer> RecordLayer(const QString& name) const;
    pw::Ref<layerdeck::qoLabel> BackColorLabel() const { return s_.lbBackColor; }
    pw::Ref<layerdeck::qoLabel> BorderWidthLabel() const { return s_.lbBorderWidth; }
    pw::Ref<layerdeck::qoLabel> PicturePathLabel() const { return s_.lbPicPath; }
    pw::Ref<layerdeck::qoLabel> PictureInfoLabel() const { return s_.lbPicInfo; }
    pw::Ref<layerdeck::qoLabel> DemoCaptionLabel() const { return s_.lbDemo; }
    pw::Ref<layerdeck::qoLayer> PressedLayer() const { return s_.pressed; }
    QPlainTextEdit* txt() const { return txt_; }
    pw::window::WidgetHost& picWin() const { return *picWin_; }
    pw::window::WidgetHost& pic() const { return *pic_; }
    const std::array<int32_t, 40>& Palette() const { return palette_; }
    // How often the sample was drawn since set-up began.
    int RedrawCount() const { return redrawCount_; }
    bool Unloaded() const { return unloaded_; }
    static const FormatTemplate& Template(const QString& control);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Esc that reaches the dialog itself closes it as its close button
    // does; in the work spaces and the editor it is theirs.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct State {
        pw::Ref<sheetcraft::IWSObject> wsObj;
        pw::Ref<layerdeck::qoWorkSpace> ws, wsWin;
        int32_t gradientStart = 0, gradientEnd = 0;
        pw::Ref<layerdeck::qoLayer> btnFClr, btnBkClr, btnBClr, bdStyle, bdArrow, dirPic, lySetTransparent,
            lySetStretch, lySetTag, fClr, bkClr, bClr, demo;
        pw::Ref<layerdeck::qoLayer> pressed;
        pw::Ref<layerdeck::qoLabel> lbBackColor, lbBorderWidth, lbPicPath, lbPicInfo, lbDemo;
        pw::Ref<pagewright::cWin> frame;
        bool styleLocked = false, contentLocked = false;
    };
    void Form_Load();
    void Form_Unload();
    pw::Ref<sheetcraft::Text> text() const;
    pw::Ref<sheetcraft::Picture> picture() const;
    // The control's template rectangle, grown where its label's captions
    // need more (each measured in the labels' font as the label draws it):
    // wider to the right, moved left where it would pass pic's right edge;
    // taller as its template says.
    static QRect fittedRect(const QString& control, const QStringList& captions);
    // A template label made transparent, at 0, 0 (or 1, 1), as a description,
    // as large as the control fitted to the caption and those it may show
    // later.
    pw::Ref<layerdeck::qoLabel> templateLabel(const QString& control, bool inset, const QString& caption,
                                              const QStringList& later = {}) const;
    // A layer of the control's rectangle, fitted to the captions its label
    // shows.
    pw::Ref<layerdeck::qoLayer> templateLayer(const QString& name, const QString& control,
                                              const QStringList& captions = {}) const;
    void recordStyleLine(bool replace);
    void recordSwatch(const pw::Ref<layerdeck::qoLayer>& layer, int32_t color);
    void layoutDemo();
    void applyColor(int32_t color);
    void setAlignmentTool(const QString& tool, const QStringList& group, bool vertical);
    void connectWorkSpaces();
    void closeFromFrame();

    State s_;
    pw::Ref<layerdeck::qoWorkSpace> m_Ws, m_WsWin;
    int m_WsCookie = 0, m_WsWinCookie = 0;
    std::shared_ptr<pw::window::AdoptedWidget> window_;
    std::shared_ptr<pw::window::WidgetHost> picWin_, pic_;
    std::unique_ptr<pw::widgets::CommandBar> ab_;
    pw::Ref<pagewright::ucShadow> shadow_;  // ucShadow1
    QPlainTextEdit* txt_ = nullptr;
    std::array<int32_t, 40> palette_{};
    bool loaded_ = false, unloaded_ = false, skinned_ = false;
    int redrawCount_ = 0;
    QPoint mousePress_, mouseRelease_;  // of the demo work space, for a drag-only's offsets
};

}  // namespace pagewright::shell
