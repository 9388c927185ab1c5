#pragma once
// What the validation library exports: its published classes, interfaces
// and the functions its tests call. Everything else stays inside the library.
#define CHECKPOST_API __attribute__((visibility("default")))
