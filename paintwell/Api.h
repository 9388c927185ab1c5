#pragma once
// What the graphics library exports: its published classes and the functions
// its tests call. Everything else stays inside the library.
#define PAINTWELL_API __attribute__((visibility("default")))
