#pragma once
// The library's global object: factories of validations, their lists,
// tips and failure lists, the element of a control, the text tests, and the
// replacement of a check procedure for the calling thread.

#include "checkpost/model/Validation.h"

namespace checkpost {

class CHECKPOST_API Global : public virtual pw::Object {
public:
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
    pw::Ref<IElement> NewElement(const pw::Ref<pw::Object>& oVBControl);
    pw::Ref<Exceptions> NewExceptions(const pw::Ref<Validations>& oValidations = {});
    bool IsShortDay(const QString& sDay) { return checkpost::IsShortDay(sDay); }
    bool IsShortTime(const QString& sTime) { return checkpost::IsShortTime(sTime); }
    bool IsNumeric(const QString& sNum) { return checkpost::IsNumeric(sNum); }
    bool IsInt(const QString& sInt) { return checkpost::IsInt(sInt); }
    void Abount() {}
    // Entry lFuncToSet (0 to 11) of this thread's table; anything else, or
    // an empty callable, changes nothing.
    void SetNormalValidateProc(int32_t lFuncToSet, const CheckProc& lNewProc);
};

}  // namespace checkpost
