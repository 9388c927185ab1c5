#pragma once
// What the skin layer (pwskin) exports.
#define PW_SKIN_API __attribute__((visibility("default")))
