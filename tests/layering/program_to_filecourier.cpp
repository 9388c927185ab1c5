#include "filecourier/FTPClient.h"
