#pragma once
// What the event hub exports: its published classes and the functions its
// tests call. Everything else stays inside the library.
#define SIGNALRY_API __attribute__((visibility("default")))
// A member of an exported class that only the library's own classes call.
#define SIGNALRY_INTERNAL __attribute__((visibility("hidden")))
