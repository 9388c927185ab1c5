#include "platform/widgets/KeyedTabStrip.h"
