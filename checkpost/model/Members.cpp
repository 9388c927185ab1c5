// The member tables of the library's public classes, in their interfaces'
// slot order, for late-bound callers. Where the typed interface takes a
// callable (a validator, a check procedure), a late-bound caller passes a
// number; a number names no callable, so it counts as none and adds
// nothing. Validators reach late-bound code as an object and an ordinal.

#include "checkpost/LateBound.h"
#include "checkpost/model/Global.h"
#include "platform/Binding.h"
#include "platform/Error.h"

namespace checkpost {

namespace {
using pw::Args;
using pw::Variant;
using pw::bind::objectAs;
using namespace latebound;

// Lenient reading of an object argument: one that is not given, or is a number or text, counts as
// Nothing and raises no error here. given is tested first, so a[i] is not read for an argument it
// rejects.
pw::Ref<pw::Object> objectAt(const Args& a, size_t i)
{
    return given(a, i) && a[i].isObject() ? a[i].toObject() : nullptr;
}
// Stricter than objectAt for objects only: an object of the wrong class raises a type mismatch,
// but a value that is no object still comes back as Nothing. Where Validations is expected, a Tip
// raises and the number 5 gives Nothing.
template <class T>
pw::Ref<T> argAs(const Args& a, size_t i)
{
    const pw::Ref<pw::Object> object = objectAt(a, i);
    const pw::Ref<T> cast = pw::refCast<T>(object);
    if (object && !cast) pw::raise(pw::err::kTypeMismatch);
    return cast;
}
// Goes through the common base reference, so each class uses the same Variant constructor.
template <class T>
Variant toVariant(const pw::Ref<T>& object)
{
    return Variant(pw::Ref<pw::Object>(object));
}
// Needed beside the template, which cannot deduce T from a bool.
Variant toVariant(bool value) { return Variant(value); }

// The validators an object and its two ordinals give; the function
// arguments are numbers and give none.
UserValidators objectValidators(const pw::Ref<pw::Object>& object, int32_t validateOrdinal, int32_t inputOrdinal)
{
    // Follows the rule of Global::NewFormValidation: without an object, or with an ordinal below
    // 1, the matching method stays empty. Ordinals 0 and 3 therefore set only inputValidateMethod.
    UserValidators validators;
    if (object && validateOrdinal > 0) validators.validateMethod = ObjectMethod(object, validateOrdinal);
    if (object && inputOrdinal > 0) validators.inputValidateMethod = ObjectMethod(object, inputOrdinal);
    return validators;
}

// Runs validate with the Exceptions of argument i written back.
Variant validateWith(const Args& in, Args& args, size_t i, const std::function<bool(pw::Ref<Exceptions>&)>& validate)
{
    // The list is read into a local that validate takes by reference and may replace. Since the
    // read is finished before anything is written, in and args may be the same list, as they are
    // in the call from Validates.
    pw::Ref<Exceptions> oEs = argAs<Exceptions>(in, i);
    const bool result = validate(oEs);
    // Only the size is tested, so a slot that came in holding Nothing still receives the list.
    // When the caller passed no such slot, the result is the only thing returned.
    if (args.size() > i) args[i] = toVariant(oEs);
    return toVariant(result);
}
}  // namespace

const pw::MemberTable* Validation::memberTable() const
{
    // The table is built on the first call and then shared by all Validation objects. That is why
    // the handlers get the object as a parameter and capture nothing.
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .get("TipWhileFocus", [](pw::Object& o, Args&) { return Variant(objectAs<Validation>(o).TipWhileFocus()); })
            .get("BkgTipWhileNull",
                 [](pw::Object& o, Args&) { return Variant(objectAs<Validation>(o).BkgTipWhileNull()); })
            .let("BkgTipWhileNull",
                 [](pw::Object& o, Args& a) {
                     // The count is checked before a.back(), which must not be called on an empty
                     // list. The assigned value is the last argument.
                     need(a, 1);
                     objectAs<Validation>(o).setBkgTipWhileNull(a.back().toString());
                     return Variant();
                 })
            .get("Element", [](pw::Object& o, Args&) { return toVariant(objectAs<Validation>(o).Element()); })
            .get("NormalValidateFlags",
                 [](pw::Object& o, Args&) { return Variant(objectAs<Validation>(o).NormalValidateFlags()); })
            .get("InputValidateFlags",
                 [](pw::Object& o, Args&) { return Variant(objectAs<Validation>(o).InputValidateFlags()); })
            .get("Validates", [](pw::Object& o, Args&) { return toVariant(objectAs<Validation>(o).Validates()); })
            .method("ShowTip",
                    [](pw::Object& o, Args& a) {
                        need(a, 1);
                        return objectAs<Validation>(o).ShowTip(a[0].toString(), textAt(a, 1));
                    })
            .method("Validate", [](pw::Object& o, Args& a) {
                // Validate takes the text by reference, so it works on a local copy that is
                // written back afterwards. An argument that was not given is read through textAt
                // and gets nothing written back.
                QString out = textAt(a, 0);
                const bool result = objectAs<Validation>(o).Validate(out);
                if (given(a, 0)) a[0] = Variant(out);
                return toVariant(result);
            }));
    return &table;
}

