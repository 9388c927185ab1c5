#pragma once
// All shared interfaces.
#include "interfaces/Data.h"
#include "interfaces/Library.h"
#include "interfaces/ObjectProtocol.h"
#include "interfaces/Persistence.h"
