#include "pagewright/shell/ProgramValues.h"
