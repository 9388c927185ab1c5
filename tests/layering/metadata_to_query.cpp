#include "keelbase/data/query/Condition.h"
