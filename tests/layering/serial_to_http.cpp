#include "keelbase/http/NameValueCollection.h"
