#pragma once
// LoadPicture: a picture from a BMP, JPEG or GIF file (or any picture the
// picture loader knows), as the snapshots and form code load them.
//   a missing file                                   raises 53
//   a path that is no regular file (a folder, a FIFO,
//   a device) or a file that cannot be read          raises 75, never opened
//   a file that holds no picture, or one past the
//   graphics layer's limits                          raises 481
// An empty path answers Nothing (no picture).

#include "platform/Picture.h"
#include "platform/controls/Api.h"

namespace pw::controls {

inline constexpr int32_t kErrInvalidPicture = 481;

PW_CONTROLS_API Ref<Picture> LoadPicture(const QString& localPath);

}  // namespace pw::controls
