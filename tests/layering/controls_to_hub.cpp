#include "signalry/hub/EventCollection.h"
