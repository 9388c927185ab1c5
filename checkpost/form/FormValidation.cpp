/*
 * Connects a list of validations to the windows of their controls and runs them for the whole
 * form. attach subclasses the windows and stores element and validation as window properties;
 * onMessage finds them again there to show tips on focus, draw the hint of an empty field and
 * filter typed characters. Validate runs the rules field by field, then the form-wide ones, and
 * leads the user to the first failure, often just by moving the focus so that onMessage shows the
 * tip. All balloons share one tooltip, and tipShown_ records whether it is up. The destructor
 * undoes what attach set up.
 */
#include "checkpost/form/FormValidation.h"

#include "checkpost/model/Global.h"
#include "checkpost/model/WindowObjects.h"
#include "platform/controls/Kinds.h"
#include "platform/richtext/RtfReader.h"
#include "platform/window/AdoptedWidget.h"
#include "platform/window/Messages.h"
#include "platform/window/cSelfSubClasser.h"

#include <QPainter>
#include <QWidget>

namespace checkpost {

namespace {
using pw::window::AdoptedWidget;
using pw::window::cSelfSubClasser;
using pw::window::HostWindow;

const QString kTipTitle = QStringLiteral("提示");
// These two property names link attach, onMessage and the destructor, which must all use the same
// ones.
const QString kElementProp = QStringLiteral("ElementPtr");
const QString kValidationProp = QStringLiteral("ValidationPtr");
const QColor kHintColor(155, 155, 155);
// Backspace arrives as a character as well, so the filter has to know it.
constexpr char16_t kBackspace = 8;

std::shared_ptr<HostWindow> windowOf(int32_t hWnd) { return hWnd ? HostWindow::find(uint32_t(hWnd)) : nullptr; }

// Gives 0 both for a window that is not found and for one without a parent.
int32_t parentOf(int32_t hWnd)
{
    const std::shared_ptr<HostWindow> window = windowOf(hWnd);
    const std::shared_ptr<HostWindow> parent = window ? window->parent() : nullptr;
    return parent ? int32_t(parent->handle()) : 0;
}

// The test for 0 matters: without it, an element lacking an edit window would count as focused
// whenever no window has the focus.
bool hasFocus(int32_t hWnd) { return hWnd && int32_t(HostWindow::getFocus()) == hWnd; }

// Asks the element's edit window, where the hint is drawn, for a paint;
// an element without one shows no hint.
void repaintEditWindow(IElement& element)
{
    auto* edit = dynamic_cast<AdoptedWidget*>(windowOf(element.hWndEdit()).get());
    // update() only schedules the paint; the hint itself is drawn or left out when WM_PAINT
    // arrives.
    if (edit && edit->widget()) edit->widget()->update();
}

// Whether the control's window or its edit window has the focus.
bool elementHasFocus(IElement& element) { return hasFocus(element.hwnd()) || hasFocus(element.hWndEdit()); }

// The text, caret and selection of a text box or combo box; false for
// other objects.
bool editState(const pw::Ref<pw::Object>& object, QString& text, int32_t& start, int32_t& length)
{
    if (auto* box = dynamic_cast<pw::controls::TextBox*>(object.get())) {
        text = box->Text(), start = box->SelStart(), length = box->SelLength();
        return true;
    }
    if (auto* combo = dynamic_cast<pw::controls::ComboBox*>(object.get())) {
        text = combo->Text(), start = combo->SelStart(), length = combo->SelLength();
        return true;
    }
    return false;
}

// The allowed characters of the input flags and what the refusal says of them.
void keyFilterOf(int32_t flags, QString& allowed, QString& description)
{
    // The number flag wins over the integer flag if both are set; the only difference is the
    // point. With neither these nor the letter flags both strings stay empty, which
    // filterInputChar takes as no restriction.
    if (flags & qoIValidateMustNum) {
        allowed = QStringLiteral("0123456789.");
        description = QStringLiteral("数字");
    } else if (flags & qoIValidateMustInt) {
        allowed = QStringLiteral("0123456789");
        description = QStringLiteral("整数");
    }
    // Letters add to digits and do not replace them, so the separator is needed only if a digit
    // rule came first: integer with both cases gives 整数、英文字母.
    const QString comma = description.isEmpty() ? QString() : QStringLiteral("、");
    const bool lower = flags & qoIValidateMustAlphaLowCase, upper = flags & qoIValidateMustAlphaUpCase;
    if (lower && upper) {
        allowed += QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
        description += comma + QStringLiteral("英文字母");
    } else if (lower) {
        allowed += QStringLiteral("abcdefghijklmnopqrstuvwxyz");
        description += comma + QStringLiteral("英文字母（小写）");
    } else if (upper) {
        allowed += QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        description += comma + QStringLiteral("英文字母（大写）");
    }
}
pw::Ref<IValidate> makeFormValidation(const pw::Ref<Validations>& validations, const pw::Ref<pw::Object>& validatorObject,
                                      UserValidators validators, int32_t& number)
{
    // The maker returns the object through its interface, so the number is handed over separately
    // here, while the concrete type is still known.
    const pw::Ref<FormValidation> form = FormValidation::create(validations, validatorObject, std::move(validators));
    number = form->number();
    return form;
}

// Installed while the library loads, before any thread asks.
const bool formValidationInstalled = (setFormValidationMaker(makeFormValidation), true);
}  // namespace

// The text as it would be after the key, so that validators can judge it beforehand. The character
// replaces the selection: "abcd" with start 1, length 2 and X gives "aXd".
QString TextAfterInsert(const QString& text, int32_t start, int32_t length, QChar character)
{
    if (text.isEmpty()) return QString(character);
    const qsizetype at = std::clamp<qsizetype>(start, 0, text.size());
    // The sum is made in qsizetype so that a large start and length cannot overflow 32 bits. The
    // lower bound at keeps a negative start from repeating text, and a negative length counts as
    // 0.
    const qsizetype after = std::clamp<qsizetype>(qsizetype(start) + std::max(length, 0), at, text.size());
    return text.left(at) + character + text.mid(after);
}

// A selection is removed as a whole: "abcd" with start 1 and length 2 gives "ad". Otherwise the
// character before the caret goes: start 2 and length 0 give "acd".
QString TextAfterBackspace(const QString& text, int32_t start, int32_t length)
{
    if (text.isEmpty()) return text;
    const qsizetype at = std::clamp<qsizetype>(start, 0, text.size());
    if (length > 0) return text.left(at) + text.mid(std::min<qsizetype>(at + length, text.size()));
    // With the caret at the start there is nothing before it to delete.
    if (at == 0) return text;
    return text.left(at - 1) + text.mid(at);
}

pw::Ref<FormValidation> FormValidation::create(const pw::Ref<Validations>& oValidations,
                                               const pw::Ref<pw::Object>& oUDValidator, UserValidators validators)
{
    pw::Ref<FormValidation> form = pw::makeRef<FormValidation>();
    form->validations_ = oValidations ? oValidations : pw::makeRef<Validations>();
    // Held weakly: the form does not keep the validator object alive, and Validate passes over it
    // once it is gone.
    if (oUDValidator) form->formValidator_ = pw::WeakRef<pw::Object>(oUDValidator.get());
    form->validators_ = std::move(validators);
    form->tooltip_ = pw::makeRef<QoToolTip>();
    form->number_ = numberObject(form.get());
    // Last, because from here on window messages can reach onMessage, which uses the validators
    // and the tooltip set above.
    form->attach();
    return form;
}

void FormValidation::attach()
{
    subclasser_ = pw::makeRef<cSelfSubClasser>();
    // The handler captures this without holding a reference, so the destructor has to disconnect
    // it.
    cookie_ = subclasser_->eventSource().connect([this](const QString& event, pw::Args& args) {
        if (event == QLatin1String("SubclassMessage3")) onMessage(args);
    });
    validations_->setFormValidation(this);
    for (int32_t i = 0; i < validations_->Count(); ++i) {
        const pw::Ref<Validation> validation = validations_->Item(pw::Variant(i));
        const pw::Ref<IElement> element = validation ? validation->Element() : nullptr;
        const int32_t h = element ? element->hwnd() : 0;
        // An element without a window can't be listened to; Validate still runs its rules.
        if (!h) continue;
        const int32_t e = element->hWndEdit();
        // The window to listen on is the edit window if there is one, else the control itself. For
        // a text box both handles are the same.
        const int32_t w = e ? e : h;
        subclasser_->Attach_Subclasser(w);
        subclasser_->AddMsg(w, pw::window::WM_SETFOCUS, cSelfSubClasser::kWhenBefore);
        // Both phases are wanted: before the message the window may still have the focus, and the
        // hint is drawn only without it.
        subclasser_->AddMsg(w, pw::window::WM_KILLFOCUS, cSelfSubClasser::kWhenBefore | cSelfSubClasser::kWhenAfter);
        // Without an edit window, as for a combo box that is not of the drop-down style, there is
        // no typing to filter and no place for the hint.
        if (e) {
            subclasser_->AddMsg(w, pw::window::WM_CHAR, cSelfSubClasser::kWhenBefore);
            subclasser_->AddMsg(w, pw::window::WM_IME_CHAR, cSelfSubClasser::kWhenBefore);
            subclasser_->AddMsg(w, pw::window::WM_PAINT, cSelfSubClasser::kWhenBefore | cSelfSubClasser::kWhenAfter);
        }
        if (e && e != h) {
            // A drop-down combo keeps the focus itself and hands its keys to
            // its edit window inside the widget, past the edit window's
            // chain: its own window hears them.
            subclasser_->Attach_Subclasser(h);
            subclasser_->AddMsg(h, pw::window::WM_SETFOCUS, cSelfSubClasser::kWhenBefore);
            subclasser_->AddMsg(h, pw::window::WM_KILLFOCUS, cSelfSubClasser::kWhenBefore | cSelfSubClasser::kWhenAfter);
            subclasser_->AddMsg(h, pw::window::WM_CHAR, cSelfSubClasser::kWhenBefore);
            subclasser_->AddMsg(h, pw::window::WM_IME_CHAR, cSelfSubClasser::kWhenBefore);
        }
        // Both windows carry the properties because onMessage looks them up by whichever window
        // the message came from.
        for (int32_t window : {h, e}) {
            if (!window) continue;
            setWindowObject(window, kElementProp, element.get());
            setWindowObject(window, kValidationProp, validation.get());
        }
        // The handles are kept so that the destructor can clean up without asking the elements
        // again.
        attached_.push_back({h, e, w});
    }
}

FormValidation::~FormValidation()
{
    // Must come before the tooltip is released, as hideTip does nothing without one.
    hideTip();
    tooltip_ = nullptr;
    if (subclasser_) subclasser_->eventSource().disconnect(cookie_);
    // The validations can outlive this object, so they must not go on naming it as their parent.
    for (int32_t i = 0; validations_ && i < validations_->Count(); ++i)
        if (pw::Ref<Validation> validation = validations_->Item(pw::Variant(i))) validation->setParent(nullptr);
    for (const Attached& a : attached_) {
        // A window may have been destroyed before the form validation, so only those still found
        // are detached.
        if (subclasser_ && windowOf(a.window)) subclasser_->Detach_Subclasser(a.window);
        // The control's own window was subclassed separately only where its edit window is a
        // different one.
        if (subclasser_ && a.window != a.hWnd && windowOf(a.hWnd)) subclasser_->Detach_Subclasser(a.hWnd);
        for (int32_t window : {a.hWnd, a.edit}) {
            if (!window) continue;
            removeWindowObject(window, kElementProp);
            removeWindowObject(window, kValidationProp);
        }
    }
    // The list may have been given to another form validation since; that link must then stay.
    if (validations_ && validations_->FormValidation().get() == static_cast<IFormTipHost*>(this))
        validations_->setFormValidation(nullptr);
    forgetNumber(number_);
}

void FormValidation::onMessage(pw::Args& args)
{
    using namespace pw::window;
    // The arguments are the window, the message, wParam at index 2 and the before flag at index 4.
    // Writing to args[2] is how a filtered character goes back.
    const int32_t hWnd = args[0].toLong();
    const uint32_t msg = uint32_t(args[1].toLong());
    const bool before = args[4].toBool();
    pw::Ref<pw::Object> elementObject, validationObject;
    ObjectFromWindowProperty(hWnd, kElementProp, elementObject);
    ObjectFromWindowProperty(hWnd, kValidationProp, validationObject);
    const pw::Ref<IElement> element = pw::refCast<IElement>(elementObject);
    const pw::Ref<Validation> validation = pw::refCast<Validation>(validationObject);
    // The properties may already be gone, in which case the message is left alone.
    if (!element || !validation) return;
    // Held for the call: a handler may end the attachment.
    const pw::Ref<FormValidation> self(this);
    switch (msg) {
        case WM_SETFOCUS:
            if (!before) return;
            showElementTip(validation, element, false, {}, {});
            // Forced, because the focus test in eraseEmptyHint would otherwise return just when
            // the hint has to go.
            eraseEmptyHint(hWnd, validation, element, true);
            return;
        case WM_KILLFOCUS:
            // Runs in both phases. The second hideTip does nothing as tipShown_ is already false,
            // and the hint is asked for once the focus has really left.
            hideTip();
            paintEmptyHint(hWnd, validation);
            return;
        case WM_PAINT:
            // The hint goes on top of what the control paints itself, so it is drawn in the after
            // phase.
            if (before)
                eraseEmptyHint(hWnd, validation, element, false);
            else
                paintEmptyHint(hWnd, validation);
            return;
        case WM_CHAR:
        case WM_IME_CHAR: {
            if (!before) return;
            // A character from an input method comes as WM_IME_CHAR and again as WM_CHAR. The
            // counter lets that second message through once, so the validators do not judge the
            // same character twice.
            if (msg == WM_CHAR && pendingIme_ > 0) {
                // Its WM_IME_CHAR was filtered already.
                --pendingIme_;
                return;
            }
            if (msg == WM_IME_CHAR) ++pendingIme_;
            const int32_t wParam = args[2].toLong();
            // The character's whole UTF-16 unit.
            int16_t code = int16_t(uint16_t(wParam & 0xFFFF));
            filterInputChar(validation, element, code);
            // Written back only if the filter changed it. The way through uint16_t keeps a unit
            // above 0x7FFF, such as 0x9999, from becoming a negative number.
            if (code != int16_t(uint16_t(wParam & 0xFFFF))) args[2] = pw::Variant(int32_t(uint16_t(code)));
            return;
        }
        default: return;
    }
}

void FormValidation::ShowValidationTip(Validation& validation, const QString& text, const QString& title)
{
    // Anchored at the parent, with the control's rectangle given, so the tip does not depend on
    // the control having the focus. An empty text falls back to the validation's own tip.
    showElementTip(pw::Ref<Validation>(&validation), validation.Element(), true, text, title);
}

void FormValidation::showElementTip(pw::Ref<Validation> validation, const pw::Ref<IElement>& element,
                                    bool anchorAtParent, const QString& text, const QString& title)
{
    if (!element || !element->hwnd()) return;
    // Comes before the question whether there is anything to show, so an old balloon disappears
    // even if no new one follows.
    hideTip();
    pw::Ref<Tip> tip;
    if (!text.isEmpty()) {
        tip = Tip::create(text, title);
    } else {
        // Without a text the tip must come from a validation, so a missing one is looked up by its
        // element. With a text, validation may stay null, which the later tests allow for.
        if (!validation) {
            const int32_t at = validations_->IndexOf(pw::Variant(pw::Ref<pw::Object>(element)));
            if (at < 0) return;
            validation = validations_->Item(pw::Variant(at));
        }
        const pw::Ref<Tip> current = validation->CurrentTip();
        // A pending error is shown even without a tip text; otherwise an empty tip means no
        // balloon.
        if ((!current || current->Text().isEmpty()) && !validation->HasError()) return;
        // A copy, so that the default title set below does not end up in the validation's own tip.
        tip = current ? current->Clone() : Tip::create({}, {});
        if (tip->Title().isEmpty()) tip->setTitle(kTipTitle);
    }
    const int32_t hWnd = element->hwnd();
    const int32_t parent = parentOf(hWnd);
    tooltip_->Register(parent, qoToolTipBalloon);
    int32_t tool = anchorAtParent ? parent : hWnd;
    const bool hasError = validation && validation->HasError();
    // The warning icon is only for the validation's own tip with an error pending; a text passed
    // in always gets the information icon.
    const int32_t icon = !text.isEmpty() || !hasError ? qoToolTipIconInfo : qoToolTipIconWarn;
    tooltip_->Enroll(tool, tip->Text(), tip->Title(), icon, qoTTBTracking);
    if (anchorAtParent) {
        if (const std::shared_ptr<HostWindow> window = windowOf(hWnd)) {
            const QPoint origin = window->clientOrigin();
            const QSize size = window->windowSize();
            // The rectangle is passed as its corners: an origin of 100, 40 and a size of 80 by 20
            // give 100, 40, 180, 60.
            tooltip_->LetActivateEx(true, origin.x(), origin.y(), origin.x() + size.width(), origin.y() + size.height(),
                                    qoTTActivateRight, 0, 0, true);
        }
    } else {
        tooltip_->LetActivate(true, qoTTActivateRight);
    }
    tipShown_ = true;
    // An error is announced once. After that the mark is cleared and the next focus shows the
    // ordinary tip again.
    if (hasError) {
        validation->setHasError(false);
        validation->setErrorTip(nullptr);
    }
}

void FormValidation::hideTip()
{
    // Makes repeated calls harmless, as from both phases of WM_KILLFOCUS, and covers the time
    // after the tooltip is released.
    if (!tipShown_ || !tooltip_) return;
    tooltip_->LetActivate(false);
    tooltip_->Disenroll();
    tipShown_ = false;
}

// Two stages: the character set of the input flags, then the user's validators, which see the text
// as it would become. A code of 0 tells onMessage that the key was refused.
void FormValidation::filterInputChar(const pw::Ref<Validation>& validation, const pw::Ref<IElement>& element,
                                     int16_t& code)
{
    QString allowed, description;
    keyFilterOf(validation->InputValidateFlags(), allowed, description);
    const QChar character = QChar(char16_t(uint16_t(code)));
    // An empty description means no flag restricts the keys. Backspace is exempt, or a digits-only
    // field could not be corrected. With the integer flag 5 passes and the point is refused.
    if (!description.isEmpty() && character != QChar(kBackspace) && !allowed.contains(character)) {
        code = 0;
        showKeyBalloon(element, QStringLiteral("只能输入 ") + description, {});
        return;
    }
    QString text, newText;
    int32_t start = 0, length = 0;
    // For an object that is neither a text box nor a combo box newText stays empty.
    if (editState(element->Object(), text, start, length))
        newText = character == QChar(kBackspace) ? TextAfterBackspace(text, start, length)
                                                 : TextAfterInsert(text, start, length, character);
    QString title;
    QString message = description;
    pw::Ref<IElement> target = element;
    const UserValidators& own = validation->UDValidators();
    // The form-wide validator comes first, and the field's own is asked only if that one agrees.
    // If either refuses, the balloon below appears; code is then as the validators left it.
    if (CallInputValidators(target, validators_.inputValidateMethod, validators_.inputValidator, code, newText, title,
                            message) &&
        CallInputValidators(target, own.inputValidateMethod, own.inputValidator, code, newText, title, message))
        return;
    showKeyBalloon(element, message, title);
}

// Unlike showElementTip this leaves the validation's error mark alone, so a refused key does not
// use up an error still to be shown.
void FormValidation::showKeyBalloon(const pw::Ref<IElement>& element, const QString& text, const QString& title)
{
    hideTip();
    const int32_t hWnd = element->hwnd();
    tooltip_->Register(parentOf(hWnd), qoToolTipBalloon);
    int32_t tool = hWnd;
    tooltip_->Enroll(tool, text, title.isEmpty() ? kTipTitle : title, qoToolTipIconInfo, qoTTBTracking);
    tooltip_->LetActivate(true, qoTTActivateRight);
    tipShown_ = true;
}

void FormValidation::eraseEmptyHint(int32_t hWnd, const pw::Ref<Validation>& validation,
                                    const pw::Ref<IElement>& element, bool forced)
{
    // A focused field shows no hint, so an ordinary paint has nothing to erase there.
    if (!forced && (hasFocus(hWnd) || elementHasFocus(*element))) return;
    if (validation->BkgTipWhileNull().isEmpty() || !element->Value().isEmpty()) return;
    // The widget's own painting covers the hint: outside a paint, ask for one.
    auto* adopted = dynamic_cast<AdoptedWidget*>(windowOf(hWnd).get());
    // With a painter present the widget is being painted already. Asking for another paint on each
    // paint would keep it repainting without end.
    if (!adopted || !adopted->paintPainter()) repaintEditWindow(*element);
}

void FormValidation::paintEmptyHint(int32_t hWnd, const pw::Ref<Validation>& validation)
{
    // The hint shows only while the field is empty, has a hint text and has the focus on neither
    // its own window nor its edit window.
    if (hasFocus(hWnd) || validation->BkgTipWhileNull().isEmpty()) return;
    const pw::Ref<IElement> element = validation->Element();
    if (!element || elementHasFocus(*element) || !element->Value().isEmpty()) return;
    auto* adopted = dynamic_cast<AdoptedWidget*>(windowOf(hWnd).get());
    QPainter* painter = adopted ? adopted->paintPainter() : nullptr;
    if (!painter) {
        repaintEditWindow(*element);  // drawn in the after phase of that paint
        return;
    }
    QWidget* widget = adopted->widget();
    pw::rtf::installFontSubstitutions();
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(widget->font().pointSizeF() + 1);
    // The painter belongs to the paint in progress, so the font and pen set here must not stay on
    // it.
    painter->save();
    painter->setFont(font);
    painter->setPen(kHintColor);
    painter->drawText(widget->rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      validation->BkgTipWhileNull());
    painter->restore();
}

bool FormValidation::Validate(pw::Ref<Exceptions>& oEs)
{
    if (!oEs) oEs = Exceptions::create(validations_);
    // Keeps this object alive through the call, as user validators may drop the last outside
    // reference.
    const pw::Ref<FormValidation> self(this);
    pw::Ref<Validation> stoppedAt;
    for (int32_t i = 0; i < validations_->Count(); ++i) {
        const pw::Ref<Validation> validation = validations_->Item(pw::Variant(i));
        if (!validation) continue;
        const pw::Ref<IElement> element = validation->Element();
        const int32_t h = element ? element->hwnd() : 0;
        // Fields whose window is hidden or no longer found are skipped. A validation without a
        // window is still checked.
        if (h > 0) {
            const std::shared_ptr<HostWindow> window = windowOf(h);
            if (!window || !window->visible()) continue;
        }
        validation->Validates()->Validate(oEs);
        // In this mode the first exception ends the run; otherwise the loop goes on and collects
        // those of the later fields.
        if (oEs->ThrowMode() == qoEThrowOne && oEs->Count() > 0) {
            stoppedAt = validation;
            break;
        }
        const UserValidators& own = validation->UDValidators();
        // A refusal by the field's own validator stops the run only in the same mode. oEs is
        // tested because a validator may have set it to null.
        if (!CallValidators(oEs, own.validateMethod, own.validator) && oEs && oEs->ThrowMode() == qoEThrowOne) {
            stoppedAt = validation;
            break;
        }
    }
    if (!oEs) oEs = Exceptions::create(validations_);
    // The form-wide checks are left out once a field has stopped the run.
    if (!stoppedAt) {
        bool passed = true;
        if (const pw::Ref<IValidate> formValidator = pw::refCast<IValidate>(formValidator_.lock())) {
            formValidator->Validate(oEs);
            // The count includes exceptions from the fields, so after any field failure the
            // form-wide callback is skipped. Without a validator object passed stays true and the
            // callback runs regardless.
            passed = !oEs || oEs->Count() <= 0;
        }
        if (passed) passed = CallValidators(oEs, validators_.validateMethod, validators_.validator);
        if (!oEs) oEs = Exceptions::create(validations_);
        // Both are needed: collected field exceptions fail the form even if the callback agreed.
        if (passed && oEs->Count() == 0) {
            hideTip();
            return true;
        }
    }
    // A callback can refuse without adding an exception; then there is no element to lead the user
    // to.
    if (oEs->Count() == 0) return false;
    const pw::Ref<IElement> element = oEs->Item(0)->Element();
    if (!element || !element->hwnd()) return false;
    const int32_t hWnd = element->hwnd();
    const bool focused = elementHasFocus(*element);
    const int32_t at = validations_->IndexOf(pw::Variant(pw::Ref<pw::Object>(element)));
    // An element outside the list has no attached window that would show its tip, so focus and tip
    // are both handled here with the text of the exception.
    if (at < 0) {
        if (!focused)
            if (const std::shared_ptr<HostWindow> window = windowOf(hWnd)) window->setFocus();
        showElementTip(nullptr, element, true, oEs->Item(0)->Text(), {});
    } else if (focused) {
        // The field already has the focus, so no WM_SETFOCUS will come and the tip must be shown
        // directly.
        showElementTip(stoppedAt ? stoppedAt : validations_->Item(pw::Variant(at)), element, false, {}, {});
    } else if (const std::shared_ptr<HostWindow> window = windowOf(hWnd)) {
        // Moving the focus is enough: the WM_SETFOCUS it causes makes onMessage show the tip.
        window->setFocus();
    }
    // The whole value is selected so that typing replaces the rejected entry.
    element->SelectAll();
    return false;
}

}  // namespace checkpost
