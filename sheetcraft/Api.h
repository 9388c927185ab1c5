#pragma once
// What the page library exports: its published classes and the functions its
// tests and the libraries above call. Everything else stays inside it.
#define SHEETCRAFT_API __attribute__((visibility("default")))

namespace sheetcraft {
// Handed by the library's own makers to the constructors of its classes:
// only a library registered on the thread hands those makers out, so the
// object need not ask again (a page read makes thousands).
struct LibraryRegistered {};
}  // namespace sheetcraft
