#include "keelbase/data/metadata/qoProps.h"
