#pragma once
// The form attachment: binds a Validations collection to the windows of
// its elements. An element shows its focus tip (or the error of the last
// run) as a balloon when it gets the focus, an empty unfocused element
// shows its grey hint, typed characters go through the element's key
// filter and the input validators, and Validate checks the whole form,
// moving the focus to the first failure with a warning balloon.
//
// The windows are subclassed with the window layer's cSelfSubClasser; each
// element's windows carry "ElementPtr" and "ValidationPtr", marks whose
// objects live in the per-thread registry of WindowObjects.h. Made by
// Global.NewFormValidation only. User-interface thread only.

#include "checkpost/model/Validation.h"
#include "checkpost/tips/ToolTip.h"

#include <vector>

namespace pw::window {
class cSelfSubClasser;
}

namespace checkpost {

class CHECKPOST_API FormValidation final : public IValidate, public IFormTipHost {
public:
    // Attaches to the windows of the collection's validations as they are
    // now (a new empty collection for Nothing). oUDValidator is held weakly;
    // its IValidate runs after every element passed.
    static pw::Ref<FormValidation> create(const pw::Ref<Validations>& oValidations,
                                          const pw::Ref<pw::Object>& oUDValidator, UserValidators validators);
    ~FormValidation() override;

    bool Validate(pw::Ref<Exceptions>& oEs) override;
    void ShowValidationTip(Validation& validation, const QString& text, const QString& title) override;

    // State, for tests.
    pw::Ref<Validations> validations() const { return validations_; }
    QoToolTip& tooltip() const { return *tooltip_; }
    bool tipShown() const { return tipShown_; }
    int16_t pendingImeChars() const { return pendingIme_; }
    // The attachment's number (Global.NewFormValidation's lOutThisPtr).
    int32_t number() const { return number_; }

    FormValidation() = default;

private:
    void attach();
    void onMessage(pw::Args& args);
    // anchorAtParent: the tip is enrolled on the element's parent window.
    void showElementTip(pw::Ref<Validation> validation, const pw::Ref<IElement>& element, bool anchorAtParent,
                        const QString& text, const QString& title);
    void hideTip();
    void filterInputChar(const pw::Ref<Validation>& validation, const pw::Ref<IElement>& element, int16_t& code);
    void showKeyBalloon(const pw::Ref<IElement>& element, const QString& text, const QString& title);
    void eraseEmptyHint(int32_t hWnd, const pw::Ref<Validation>& validation, const pw::Ref<IElement>& element,
                        bool forced);
    void paintEmptyHint(int32_t hWnd, const pw::Ref<Validation>& validation);

    struct Attached {
        int32_t hWnd;   // the control's window
        int32_t edit;   // its edit window, or 0
        int32_t window;  // the window subclassed
    };
    pw::Ref<Validations> validations_;
    pw::Ref<pw::window::cSelfSubClasser> subclasser_;
    int cookie_ = 0;
    pw::Ref<QoToolTip> tooltip_;
    bool tipShown_ = false;
    pw::WeakRef<pw::Object> formValidator_;
    UserValidators validators_;
    int16_t pendingIme_ = 0;
    std::vector<Attached> attached_;
    int32_t number_ = 0;
};

// Text editing as a key would do it, counted in UTF-16 units.
CHECKPOST_API QString TextAfterInsert(const QString& text, int32_t start, int32_t length, QChar character);
CHECKPOST_API QString TextAfterBackspace(const QString& text, int32_t start, int32_t length);

}  // namespace checkpost
