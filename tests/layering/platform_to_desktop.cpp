#include "platform/desktop/Settings.h"
