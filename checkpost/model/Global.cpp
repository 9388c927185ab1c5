/*
 * Lists the classes that can be made by name under Checkpost and builds the objects that callers
 * get from Global. Form attachments come through a function pointer that setFormValidationMaker
 * fills, so NewFormValidation gives Nothing until a maker is installed. The delegator and the
 * shared tip are kept per Global object, while the New functions go to a factory at each call.
 */
#include "checkpost/model/Global.h"

#include "checkpost/model/WindowObjects.h"
#include "platform/ClassRegistry.h"

PW_CLASS_ENTRY("Checkpost")

namespace checkpost {

namespace {
template <class T>
pw::Ref<pw::Object> make()
{
    return pw::Ref<pw::Object>(pw::makeRef<T>());
}

FormValidationMaker formValidationMaker = nullptr;

// Validation, Exceptions and Tip are made by their create functions, so they need a lambda where
// the others use make.
const pw::ClassRegistration classes[] = {
    {"Checkpost", "Global", make<Global>},
    {"Checkpost", "Validation", [] { return pw::Ref<pw::Object>(Validation::create({})); }},
    {"Checkpost", "Validations", make<Validations>},
    {"Checkpost", "Exceptions", [] { return pw::Ref<pw::Object>(Exceptions::create()); }},
    {"Checkpost", "Tip", [] { return pw::Ref<pw::Object>(Tip::create({}, {})); }},
    {"Checkpost", "Tips", make<Tips>},
    {"Checkpost", "QoToolTip", make<checkpost::QoToolTip>},
    {"Checkpost", "QoToolTipStatic", make<QoToolTipStatic>},
    {"Checkpost", "DelegatorStatic", make<DelegatorStatic>},
};
}  // namespace

void setFormValidationMaker(FormValidationMaker maker) { formValidationMaker = maker; }

// An object of another class under that number gives Nothing as well, because refCast yields null
// on a mismatch.
pw::Ref<IValidate> ObjectFromNumber(int32_t number) { return pw::refCast<IValidate>(objectOfNumber(number)); }

pw::Ref<DelegatorStatic> Global::Delegator()
{
    if (!delegator_) delegator_ = pw::makeRef<DelegatorStatic>();
    return delegator_;
}

pw::Ref<QoToolTipStatic> Global::QoToolTip()
{
    if (!sharedTip_) sharedTip_ = pw::makeRef<QoToolTipStatic>();
    return sharedTip_;
}

pw::Ref<IValidate> Global::NewFormValidation(const pw::Ref<Validations>& oValidations,
                                             const pw::Ref<pw::Object>& oUDValidator, int32_t lUDPrValidateFuncOrdinal,
                                             int32_t lUDPrInputValidateFuncOrdinal, Validator lUDValidateFunc,
                                             InputValidator lUDInputValidateFunc, int32_t& lOutThisPtr)
{
    // Leaves lOutThisPtr as the caller set it.
    if (!formValidationMaker) return {};
    // The order follows the fields of UserValidators: the two callables first, then the two object
    // methods, which stay empty unless an ordinal fills them below.
    UserValidators validators{std::move(lUDValidateFunc), std::move(lUDInputValidateFunc), {}, {}};
    if (oUDValidator) {
        // An ordinal of 0 names no method.
        if (lUDPrValidateFuncOrdinal > 0) validators.validateMethod = ObjectMethod(oUDValidator, lUDPrValidateFuncOrdinal);
        // The two ordinals are independent: 0 and 2 leave validateMethod empty and bind only
        // inputValidateMethod.
        if (lUDPrInputValidateFuncOrdinal > 0)
            validators.inputValidateMethod = ObjectMethod(oUDValidator, lUDPrInputValidateFuncOrdinal);
    }
    return formValidationMaker(oValidations, oUDValidator, std::move(validators), lOutThisPtr);
}

pw::Ref<IValidate> Global::NewFormValidation(const pw::Ref<Validations>& oValidations,
                                             const pw::Ref<pw::Object>& oUDValidator, int32_t lUDPrValidateFuncOrdinal,
                                             int32_t lUDPrInputValidateFuncOrdinal, Validator lUDValidateFunc,
                                             InputValidator lUDInputValidateFunc)
{
    // Receives the attachment's number, which this overload drops.
    int32_t number = 0;
    return NewFormValidation(oValidations, oUDValidator, lUDPrValidateFuncOrdinal, lUDPrInputValidateFuncOrdinal,
                             std::move(lUDValidateFunc), std::move(lUDInputValidateFunc), number);
}

// The class needs its namespace here, since inside Global the plain name QoToolTip means the
// member function.
pw::Ref<checkpost::QoToolTip> Global::NewToolTip() { return pw::makeRef<checkpost::QoToolTip>(); }

pw::Ref<Validation> Global::NewValidation(const pw::Ref<pw::Object>& oElement, const pw::Variant& sTipWhileFocus,
                                          const pw::Variant& sBkgTipWhileNull, int32_t lNormalValidateFlags,
                                          int32_t lInPutTypeValidateFlag, UserValidators validators)
{
    // Tests the raw argument, not the element found for it, so an unsuitable control still gets a
    // validation.
    if (!oElement) return {};
    return Validation::create(elementOf(oElement), sTipWhileFocus, sBkgTipWhileNull, lNormalValidateFlags,
                              lInPutTypeValidateFlag, std::move(validators));
}

pw::Ref<Validations> Global::NewValidations() { return pw::makeRef<Validations>(); }

pw::Ref<Tip> Global::NewTip(const QString& sText, const QString& sTitle) { return Tip::create(sText, sTitle); }

pw::Ref<Tips> Global::NewTips(const QString& sText1, const QString& sTitle1, const QString& sText2,
                              const QString& sTitle2, const QString& sText3, const QString& sTitle3)
{
    pw::Ref<Tips> tips = pw::makeRef<Tips>();
    tips->Add(sText1, sTitle1);
    // A title whose text is empty is dropped with it. With texts "a", "" and "c" the list holds
    // two tips, and "c" is the second.
    if (!sText2.isEmpty()) tips->Add(sText2, sTitle2);
    if (!sText3.isEmpty()) tips->Add(sText3, sTitle3);
    return tips;
}

pw::Ref<IElement> Global::NewElement(const pw::Ref<pw::Object>& oVBControl) { return ElementOfControl(oVBControl); }

pw::Ref<Exceptions> Global::NewExceptions(const pw::Ref<Validations>& oValidations)
{
    return Exceptions::create(oValidations);
}

void Global::SetNormalValidateProc(int32_t lFuncToSet, const CheckProc& lNewProc)
{
    // The namespace is needed: the unqualified name would find this member again and recurse
    // without end.
    checkpost::SetNormalValidateProc(lFuncToSet, lNewProc);
}

}  // namespace checkpost
