#include "signalry/hub/ObjectInfo.h"
