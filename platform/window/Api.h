#pragma once
// What the window layer (pwwindow) exports.
#define PW_WINDOW_API __attribute__((visibility("default")))
