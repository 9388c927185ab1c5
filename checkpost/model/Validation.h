#pragma once
// The validation model: elements, rules and recorded failures, and the
// validations of a form's elements with their ordered rule lists. Every
// link back to an owner is a weak reference, made strong only while it is
// used, so no cycle exists; item lists only grow.

#include "checkpost/Api.h"
#include "checkpost/checks/Checks.h"
#include "platform/Dispatch.h"
#include "platform/Object.h"
#include "platform/Variant.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace checkpost {

enum qoNormalValidateFlagsEnum : int32_t {
    qoNValidateNotNull = 1,
    qoNValidateMustANum = 2,
    qoNValidateMustAnInt = 4,
    qoNValidateMustADateTime = 8,
    qoNValidateMustADate = 16,
    qoNValidateMustATime = 32,
    qoNValidateMustAnEmail = 64,
    qoNValidateMustAMobilePhone = 128,
    qoNValidateMustAPhone = 256,
    qoNValidateMustAPhoneWithZoneNo = 512,
    qoNValidateMustAZop = 1024,
    qoNValidateMustAnIDCard = 2048,
};
enum qoInputValidateFlagsEnum : int32_t {
    qoIValidateMustNum = 1,
    qoIValidateMustInt = 2,
    qoIValidateMustAlphaLowCase = 4,
    qoIValidateMustAlphaUpCase = 8,
};
enum qoValidateDataTypeEnum : int32_t {
    qoValidateNumeric = 1,
    qoValidateInt = 2,
    qoValidateDateTime = 3,
    qoValidateDate = 4,
    qoValidateTime = 5,
};
enum qoRangeLimitEnum : int32_t { qoRLMustEqual = 0, qoRLMustLower = 1, qoRLMustLarger = 2, qoRLMustBetween = 3 };
enum qoExceptionThrowModeEnum : int32_t { qoEThrowOne = 0, qoEThrowAll = 1 };
enum qoValueCompareResultEnum : int32_t { qoVCRLessThan = 1, qoVCREqual = 2, qoVCRMoreThan = 4 };
enum qoDateDiffIntervalEnum : int32_t {
    qoDateDiffNone = 0,
    qoDateDiffyyyy = 1,
    qoDateDiffq = 2,
    qoDateDiffm = 3,
    qoDateDiffy = 4,
    qoDateDiffd = 5,
    qoDateDiffw = 6,
    qoDateDiffww = 7,
    qoDateDiffh = 8,
    qoDateDiffn = 9,
    qoDateDiffs = 10,
};

class Exceptions;
class Tip;
class Validation;
class Validations;

// An input element of a form: a text box or a combo box, or one of the
// program's own.
class CHECKPOST_API IElement : public virtual pw::Object {
public:
    virtual int32_t hwnd() = 0;
    virtual int32_t hWndEdit() = 0;
    virtual QString Name() = 0;
    virtual pw::Ref<pw::Object> Object() = 0;
    virtual QString Value() = 0;
    virtual void SelectAll() = 0;
};

// A recorded failure.
class CHECKPOST_API IException : public virtual pw::Object {
public:
    virtual pw::Ref<IElement> Element() = 0;
    virtual QString Title() = 0;
    virtual QString Text() = 0;
};

// A rule: records a failure in oEs (made when Nothing) and answers whether
// the value passed.
class CHECKPOST_API IValidate : public virtual pw::Object {
public:
    virtual bool Validate(pw::Ref<Exceptions>& oEs) = 0;
};

// What a form attachment offers the validations of its collection.
class CHECKPOST_API IFormTipHost : public virtual pw::Object {
public:
    virtual void ShowValidationTip(Validation& validation, const QString& text, const QString& title) = 0;
};

// The validator of an element or of a form: it reports failures through
// oEs.Throw.
using Validator = std::function<void(pw::Ref<Exceptions>& oEs)>;
// The input validator: the element, the key code, the text the element
// would hold after the key, the tip's title and text; every argument is
// written back, and a title or text left non-empty rejects the key.
using InputValidator = std::function<void(pw::Ref<IElement>& element, int16_t& keyCode, QString& newText,
                                          QString& title, QString& text)>;

// A rule by the program's own function: the not-flag, the value, the result
// and the message to write, and the rule's extra values (none, one or two),
// which it may change.
using UserRule = std::function<void(bool notOperation, const QString& value, bool& result, QString& message,
                                    pw::Args& extras)>;

// A method of the program's own object, named by its ordinal (1 is the last
// method of the object's ordinal row). The object is held weakly: one that
// has gone is not called, nor is an ordinal outside its row.
class CHECKPOST_API ObjectMethod {
public:
    ObjectMethod() = default;
    ObjectMethod(const pw::Ref<pw::Object>& object, int32_t ordinal);
    bool isSet() const { return token_ != 0; }
    // Calls the method with args, which it may write back; false when it
    // could not be called.
    bool call(pw::Args& args) const;

private:
    pw::WeakRef<pw::Object> object_;
    int32_t token_ = 0;
};

