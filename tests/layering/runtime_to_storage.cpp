#include "keelbase/storage/QoStream.h"
