#include "keelbase/data/binding/qoForm.h"
