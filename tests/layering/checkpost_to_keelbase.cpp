#include "keelbase/core/Lib.h"