const pw::MemberTable* Validations::memberTable() const
{
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .method("Add",
                    [](pw::Object& o, Args& a) {
                        // Only the element is required. Arguments 1 to 4 are the two tips and the
                        // two flag values, and 5 to 7 are the validator object with its check
                        // ordinal and its input ordinal.
                        need(a, 1);
                        return toVariant(objectAs<Validations>(o).Add(
                            objectAt(a, 0), variantAt(a, 1), variantAt(a, 2), longAt(a, 3), longAt(a, 4),
                            objectValidators(objectAt(a, 5), longAt(a, 6), longAt(a, 7))));
                    })
            .method("AddEx",
                    [](pw::Object& o, Args& a) {
                        need(a, 1);
                        // An object that is no Validation raises before AddEx runs; a value that
                        // is no object reaches AddEx as Nothing.
                        objectAs<Validations>(o).AddEx(argAs<Validation>(a, 0));
                        return Variant();
                    })
            .get("Item",
                 [](pw::Object& o, Args& a) {
                     need(a, 1);
                     // The index goes on as a Variant, so the collection itself decides which
                     // kinds of key it takes. The other collections here convert theirs with
                     // toLong first.
                     return toVariant(objectAs<Validations>(o).Item(a[0]));
                 })
            .let("Item",
                 [](pw::Object& o, Args& a) {
                     need(a, 2);
                     // The index comes first and the new element second. The let and set entries
                     // do the same work, so an assignment reaches setItem in either form.
                     objectAs<Validations>(o).setItem(a[0], argAs<Validation>(a, 1));
                     return Variant();
                 })
            .set("Item",
                 [](pw::Object& o, Args& a) {
                     need(a, 2);
                     objectAs<Validations>(o).setItem(a[0], argAs<Validation>(a, 1));
                     return Variant();
                 })
            .method("IndexOf",
                    [](pw::Object& o, Args& a) {
                        need(a, 1);
                        return Variant(objectAs<Validations>(o).IndexOf(a[0]));
                    })
            .get("Count", [](pw::Object& o, Args&) { return Variant(objectAs<Validations>(o).Count()); }));
    return &table;
}

