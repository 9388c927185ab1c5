#pragma once
// The packing dialog: a start page, a target package and the high-quality
// flag, chosen on a layered surface (two flat buttons, a toggle and two
// framed path labels), then packed with OK. Each result is shown and the
// dialog stays open.

#include "pagewright/shell/LayeredDialog.h"

class QPushButton;

namespace pagewright::shell {

class frmCompile : public LayeredDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 401, kClientHeight = 161;
    static constexpr int32_t kFrameColor = 0x962C00;

    explicit frmCompile(QWidget* parent = nullptr);
    ~frmCompile() override;

    // Stores the start page, shows it and builds the surface; once, before
    // the dialog is shown.
    void SetStartPage(const QString& sPath);
    void DoPack();
    void m_Ws_MouseUp(int32_t button);

    QString StartPage() const { return startPage_; }
    QString Target() const { return target_; }
    bool HighQuality() const { return highQuality_; }
    QPushButton* cmdOk() const { return cmdOk_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }
    // The five layers in their order: start-page button, target button,
    // high-quality toggle, start-page path, target path.
    pw::Ref<layerdeck::qoLayer> Layer(int index) const { return layers_[size_t(index)]; }
    pw::Ref<layerdeck::qoLabel> StartPageLabel() const { return lbPgDir_; }
    pw::Ref<layerdeck::qoLabel> TargetLabel() const { return lbPgStDir_; }

protected:
    void BuildLayers() override;
    void WorkSpaceEvent(const QString& event, pw::Args& args) override;

private:
    void chooseStartPage();
    void chooseTarget();
    QString chooserFolder() const;

    QString startPage_, target_;
    bool highQuality_ = false;
    std::array<pw::Ref<layerdeck::qoLayer>, 5> layers_;
    pw::Ref<layerdeck::qoLabel> lbPgDir_, lbPgStDir_;
    QPushButton* cmdOk_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
};

// The pack tool's dialog, modal, with that start page.
void showCompileDialog(const QString& startPage);

}  // namespace pagewright::shell
