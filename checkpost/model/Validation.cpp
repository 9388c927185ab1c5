/*
 * Checks form elements against lists of rules and collects the failures as tips. A Validation owns
 * a Validates list; a built-in rule hands its input to a procedure from the validateProcs() table
 * and turns a negative answer into a Tip in an Exceptions list. User checks follow, as an object
 * method and then a function, and only if the rules added no failure. The first entry of a failure
 * list also marks its Validation, whose current tip is then the error tip. Links back up, from
 * rule to Validation to Validations to form, are weak, so ownership forms no cycle.
 */
#include "checkpost/model/Validation.h"

#include "platform/Error.h"
#include "platform/MethodTokens.h"

namespace checkpost {

namespace {
// Set once while the library loads (the form layer's element), read after.
ElementMaker elementMaker = nullptr;

// Title for the tips of failed rules, for the focus tip and for thrown failures that bring no
// title of their own.
const QString kTipTitle = QStringLiteral("提示");

// What every built-in rule shares: its validation (weak), the element whose
// value it reads, and its not-operation.
class Rule : public IValidate {
public:
    Rule(Validation* owner, pw::Ref<IElement> element, bool notOperation)
        : owner_(owner), element_(std::move(element)), notOperation_(notOperation)
    {
    }

    // check() answers, the not-flag inverts that answer, and a negative outcome is added as a Tip.
    // With the flag set, a true from check() ends as false and is therefore recorded as a failure.
    bool Validate(pw::Ref<Exceptions>& oEs) override
    {
        // oEs is the caller's own reference, so a list made here is handed back along with the
        // failure in it.
        if (!oEs) oEs = Exceptions::create();
        bool result = false;
        QString message;
        check(result, message);
        if (notOperation_) result = !result;
        // fAdd accepts an empty validation, so a rule that outlives its owner still records the
        // failure; it just marks nobody.
        if (!result) oEs->fAdd(Tip::create(message, kTipTitle, tipElement()), owner_.lock());
        return result;
    }

protected:
    // Called with result false and message empty. An implementation that leaves both alone fails,
    // unless the not-flag turns the outcome round.
    virtual void check(bool& result, QString& message) = 0;
    virtual pw::Ref<IElement> tipElement() { return element_; }
    // Read at the time of validation, not when the rule is built, so the rule sees what the
    // element reports at that moment. Without an element it raises kObjectNotSet.
    QString value()
    {
        if (!element_) pw::raise(pw::err::kObjectNotSet);
        return element_->Value();
    }
    bool notOperation() const { return notOperation_; }
    pw::Ref<Validation> owner() const { return owner_.lock(); }

private:
    // Weak because the Validation owns the list that owns this rule; a strong reference would keep
    // all three alive for good.
    pw::WeakRef<Validation> owner_;
    pw::Ref<IElement> element_;
    bool notOperation_;
};

// The rules without parameters share one shape; the entry names the procedure.
class PlainRule final : public Rule {
public:
    PlainRule(Validation* owner, pw::Ref<IElement> element, bool notOperation, int32_t entry)
        : Rule(owner, std::move(element), notOperation), entry_(entry)
    {
    }

private:
    void check(bool& result, QString& message) override
    {
        // entry_ must name a slot that holds a PlainCheck, since std::get throws on a slot of
        // another signature. The procedure receives the not-flag as well, but the result is
        // inverted afterwards in Rule::Validate.
        std::get<PlainCheck>(validateProcs().procs[size_t(entry_)])(notOperation(), value(), result, message);
    }
    int32_t entry_;
};

// The mask, finite and ID card rules share this class: entry_ selects the procedure, and that
// procedure gives the text parameter its meaning.
class TextRule final : public Rule {
public:
    TextRule(Validation* owner, pw::Ref<IElement> element, bool notOperation, int32_t entry, QString parameter)
        : Rule(owner, std::move(element), notOperation), entry_(entry), parameter_(std::move(parameter))
    {
    }

private:
    void check(bool& result, QString& message) override
    {
        std::get<TextCheck>(validateProcs().procs[size_t(entry_)])(notOperation(), value(), result, message,
                                                                    parameter_);
    }
    int32_t entry_;
    QString parameter_;
};

// The table slot is fixed here and only the data type varies, so one class serves the whole run of
// types that Validation::create walks through.
class DataTypeRule final : public Rule {
public:
    DataTypeRule(Validation* owner, pw::Ref<IElement> element, bool notOperation, int32_t dataType)
        : Rule(owner, std::move(element), notOperation), dataType_(dataType)
    {
    }

private:
    void check(bool& result, QString& message) override
    {
        std::get<DataTypeCheck>(validateProcs().procs[qoSVFuncDataType])(notOperation(), value(), result, message,
                                                                         dataType_);
    }
    int32_t dataType_;
};

class LengthRule final : public Rule {
public:
    // The limit comes before the bounds here but after them in the procedure call. All three are
    // int32_t, so the compiler would not notice a swap.
    LengthRule(Validation* owner, pw::Ref<IElement> element, bool notOperation, int32_t limit, int32_t minimum,
               int32_t maximum)
        : Rule(owner, std::move(element), notOperation), minimum_(minimum), maximum_(maximum), limit_(limit)
    {
    }

private:
    void check(bool& result, QString& message) override
    {
        std::get<LengthCheck>(validateProcs().procs[qoSVFuncLength])(notOperation(), value(), result, message,
                                                                     minimum_, maximum_, limit_);
    }
    int32_t minimum_, maximum_, limit_;
};

class RangeRule final : public Rule {
public:
    // The bounds are kept as Variants and passed on unconverted, next to the data type. As in
    // LengthRule, the limit moves from before the bounds to behind them in the call.
    RangeRule(Validation* owner, pw::Ref<IElement> element, bool notOperation, int32_t dataType, int32_t limit,
              pw::Variant minimum, pw::Variant maximum)
        : Rule(owner, std::move(element), notOperation), dataType_(dataType), minimum_(std::move(minimum)),
          maximum_(std::move(maximum)), limit_(limit)
    {
    }

private:
    void check(bool& result, QString& message) override
    {
        std::get<RangeCheck>(validateProcs().procs[qoSVFuncRange])(notOperation(), value(), result, message,
                                                                   dataType_, minimum_, maximum_, limit_);
    }
    int32_t dataType_;
    pw::Variant minimum_, maximum_;
    int32_t limit_;
};

// Compares two given values; it reads no element and its tip names none.
class ValueCompareRule final : public Rule {
public:
    ValueCompareRule(Validation* owner, int32_t dataType, pw::Variant a, pw::Variant b, QString aliasA,
                     QString aliasB, int32_t expected, pw::Variant limit, int32_t limitRelation, int32_t interval)
        : Rule(owner, {}, false), dataType_(dataType), a_(std::move(a)), b_(std::move(b)),
          aliasA_(std::move(aliasA)), aliasB_(std::move(aliasB)), expected_(expected), limit_(std::move(limit)),
          limitRelation_(limitRelation), interval_(interval)
    {
    }

private:
    // Works on the stored operands and must not call value(), which would raise because the base
    // was given no element. The base holds false as its not-flag too, so the result is not
    // inverted.
    void check(bool& result, QString& message) override
    {
        validateProcs().valueCompare(false, result, message, dataType_, a_, b_, aliasA_, aliasB_, expected_,
                                     limit_, limitRelation_, interval_);
    }
    pw::Ref<IElement> tipElement() override { return {}; }
    int32_t dataType_;
    pw::Variant a_, b_;
    QString aliasA_, aliasB_;
    int32_t expected_;
    pw::Variant limit_;
    int32_t limitRelation_, interval_;
};

// A rule by the program's function or its object's method. The not-flag is
// handed over and the result used as the validator leaves it.
class UserRuleCall final : public Rule {
public:
    // The Add methods set either rule or method and pass the other one empty; if both were set,
    // Validate would use rule alone.
    UserRuleCall(Validation* owner, pw::Ref<IElement> element, bool notOperation, UserRule rule, ObjectMethod method,
                 pw::Args extras)
        : Rule(owner, std::move(element), notOperation), rule_(std::move(rule)), method_(std::move(method)),
          extras_(std::move(extras))
    {
    }

