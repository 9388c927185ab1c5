#pragma once
// What the media layer (pwmedia) exports.
#define PW_MEDIA_API __attribute__((visibility("default")))
