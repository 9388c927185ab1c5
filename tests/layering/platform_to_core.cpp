#include "keelbase/core/modFuncs.h"
