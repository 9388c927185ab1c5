// The validation-rule dialog.

#include "pagewright/shell/frmValidateSettings.h"

#include "checkpost/model/Global.h"
#include "platform/Dispatch.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/controls/Kinds.h"
#include "platform/window/AdoptedWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace pagewright::shell {

namespace {

const char* const kNormalCaptions[] = {"NotNull",        "MustANum ",         "MustAnInt",  "MustADateTime",
                                       "MustADate",      "MustATime",         "MustAnEmail", "MustAMobilePhone",
                                       "MustAPhone",     "MustAPhoneWithZoneNo", "MustAZop", "MustAnIDCard"};
const char* const kInputCaptions[] = {"MustNum", "MustInt", "MustAlphaLowCase", "MustAlphaUpCase "};
const char* const kOptionCaptions[] = {"Validate Mask", "Validate Finite", "Validate Length", "Validate Range",
                                       "None"};
const QStringList kLimits = {QStringLiteral("MustEqual"), QStringLiteral("MustLower"), QStringLiteral("MustLarger"),
                             QStringLiteral("MustBetween")};
const QStringList kDataTypes = {QStringLiteral("Numeric"), QStringLiteral("Int"), QStringLiteral("DateTime"),
                                QStringLiteral("Date"), QStringLiteral("Time")};
constexpr int32_t kRangeOption = 3;

template <class C>
pw::Ref<C> makeControl(const char* progId, QWidget* parent, const char* name, QRect at)
{
    const pw::Ref<C> control = pw::refCast<C>(
        pw::controls::ControlRegistry::create(QString::fromLatin1(progId), parent, QString::fromLatin1(name)));
    control->widget()->setGeometry(at);
    control->widget()->show();
    return control;
}

QLabel* label(const QString& text, QWidget* parent, QRect at)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(at);
    return l;
}

pw::Ref<pw::controls::ComboBox> listOf(const QStringList& entries, QWidget* parent, const char* name, QRect at)
{
    auto combo = makeControl<pw::controls::ComboBox>("VB.ComboBox", parent, name, at);
    combo->LetStyle(2);
    for (const QString& entry : entries) combo->AddItem(entry);
    return combo;
}

// Bit i of the flags for each box up to the highest set bit; the boxes above
// it stay as they are.
template <size_t N>
void checkFlags(int32_t flags, const std::array<QCheckBox*, N>& boxes)
{
    for (size_t i = 0; i < N && (uint32_t(flags) >> i) != 0; ++i) boxes[i]->setChecked((uint32_t(flags) >> i) & 1u);
}

template <size_t N>
int32_t flagsOf(const std::array<QCheckBox*, N>& boxes)
{
    int32_t flags = 0;
    for (size_t i = 0; i < N; ++i)
        if (boxes[i]->isChecked()) flags |= int32_t(1) << i;
    return flags;
}

pw::Ref<pw::Object> objectOf(pw::controls::WindowedControl* control) { return pw::Ref<pw::Object>(control); }

}  // namespace