    // When the method cannot be called, for example because its object is gone, result stays false
    // and message empty, so the rule counts as failed.
    bool Validate(pw::Ref<Exceptions>& oEs) override
    {
        if (!oEs) oEs = Exceptions::create();
        bool result = false;
        QString message;
        // Read ahead of the branch, so a missing element raises for both kinds of validator before
        // any user code runs.
        const QString text = value();
        if (rule_) {
            rule_(notOperation(), text, result, message, extras_);
        } else {
            // Positions matter: 0 is the not-flag, 1 the text, 2 and 3 take the result and the
            // message, and the extras start at 4.
            pw::Args args{pw::Variant(notOperation()), pw::Variant(text), pw::Variant(false), pw::Variant(QString())};
            args.insert(args.end(), extras_.begin(), extras_.end());
            if (method_.call(args)) {
                result = args[2].toBool();
                message = args[3].toString();
                // Values the method wrote to the extras are kept for the next validation. With two
                // extras, args[4] and args[5] go back to extras_[0] and extras_[1]; the size test
                // covers a method that shortened the list.
                for (size_t i = 0; i < extras_.size() && 4 + i < args.size(); ++i) extras_[i] = args[4 + i];
            }
        }
        if (!result) oEs->fAdd(Tip::create(message, kTipTitle, tipElement()), owner());
        return result;
    }

private:
    // Present only because the base declares it pure; the Validate above replaces the base
    // version, the one place that calls check().
    void check(bool&, QString&) override {}
    UserRule rule_;
    ObjectMethod method_;
    pw::Args extras_;
};

// Positions are zero-based: with a count of 3, 0 to 2 pass, while 3 and -1 raise. The callers
// index straight afterwards and rely on the raise not returning.
void checkPosition(int32_t index, size_t count)
{
    if (index < 0 || size_t(index) >= count) pw::raise(pw::err::kSubscriptOutOfRange);
}
}  // namespace

// ---------------------------------------------------------------- elements

void setElementMaker(ElementMaker maker) { elementMaker = maker; }

// Gives an empty reference for a null control and also as long as no maker has been set.
pw::Ref<IElement> ElementOfControl(const pw::Ref<pw::Object>& control)
{
    if (!control || !elementMaker) return {};
    return elementMaker(control);
}

// An object that already is an element is returned as it is, so callers may pass either an element
// or a bare control without wrapping twice.
pw::Ref<IElement> elementOf(const pw::Ref<pw::Object>& object)
{
    if (pw::Ref<IElement> element = pw::refCast<IElement>(object)) return element;
    return ElementOfControl(object);
}

// ---------------------------------------------------------------- user validators

ObjectMethod::ObjectMethod(const pw::Ref<pw::Object>& object, int32_t ordinal)
{
    // A null object, or one without a member table, leaves the token unset, and call() then
    // reports false instead of raising.
    const pw::MemberTable* row = object ? object->memberTable() : nullptr;
    if (!row) return;
    // Held weakly, so registering a validator does not keep its object alive; call() has to cope
    // with an object that has gone.
    object_ = pw::WeakRef<pw::Object>(object.get());
    token_ = pw::methodToken(*row, ordinal);
}

// True means that the method ran, not that it approved anything. Its verdict is in args, which the
// method may change and the callers read back.
bool ObjectMethod::call(pw::Args& args) const
{
    if (!token_) return false;
    const pw::Ref<pw::Object> object = object_.lock();
    // The token is resolved again at each call, and the locked reference keeps the object alive
    // until the method returns.
    const pw::OrdinalMethod* method = object ? pw::methodOfToken(*object, token_) : nullptr;
    if (!method) return false;
    method->call(*object, args);
    return true;
}

// Runs the object method first and the function second; a failure from the method skips the
// function. Success is judged by the list alone, so entries already in oEs on entry count as
// failures too.
bool CallValidators(pw::Ref<Exceptions>& oEs, const ObjectMethod& method, const Validator& validator)
{
    const auto failed = [&] { return oEs && oEs->Count() > 0; };
    if (method.isSet()) {
        pw::Args args{pw::Variant(pw::Ref<pw::Object>(oEs))};
        // The method may put another list into its argument, so the reference is read back.
        // Anything that is not an Exceptions object leaves oEs empty, which failed() treats as no
        // failure.
        if (method.call(args)) oEs = pw::refCast<Exceptions>(args[0].isObject() ? args[0].toObject() : nullptr);
        if (failed()) return false;
    }
    if (!validator) return true;
    validator(oEs);
    return !failed();
}

// Same order as CallValidators, but a rejection is signalled through title or text. Both must be
// empty on entry, or the input counts as rejected whatever the validators do.
bool CallInputValidators(pw::Ref<IElement>& element, const ObjectMethod& method, const InputValidator& validator,
                         int16_t& keyCode, QString& newText, QString& title, QString& text)
{
    const auto rejected = [&] { return !title.isEmpty() || !text.isEmpty(); };
    if (method.isSet()) {
        pw::Args args{pw::Variant(pw::Ref<pw::Object>(element)), pw::Variant(keyCode), pw::Variant(newText),
                      pw::Variant(title), pw::Variant(text)};
        if (method.call(args)) {
            // All five arguments are read back by position, so a method can change the key or the
            // new text while still accepting the input. The function below then works with those
            // changed values.
            element = pw::refCast<IElement>(args[0].isObject() ? args[0].toObject() : nullptr);
            keyCode = args[1].toInteger();
            newText = args[2].toString();
            title = args[3].toString();
            text = args[4].toString();
        }
        if (rejected()) return false;
    }
    if (!validator) return true;
    validator(element, keyCode, newText, title, text);
    return !rejected();
}

// ---------------------------------------------------------------- Tip, Tips

pw::Ref<Tip> Tip::create(const QString& text, const QString& title, const pw::Ref<IElement>& element)
{
    pw::Ref<Tip> tip = pw::makeRef<Tip>();
    tip->text_ = text;
    tip->title_ = title;
    tip->element_ = element;
    return tip;
}

// The copy has its own text and title but refers to the same element.
pw::Ref<Tip> Tip::Clone() { return create(text_, title_, element_); }

// The returned tip is the stored one, not a copy, so later changes to it show in the list.
pw::Ref<Tip> Tips::Add(const QString& sText, const QString& sTitle)
{
    items_.push_back(Tip::create(sText, sTitle));
    return items_.back();
}

pw::Ref<Tip> Tips::Item(int32_t index) const
{
    checkPosition(index, items_.size());
    return items_[size_t(index)];
}

void Tips::setItem(int32_t index, const pw::Ref<Tip>& tip)
{
    checkPosition(index, items_.size());
    items_[size_t(index)] = tip;
}

// ---------------------------------------------------------------- Validates

void Validates::setOwnerValidation(Validation* owner) { owner_ = owner ? pw::WeakRef<Validation>(owner) : pw::WeakRef<Validation>(); }

// Empty when the Validation is gone or has no element; a rule built with that raises once it reads
// its value.
pw::Ref<IElement> Validates::ownerElement() const
{
    pw::Ref<Validation> owner = owner_.lock();
    return owner ? owner->Element() : pw::Ref<IElement>();
}

// Empty references are accepted as well; Validate passes over them.
void Validates::Add(const pw::Ref<IValidate>& oValidate) { items_.push_back(oValidate); }

void Validates::AddMaskValidate(const QString& sMask, bool bWithNotOperation)
{
    // The reference from lock() lives until the end of the full expression, so the raw pointer
    // stays valid while the rule takes its weak link. The element is fixed at this moment. The
    // same holds for the other Add methods that build element rules.
    items_.push_back(pw::makeRef<TextRule>(owner_.lock().get(), ownerElement(), bWithNotOperation, qoSVFuncMask, sMask));
}

void Validates::AddFiniteValidate(const QString& lFinite, bool bWithNotOperation)
{
    items_.push_back(
        pw::makeRef<TextRule>(owner_.lock().get(), ownerElement(), bWithNotOperation, qoSVFuncFinite, lFinite));
}

void Validates::AddLenValidate(int32_t lRangeLimit, int32_t lMinLen, int32_t lMaxLen, bool bWithNotOperation)
{
    items_.push_back(pw::makeRef<LengthRule>(owner_.lock().get(), ownerElement(), bWithNotOperation, lRangeLimit,
                                             lMinLen, lMaxLen));
}

void Validates::AddRangeValidate(int32_t lDataType, int32_t lRangeLimit, const pw::Variant& vMin,
                                 const pw::Variant& vMax, bool bWithNotOperation)
{
    items_.push_back(pw::makeRef<RangeRule>(owner_.lock().get(), ownerElement(), bWithNotOperation, lDataType,
                                            lRangeLimit, vMin, vMax));
}

void Validates::AddIDCardValidate(const QString& sBirthday, bool bWithNotOperation)
{
    items_.push_back(
        pw::makeRef<TextRule>(owner_.lock().get(), ownerElement(), bWithNotOperation, qoSVFuncIDCard, sBirthday));
}

void Validates::AddValueCompareValidate(int32_t lDataType, const pw::Variant& vValA, const pw::Variant& vValB,
                                        const QString& sAliasA, const QString& sAliasB, int32_t lResultReference,
                                        const pw::Variant& lBalanceReference, int32_t lCompareReference,
                                        int32_t lIntervalReference)
{
    // Neither an element nor a not-flag is passed, since the comparison uses only the values given
    // here.
    items_.push_back(pw::makeRef<ValueCompareRule>(owner_.lock().get(), lDataType, vValA, vValB, sAliasA, sAliasB,
                                                   lResultReference, lBalanceReference, lCompareReference,
                                                   lIntervalReference));
}

void Validates::AddUserDefinedValidate(bool bWithNotOperation, UserRule rule, pw::Args extras)
{
    // An empty function or more than two extras is dropped silently: no rule is added and the
    // caller gets no sign of it.
    if (!rule || extras.size() > 2) return;
    items_.push_back(pw::makeRef<UserRuleCall>(owner_.lock().get(), ownerElement(), bWithNotOperation,
                                               std::move(rule), ObjectMethod(), std::move(extras)));
}

void Validates::AddPrUserDefinedValidate(bool bWithNotOperation, const pw::Ref<pw::Object>& oUDValidator,
                                         int32_t lUDPrValidateFuncOrdinal, pw::Args extras)
{
    // Same silent refusal as for functions. With the two extras allowed, the method is later
    // called with six arguments.
    if (!oUDValidator || extras.size() > 2) return;
    items_.push_back(pw::makeRef<UserRuleCall>(owner_.lock().get(), ownerElement(), bWithNotOperation, UserRule(),
                                               ObjectMethod(oUDValidator, lUDPrValidateFuncOrdinal),
                                               std::move(extras)));
}

pw::Ref<IValidate> Validates::Item(int32_t index) const
{
    checkPosition(index, items_.size());
    return items_[size_t(index)];
}

void Validates::setItem(int32_t index, const pw::Ref<IValidate>& rule)
{
    checkPosition(index, items_.size());
    items_[size_t(index)] = rule;
}

// Stops at the first rule that adds a failure, so order of adding decides which message appears.
// An empty list passes even without oEs; otherwise a missing oEs raises.
bool Validates::Validate(pw::Ref<Exceptions>& oEs)
{
    if (items_.empty()) return true;
    if (!oEs) pw::raise(pw::err::kObjectNotSet);
    // Only growth counts, so failures from earlier checks do not fail this list: with 2 entries
    // before, a rule must bring the count to 3.
    const int32_t before = oEs->Count();
    // A copy: a rule may add rules to this very list.
    const std::vector<pw::Ref<IValidate>> rules = items_;
    for (const pw::Ref<IValidate>& rule : rules) {
        if (rule) rule->Validate(oEs);
        // The count decides and not the rule's return value, so a rule that returns false without
        // adding an entry does not stop the run.
        if (oEs->Count() > before) return false;
    }
    return true;
}

// ---------------------------------------------------------------- Validation

pw::Ref<Validation> Validation::create(const pw::Ref<IElement>& element, const pw::Variant& sTipWhileFocus,
                                       const pw::Variant& sBkgTipWhileNull, int32_t normalFlags,
                                       int32_t inputFlags, UserValidators validators)
{
    pw::Ref<Validation> v = pw::makeRef<Validation>();
    v->validates_ = pw::makeRef<checkpost::Validates>();
    // The back link must be in place before anyone uses the Add methods of the list, because they
    // take owner and element from it.
    v->validates_->setOwnerValidation(v.get());
    v->element_ = element;
    // The two tips are treated differently: the focus tip is taken only from a string, the
    // background tip from any value that is neither empty nor missing.
    if (sTipWhileFocus.isString()) v->tipWhileFocus_ = sTipWhileFocus.toString();
    if (!sBkgTipWhileNull.isEmpty() && !sBkgTipWhileNull.isMissing()) v->bkgTipWhileNull_ = sBkgTipWhileNull.toString();
    v->normalFlags_ = normalFlags;
    v->inputFlags_ = inputFlags;
    // Zero and negative values add no rules, so a negative number is not read as a set of bits.
    if (normalFlags > 0) {
        Validation* self = v.get();
        std::vector<pw::Ref<IValidate>> rules;
        // First in the list because validation stops at the first failure: an empty value is
        // reported as such before any format rule sees it.
        if (normalFlags & qoNValidateNotNull) rules.push_back(pw::makeRef<PlainRule>(self, element, false, qoSVFuncNotNull));
        // Each data type has the flag bit of its own number, so type 3 would be tested with 1 <<
        // 3, which is 8. The type constants must stay consecutive and in step with the flags.
        for (int32_t type = qoValidateNumeric; type <= qoValidateTime; ++type)
            if (normalFlags & (1 << type)) rules.push_back(pw::makeRef<DataTypeRule>(self, element, false, type));
        if (normalFlags & qoNValidateMustAnEmail) rules.push_back(pw::makeRef<PlainRule>(self, element, false, qoSVFuncEmail));
        if (normalFlags & qoNValidateMustAMobilePhone) rules.push_back(pw::makeRef<PlainRule>(self, element, false, qoSVFuncMPhone));
        if (normalFlags & qoNValidateMustAPhone) rules.push_back(pw::makeRef<PlainRule>(self, element, false, qoSVFuncPhone));
        if (normalFlags & qoNValidateMustAPhoneWithZoneNo) rules.push_back(pw::makeRef<PlainRule>(self, element, false, qoSVFuncPWZ));
        if (normalFlags & qoNValidateMustAZop) rules.push_back(pw::makeRef<PlainRule>(self, element, false, qoSVFuncZope));
        if (normalFlags & qoNValidateMustAnIDCard) rules.push_back(pw::makeRef<TextRule>(self, element, false, qoSVFuncIDCard, QString()));
        for (const pw::Ref<IValidate>& rule : rules) v->validates_->Add(rule);
    }
    v->validators_ = std::move(validators);
    return v;
}

// Someone may still hold the rule list when the Validation goes; clearing the link makes later
// additions find no owner.
Validation::~Validation()
{
    if (validates_) validates_->setOwnerValidation(nullptr);
}

// Weak, as the parent list owns its validations. A null parent detaches.
void Validation::setParent(Validations* parent) { parent_ = parent ? pw::WeakRef<Validations>(parent) : pw::WeakRef<Validations>(); }

// Does nothing if there is no parent list or that list has no form; the return value is empty in
// each case.
pw::Variant Validation::ShowTip(const QString& sText, const QString& sTitle)
{
    if (pw::Ref<Validations> parent = parent_.lock())
        if (pw::Ref<IFormTipHost> form = parent->FormValidation()) form->ShowValidationTip(*this, sText, sTitle);
    return {};
}

// sOutException is written only on failure and otherwise keeps the caller's text.
bool Validation::Validate(QString& sOutException)
{
    pw::Ref<Exceptions> failures = Exceptions::create();
    validates_->Validate(failures);
    // User validators run only after the rules have passed, so they can count on a value that
    // meets the built-in checks.
    if (failures->Count() == 0) CallValidators(failures, validators_.validateMethod, validators_.validator);
    if (!failures || failures->Count() == 0) return true;
    // Only the first failure is reported, even if a user validator added several.
    sOutException = failures->Item(0)->Text();
    return false;
}

// As long as hasError_ is set, the error tip takes the place of the focus tip. It is empty if the
// failure stored by fAdd was not a Tip.
pw::Ref<Tip> Validation::CurrentTip() const
{
    if (hasError_) return errorTip_;
    return Tip::create(tipWhileFocus_, kTipTitle, element_);
}

// ---------------------------------------------------------------- Validations

pw::Ref<Validation> Validations::Add(const pw::Ref<pw::Object>& oElement, const pw::Variant& sTipWhileFocus,
                                     const pw::Variant& sBkgTipWhileNull, int32_t lNormalValidateFlags,
                                     int32_t lInputValidateType, UserValidators validators)
{
    // Without an element nothing is created, and the caller gets an empty reference.
    if (!oElement) return {};
    pw::Ref<Validation> v = Validation::create(elementOf(oElement), sTipWhileFocus, sBkgTipWhileNull,
                                               lNormalValidateFlags, lInputValidateType, std::move(validators));
    v->setParent(this);
    items_.push_back(v);
    return v;
}

// The validation reports to the list it was added to last, since setParent replaces the earlier
// link.
void Validations::AddEx(const pw::Ref<Validation>& oCV)
{
    if (!oCV) return;
    oCV->setParent(this);
    items_.push_back(oCV);
}

// Unlike the position access of Tips and Exceptions, an index that finds nothing gives an empty
// reference instead of raising.
pw::Ref<Validation> Validations::Item(const pw::Variant& index) const
{
    const int32_t at = IndexOf(index);
    return at < 0 ? pw::Ref<Validation>() : items_[size_t(at)];
}

// An index that finds nothing leaves the list unchanged; this never appends.
void Validations::setItem(const pw::Variant& index, const pw::Ref<Validation>& validation)
{
    const int32_t at = IndexOf(index);
    if (at >= 0) items_[size_t(at)] = validation;
}

// Accepts an element, its control, an element name or a zero-based position, and returns -1 for no
// match or any other type. The first match wins when several entries fit.
int32_t Validations::IndexOf(const pw::Variant& index) const
{
    if (items_.empty()) return -1;
    // Raises for an entry without an element, so a search by object or name stops there if no
    // earlier entry matched.
    auto elementAt = [&](size_t i) {
        pw::Ref<IElement> element = items_[i]->Element();
        if (!element) pw::raise(pw::err::kObjectNotSet);
        return element;
    };
    if (index.isObject()) {
        pw::Object* object = index.heldObject();
        if (!object) return -1;
        const bool isElement = dynamic_cast<IElement*>(object) != nullptr;
        for (size_t i = 0; i < items_.size(); ++i) {
            pw::Ref<IElement> element = elementAt(i);
            // An element is compared with the entry's element, anything else with the control
            // behind it. Both sides are pw::Object pointers, so the addresses are comparable; the
            // pointer is never dereferenced.
            pw::Object* candidate = isElement ? static_cast<pw::Object*>(element.get()) : element->Object().get();
            if (candidate == object) return int32_t(i);
        }
        return -1;
    }
    if (index.isString()) {
        const QString name = index.toString();
        for (size_t i = 0; i < items_.size(); ++i)
            if (elementAt(i)->Name().compare(name, Qt::CaseInsensitive) == 0) return int32_t(i);
        return -1;
    }
    // Only these two integer types count as positions. With 3 entries, 2 gives 2, while 3 and -1
    // give -1.
    if (index.type() == pw::vt::Integer || index.type() == pw::vt::Long) {
        const int32_t at = index.toLong();
        return at >= 0 && at < Count() ? at : -1;
    }
    return -1;
}

void Validations::setFormValidation(IFormTipHost* form)
{
    form_ = form ? pw::WeakRef<IFormTipHost>(form) : pw::WeakRef<IFormTipHost>();
}

// ---------------------------------------------------------------- Exceptions

pw::Ref<Exceptions> Exceptions::create(const pw::Ref<Validations>& lookup)
{
    pw::Ref<Exceptions> e = pw::makeRef<Exceptions>();
    // The fallback to an empty list keeps lookup_ usable, because Throw calls it without a null
    // test.
    e->lookup_ = lookup ? lookup : pw::makeRef<Validations>();
    return e;
}

// The full overload takes its title by reference and so needs a variable; left empty, it is
// replaced there by the default title.
void Exceptions::Throw(const pw::Ref<pw::Object>& oElement, const QString& sText)
{
    QString title;
    Throw(oElement, sText, title);
}

void Exceptions::Throw(const pw::Ref<pw::Object>& oElement, const QString& sText, QString& sTitle)
{
    if (!oElement) return;
    const pw::Ref<IElement> element = elementOf(oElement);
    // The search goes by element identity, so it finds a validation only if elementOf returned the
    // same element object that the validation holds.
    pw::Ref<Validation> validation = lookup_->Item(pw::Variant(pw::Ref<pw::Object>(element)));
    // An element that is not in lookup_ gets a validation of its own for this call. It is not
    // added to the list; what stays there is the tip.
    if (!validation) validation = Validation::create(element);
    fAdd(Tip::create(sText, sTitle.isEmpty() ? kTipTitle : sTitle, element), validation);
}

pw::Ref<IException> Exceptions::Item(int32_t index) const
{
    checkPosition(index, items_.size());
    return items_[size_t(index)];
}

void Exceptions::setItem(int32_t index, const pw::Ref<IException>& exception)
{
    checkPosition(index, items_.size());
    items_[size_t(index)] = exception;
}

// Stores each failure, but only the one that arrives in an empty list can mark its validation.
// With failures from A and then B, A gets the error tip and B is left unmarked.
void Exceptions::fAdd(const pw::Ref<IException>& exception, const pw::Ref<Validation>& validation)
{
    // Must be tested before the push_back below, after which the list is no longer empty.
    if (items_.empty() && validation) {
        validation->setHasError(true);
        validation->setErrorTip(pw::refCast<Tip>(exception));
    }
    items_.push_back(exception);
}

}  // namespace checkpost
