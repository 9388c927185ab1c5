#include "platform/data/SqlTokens.h"
