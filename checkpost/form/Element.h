#pragma once
// The element over the control layer's text boxes and combo boxes, and its
// installation as the model's element maker.

#include "checkpost/model/Validation.h"

namespace pw::controls {
class IControl;
}

namespace checkpost {

// Nothing for a control that is neither a text box nor a combo box.
CHECKPOST_API pw::Ref<IElement> elementOfControl(const pw::Ref<pw::Object>& control);

}  // namespace checkpost