const pw::MemberTable* Validates::memberTable() const
{
    // In the Add methods below, required arguments are read directly from the list after need has
    // checked the count. Optional ones go through the At helpers, which cope with an argument left
    // out; reading those directly could run past the end of a short list.
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .method("Add",
                    [](pw::Object& o, Args& a) {
                        need(a, 1);
                        // Any object that implements IValidate is accepted, so a whole
                        // FormValidation can be added as one check.
                        objectAs<Validates>(o).Add(argAs<IValidate>(a, 0));
                        return Variant();
                    })
            .method("AddMaskValidate",
                    [](pw::Object& o, Args& a) {
                        need(a, 1);
                        objectAs<Validates>(o).AddMaskValidate(a[0].toString(), boolAt(a, 1));
                        return Variant();
                    })
            .method("AddFiniteValidate",
                    [](pw::Object& o, Args& a) {
                        need(a, 1);
                        objectAs<Validates>(o).AddFiniteValidate(a[0].toString(), boolAt(a, 1));
                        return Variant();
                    })
            .method("AddLenValidate",
                    [](pw::Object& o, Args& a) {
                        need(a, 1);
                        // Only the first number is required; the two further numbers and the flag
                        // may be left out.
                        objectAs<Validates>(o).AddLenValidate(a[0].toLong(), longAt(a, 1), longAt(a, 2), boolAt(a, 3));
                        return Variant();
                    })
            .method("AddRangeValidate",
                    [](pw::Object& o, Args& a) {
                        need(a, 2);
                        // Arguments 2 and 3 are handed on as Variants, with no conversion here, so
                        // the type the caller used is still visible to AddRangeValidate.
                        objectAs<Validates>(o).AddRangeValidate(a[0].toLong(), a[1].toLong(), variantAt(a, 2),
                                                                variantAt(a, 3), boolAt(a, 4));
                        return Variant();
                    })
            .method("AddIDCardValidate",
                    [](pw::Object& o, Args& a) {
                        // Both arguments are optional, so there is no count check and an empty
                        // list is a valid call.
                        objectAs<Validates>(o).AddIDCardValidate(textAt(a, 0), boolAt(a, 1));
                        return Variant();
                    })
            .method("AddValueCompareValidate",
                    [](pw::Object& o, Args& a) {
                        need(a, 6);
                        // Six arguments are required. The last two name their own defaults, so a
                        // caller who leaves them out gets an equality comparison with
                        // qoDateDiffNone.
                        objectAs<Validates>(o).AddValueCompareValidate(
                            a[0].toLong(), a[1], a[2], a[3].toString(), a[4].toString(), a[5].toLong(), variantAt(a, 6),
                            longAt(a, 7, qoVCREqual), longAt(a, 8, qoDateDiffNone));
                        return Variant();
                    })
            .method("AddUserDefinedValidate",
                    [](pw::Object&, Args& a) {
                        // The function's address is a number: no callable, nothing added.
                        need(a, 2);
                        // The argument count is still checked above, as in the other Add methods,
                        // but a complete call leaves the collection unchanged.
                        return Variant();
                    })
            .method("AddPrUserDefinedValidate",
                    [](pw::Object& o, Args& a) {
                        need(a, 3);
                        // Everything from argument 3 on is copied into a list of its own for the
                        // validator. With five arguments that list holds a[3] and a[4]; with
                        // exactly three it is empty. The count check has to come first, because
                        // begin() + 3 would lie past the end of a shorter list.
                        objectAs<Validates>(o).AddPrUserDefinedValidate(a[0].toBool(), objectAt(a, 1), a[2].toLong(),
                                                                        Args(a.begin() + 3, a.end()));
                        return Variant();
                    })
            .get("Item",
                 [](pw::Object& o, Args& a) {
                     need(a, 1);
                     return toVariant(objectAs<Validates>(o).Item(a[0].toLong()));
                 })
            .let("Item",
                 [](pw::Object& o, Args& a) {
                     need(a, 2);
                     // An object that does not implement IValidate raises a type mismatch before
                     // the collection is touched.
                     objectAs<Validates>(o).setItem(a[0].toLong(), argAs<IValidate>(a, 1));
                     return Variant();
                 })
            .set("Item",
                 [](pw::Object& o, Args& a) {
                     need(a, 2);
                     objectAs<Validates>(o).setItem(a[0].toLong(), argAs<IValidate>(a, 1));
                     return Variant();
                 })
            .get("Count", [](pw::Object& o, Args&) { return Variant(objectAs<Validates>(o).Count()); })
            .method("Validate", [](pw::Object& o, Args& a) {
                // The same list serves as input and output, so the Exceptions object is read from
                // argument 0 and written back there. Capturing by reference is fine because
                // validateWith calls the lambda before it returns.
                return validateWith(a, a, 0, [&](pw::Ref<Exceptions>& oEs) { return objectAs<Validates>(o).Validate(oEs); });
            }));
    return &table;
}

