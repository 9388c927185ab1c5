#include "pagewright/project/pUIHostPic.h"
