/*
 * Passes both calls straight to mSkinner and returns its results unchanged, keeping no state.
 */
#include "pagewright/winlib/cSkinner.h"

#include "pagewright/winlib/mSkinner.h"

namespace pagewright {

int32_t cSkinner::AttachSkin(QWidget* form) { return mSkinner::AttachSkin(form); }

int32_t cSkinner::DetachSkin(QWidget* form) { return mSkinner::DetachSkin(form); }

}  // namespace pagewright