const pw::MemberTable* Exceptions::memberTable() const
{
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .method("Throw",
                    [](pw::Object& o, Args& a) {
                        need(a, 2);
                        // Throw gets the title as a local variable whose value afterwards goes
                        // back to the caller, so a title changed by Throw is seen there. This
                        // happens only when the caller gave the argument.
                        QString title = textAt(a, 2);
                        // The source is read leniently: a value that is no object is passed to
                        // Throw as Nothing.
                        objectAs<Exceptions>(o).Throw(objectAt(a, 0), a[1].toString(), title);
                        if (given(a, 2)) a[2] = Variant(title);
                        return Variant();
                    })
            .get("ThrowMode", [](pw::Object& o, Args&) { return Variant(objectAs<Exceptions>(o).ThrowMode()); })
            .let("ThrowMode",
                 [](pw::Object& o, Args& a) {
                     need(a, 1);
                     // ThrowMode is a plain number, so it has a let entry but no set entry; in
                     // these tables set appears only for Item, whose values are objects.
                     objectAs<Exceptions>(o).setThrowMode(a.back().toLong());
                     return Variant();
                 })
            .get("Item",
                 [](pw::Object& o, Args& a) {
                     need(a, 1);
                     return toVariant(objectAs<Exceptions>(o).Item(a[0].toLong()));
                 })
            .let("Item",
                 [](pw::Object& o, Args& a) {
                     need(a, 2);
                     // The cast is to the interface, not to Tip, so a list can hold any object
                     // that implements IException.
                     objectAs<Exceptions>(o).setItem(a[0].toLong(), argAs<IException>(a, 1));
                     return Variant();
                 })
            .set("Item",
                 [](pw::Object& o, Args& a) {
                     need(a, 2);
                     objectAs<Exceptions>(o).setItem(a[0].toLong(), argAs<IException>(a, 1));
                     return Variant();
                 })
            .get("Count", [](pw::Object& o, Args&) { return Variant(objectAs<Exceptions>(o).Count()); }));
    return &table;
}

const pw::MemberTable* Tip::memberTable() const
{
    // Title and Text can be read and assigned, while Element can only be read: a late-bound caller
    // has no entry here for changing it.
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .method("Clone", [](pw::Object& o, Args&) { return toVariant(objectAs<Tip>(o).Clone()); })
            .get("Title", [](pw::Object& o, Args&) { return Variant(objectAs<Tip>(o).Title()); })
            .let("Title",
                 [](pw::Object& o, Args& a) {
                     need(a, 1);
                     objectAs<Tip>(o).setTitle(a.back().toString());
                     return Variant();
                 })
            .get("Text", [](pw::Object& o, Args&) { return Variant(objectAs<Tip>(o).Text()); })
            .let("Text",
                 [](pw::Object& o, Args& a) {
                     need(a, 1);
                     objectAs<Tip>(o).setText(a.back().toString());
                     return Variant();
                 })
            // IException's member.
            .get("Element", [](pw::Object& o, Args&) { return toVariant(objectAs<Tip>(o).Element()); }));
    return &table;
}

const pw::MemberTable* Tips::memberTable() const
{
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .method("Add",
                    [](pw::Object& o, Args& a) {
                        need(a, 1);
                        // The title is optional and read through textAt, while the text must be
                        // present.
                        return toVariant(objectAs<Tips>(o).Add(a[0].toString(), textAt(a, 1)));
                    })
            .get("Item",
                 [](pw::Object& o, Args& a) {
                     need(a, 1);
                     return toVariant(objectAs<Tips>(o).Item(a[0].toLong()));
                 })
            .let("Item",
                 [](pw::Object& o, Args& a) {
                     need(a, 2);
                     // Only a Tip is accepted here, unlike Exceptions, whose Item takes any
                     // IException.
                     objectAs<Tips>(o).setItem(a[0].toLong(), argAs<Tip>(a, 1));
                     return Variant();
                 })
            .set("Item",
                 [](pw::Object& o, Args& a) {
                     need(a, 2);
                     objectAs<Tips>(o).setItem(a[0].toLong(), argAs<Tip>(a, 1));
                     return Variant();
                 })
            .get("Count", [](pw::Object& o, Args&) { return Variant(objectAs<Tips>(o).Count()); }));
    return &table;
}

