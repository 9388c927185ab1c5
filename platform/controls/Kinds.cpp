#include "platform/controls/Kinds.h"

#include "platform/controls/ControlRegistry.h"

namespace pw::controls {

void registerLayerKinds() {}

}  // namespace pw::controls
