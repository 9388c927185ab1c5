#include "paintwell/gdiplus/cRect.h"