// The validators of an element or a form, each as a callable or as an
// object's method.
struct UserValidators {
    Validator validator;
    InputValidator inputValidator;
    ObjectMethod validateMethod;
    ObjectMethod inputValidateMethod;
};

// The object's method first, then the callable; false as soon as oEs holds
// a failure.
CHECKPOST_API bool CallValidators(pw::Ref<Exceptions>& oEs, const ObjectMethod& method, const Validator& validator);
// Likewise for a key: a title or text left non-empty rejects it.
CHECKPOST_API bool CallInputValidators(pw::Ref<IElement>& element, const ObjectMethod& method,
                                       const InputValidator& validator, int16_t& keyCode, QString& newText,
                                       QString& title, QString& text);

// Turns a control of the forms runtime into an element (Nothing for other
// objects); the form attachment installs it.
using ElementMaker = pw::Ref<IElement> (*)(const pw::Ref<pw::Object>& control);
CHECKPOST_API void setElementMaker(ElementMaker maker);
CHECKPOST_API pw::Ref<IElement> ElementOfControl(const pw::Ref<pw::Object>& control);
// The object itself when it is an element, else its element.
CHECKPOST_API pw::Ref<IElement> elementOf(const pw::Ref<pw::Object>& object);

class CHECKPOST_API Tip : public IException {
public:
    static pw::Ref<Tip> create(const QString& text, const QString& title, const pw::Ref<IElement>& element = {});

    pw::Ref<Tip> Clone();
    QString Title() override { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    QString Text() override { return text_; }
    void setText(const QString& text) { text_ = text; }
    pw::Ref<IElement> Element() override { return element_; }
    void fSetElement(const pw::Ref<IElement>& element) { element_ = element; }
    const pw::MemberTable* memberTable() const override;

private:
    pw::Ref<IElement> element_;
    QString title_;
    QString text_;
};

class CHECKPOST_API Tips : public virtual pw::Object {
public:
    pw::Ref<Tip> Add(const QString& sText, const QString& sTitle = {});
    pw::Ref<Tip> Item(int32_t index) const;
    void setItem(int32_t index, const pw::Ref<Tip>& tip);
    int32_t Count() const { return int32_t(items_.size()); }
    const pw::MemberTable* memberTable() const override;

private:
    std::vector<pw::Ref<Tip>> items_;
};

class CHECKPOST_API Validates : public virtual pw::Object {
public:
    void Add(const pw::Ref<IValidate>& oValidate);
    void AddMaskValidate(const QString& sMask, bool bWithNotOperation = false);
    void AddFiniteValidate(const QString& lFinite, bool bWithNotOperation = false);
    void AddLenValidate(int32_t lRangeLimit, int32_t lMinLen = 0, int32_t lMaxLen = 0, bool bWithNotOperation = false);
    void AddRangeValidate(int32_t lDataType, int32_t lRangeLimit, const pw::Variant& vMin = {},
                          const pw::Variant& vMax = {}, bool bWithNotOperation = false);
    void AddIDCardValidate(const QString& sBirthday = {}, bool bWithNotOperation = false);
    void AddValueCompareValidate(int32_t lDataType, const pw::Variant& vValA, const pw::Variant& vValB,
                                 const QString& sAliasA, const QString& sAliasB, int32_t lResultReference,
                                 const pw::Variant& lBalanceReference = {}, int32_t lCompareReference = qoVCREqual,
                                 int32_t lIntervalReference = qoDateDiffNone);
    // A rule by the program's function or by its object's method, with up
    // to two extra values; nothing is added for more, for an empty callable
    // or for Nothing.
    void AddUserDefinedValidate(bool bWithNotOperation, UserRule rule, pw::Args extras = {});
    void AddPrUserDefinedValidate(bool bWithNotOperation, const pw::Ref<pw::Object>& oUDValidator,
                                  int32_t lUDPrValidateFuncOrdinal, pw::Args extras = {});
    pw::Ref<IValidate> Item(int32_t index) const;
    void setItem(int32_t index, const pw::Ref<IValidate>& rule);
    int32_t Count() const { return int32_t(items_.size()); }
    // Runs the rules in order and stops at the first that records a failure.
    // Raises 91 when the list has rules and oEs is Nothing.
    bool Validate(pw::Ref<Exceptions>& oEs);

    pw::Ref<Validation> OwnerValidation() const { return owner_.lock(); }
    void setOwnerValidation(Validation* owner);
    const pw::MemberTable* memberTable() const override;

private:
    // The owner and its element, which every built-in rule keeps.
    pw::Ref<IElement> ownerElement() const;