frmValidateSettings::frmValidateSettings()
{
    setWindowTitle(QStringLiteral("设置验证"));
    setFixedSize(600, 330);
    // A window before its controls, so that they are its children.
    pw::window::AdoptedWidget::adopt(this);

    fr_ = new QGroupBox(QStringLiteral("常规验证"), this);
    fr_->setGeometry(8, 8, 330, 190);
    for (int i = 0; i < 12; ++i) {
        chkNormal_[size_t(i)] = new QCheckBox(QString::fromLatin1(kNormalCaptions[i]), fr_);
        // The longer captions are in the right column.
        chkNormal_[size_t(i)]->setGeometry(8 + (i % 2) * 130, 20 + (i / 2) * 27, i % 2 ? 190 : 128, 22);
    }
    frame1_ = new QGroupBox(QStringLiteral("录入时验证"), this);
    frame1_->setGeometry(8, 206, 330, 80);
    for (int i = 0; i < 4; ++i) {
        chkInput_[size_t(i)] = new QCheckBox(QString::fromLatin1(kInputCaptions[i]), frame1_);
        chkInput_[size_t(i)]->setGeometry(8 + (i % 2) * 160, 20 + (i / 2) * 27, 158, 22);
    }
    frame2_ = new QGroupBox(QStringLiteral("常规验证扩展"), this);
    frame2_->setGeometry(346, 8, 246, 278);
    for (int i = 0; i < 5; ++i) {
        optNormalEx_[size_t(i)] = new QRadioButton(QString::fromLatin1(kOptionCaptions[i]), frame2_);
        optNormalEx_[size_t(i)]->setGeometry(8, 20 + i * 22, 200, 20);
        connect(optNormalEx_[size_t(i)], &QRadioButton::clicked, this, [this, i] { optNormalEx_Click(i); });
    }
    // The panels lie apart until an option moves its panel to the first's place.
    for (int i = 0; i < 4; ++i) {
        pic_[size_t(i)] = new QWidget(frame2_);
        pic_[size_t(i)]->setObjectName(QStringLiteral("pic(%1)").arg(i));
        pic_[size_t(i)]->setGeometry(8 + i * 4, 134 + i * 4, 230, 110);
        pic_[size_t(i)]->hide();
    }
    label(QStringLiteral("Mask:"), pic_[0], {4, 8, 50, 22});
    txtMask_ = makeControl<pw::controls::TextBox>("VB.TextBox", pic_[0], "txtMask", {60, 8, 160, 22});
    label(QStringLiteral("Finite:"), pic_[1], {4, 8, 50, 22});
    txtFinite_ = makeControl<pw::controls::TextBox>("VB.TextBox", pic_[1], "txtFinite", {60, 8, 160, 22});
    label3_ = label(QStringLiteral("各要素以 | 进行分割"), pic_[1], {4, 40, 216, 22});
    cmbLimit_ = listOf(kLimits, pic_[2], "cmbLimit", {4, 8, 216, 22});
    lbMin_ = label(QStringLiteral("Min:"), pic_[2], {4, 44, 36, 22});
    txtMin_ = makeControl<pw::controls::TextBox>("VB.TextBox", pic_[2], "txtMin", {40, 44, 64, 22});
    lbMax_ = label(QStringLiteral("Max:"), pic_[2], {114, 44, 36, 22});
    txtMax_ = makeControl<pw::controls::TextBox>("VB.TextBox", pic_[2], "txtMax", {150, 44, 64, 22});
    cmbLimit2_ = listOf(kLimits, pic_[3], "cmbLimit2", {4, 8, 104, 22});
    cmbDataType_ = listOf(kDataTypes, pic_[3], "cmbDataType", {116, 8, 104, 22});
    lbMin2_ = label(QStringLiteral("Min:"), pic_[3], {4, 44, 36, 22});
    txtMin2_ = makeControl<pw::controls::TextBox>("VB.TextBox", pic_[3], "txtMin2", {40, 44, 64, 22});
    lbMax2_ = label(QStringLiteral("Max:"), pic_[3], {114, 44, 36, 22});
    txtMax2_ = makeControl<pw::controls::TextBox>("VB.TextBox", pic_[3], "txtMax2", {150, 44, 64, 22});
    connect(cmbLimit_->comboBox(), &QComboBox::activated, this, [this] { cmbLimit_Click(); });
    connect(cmbLimit2_->comboBox(), &QComboBox::activated, this, [this] { cmbLimit2_Click(); });

    command1_ = new QPushButton(QStringLiteral("Command1"), this);
    command1_->setGeometry(492, 294, 100, 28);
    connect(command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

frmValidateSettings::~frmValidateSettings()
{
    // The attachment lets go of the fields' windows before they go.
    attachment_ = nullptr;
    validations_ = nullptr;
}

void frmValidateSettings::Form_Load()
{
    ValidateRuleSettings sample;
    sample.parameters = {pw::Variant(int32_t(0)), pw::Variant(int16_t(10)), pw::Variant(int16_t(20))};
    sample.inputFlags = 0;
    sample.parameterCount = 2;
    sample.option = 0;
    sample.normalFlags = checkpost::qoNValidateMustAnInt | checkpost::qoNValidateMustADate;
    LoadSettings(sample);
}

void frmValidateSettings::LoadSettings(const ValidateRuleSettings& record)
{
    if (record.normalFlags != 0) checkFlags(record.normalFlags, chkNormal_);
    if (record.inputFlags != 0) checkFlags(record.inputFlags, chkInput_);
    if (record.option >= 0 && record.option < kNone && record.parameterCount > 0) {
        optNormalEx_[size_t(record.option)]->setChecked(true);
        optNormalEx_Click(record.option);
        if (record.option == 0 && !record.parameters.empty()) txtMask_->LetText(record.parameters[0].toString());
    }

    // A former attachment lets go of the fields before the new one takes them.
    attachment_ = nullptr;
    checkpost::Global global;
    validations_ = global.NewValidations();
    const auto add = [&](pw::controls::WindowedControl* field, const char* tip, const char* hint, int32_t input) {
        return validations_->Add(objectOf(field), pw::Variant(QString::fromUtf8(tip)),
                                 hint ? pw::Variant(QString::fromUtf8(hint)) : pw::Variant::missing(),
                                 checkpost::qoNValidateNotNull, input);
    };
    add(txtMask_.get(), "请输入掩码，参考 MSDN中关于 Like 操作符相关说明", "如:[1-9]", 0);
    add(txtFinite_.get(), "请输入候选值列表。要素间以 | 间隔", "如: A|B", 0);
    add(cmbLimit_.get(), "选择限制的种类", nullptr, 0);
    // A length limit of one character: the text must be one digit.
    add(txtMin_.get(), "长度的起始值", "只能填写数字", checkpost::qoIValidateMustInt)
        ->Validates()
        ->AddLenValidate(checkpost::qoRLMustEqual, 1, 4, false);
    add(txtMax_.get(), "长度的终止值", "只能填写数字", checkpost::qoIValidateMustInt)
        ->Validates()
        ->AddLenValidate(checkpost::qoRLMustEqual, 1, 4, false);
    add(cmbLimit2_.get(), "选择限制的种类", nullptr, 0);
    add(cmbDataType_.get(), "选择数据类型", nullptr, 0);
    add(txtMin2_.get(), "起始值", nullptr, 0);
    add(txtMax2_.get(), "终止值", nullptr, 0);
    attachment_ = global.NewFormValidation(validations_, pw::Ref<pw::Object>(this), 1, 0, {}, {}, attachmentNumber_);
}

int frmValidateSettings::selectedOption() const
{
    for (int i = 0; i <= kNone; ++i)
        if (optNormalEx_[size_t(i)]->isChecked()) return i;
    return -1;
}

void frmValidateSettings::optNormalEx_Click(int index)
{
    for (int i = 0; i < 4; ++i) {
        QWidget* panel = pic_[size_t(i)];
        if (i != index) {
            panel->hide();
            continue;
        }
        panel->move(pic_[0]->pos());
        panel->show();
    }
}

void frmValidateSettings::cmbLimit_Click()
{
    if (cmbLimit_->ListIndex() != checkpost::qoRLMustEqual) return;
    txtMin_->LetVisible(true);
    lbMin_->show();
    txtMax_->LetVisible(false);
    lbMax_->hide();
}

void frmValidateSettings::cmbLimit2_Click()
{
    if (cmbLimit2_->ListIndex() != checkpost::qoRLMustEqual) return;
    txtMin2_->LetVisible(true);
    lbMin2_->show();
    txtMax2_->LetVisible(false);
    lbMax2_->hide();
}

bool frmValidateSettings::Command1_Click()
{
    if (!attachment_) return false;
    pw::Ref<checkpost::Exceptions> none;
    if (!attachment_->Validate(none)) return false;
    gathered_ = GatherSettings();
    return true;
}

ValidateRuleSettings frmValidateSettings::GatherSettings() const
{
    ValidateRuleSettings record;
    record.normalFlags = flagsOf(chkNormal_);
    record.inputFlags = flagsOf(chkInput_);
    const int option = selectedOption();
    if (option < 0) return record;
    if (option == kNone) return record;
    record.option = option;
    switch (option) {
    case 0:
        record.parameters = {pw::Variant(txtMask_->Text())};
        break;
    case 1:
        record.parameters = {pw::Variant(txtFinite_->Text())};
        break;
    case 2:
        record.parameters = {pw::Variant(int16_t(cmbLimit_->ListIndex())),
                             pw::Variant(pw::text::leadingNumber(txtMin_->Text())),
                             pw::Variant(pw::text::leadingNumber(txtMax_->Text()))};
        break;
    default:
        record.parameters = {pw::Variant(int16_t(cmbLimit2_->ListIndex())),
                             pw::Variant(int16_t(cmbDataType_->ListIndex())), pw::Variant(txtMin2_->Text()),
                             pw::Variant(txtMax2_->Text())};
        break;
    }
    record.parameterCount = int32_t(record.parameters.size());
    return record;
}

QString frmValidateSettings::CheckDataType(pw::controls::WindowedControl* control, int32_t dataType) const
{
    const pw::Ref<checkpost::Validation> check = checkpost::Global().NewValidation(
        objectOf(control), pw::Variant::missing(), pw::Variant::missing(), int32_t(1) << (dataType + 1), 0);
    QString failure;
    if (check) check->Validate(failure);
    return failure;
}

void frmValidateSettings::ValidateRangePanel(pw::Ref<checkpost::Exceptions>& oEs)
{
    if (selectedOption() != kRangeOption || !oEs) return;
    const int32_t dataType = cmbDataType_->ListIndex();
    QString title;
    // Thrown for the control itself, which the attachment shows as a
    // balloon of its own.
    for (pw::controls::TextBox* limit : {txtMin2_.get(), txtMax2_.get()}) {
        if (!limit->widget()->isVisibleTo(this)) continue;
        const QString failure = CheckDataType(limit, dataType);
        if (failure.isEmpty()) continue;
        oEs->Throw(objectOf(limit), failure, title);
        return;
    }
}

const pw::MemberTable* frmValidateSettings::memberTable() const
{
    using T = frmValidateSettings;
    // The ordinal row ends with the form's validator (ordinal 1).
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .method("Form_Load",
                    [](pw::Object& o, pw::Args&) {
                        dynamic_cast<T&>(o).Form_Load();
                        return pw::Variant();
                    })
            .method("Command1_Click",
                    [](pw::Object& o, pw::Args&) {
                        dynamic_cast<T&>(o).Command1_Click();
                        return pw::Variant();
                    })
            .method("ValidateRangePanel", [](pw::Object& o, pw::Args& a) {
                pw::Ref<checkpost::Exceptions> es;
                if (!a.empty() && a[0].isObject()) es = pw::refCast<checkpost::Exceptions>(a[0].toObject());
                dynamic_cast<T&>(o).ValidateRangePanel(es);
                if (!a.empty()) a[0] = pw::Variant(pw::Ref<pw::Object>(es));
                return pw::Variant();
            }));
    return &table;
}

}  // namespace pagewright::shell
