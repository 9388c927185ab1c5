// The library's class entry: FTP and FTPClient register as it loads.
#include "platform/ClassRegistry.h"

PW_CLASS_ENTRY("Filecourier")
