#pragma once
// What the data-access layer (pwdata) exports.
#define PW_DATA_API __attribute__((visibility("default")))
