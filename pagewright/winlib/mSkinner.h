#pragma once
// The program's skin entry points: every form attaches the skin in its load
// handler and detaches it in its unload handler. SkinEnabled is the
// program's switch, set by the start-up; while it is off both calls answer 0
// and change nothing. One skin manager serves the whole program
// (platform/skin/SkinManager.h).

#include <cstdint>

class QWidget;

namespace pw::skin {
class SkinManager;
}

namespace pagewright::mSkinner {

// Read at each call; the start-up writes it once.
extern bool SkinEnabled;

int32_t AttachSkin(QWidget* form);
int32_t DetachSkin(QWidget* form);

// The program's manager (the count, the bitmaps, each widget's skin state).
pw::skin::SkinManager& Manager();

}  // namespace pagewright::mSkinner
