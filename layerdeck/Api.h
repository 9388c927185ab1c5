#pragma once
// What the layer library exports: its published classes and interfaces and
// the functions its tests call. Everything else stays inside the library.
#define LAYERDECK_API __attribute__((visibility("default")))
