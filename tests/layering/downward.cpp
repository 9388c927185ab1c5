#include "keelbase/core/modFuncs.h"
#include "keelbase/serial/PropBag.h"
#include "keelbase/storage/QoStream.h"
#include "platform/Variant.h"
