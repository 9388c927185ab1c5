#include "keelbase/data/database/DataBaseStatic.h"