const pw::MemberTable* Global::memberTable() const
{
    // Entries with optional, object or written-back arguments have handlers of their own. The text
    // tests and Abount have none of these and are bound straight from their member pointers.
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .get("Delegator", [](pw::Object& o, Args&) { return toVariant(objectAs<Global>(o).Delegator()); })
            .get("QoToolTip", [](pw::Object& o, Args&) { return toVariant(objectAs<Global>(o).QoToolTip()); })
            .method("NewValidation",
                    [](pw::Object& o, Args& a) {
                        need(a, 1);
                        // The arguments have the same positions as in Validations.Add, so a change
                        // to one layout should be made in the other too.
                        return toVariant(objectAs<Global>(o).NewValidation(
                            objectAt(a, 0), variantAt(a, 1), variantAt(a, 2), longAt(a, 3), longAt(a, 4),
                            objectValidators(objectAt(a, 5), longAt(a, 6), longAt(a, 7))));
                    })
            .method("NewValidations", [](pw::Object& o, Args&) { return toVariant(objectAs<Global>(o).NewValidations()); })
            .method("NewTip",
                    [](pw::Object& o, Args& a) {
                        need(a, 1);
                        return toVariant(objectAs<Global>(o).NewTip(a[0].toString(), textAt(a, 1)));
                    })
            .method("NewTips",
                    [](pw::Object& o, Args& a) {
                        need(a, 1);
                        // The arguments are pairs of text and title at 0 and 1, 2 and 3, 4 and 5.
                        // An empty text at 2 or 4 drops its pair in Global::NewTips.
                        return toVariant(objectAs<Global>(o).NewTips(a[0].toString(), textAt(a, 1), textAt(a, 2),
                                                                     textAt(a, 3), textAt(a, 4), textAt(a, 5)));
                    })
            .method("NewFormValidation",
                    [](pw::Object& o, Args& a) {
                        // Starts at 0, so that is what the caller gets back in argument 6 when no
                        // maker is installed and the result is Nothing.
                        int32_t number = 0;
                        // Positions 4 and 5 stand for the two function validators. They are not
                        // read, and empty callables are passed in their place, which is why the
                        // number comes back in argument 6 and not in 4.
                        const pw::Ref<IValidate> form = objectAs<Global>(o).NewFormValidation(
                            argAs<Validations>(a, 0), objectAt(a, 1), longAt(a, 2), longAt(a, 3), {}, {}, number);
                        if (given(a, 6)) a[6] = Variant(number);
                        return toVariant(form);
                    })
            .method("NewElement",
                    [](pw::Object& o, Args& a) {
                        need(a, 1);
                        return toVariant(objectAs<Global>(o).NewElement(objectAt(a, 0)));
                    })
            .method("NewExceptions",
                    [](pw::Object& o, Args& a) {
                        // The collection may be left out, but an object of another class raises a
                        // type mismatch.
                        return toVariant(objectAs<Global>(o).NewExceptions(argAs<Validations>(a, 0)));
                    })
            .method("NewToolTip", [](pw::Object& o, Args&) { return toVariant(objectAs<Global>(o).NewToolTip()); })
            .method("IsShortDay", pw::bind::member(&Global::IsShortDay))
            .method("IsShortTime", pw::bind::member(&Global::IsShortTime))
            .method("IsNumeric", pw::bind::member(&Global::IsNumeric))
            .method("IsInt", pw::bind::member(&Global::IsInt))
            .method("Abount", pw::bind::member(&Global::Abount))
            .method("SetNormalValidateProc", [](pw::Object&, Args& a) {
                // The procedure's address is a number: no callable, nothing changes.
                need(a, 2);
                return Variant();
            }));
    return &table;
}

}  // namespace checkpost
