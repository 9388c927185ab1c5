#include "checkpost/form/Element.h"

#include "platform/Error.h"
#include "platform/controls/Kinds.h"
#include "platform/window/HostWindow.h"

namespace checkpost {

namespace {
using pw::controls::ComboBox;
using pw::controls::TextBox;

// pVBElement: a text box or combo box as an input element. It holds the
// control.
class ControlElement final : public IElement {
public:
    explicit ControlElement(pw::Ref<pw::controls::WindowedControl> control) : control_(std::move(control)) {}

    int32_t hwnd() override { return control_->hWnd(); }
    // A drop-down combo's edit window; 0 for a combo box of another style;
    // the control itself for a text box.
    int32_t hWndEdit() override
    {
        auto* combo = dynamic_cast<ComboBox*>(control_.get());
        if (!combo) return control_->hWnd();
        if (combo->Style() != 0) return 0;
        const std::shared_ptr<pw::window::HostWindow> edit = combo->editWindow();
        return edit ? int32_t(edit->handle()) : 0;
    }
    QString Name() override { return control_->Name(); }
    pw::Ref<pw::Object> Object() override { return pw::Ref<pw::Object>(control_); }
    QString Value() override
    {
        if (auto* text = dynamic_cast<TextBox*>(control_.get())) return text->Text();
        return dynamic_cast<ComboBox*>(control_.get())->Text();
    }
    void SelectAll() override
    {
        // Errors of either assignment are ignored.
        try {
            const int32_t length = int32_t(Value().size());
            if (auto* text = dynamic_cast<TextBox*>(control_.get())) {
                text->LetSelStart(0);
                text->LetSelLength(length);
            } else if (auto* combo = dynamic_cast<ComboBox*>(control_.get())) {
                combo->LetSelStart(0);
                combo->LetSelLength(length);
            }
        } catch (const pw::Error&) {
        }
    }

private:
    pw::Ref<pw::controls::WindowedControl> control_;
};

// Installed while the library loads, before any thread asks.
const bool installed = (setElementMaker(elementOfControl), true);
}  // namespace

pw::Ref<IElement> elementOfControl(const pw::Ref<pw::Object>& control)
{
    if (!pw::refCast<TextBox>(control) && !pw::refCast<ComboBox>(control)) return {};
    return pw::makeRef<ControlElement>(pw::refCast<pw::controls::WindowedControl>(control));
}

}  // namespace checkpost
