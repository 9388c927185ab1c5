#pragma once
// The library's global object: factories of validations, their lists,
// tips and failure lists, the element of a control, the text tests, and the
// replacement of a check procedure for the calling thread.

#include "checkpost/model/DelegatorStatic.h"
#include "checkpost/model/Validation.h"
#include "checkpost/tips/ToolTip.h"

namespace checkpost {

// Makes a form attachment over the collection (the form layer installs it):
// the form's validator object (held weakly) and its validators; number
// receives the attachment's number (WindowObjects.h).
using FormValidationMaker = pw::Ref<IValidate> (*)(const pw::Ref<Validations>& validations,
                                                    const pw::Ref<pw::Object>& validatorObject,
                                                    UserValidators validators, int32_t& number);
CHECKPOST_API void setFormValidationMaker(FormValidationMaker maker);

class CHECKPOST_API Global : public virtual pw::Object {
public:
    // The one delegator of this Global, made on the first read.
    pw::Ref<DelegatorStatic> Delegator();
    // The one shared tip of this Global, made on the first read.
    pw::Ref<QoToolTipStatic> QoToolTip();
    // Nothing for Nothing; a control that is no text box or combo box gives
    // a validation without an element.
    pw::Ref<Validation> NewValidation(const pw::Ref<pw::Object>& oElement, const pw::Variant& sTipWhileFocus = {},
                                      const pw::Variant& sBkgTipWhileNull = {}, int32_t lNormalValidateFlags = 0,
                                      int32_t lInPutTypeValidateFlag = 0, UserValidators validators = {});
    pw::Ref<Validations> NewValidations();
    pw::Ref<Tip> NewTip(const QString& sText, const QString& sTitle = {});
    // The first tip always; the second and third when their texts are not empty.
    pw::Ref<Tips> NewTips(const QString& sText1, const QString& sTitle1 = {}, const QString& sText2 = {},
                          const QString& sTitle2 = {}, const QString& sText3 = {}, const QString& sTitle3 = {});
    // The attachment of the collection (a new empty one for Nothing) to the
    // windows of its elements. oUDValidator and its ordinals (1 is the last
    // method of its row) give the form's validators by object, the two
    // callables by function; lOutThisPtr receives the attachment's number,
    // which ObjectFromNumber answers while the attachment lives.
    pw::Ref<IValidate> NewFormValidation(const pw::Ref<Validations>& oValidations, const pw::Ref<pw::Object>& oUDValidator,
                                         int32_t lUDPrValidateFuncOrdinal, int32_t lUDPrInputValidateFuncOrdinal,
                                         Validator lUDValidateFunc, InputValidator lUDInputValidateFunc,
                                         int32_t& lOutThisPtr);
    pw::Ref<IValidate> NewFormValidation(const pw::Ref<Validations>& oValidations = {},
                                         const pw::Ref<pw::Object>& oUDValidator = {},
                                         int32_t lUDPrValidateFuncOrdinal = 0, int32_t lUDPrInputValidateFuncOrdinal = 0,
                                         Validator lUDValidateFunc = {}, InputValidator lUDInputValidateFunc = {});
    pw::Ref<IElement> NewElement(const pw::Ref<pw::Object>& oVBControl);
    pw::Ref<Exceptions> NewExceptions(const pw::Ref<Validations>& oValidations = {});
    pw::Ref<checkpost::QoToolTip> NewToolTip();
    bool IsShortDay(const QString& sDay) { return checkpost::IsShortDay(sDay); }
    bool IsShortTime(const QString& sTime) { return checkpost::IsShortTime(sTime); }
    bool IsNumeric(const QString& sNum) { return checkpost::IsNumeric(sNum); }
    bool IsInt(const QString& sInt) { return checkpost::IsInt(sInt); }
    void Abount() {}
    // Entry lFuncToSet (0 to 11) of this thread's table; anything else, or
    // an empty callable, changes nothing.
    void SetNormalValidateProc(int32_t lFuncToSet, const CheckProc& lNewProc);

    // Late-bound callers pass numbers where callables stand; a number names
    // no callable, so it counts as none.
    const pw::MemberTable* memberTable() const override;

private:
    pw::Ref<DelegatorStatic> delegator_;
    pw::Ref<QoToolTipStatic> sharedTip_;
};

// The attachment a number of NewFormValidation names; Nothing once it has gone.
CHECKPOST_API pw::Ref<IValidate> ObjectFromNumber(int32_t number);

}  // namespace checkpost
