#include "paintwell/gdiplus/cImage.h"
#include "paintwell/global/cGDIPlusGlobal.h"
