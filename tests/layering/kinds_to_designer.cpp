#include "sheetcraft/designer/UI.h"
