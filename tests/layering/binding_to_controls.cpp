#include "platform/controls/Form.h"
