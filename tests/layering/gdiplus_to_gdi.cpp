#include "paintwell/gdi/cGDIPen.h"
