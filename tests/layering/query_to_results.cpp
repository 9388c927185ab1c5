#include "keelbase/data/results/DataStatics.h"
