#include "checkpost/model/Validation.h"
