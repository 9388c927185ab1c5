#pragma once
// What the control layer (pwcontrols) exports.
#define PW_CONTROLS_API __attribute__((visibility("default")))
