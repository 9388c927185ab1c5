#pragma once
// The page and project properties dialog: a caption, a size in pixels, a
// background colour and a memo, for a new page or project or for the page
// being designed. The page and the project variant differ only in wording
// and in the settings section their defaults live in; every accepted
// dialog stores its caption, size and colour as the next defaults.
//
// The dialog creates nothing: its caller reads Output and acts on it.

#include "pagewright/shell/LayeredDialog.h"
#include "pagewright/shell/Seams.h"
#include "pagewright/winlib/cSlider.h"

#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace pw::widgets {
class CommandBar;
}

namespace pagewright::shell {

class frmNewPg : public LayeredDialog, public NewPageDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 290, kClientHeight = 250;
    static constexpr int32_t kGreyBack = 0xE0E0E0;

    explicit frmNewPg(QWidget* parent = nullptr);
    ~frmNewPg() override;

    // Once, before the dialog is shown. In new mode the caption, memo,
    // size and colour come from the variant's settings instead.
    void Init(bool isNew, const QString& caption, const QString& memo, int32_t width, int32_t height,
              int32_t backColor, bool isPage) override;
    // Shows the dialog modally and answers what it holds when it was
    // accepted, else a zero width.
    NewPageAnswer Output() override;
    // What Output answers, without showing the dialog.
    NewPageAnswer Answer() const;

    void cmdOk_Click();
    void OnToolClick(const QString& tool);
    // The slider at that value: a listed mode's size, or the size the
    // dialog opened with at the right end.
    void SizeSliderMoved(int32_t value);

    bool Accepted() const { return accepted_; }
    int32_t BackColor() const { return backColor_; }
    QLineEdit* txtCaption() const { return txtCaption_; }
    QLineEdit* txtWidth() const { return txtWidth_; }
    QLineEdit* txtHeight() const { return txtHeight_; }
    QPlainTextEdit* txtMemo() const { return txtMemo_; }
    QPushButton* cmdOk() const { return cmdOk_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }
    pw::widgets::CommandBar* Ab() const { return ab_.get(); }
    const pagewright::cSlider* Slider() const { return slider_.get(); }
    pw::Ref<layerdeck::qoLabel> SizeLabel() const { return lbSizeInfo_; }
    pw::Ref<layerdeck::qoLayer> SwatchLayer() const { return swatch_; }
    pw::Ref<layerdeck::qoLayer> ColorButtonLayer() const { return btnBkClr_; }
    QString Title() const;
    QString CaptionLabel() const;

    // The settings section of a variant, and a stored whole number (the
    // fallback when it is missing or not a whole number within 32 bits).
    static QString SettingsSection(bool isPage);
    static int32_t StoredNumber(const QString& section, const QString& key, int32_t fallback);

protected:
    void BuildLayers() override;
    void WorkSpaceEvent(const QString& event, pw::Args& args) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildColorPopup();
    void recordSwatch();
    // The number a size box holds, or nothing when it is not a number.
    static std::optional<double> boxNumber(const QLineEdit* box);
    void refuse(const QString& message, QWidget* focus);
    void showSize(int32_t width, int32_t height, bool listed);

    bool isNew_ = true, isPage_ = true, accepted_ = false;
    QString caption_, memo_;
    int32_t width_ = 0, height_ = 0, backColor_ = 0xFFFFFF;
    int32_t openedWidth_ = 0, openedHeight_ = 0;
    QLineEdit* txtCaption_ = nullptr;
    QLineEdit* txtWidth_ = nullptr;
    QLineEdit* txtHeight_ = nullptr;
    QPlainTextEdit* txtMemo_ = nullptr;
    QPushButton* cmdOk_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    std::unique_ptr<pw::widgets::CommandBar> ab_;
    pw::Ref<pagewright::cSlider> slider_;
    pw::Ref<layerdeck::qoLabel> lbSizeInfo_;
    pw::Ref<layerdeck::qoLayer> swatch_, btnBkClr_;
};

}  // namespace pagewright::shell
