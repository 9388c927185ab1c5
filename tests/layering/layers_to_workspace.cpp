#include "layerdeck/workspace/qoWorkArea.h"
