#pragma once
// What the core library exports: its published classes and the functions its
// tools and tests call. Everything else stays inside the library.
#define KEELBASE_API __attribute__((visibility("default")))
