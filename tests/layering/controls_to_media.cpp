#include "platform/media/MediaPlayer.h"
