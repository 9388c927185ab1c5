#include "platform/controls/Control.h"
