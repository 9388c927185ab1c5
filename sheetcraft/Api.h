#pragma once
// What the page library exports: its published classes and the functions its
// tests and the libraries above call. Everything else stays inside it.
#define SHEETCRAFT_API __attribute__((visibility("default")))
