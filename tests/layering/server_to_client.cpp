#include "keelbase/client/pXMLHTTP.h"
