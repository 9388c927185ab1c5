#pragma once
// What the platform layer exports: every class and function of its headers.
// Everything else (inline functions, templates' instances, helpers of the
// sources) stays inside the library.
#define PW_PLATFORM_API __attribute__((visibility("default")))
