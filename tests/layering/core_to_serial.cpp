#include "keelbase/serial/PropBag.h"
