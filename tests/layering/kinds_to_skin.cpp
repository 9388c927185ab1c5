#include "platform/skin/SkinManager.h"
