// A test plug-in with no classes and no class entry of its own. It links the
// core library, whose entry a careless symbol look-up would find instead.

#include "keelbase/core/ErrInfo.h"

// Keeps the link to the core library.
extern "C" __attribute__((visibility("default"))) int emptyPluginUsesTheCore() { return keelbase::ErrInfo().Number(); }
