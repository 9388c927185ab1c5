#pragma once
// GDI+ start-up: process-wide and counted. While the count is 0 every GDI+
// call answers GdiplusNotInitialized (18); GDI calls do not depend on it.
// The last shutdown frees every GDI+ object still live (GDI ones stay), so
// none outlives the start-up that made it.

#include "platform/Api.h"
#include "platform/graphics/GpStatus.h"
#include "platform/graphics/HandleTable.h"

#include <cstdint>

namespace pw::gdip {

// Each successful start-up hands out a token for its shutdown.
PW_PLATFORM_API Status startup(uint32_t& token);
// Ends one start-up; a token not handed out, or given twice, does nothing.
PW_PLATFORM_API void shutdown(uint32_t token);
PW_PLATFORM_API bool isStarted();
// The handle of the installed font collection while GDI+ is started (made
// by the first start-up, freed by the last shutdown), else 0.
PW_PLATFORM_API gfx::Handle installedFontCollection();

// One start-up held for a scope: what a tool, fuzzer or benchmark that
// draws without the graphics classes needs.
class Started {
public:
    Started() { startup(token_); }
    ~Started() { shutdown(token_); }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

private:
    uint32_t token_ = 0;
};

}  // namespace pw::gdip
