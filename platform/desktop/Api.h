#pragma once
// What the desktop integration layer (pwdesktop) exports.
#define PW_DESKTOP_API __attribute__((visibility("default")))
