#include "platform/window/HostWindow.h"
