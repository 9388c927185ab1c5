#pragma once
// What the program's own widgets (pwwidgets) export.
#define PW_WIDGETS_API __attribute__((visibility("default")))
