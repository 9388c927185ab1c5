#include "keelbase/server/NetHost.h"
