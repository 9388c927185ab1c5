#pragma once
// The runtime's name for the boundary that keeps errors out of Qt's event
// loop; it lives with the platform so the window layer shares it.

#include "platform/Reported.h"

namespace keelbase {
using pw::runReported;
}  // namespace keelbase
