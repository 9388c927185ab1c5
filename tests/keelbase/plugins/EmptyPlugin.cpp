// A test plug-in with a class entry and no classes.

#include "platform/ClassRegistry.h"

PW_CLASS_ENTRY("EmptyPlugin")
