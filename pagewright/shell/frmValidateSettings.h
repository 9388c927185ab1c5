#pragma once
// The validation-rule dialog of one input field: the normal checks and the
// key filter as flag boxes, and at most one extended rule (mask, list of
// values, length or range) with its parameters on its own panel. It checks
// its own fields with the validation library and is itself the form's
// validator (its last method, ValidateRangePanel). No command opens it yet:
// a command that edits a hosted field's validation would load the field's
// record and take the one Command1 gathers.

#include "platform/Object.h"
#include "platform/Variant.h"

#include <QDialog>

#include <array>
#include <optional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace pw::controls {
class ComboBox;
class TextBox;
class WindowedControl;
}  // namespace pw::controls
namespace checkpost {
class Exceptions;
class IValidate;
class Validations;
}  // namespace checkpost

namespace pagewright::shell {

// One field's validation settings.
struct ValidateRuleSettings {
    std::vector<pw::Variant> parameters;  // the extended rule's
    int32_t inputFlags = 0;
    int32_t parameterCount = 0;  // 0: no extended rule
    int32_t option = 0;          // 0 mask, 1 list of values, 2 length, 3 range
    int32_t normalFlags = 0;
};

class frmValidateSettings : public QDialog, public virtual pw::Object {
    Q_OBJECT
public:
    static constexpr int kNone = 4;  // the option "None"

    // Made by makeRef: the dialog is a counted object.
    frmValidateSettings();
    ~frmValidateSettings() override;

    // Loads the sample record and attaches the field validations.
    void Form_Load();
    void LoadSettings(const ValidateRuleSettings& record);
    ValidateRuleSettings GatherSettings() const;
    // The form's validator: on the range panel, the data type of the
    // visible limits.
    void ValidateRangePanel(pw::Ref<checkpost::Exceptions>& oEs);
    // The failure text of a check of the control's value as that data type
    // (the index of cmbDataType), empty when it passes.
    QString CheckDataType(pw::controls::WindowedControl* control, int32_t dataType) const;

    void optNormalEx_Click(int index);
    void cmbLimit_Click();
    void cmbLimit2_Click();
    // Validates and, when everything passed, gathers; true then.
    bool Command1_Click();
    // The record the last successful Command1 gathered.
    const std::optional<ValidateRuleSettings>& Gathered() const { return gathered_; }

    QCheckBox* chkNormal(int i) const { return chkNormal_[size_t(i)]; }
    QCheckBox* chkInput(int i) const { return chkInput_[size_t(i)]; }
    QRadioButton* optNormalEx(int i) const { return optNormalEx_[size_t(i)]; }
    QWidget* pic(int i) const { return pic_[size_t(i)]; }
    QGroupBox* fr() const { return fr_; }
    QGroupBox* Frame1() const { return frame1_; }
    QGroupBox* Frame2() const { return frame2_; }
    QLabel* Label3() const { return label3_; }
    QLabel* lbMin() const { return lbMin_; }
    QLabel* lbMax() const { return lbMax_; }
    QLabel* lbMin2() const { return lbMin2_; }
    QLabel* lbMax2() const { return lbMax2_; }
    pw::controls::TextBox* txtMask() const { return txtMask_.get(); }
    pw::controls::TextBox* txtFinite() const { return txtFinite_.get(); }
    pw::controls::TextBox* txtMin() const { return txtMin_.get(); }
    pw::controls::TextBox* txtMax() const { return txtMax_.get(); }
    pw::controls::TextBox* txtMin2() const { return txtMin2_.get(); }
    pw::controls::TextBox* txtMax2() const { return txtMax2_.get(); }
    pw::controls::ComboBox* cmbLimit() const { return cmbLimit_.get(); }
    pw::controls::ComboBox* cmbLimit2() const { return cmbLimit2_.get(); }
    pw::controls::ComboBox* cmbDataType() const { return cmbDataType_.get(); }
    QPushButton* Command1() const { return command1_; }
    const pw::Ref<checkpost::Validations>& FieldValidations() const { return validations_; }
    const pw::Ref<checkpost::IValidate>& Attachment() const { return attachment_; }
    // The attachment's number, which NewFormValidation gave out.
    int32_t AttachmentNumber() const { return attachmentNumber_; }

    const pw::MemberTable* memberTable() const override;

private:
    int selectedOption() const;

    std::array<QCheckBox*, 12> chkNormal_{};
    std::array<QCheckBox*, 4> chkInput_{};
    std::array<QRadioButton*, 5> optNormalEx_{};
    std::array<QWidget*, 4> pic_{};
    QGroupBox* fr_ = nullptr;
    QGroupBox* frame1_ = nullptr;
    QGroupBox* frame2_ = nullptr;
    QLabel* label3_ = nullptr;
    QLabel* lbMin_ = nullptr;
    QLabel* lbMax_ = nullptr;
    QLabel* lbMin2_ = nullptr;
    QLabel* lbMax2_ = nullptr;
    pw::Ref<pw::controls::TextBox> txtMask_, txtFinite_, txtMin_, txtMax_, txtMin2_, txtMax2_;
    pw::Ref<pw::controls::ComboBox> cmbLimit_, cmbLimit2_, cmbDataType_;
    QPushButton* command1_ = nullptr;
    pw::Ref<checkpost::Validations> validations_;
    pw::Ref<checkpost::IValidate> attachment_;
    int32_t attachmentNumber_ = 0;
    std::optional<ValidateRuleSettings> gathered_;
};

}  // namespace pagewright::shell