    std::vector<pw::Ref<IValidate>> items_;
    pw::WeakRef<Validation> owner_;
};

class CHECKPOST_API Validation : public virtual pw::Object {
public:
    // sTipWhileFocus counts only when it holds a text; sBkgTipWhileNull
    // whenever it is given. Flags above 0 make one rule per set bit.
    static pw::Ref<Validation> create(const pw::Ref<IElement>& element, const pw::Variant& sTipWhileFocus = {},
                                      const pw::Variant& sBkgTipWhileNull = {}, int32_t normalFlags = 0,
                                      int32_t inputFlags = 0, UserValidators validators = {});
    ~Validation() override;

    QString TipWhileFocus() const { return tipWhileFocus_; }
    QString BkgTipWhileNull() const { return bkgTipWhileNull_; }
    void setBkgTipWhileNull(const QString& text) { bkgTipWhileNull_ = text; }
    pw::Ref<IElement> Element() const { return element_; }
    int32_t NormalValidateFlags() const { return normalFlags_; }
    int32_t InputValidateFlags() const { return inputFlags_; }
    pw::Ref<checkpost::Validates> Validates() const { return validates_; }
    // Asks the form attachment of the owning collection to show the tip;
    // nothing once the collection or its attachment has gone.
    pw::Variant ShowTip(const QString& sText, const QString& sTitle = {});
    // The rules, then the validator; the first failure's text goes to
    // sOutException, which stays as it was when all passed.
    bool Validate(QString& sOutException);

    pw::Ref<Validations> Parent() const { return parent_.lock(); }
    void setParent(Validations* parent);
    const UserValidators& UDValidators() const { return validators_; }
    bool HasFocusTip() const { return !tipWhileFocus_.isEmpty(); }
    bool HasError() const { return hasError_; }
    void setHasError(bool hasError) { hasError_ = hasError; }
    pw::Ref<Tip> ErrorTip() const { return errorTip_; }
    void setErrorTip(const pw::Ref<Tip>& tip) { errorTip_ = tip; }
    // The error tip while HasError, else the focus tip titled "提示".
    pw::Ref<Tip> CurrentTip() const;
    const pw::MemberTable* memberTable() const override;

private:
    QString tipWhileFocus_;
    QString bkgTipWhileNull_;
    pw::Ref<IElement> element_;
    int32_t normalFlags_ = 0;
    int32_t inputFlags_ = 0;
    pw::Ref<checkpost::Validates> validates_;
    bool hasError_ = false;
    pw::Ref<Tip> errorTip_;
    pw::WeakRef<Validations> parent_;
    UserValidators validators_;
};

class CHECKPOST_API Validations : public virtual pw::Object {
public:
    // Nothing for Nothing; an element is taken as it is, a control through
    // its element (none for other objects).
    pw::Ref<Validation> Add(const pw::Ref<pw::Object>& oElement, const pw::Variant& sTipWhileFocus = {},
                            const pw::Variant& sBkgTipWhileNull = {}, int32_t lNormalValidateFlags = 0,
                            int32_t lInputValidateType = 0, UserValidators validators = {});
    void AddEx(const pw::Ref<Validation>& oCV);
    // Nothing for a position IndexOf does not find.
    pw::Ref<Validation> Item(const pw::Variant& index) const;
    void setItem(const pw::Variant& index, const pw::Ref<Validation>& validation);
    // By identity of the element or of its Object, by name without regard
    // to case, by a 16- or 32-bit position; -1 otherwise.
    int32_t IndexOf(const pw::Variant& index) const;
    int32_t Count() const { return int32_t(items_.size()); }

    pw::Ref<IFormTipHost> FormValidation() const { return form_.lock(); }
    void setFormValidation(IFormTipHost* form);
    const pw::MemberTable* memberTable() const override;

private:
    std::vector<pw::Ref<Validation>> items_;
    pw::WeakRef<IFormTipHost> form_;
};

class CHECKPOST_API Exceptions : public virtual pw::Object {
public:
    // Look-ups go to the given collection, or to an empty one of its own.
    static pw::Ref<Exceptions> create(const pw::Ref<Validations>& lookup = {});

    // Records sText for the element (an element, or a control through its
    // element); nothing for Nothing. An empty title becomes "提示".
    void Throw(const pw::Ref<pw::Object>& oElement, const QString& sText, QString& sTitle);
    void Throw(const pw::Ref<pw::Object>& oElement, const QString& sText);
    int32_t ThrowMode() const { return throwMode_; }
    void setThrowMode(int32_t mode) { throwMode_ = mode; }
    pw::Ref<IException> Item(int32_t index) const;
    void setItem(int32_t index, const pw::Ref<IException>& exception);
    int32_t Count() const { return int32_t(items_.size()); }

    pw::Ref<Validations> Lookup() const { return lookup_; }
    // Appends; the first failure of the collection marks its validation.
    void fAdd(const pw::Ref<IException>& exception, const pw::Ref<Validation>& validation);
    const pw::MemberTable* memberTable() const override;

private:
    pw::Ref<Validations> lookup_;
    std::vector<pw::Ref<IException>> items_;
    int32_t throwMode_ = qoEThrowOne;
};

}  // namespace checkpost
