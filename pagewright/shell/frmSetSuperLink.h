#pragma once
// The hyperlink dialog of one page object: the action from a list and,
// for a link to a file, the file chosen through the open chooser. It
// works on the copy the page window's set-link command hands it; OK
// gives the copy its new link, Cancel leaves it as it was.

#include "pagewright/shell/LayeredDialog.h"

#include "sheetcraft/model/IWSObject.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pagewright::shell {

class frmSetSuperLink : public LayeredDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 288, kClientHeight = 155;
    static constexpr int32_t kActionLaunchFile = 2, kActionClose = 3;

    explicit frmSetSuperLink(QWidget* parent = nullptr);
    ~frmSetSuperLink() override;

    // Lists the actions (six in debug mode, else four) and shows o's link.
    void Init(const pw::Ref<sheetcraft::IWSObject>& o);
    // The selected line: the action.
    int32_t Action() const;

    void cmdOk_Click();
    void cmdBrowse_Click();

    // The chooser's filter.
    static QString FileFilter();

    QComboBox* cmbAction() const { return cmbAction_; }
    QLineEdit* txtLocation() const { return txtLocation_; }
    QLabel* lb() const { return lb_; }
    QPushButton* cmdBrowse() const { return cmdBrowse_; }
    QPushButton* cmdOk() const { return cmdOk_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }
    QGroupBox* Frame1() const { return frame1_; }

protected:
    void BuildLayers() override {}

private:
    void cmbAction_Click();

    pw::Ref<sheetcraft::IWSObject> o_;
    QGroupBox* frame1_ = nullptr;
    QComboBox* cmbAction_ = nullptr;
    QLabel* lb_ = nullptr;
    QLineEdit* txtLocation_ = nullptr;
    QPushButton* cmdBrowse_ = nullptr;
    QPushButton* cmdOk_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
};

// The set-link command's dialog, modal, on the copy.
void showSetSuperLink(const pw::Ref<sheetcraft::IWSObject>& copy);

}  // namespace pagewright::shell
